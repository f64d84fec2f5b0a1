#pragma once

#include "platform/ui/ColorRef.h"
#include "platform/ui/Window.h"

#include <QTableView>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ReportListModel;

// Alignment of a column's texts.
enum ColumnFormat { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

// A report-style list: columns with headings, rows of cell texts, a tick box in the first
// column, selection, hit tests and cell rectangles, per-cell colours, grid lines. Hosts fill it
// themselves. The rows live in a table model, so changing a value repaints only its cell and
// the view paints only the rows it shows, however many there are.
class ReportList : public platform::ui::Window<QTableView> {
public:
    explicit ReportList(QWidget* parent = nullptr);
    ~ReportList() override;

    // Columns. InsertColumn returns the new column's index, or -1.
    int InsertColumn(int col, const std::string& heading, int format = LVCFMT_LEFT, int width = 100);
    bool DeleteColumn(int col);
    // A new heading for a column, as after a change of language.
    bool SetColumnHeading(int col, const std::string& heading);
    int GetColumnCount() const;
    void SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;

    // Rows. InsertItem returns the new row's index (a row past the end is appended), or -1.
    int InsertItem(int row, const std::string& text);
    bool DeleteItem(int row);
    void DeleteAllItems();
    int GetItemCount() const;
    bool SetItemText(int row, int col, const std::string& text);
    std::string GetItemText(int row, int col) const;

    // Tick boxes. A change of a row's tick, by the user or by SetCheck, calls onCheckChanged.
    bool SetCheck(int row, bool checked = true);
    bool GetCheck(int row) const;
    std::function<void(int row, bool checked)> onCheckChanged;

    // Selection.
    void SetItemSelected(int row, bool selected);
    bool IsItemSelected(int row) const;
    std::vector<int> GetSelectedItems() const; // ascending
    int GetSelectionMark() const;              // the current row, or -1
    void EnsureVisible(int row);

    // Hit tests and cell rectangles, in the coordinates of the rows' area (viewport()).
    struct HitTestInfo {
        int row = -1;
        int col = -1;
    };
    HitTestInfo SubItemHitTest(const QPoint& pos) const;
    QRect GetSubItemRect(int row, int col) const;

    // Looks. A colour left out takes the list's own again.
    void SetItemColors(int row, int col, std::optional<platform::ui::COLORREF> text,
                       std::optional<platform::ui::COLORREF> back);
    void SetGridLines(bool on);
    void SetFullRowSelect(bool on);
    void SetCheckBoxes(bool on);
    // Off while many rows change, then on again to paint once.
    void SetRedraw(bool on);

protected:
    ReportListModel* m_model;
};
