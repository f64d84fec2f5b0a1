/*
 * Draws a colour button and runs the pick that a click starts. OnClicked opens a CColourPopup,
 * which reports back through SendMessage; OnMessage hands a pick to OnSelEndOK and a cancel to
 * OnSelEndCancel. m_bActive is set on the click and cleared by either report, and keeps the button
 * drawn pressed in between. The selection mode decides which of the two stored colours a pick
 * reads and writes.
 */
#include "CColourPicker.h"

#include "ControlPaint.h"
#include "LangText.h"

#include "platform/ui/WindowThread.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

using namespace platform::ui;

CColourPicker::CColourPicker(QWidget* parent)
    : QPushButton(parent), m_crColourBk(GetSysColor(COLOR_BTNFACE)),
      m_crColourText(GetSysColor(COLOR_BTNTEXT)) {
    const ControlMetrics& m = m_metrics;
    // With 2-pixel edges and a 17-pixel thumb the arrow is max(10, 17) = 17, the minimum width 2 *
    // (17 + 2) = 38 and the height 17 + 4 = 21.
    m_nArrowSize = std::max(std::max(5 * m.edgeX, m.thumbX), std::max(5 * m.edgeY, m.thumbY));
    setMinimumWidth(2 * (m_nArrowSize + m.edgeX));
    setFixedHeight(m_nArrowSize + 2 * m.edgeY);
    // Qt does not clear the background first, so paintEvent has to cover the whole button itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

CColourPicker::~CColourPicker() = default;

COLORREF CColourPicker::GetColour() const {
    return m_nSelectionMode == kTextMode ? m_crColourText : m_crColourBk;
}

void CColourPicker::SetColour(COLORREF colour) {
    if (m_nSelectionMode == kTextMode)
        SetTextColour(colour);
    else
        SetBkColour(colour);
}

void CColourPicker::SetBkColour(COLORREF colour) {
    m_crColourBk = colour;
    update();
}

void CColourPicker::SetTextColour(COLORREF colour) {
    m_crColourText = colour;
    update();
}

LRESULT CColourPicker::SendMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The lambda writes to a local by reference, so this relies on runOnThreadOf returning only
    // after it has run.
    runOnThreadOf(this, [&] { result = OnMessage(msg, wParam, lParam); });
    return result;
}

void CColourPicker::PostMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // Captured by value, because this method may have returned before the posted call runs.
    postToThreadOf(this, [this, msg, wParam, lParam] { OnMessage(msg, wParam, lParam); });
}

LRESULT CColourPicker::OnMessage(unsigned msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_COLOURCHANGED: // a preview: nothing changes
        return 1;
    case WM_COLOURSELECTED:
        OnSelEndOK(COLORREF(wParam));
        return 1;
    case WM_COLOURCANCELLED:
        OnSelEndCancel(COLORREF(wParam));
        return 1;
    default:
        return 0;
    }
}

void CColourPicker::OnClicked() {
    m_bActive = true;
    repaint();
    // No pointer is kept: the popup shows itself and is deleted when it closes. It opens at the
    // button's lower left corner.
    new CColourPopup(mapToGlobal(QPoint(0, height())), GetColour(), this, dlgCtrlIdOf(this),
                     QString::fromStdString(LoadLangString("IDS_ColourPicker_1")));
}

void CColourPicker::OnSelEndOK(COLORREF colour) {
    m_bActive = false;
    // Read before SetColour replaces it. Picking the colour already set sends only
    // WM_COLOURPICKED.
    const COLORREF old = GetColour();
    SetColour(colour);
    repaint();
    if (WindowBase* host = parentWindowOf(this)) {
        if (colour != old)
            host->SendMessage(WM_COLOURCHANGED, colour, dlgCtrlIdOf(this));
        host->SendMessage(WM_COLOURPICKED, 0, 0);
    }
}

// The popup passes the colour it was opened with, so the picker ends as it was before the click.
void CColourPicker::OnSelEndCancel(COLORREF colour) {
    m_bActive = false;
    SetColour(colour);
    repaint();
}

void CColourPicker::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    const ControlMetrics& m = m_metrics;
    m_ArrowRect = QRect(width() - m_nArrowSize - m.edgeX, m.edgeY, m_nArrowSize, height() - 2 * m.edgeY);
}

void CColourPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ControlMetrics& m = m_metrics;
    const bool pressed = m_bActive || isDown();
    const bool disabled = !isEnabled();

    // The drop-down arrow, drawn as a scroll bar's down button.
    QStyleOptionButton arrow;
    arrow.initFrom(this);
    arrow.rect = m_ArrowRect;
    arrow.state = (disabled ? QStyle::State_None : QStyle::State_Enabled) |
                  (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &arrow, &p, this);
    arrow.rect = m_ArrowRect.adjusted(3, 3, -3, -3).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);

    const QRect item = rect();
    drawEdge(p, item, Edge::Sunken);
    QRect swatch = item.adjusted(m.edgeX, m.edgeY, -m.edgeX, -m.edgeY);
    // The swatch ends where the arrow begins: at width 100, edge 2 and arrow 17 its last column is
    // 97 - 17 = 80, and m_ArrowRect starts at 100 - 17 - 2 = 81.
    swatch.setRight(swatch.right() - m_ArrowRect.width());
    fillSolid(p, swatch, disabled ? GetSysColor(COLOR_BTNFACE) : m_crColourBk);

    const QString caption = text();
    if (!caption.isEmpty()) {
        constexpr int kFlags = Qt::TextSingleLine | Qt::AlignCenter;
        // A disabled caption looks engraved: a light copy one pixel down and right, then the
        // shadow-coloured text over it.
        if (disabled) {
            p.setPen(toQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
            p.drawText(swatch.translated(1, 1), kFlags, caption);
            p.setPen(toQColor(GetSysColor(COLOR_BTNSHADOW)));
        } else {
            p.setPen(toQColor(m_crColourText));
        }
        p.drawText(swatch, kFlags, caption);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = swatch.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void DDX_PickedColour(ControlHost& host, bool saveAndValidate, int id, COLORREF& colour) {
    auto* picker = dynamic_cast<CColourPicker*>(host.GetDlgItem(id));
    if (!picker)
        return;
    if (saveAndValidate) {
        colour = picker->GetColour();
    } else {
        picker->SetColour(colour);
        // SetColour only schedules a repaint; this one paints before returning.
        picker->repaint();
    }
}
