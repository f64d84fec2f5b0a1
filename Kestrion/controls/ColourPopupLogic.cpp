/*
 * Works out where the colour popup's cells and custom box lie and which of them the pointer or an
 * arrow key reaches. The constructor fixes the layout, which cellRect and cellAt then read. cellAt
 * and keyTarget change nothing; their result takes effect when passed to select, which moves the
 * current cell and picks the preview colour.
 */
#include "ColourPopupLogic.h"

#include "ColourTable.h"

#include <algorithm>

using platform::ui::COLORREF;

ColourPopupLogic::ColourPopupLogic(COLORREF initial, const QSize& customText, int margin)
    : m_rows((kColourTableSize + kColumns - 1) / kColumns), m_margin(margin),
      m_customShown(!customText.isEmpty()), m_initial(initial), m_colour(initial) {
    // With margin 2 the five rows need 148 by 94. A custom text of 60 by 13 adds an area 13 + 8 +
    // 2 = 23 high and a margin, so the window becomes 148 by 119 and the first row starts at 27.
    int width = 2 * margin + kColumns * kBoxSize;
    int height = 2 * margin + m_rows * kBoxSize;
    if (m_customShown) {
        const int textWidth = customText.width() + 2 * margin;
        m_textHeight = customText.height() + 4 * margin + 2;
        height += m_textHeight + margin;
        width = std::max(width, textWidth);
        m_customRect = QRect(margin, margin, width - 2 * margin, m_textHeight);
    }
    m_windowSize = QSize(width, height);
    // Without a match m_chosen stays the custom box.
    for (int i = 0; i < kColourTableSize; ++i) {
        if (kColourTable[size_t(i)].colour == initial) {
            m_chosen = {i / kColumns, i % kColumns};
            break;
        }
    }
}

QRect ColourPopupLogic::cellRect(ColourCell cell) const {
    if (cell.row < 0 || cell.row >= m_rows || cell.column < 0 || cell.column >= kColumns)
        return {};
    const int top = cell.row * kBoxSize + m_margin + (m_customShown ? m_textHeight + m_margin : 0);
    return QRect(cell.column * kBoxSize + m_margin, top, kBoxSize, kBoxSize);
}

COLORREF ColourPopupLogic::colourOf(ColourCell cell) const {
    const int index = cell.row * kColumns + cell.column;
    // isCell is tested first, so the negative indexes of none and the custom box never reach the
    // table.
    return cell.isCell() && index < kColourTableSize ? kColourTable[size_t(index)].colour : m_initial;
}

ColourCell ColourPopupLogic::cellAt(const QPoint& client) const {
    // The point is taken less the margin, also against the custom box, as the popup always has.
    QPoint p = client - QPoint(m_margin, m_margin);
    if (m_customShown && m_customRect.contains(p))
        return kCustomCell;
    if (m_customShown)
        p.ry() -= m_textHeight;
    const int row = p.y() / kBoxSize; // truncates towards zero
    const int column = p.x() / kBoxSize;
    if (row < 0 || row >= m_rows || column < 0 || column >= kColumns)
        return kNoCell;
    return {row, column};
}

ColourCell ColourPopupLogic::keyTarget(PopupKey key) const {
    const int last = m_rows - 1;
    if (!m_current.isCell()) {
        switch (key) {
        case PopupKey::Down:
        case PopupKey::Right:
            return {0, 0};
        case PopupKey::Up:
            return {last, 0};
        case PopupKey::Left:
            return {last, kColumns - 1};
        }
    }
    const auto [r, c] = m_current;
    // Off the top or the bottom goes to the custom box, or round when there is none.
    switch (key) {
    case PopupKey::Down:
        return r < last ? ColourCell{r + 1, c} : (m_customShown ? kCustomCell : ColourCell{0, c});
    case PopupKey::Up:
        return r > 0 ? ColourCell{r - 1, c} : (m_customShown ? kCustomCell : ColourCell{last, c});
    case PopupKey::Right:
        return {r, c < kColumns - 1 ? c + 1 : 0};
    case PopupKey::Left:
        return {r, c > 0 ? c - 1 : kColumns - 1};
    }
    return m_current;
}

std::optional<COLORREF> ColourPopupLogic::select(ColourCell cell) {
    if (cell == m_current || (!cell.isCell() && !cell.isCustom()))
        return std::nullopt;
    m_current = cell;
    // The custom box previews the initial colour but leaves m_colour alone, so colour() still
    // gives the value it had before.
    if (cell.isCustom())
        return m_initial;
    m_colour = colourOf(cell);
    return m_colour;
}

QRect ColourPopupLogic::fitOnScreen(QRect window, const QRect& screen, int pickerHeight) {
    if (window.right() > screen.right())
        window.moveLeft(window.left() - (window.right() - screen.right()));
    // Done after the right edge, so a window wider than the screen ends up at the screen's left.
    if (window.left() < screen.left())
        window.moveLeft(screen.left());
    // Expects the window to start right under the picker: top 700, height 100 and picker height 20
    // give top 580, so it ends at 679, just above the picker's 680.
    if (window.bottom() > screen.bottom())
        window.moveTop(window.top() - (window.height() + pickerHeight));
    return window;
}
