/*
 * Shows a grid of colours, optionally with a custom entry, and reports the outcome to the picker
 * that opened it. Mouse moves and arrow keys go through changeSelection, which previews a colour;
 * a release inside the popup or Enter goes to endSelection, and closing by other means to
 * cancelSelection. m_logic holds the geometry and the selection, while this class paints and sends
 * messages. m_ended lets just one of pick and cancel be reported.
 */
#include "CColourPopup.h"

#include "ColourTable.h"
#include "ControlPaint.h"

#include <QApplication>
#include <QColorDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <utility>

using namespace platform::ui;

namespace {

QSize customTextSize(const QFont& font, const QString& text) {
    return text.isEmpty() ? QSize() : QFontMetrics(font).size(Qt::TextSingleLine, text);
}

} // namespace

// m_logic's initialiser reads m_font and m_nMargin, so the class has to declare both before
// m_logic. The popup shows itself here, and the caller needs no more than new.
CColourPopup::CColourPopup(const QPoint& screenPoint, COLORREF initial, QWidget* picker, int /*id*/,
                           const QString& customText)
    : QWidget(picker, Qt::Popup), m_picker(picker), m_font(QApplication::font()), m_strCustomText(customText),
      m_nMargin(controlMetrics(this).edgeX), m_logic(initial, customTextSize(m_font, customText), m_nMargin) {
    setAttribute(Qt::WA_DeleteOnClose);
    // A click outside ends the pick and goes nowhere else, also not to the picker under it.
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held and hovering would preview
    // nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(m_font);

    QRect window(screenPoint, m_logic.windowSize());
    const QScreen* screen = QGuiApplication::screenAt(screenPoint);
    // A point on no screen falls back to the picker's screen, or to the primary one without a
    // picker.
    if (!screen)
        screen = picker ? picker->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window = ColourPopupLogic::fitOnScreen(window, screen->geometry(), picker ? picker->height() : 0);
    setGeometry(window);
    show();
    setFocus(Qt::PopupFocusReason);
}

CColourPopup::~CColourPopup() = default;

// A null picker, or one that is no WindowBase, is sent nothing and the result is 0.
LRESULT CColourPopup::sendToPicker(unsigned msg, COLORREF colour) {
    auto* target = dynamic_cast<WindowBase*>(m_picker.data());
    return target ? target->SendMessage(msg, colour, 0) : 0;
}

void CColourPopup::changeSelection(ColourCell cell) {
    // Read before select moves the current cell, since both the old and the new place need
    // repainting. When select returns no preview, nothing is repainted or sent.
    const ColourCell old = m_logic.current();
    const auto preview = m_logic.select(cell);
    if (!preview)
        return;
    update(old.isCustom() ? m_logic.customRect() : m_logic.cellRect(old));
    update(cell.isCustom() ? m_logic.customRect() : m_logic.cellRect(cell));
    sendToPicker(WM_COLOURCHANGED, *preview);
}

void CColourPopup::endSelection() {
    if (m_ended)
        return;
    // Set before anything else, because the close() below runs closeEvent and so cancelSelection,
    // which would otherwise send a cancel after the pick.
    m_ended = true;
    // The dialog's event loop and the picker's handler can both lead to this popup being
    // destroyed, so self is checked before members are used again.
    const QPointer<CColourPopup> self(this);
    if (m_logic.current().isCustom()) {
        // The colour dialog needs the mouse and the keyboard: the popup lets go of them first.
        hide();
        // The dialog is a child of the picker's window and is deleted with it, hence the guarded
        // pointer.
        QPointer<QColorDialog> dialog =
            new QColorDialog(toQColor(m_logic.initialColour()), m_picker ? m_picker->window() : nullptr);
        const bool ok = dialog->exec() == QDialog::Accepted;
        if (!self) {
            delete dialog;
            return;
        }
        // Cancelling the colour dialog still ends as a pick, but of the opening colour: the picker
        // then finds no change and sends its window just WM_COLOURPICKED.
        m_logic.setColour(ok && dialog ? toColorRef(dialog->currentColor()) : m_logic.initialColour());
        delete dialog;
    }
    sendToPicker(WM_COLOURSELECTED, m_logic.colour());
    if (self)
        close();
}

void CColourPopup::cancelSelection() {
    if (m_ended)
        return;
    m_ended = true;
    m_logic.setColour(m_logic.initialColour());
    sendToPicker(WM_COLOURCANCELLED, m_logic.initialColour());
}

