#pragma once

#include "platform/ui/ColorRef.h"

#include <QRect>
#include <optional>

// A place in the colour popup: a cell of the table, the custom box, or none.
struct ColourCell {
    int row = -1;
    int column = -1;
    bool isCell() const { return row >= 0 && column >= 0; }
    bool isCustom() const { return row == -2 && column == -2; }
    bool operator==(const ColourCell&) const = default;
};
constexpr ColourCell kNoCell{-1, -1};
constexpr ColourCell kCustomCell{-2, -2};

enum class PopupKey { Up, Down, Left, Right };

// The colour popup without its window: the layout of the cells and the custom box, the cell under
// the pointer or the keyboard cursor, and the colour the popup will report.
class ColourPopupLogic {
public:
    static constexpr int kColumns = 8;
    static constexpr int kBoxSize = 18;

    // customText: the measured size of the custom box's text; empty when there is no custom box.
    // margin: the width of a 3D edge.
    ColourPopupLogic(platform::ui::COLORREF initial, const QSize& customText, int margin);

    int rows() const { return m_rows; }
    bool customShown() const { return m_customShown; }
    QSize windowSize() const { return m_windowSize; }
    QRect cellRect(ColourCell cell) const; // empty for none
    QRect customRect() const { return m_customRect; }

    // The cell or custom box under a point of the client area; none outside them.
    ColourCell cellAt(const QPoint& client) const;
    // Where an arrow key takes the cursor from the current cell.
    ColourCell keyTarget(PopupKey key) const;
    // Makes a cell current. Returns the preview colour when it changed: the cell's colour (which
    // also becomes the colour to report) or, for the custom box, the initial colour.
    std::optional<platform::ui::COLORREF> select(ColourCell cell);
    // The colour of a table cell.
    platform::ui::COLORREF colourOf(ColourCell cell) const;

    ColourCell current() const { return m_current; }
    ColourCell chosen() const { return m_chosen; }
    platform::ui::COLORREF initialColour() const { return m_initial; }
    platform::ui::COLORREF colour() const { return m_colour; }
    void setColour(platform::ui::COLORREF colour) { m_colour = colour; }

    // Moves a popup of this rectangle so that it fits on the screen; one that would run off the
    // bottom opens above the picker instead.
    static QRect fitOnScreen(QRect window, const QRect& screen, int pickerHeight);

private:
    int m_rows;
    int m_margin;
    bool m_customShown;
    int m_textHeight = 0; // height of the custom box's text area
    QSize m_windowSize;
    QRect m_customRect;
    ColourCell m_current = kNoCell;
    ColourCell m_chosen = kCustomCell;
    platform::ui::COLORREF m_initial;
    platform::ui::COLORREF m_colour;
};
