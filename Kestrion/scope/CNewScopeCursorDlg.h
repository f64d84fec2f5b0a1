#pragma once

#include "platform/ui/Window.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;
class ReportList;
class ScopePlot;

// "Cursor Setting": the scope page's modeless measuring window. While it is open the plot shows
// cursors A and B, as time or value cursors, and the table lists what lies under them. Made
// once and kept by its page; its window comes and goes, and each opening starts with time
// cursors.
class CNewScopeCursorDlg : public platform::ui::Window<QDialog> {
public:
    // What the pages' cursor dialogs do differently: the dialog whose language texts they take
    // (none for 0), caption, screen position, the messages they take and send, and whether the
    // fixed-distance box starts as the plot's flag or unchecked.
    struct Setup {
        int templateId;
        const char* title;
        int x, y;
        unsigned refreshMessage;
        unsigned closedMessage;
        bool fixBoxFromPlot;
    };

    static constexpr int IDD = 185;
    static constexpr int kVertical = 1053;
    static constexpr int kHorizontal = 1054;
    static constexpr int kList = 1055;
    static constexpr int kFixDistance = 1056;

    // plot: the page's plot (not owned); view: the window told when the dialog closes;
    // templateId: the dialog whose language texts it takes.
    CNewScopeCursorDlg(ScopePlot& plot, QWidget* view, int templateId = IDD);
    CNewScopeCursorDlg(ScopePlot& plot, QWidget* view, const Setup& setup);

    // Shows the window at its screen position, in time-cursor mode.
    void Create();
    bool HasWindow() const { return isVisible(); }
    void OnInitDialog();
    void SetupListMode1();
    void SetupListMode2();
    virtual void FillTimeCursorList();
    void FillChannelCursorList();
    void OnFixDistance();
    // Esc, the close box and the page's second press: the cursors go, then the window.
    void OnCancel();

    ReportList* m_List = nullptr;
    QCheckBox* m_FixDistance = nullptr;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    void reject() override { OnCancel(); }
    void accept() override {} // Enter does nothing
    void closeEvent(QCloseEvent* event) override;
    // A new language: the texts of the template and the rows' names, the cursors kept.
    void changeEvent(QEvent* event) override;

private:
    void setupColumns(const int* widths, int count);
    void repaintPlot();
protected:
    void fill(const std::vector<std::vector<std::string>>& rows);

private:

    ScopePlot& m_plot;
    QWidget* m_view;
    Setup m_setup;
    QRadioButton* m_vertical = nullptr;
    QRadioButton* m_horizontal = nullptr;
};