void CColourPopup::mouseMoveEvent(QMouseEvent* event) {
    const ColourCell cell = m_logic.cellAt(event->position().toPoint());
    // Between cells the last selection stays, so a release there picks that one.
    if (cell != kNoCell)
        changeSelection(cell);
}

void CColourPopup::mouseReleaseEvent(QMouseEvent* event) {
    // geometry() of a window is in screen coordinates, so it is compared with the global position.
    if (geometry().contains(event->globalPosition().toPoint()))
        endSelection();
    else
        close(); // cancels
}

void CColourPopup::keyPressEvent(QKeyEvent* event) {
    static constexpr std::pair<int, PopupKey> kArrows[] = {{Qt::Key_Down, PopupKey::Down},
                                                           {Qt::Key_Up, PopupKey::Up},
                                                           {Qt::Key_Right, PopupKey::Right},
                                                           {Qt::Key_Left, PopupKey::Left}};
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endSelection();
        return;
    case Qt::Key_Escape:
        close(); // cancels
        return;
    default:
        // keyTarget works out the cell an arrow key leads to. Arrow keys are still passed on to
        // QWidget afterwards, like any other key.
        for (const auto& [qtKey, key] : kArrows)
            if (event->key() == qtKey)
                changeSelection(m_logic.keyTarget(key));
        QWidget::keyPressEvent(event);
    }
}

// The popup closed by other means (a click outside, its window going away) counts as a cancel.
void CColourPopup::closeEvent(QCloseEvent* event) {
    // Also runs after a finished pick, where m_ended makes it do nothing.
    cancelSelection();
    QWidget::closeEvent(event);
}

bool CColourPopup::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ColourCell cell = m_logic.cellAt(help->pos());
        if (cell.isCell()) {
            const QRect r = m_logic.cellRect(cell);
            // Cells are numbered row by row, so row 2, column 3 is colour 2 * kColumns + 3.
            // Passing r makes the tip vanish when the mouse leaves the cell.
            QToolTip::showText(help->globalPos(),
                               colourName(cell.row * ColourPopupLogic::kColumns + cell.column), this, r);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void CColourPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int row = 0; row < m_logic.rows(); ++row)
        for (int column = 0; column < ColourPopupLogic::kColumns; ++column)
            paintCell(p, {row, column});
    if (m_logic.customShown())
        paintCustomBox(p);
    // Drawn last, so that it lies over the ends of the etched line, which runs to the window's
    // right edge.
    drawEdge(p, rect(), Edge::Raised);
}

void CColourPopup::paintCell(QPainter& p, ColourCell cell) {
    const QRect r = m_logic.cellRect(cell);
    const bool chosen = cell == m_logic.chosen();
    const bool current = cell == m_logic.current();
    // The chosen cell is sunken, on a highlighted ground unless it is also current; a cell that is
    // only current is raised, and the others stay flat.
    fillSolid(p, r, GetSysColor(chosen && !current ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
    if (chosen)
        drawEdge(p, r, Edge::Sunken);
    else if (current)
        drawEdge(p, r, Edge::Raised);
    const int inset = m_nMargin + 1;
    const QRect swatch = r.adjusted(inset, inset, -inset, -inset);
    fillSolid(p, swatch, m_logic.colourOf(cell));
    draw3dRect(p, swatch, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
}

void CColourPopup::paintCustomBox(QPainter& p) {
    const QRect box = m_logic.customRect();
    fillSolid(p, box, GetSysColor(COLOR_BTNFACE));
    // With margin 2 the text area leaves out the lowest 6 rows. In a box 24 high it takes rows 0
    // to 17, and the etched line rows 20 and 21.
    const QRect text = box.adjusted(0, 0, 0, -(2 * m_nMargin + 2));
    // Here current wins over chosen, the reverse of paintCell.
    if (m_logic.current().isCustom())
        drawEdge(p, text, Edge::Raised);
    else if (m_logic.chosen().isCustom())
        drawEdge(p, text, Edge::Sunken); // the opening colour is not in the table
    p.setFont(m_font);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::TextSingleLine | Qt::AlignCenter, m_strCustomText);
    // An etched line under the text.
    const int y = box.top() + box.height() - m_nMargin - 2;
    const int left = box.left() + 2 * m_nMargin;
    fillSolid(p, QRect(left, y, width() - left, 1), GetSysColor(COLOR_BTNSHADOW));
    fillSolid(p, QRect(left, y + 1, width() - left, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
}
