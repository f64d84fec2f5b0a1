/*
 * Paints a progress bar whose filled part and remainder show the same text in different colours.
 * SetPos turns the position into a filled width and redraws at once only when that differs from
 * the stored one. Painting works the width out afresh from position, range and current size, so it
 * does not depend on the stored value.
 */
#include "CTextProgressCtrl.h"

#include "CMemDC.h"
#include "ControlPaint.h"
#include "ProgressText.h"

#include <QEvent>
#include <QPainter>

using namespace platform::ui;

namespace {
constexpr COLORREF kPaleBackground = makeColorRef(255, 255, 250);
} // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent)
    : QWidget(parent), m_colBar(GetSysColor(COLOR_HIGHLIGHT)), m_colBk(kPaleBackground),
      m_colTextBk(GetSysColor(COLOR_HIGHLIGHT)), m_colTextFore(kPaleBackground) {
    // Every pixel is painted; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTextProgressCtrl::~CTextProgressCtrl() = default;

void CTextProgressCtrl::SetRange(int lower, int upper) {
    m_nMin = lower;
    m_nMax = upper;
}

int CTextProgressCtrl::SetPos(int position) {
    const int previous = m_nPos;
    m_nPos = position;
    // The cast comes before the division: position 50 in a range of 0 to 200 gives 0.25, where
    // whole numbers would give 0.
    const int width =
        m_nMin < m_nMax ? progressFilledWidth(double(m_nPos - m_nMin) / (m_nMax - m_nMin), this->width()) : 0;
    if (width != m_nBarWidth) {
        m_nBarWidth = width;
        repaint();
    }
    return previous;
}

void CTextProgressCtrl::SetShowText(bool show) {
    if (show != m_bShowText)
        update();
    m_bShowText = show;
}

void CTextProgressCtrl::SetWordWrap(bool wrap) {
    if (wrap != m_bWordWrap)
        update();
    m_bWordWrap = wrap;
}

QString CTextProgressCtrl::DisplayText() const {
    if (!m_bShowText || m_nMin >= m_nMax)
        return {};
    return m_strText.isEmpty() ? progressPercentText(double(m_nPos - m_nMin) / (m_nMax - m_nMin)) : m_strText;
}

bool CTextProgressCtrl::event(QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != m_strText) {
        m_strText = windowTitle();
        update();
    }
    return QWidget::event(event);
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Matches no filled width, so the next SetPos repaints whatever width it works out for the new
    // size.
    m_nBarWidth = -1;
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter target(this);
    // Declared after target, so it is destroyed first on every return, while the painter it was
    // given still exists.
    CMemDC dc(&target);
    const QRect client = rect();
    if (m_nMin >= m_nMax) {
        // An empty range has no fraction: the bar shows empty, without text.
        fillSolid(dc, client, m_colBk);
        return;
    }
    const double fraction = double(m_nPos - m_nMin) / (m_nMax - m_nMin);
    const int filled = progressFilledWidth(fraction, client.width());
    const QRect bar(client.left(), client.top(), filled, client.height());
    const QRect rest(client.left() + filled, client.top(), client.width() - filled, client.height());
    fillSolid(dc, bar, m_colBar);
    fillSolid(dc, rest, m_colBk);
    const QString text = DisplayText();
    if (text.isEmpty())
        return;

    const int flags = TextFlags();
    dc.setFont(font());
    // Both passes lay the text out in the whole client rectangle, so the letters coincide; only
    // clip and pen differ. With 50 of 200 pixels filled, they show in columns 0 to 49 and 50 to
    // 199.
    dc.setClipRect(bar);
    dc.setPen(toQColor(m_colTextFore));
    dc.drawText(client, flags, text);
    dc.setClipRect(rest);
    dc.setPen(toQColor(m_colTextBk));
    dc.drawText(client, flags, text);
}
