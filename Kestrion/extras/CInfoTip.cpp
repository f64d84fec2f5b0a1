/*
 * Shows a balloon at the mouse pointer after a short delay. RelayEvent looks up the window under
 * the pointer, takes over its registered text and icon and starts the show timer; OnTimer then
 * measures the text, shapes and places the tip, and swaps that timer for a slower one that watches
 * for the pointer leaving. m_pCurrentWnd links the two: it holds the window the tip belongs to and
 * is cleared on hiding. MakeRegion serves both the window mask and the painting, so shape and
 * outline agree.
 */
#include "CInfoTip.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>

using namespace platform::ui;

namespace {
constexpr int kMarginX = 12; // text to the balloon's side
constexpr int kMarginY = 10; // text to the balloon's top and bottom
constexpr int kIconGap = 5;  // icon to text
constexpr int kTail = 25;    // the tail below the rounded rectangle
} // namespace

Region infoTipBalloon(const QSize& textSize, const QSize& iconSize, QSize& size) {
    QRect r(0, 0, textSize.width(), textSize.height());
    r.adjust(-kMarginX, -kMarginY, kMarginX, kMarginY);
    if (!iconSize.isEmpty()) {
        r.setRight(r.right() + iconSize.width() + kIconGap);
        if (r.height() < iconSize.height())
            r.setHeight(iconSize.height());
    }
    const int w = r.width();
    const int h = r.height();
    const Region body = Region::roundRect(0, 0, w, h, 12, 10);
    // A text of 100 x 20 without an icon gives a body of 124 x 40, the tail's tip at (112, 55) and
    // a window of 124 x 65. OnTimer relies on that tip lying 12 pixels from the window's right and
    // 10 from its bottom.
    const Region tail = Region::polygon({QPoint(w - 12, h - 10), QPoint(w - 12, h + 15), QPoint(w - 37, h - 10)});
    size = QSize(w, h + kTail);
    return body.united(tail);
}

QRect infoTipTextRect(const QRect& client, int iconWidth, bool hasIcon) {
    QRect text = client;
    text.setTop(text.top() + kMarginY);
    text.setLeft(text.left() + (hasIcon ? iconWidth + kMarginX + kIconGap : kMarginX));
    return text;
}

CInfoTip::CInfoTip()
    : Window<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), m_font(QApplication::font()),
      m_pointer([] { return QCursor::pos(); }),
      m_windowAt([](const QPoint& p) { return QApplication::widgetAt(p); }) {
    setAttribute(Qt::WA_ShowWithoutActivating);
}

CInfoTip::~CInfoTip() = default;

bool CInfoTip::Create(QWidget* parent) {
    setParent(parent, Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(0, 0, 0, 0);
    return true;
}

void CInfoTip::AddTool(QWidget* window, const QString& text, const Icon& icon) {
    // Registering a window again replaces its text and icon.
    m_ToolMap[window] = TipToolInfo{text, icon};
}

void CInfoTip::RemoveTool(QWidget* window) {
    m_ToolMap.erase(window);
}

void CInfoTip::SetIcon(const Icon& icon) {
    m_hIcon = icon;
    if (icon.isNull()) {
        m_nIconWidth = m_nIconHeight = 0;
        return;
    }
    // A hot spot at (16, 16) gives a 32 x 32 icon.
    m_nIconWidth = 2 * icon.hotSpot().x();
    m_nIconHeight = 2 * icon.hotSpot().y();
    repaint();
}

void CInfoTip::Show(const QString& text) {
    m_ptOrigin = m_pointer();
    m_szText = text;
    SetTimer(kShowTimerId, m_nDelay);
}

void CInfoTip::hideTip() {
    hide();
    // Forgetting the window lets the next move over it arm the tip again.
    m_pCurrentWnd = nullptr;
}

void CInfoTip::RelayEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove: {
        QWidget* under = m_windowAt(m_pointer());
        // Moves inside the same window leave the timer alone, so the delay counts from entering
        // it.
        if (under == m_pCurrentWnd)
            return;
        const auto tool = m_ToolMap.find(under);
        if (under && tool != m_ToolMap.end()) {
            m_szText = tool->second.szText;
            SetIcon(tool->second.hIcon);
            m_pCurrentWnd = under;
            m_ptOrigin = m_pointer();
            SetTimer(kShowTimerId, m_nDelay);
        } else {
            KillTimer(kShowTimerId);
            hideTip();
        }
        return;
    }
    case QEvent::MouseButtonPress:
        hideTip();
        KillTimer(kShowTimerId);
        return;
    default:
        return;
    }
}

Region CInfoTip::MakeRegion(QSize& size) const {
    // Nothing is drawn here: DT_CALCRECT only sizes the rectangle to the text.
    Bitmap none;
    DeviceContext measure(none);
    measure.SelectObject(m_font);
    QRect text(0, 0, 0, 0);
    measure.DrawText(m_szText, &text, DT_CALCRECT | DT_LEFT);
    return infoTipBalloon(text.size(), IconSize(), size);
}

void CInfoTip::OnTimer(int id) {
    if (id == kShowTimerId) {
        QSize size;
        setMask(MakeRegion(size).qregion());
        m_ptOrigin = m_pointer();
        // Puts the tail's tip on the pointer: a 124 x 65 window with the pointer at (500, 400)
        // starts at (388, 345).
        setGeometry(m_ptOrigin.x() - size.width() + 12, m_ptOrigin.y() - size.height() + 10, size.width(),
                    size.height());
        show();
        raise();
        KillTimer(kShowTimerId);
        SetTimer(kHideTimerId, 1000);
    } else if (id == kHideTimerId) {
        // Runs on while the tip lives; it only hides a tip the pointer has left.
        QWidget* under = m_windowAt(m_pointer());
        // With no window found under the pointer the tip stays up.
        if (under && under != m_pCurrentWnd)
            hideTip();
    }
}

void CInfoTip::Paint(DeviceContext& dc) {
    QSize size;
    const Region region = MakeRegion(size);
    FillRgn(dc, region, Brush::solid(GetSysColor(COLOR_WINDOW)));
    FrameRgn(dc, region, Brush::solid(GetSysColor(COLOR_SCROLLBAR)), 3, 3);
    // Drawn over the outer edge of the 3-pixel frame, which leaves 2 pixels of that one showing
    // inside.
    FrameRgn(dc, region, Brush::solid(GetSysColor(COLOR_WINDOWTEXT)), 1, 1);
    QRect text = infoTipTextRect(rect(), m_nIconWidth, !m_hIcon.isNull());
    SaveDC saved(dc);
    dc.SelectObject(m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.DrawText(m_szText, &text, DT_LEFT);
    if (!m_hIcon.isNull())
        dc.DrawIconEx(kMarginX, kMarginY, m_hIcon, m_nIconWidth, m_nIconHeight);
}

void CInfoTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DeviceContext dc(painter);
    Paint(dc);
}
