/*
 * Keeps a position inside a range whose ends may come in either order, and moves it by one for
 * each left press. Presses and range changes both go through SetPos, which does the limiting and
 * asks for a repaint when the position really changes.
 */
#include "CMySpinButtonCtrl.h"

#include "WindowMessages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

CMySpinButtonCtrl::CMySpinButtonCtrl(QWidget* parent) : Window(parent) {
    // Lets a click as well as the tab key give focus; without focus there would be no loss of it
    // to report.
    setFocusPolicy(Qt::StrongFocus);
}

CMySpinButtonCtrl::~CMySpinButtonCtrl() = default;

void CMySpinButtonCtrl::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    SetPos(m_nPos);
}

void CMySpinButtonCtrl::GetRange(int& lower, int& upper) const {
    lower = m_nLower;
    upper = m_nUpper;
}

int CMySpinButtonCtrl::SetPos(int pos) {
    const int previous = m_nPos;
    // std::clamp needs its lower bound first, so the ends are sorted here and stay stored as
    // given.
    m_nPos = std::clamp(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    if (m_nPos != previous)
        update();
    return previous;
}

QSize CMySpinButtonCtrl::sizeHint() const {
    return {16, 24};
}

QRect CMySpinButtonCtrl::upArrow() const {
    return QRect(0, 0, width(), height() / 2);
}

QRect CMySpinButtonCtrl::downArrow() const {
    // The lower arrow takes the odd pixel: a height of 25 splits into 12 and 13.
    return QRect(0, height() / 2, width(), height() - height() / 2);
}

void CMySpinButtonCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const struct {
        QRect area;
        QStyle::PrimitiveElement arrow;
    } buttons[] = {{upArrow(), QStyle::PE_IndicatorArrowUp}, {downArrow(), QStyle::PE_IndicatorArrowDown}};
    for (const auto& b : buttons) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = b.area;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        style()->drawPrimitive(b.arrow, &option, &painter, this);
    }
}

void CMySpinButtonCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return Window::mousePressEvent(event);
    const int toward = upArrow().contains(event->position().toPoint()) ? m_nUpper : m_nLower;
    // The step goes towards the chosen end and is 0 once there. With SetRange(100, 0) and position
    // 40, the upper arrow heads for 0 and gives 39.
    SetPos(m_nPos + (toward > m_nPos ? 1 : toward < m_nPos ? -1 : 0));
}

void CMySpinButtonCtrl::focusOutEvent(QFocusEvent* event) {
    Window::focusOutEvent(event);
    if (platform::ui::WindowBase* parent = platform::ui::parentWindowOf(this))
        parent->PostMessage(WM_SPIN_KILLFOCUS);
}
