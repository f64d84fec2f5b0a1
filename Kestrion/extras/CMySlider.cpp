/*
 * Shows a value between two limits as a triangle over a horizontal line, with values growing from
 * right to left. The setters maintain three integers and keep the minimum no greater than the
 * maximum. Painting turns those integers into pixels through sliderGeometry each time, so no
 * position is stored and a resize needs no extra work. paintEvent prepares the drawing context and
 * Draw fills it.
 */
#include "CMySlider.h"

#include "CLogFile.h"
#include "CMyMemDC.h"
#include "ChildWindow.h"

#include "platform/Numeric.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/PlotPaint.h"

#include <QPainter>

using namespace platform::ui;

namespace {

constexpr int kEndInset = 20;     // the scale's ends from the client's sides
constexpr int kPointerHeight = 20; // the triangle, standing on its tip
constexpr COLORREF kPointerColour = 0x24FB78;

} // namespace

SliderGeometry sliderGeometry(const QRect& client, int minimum, int maximum, int current) {
    SliderGeometry g;
    // QRect::bottom() is one less than top plus height, so the lower edge is worked out from the
    // height.
    const int top = client.top(), bottom = client.top() + client.height();
    g.y = bottom - (bottom - top) / 2;
    g.xl = client.left() + kEndInset;
    g.xr = client.left() + client.width() - kEndInset;
    // Equal limits would divide by zero, hence the fixed half. The casts come before the
    // subtractions so that limits far apart cannot overflow an int.
    const double f = maximum == minimum ? 0.5
                                        : (static_cast<double>(current) - minimum) /
                                              (static_cast<double>(maximum) - minimum);
    // With a client 240 wide starting at 0, xl is 20 and xr is 220; limits 0 and 100 with current
    // 25 give f = 0.25 and px = 220 - 50 = 170.
    g.px = platform::saturatingPixel(g.xr - (g.xr - g.xl) * f);
    return g;
}

CMySlider::CMySlider(QWidget* parent) : Window(parent), m_bkColor(GetSysColor(COLOR_BTNFACE)) {}

CMySlider::~CMySlider() = default;

bool CMySlider::Create(const QString& windowName, unsigned style, const QRect& rect, QWidget* parent, int id) {
    return createChildWindow(*this, windowName, style, rect, parent, id);
}

void CMySlider::SetCurValue(int value) {
    m_curValue = value;
    // Limits only widen here: after Reset, 7 gives the range 0 to 7, and a following -3 gives -3
    // to 7.
    m_maxValue = std::max(m_maxValue, value);
    m_minValue = std::min(m_minValue, value);
    theSysLog.Write("CMySlider::SetCurValue: m_curValue=:%d ", m_curValue);
    theSysLog.Write("CMySlider::SetCurValue: m_maxValue=:%d ", m_maxValue);
    theSysLog.Write("CMySlider::SetCurValue: m_minValue=:%d ", m_minValue);
    update();
}

void CMySlider::SetMaxValue(int value) {
    m_maxValue = value;
    // Keeps the limits in order: with 10 to 20, a new maximum of 5 makes both limits 5. The
    // current value is left as it is.
    if (value < m_minValue)
        m_minValue = value;
    theSysLog.Write("CMySlider::SetMaxValue: m_maxValue=:%d ", value);
}

void CMySlider::SetMinValue(int value) {
    m_minValue = value;
    if (m_maxValue < value)
        m_maxValue = value;
    theSysLog.Write("CMySlider::SetMinValue: m_minValue=:%d ", value);
}

void CMySlider::Reset() {
    m_maxValue = m_minValue = m_curValue = 0;
    update();
}

void CMySlider::Draw(DeviceContext& dc) {
    const QRect client = rect();
    dc.FillSolidRect(client, m_bkColor);
    const SliderGeometry g = sliderGeometry(client, m_minValue, m_maxValue, m_curValue);
    {
        SelectPen pen(dc, Pen{PS_SOLID, 2, 0});
        dc.MoveTo(g.xr, g.y);
        dc.LineTo(g.xl, g.y);
        for (int x : {g.xr, g.xl}) {
            dc.MoveTo(x, g.y - 20);
            dc.LineTo(x, g.y + 20);
        }
        // The flag starts out true, so the middle tick appears only after SetNoCentreMark(false).
        if (!m_bNoCentreMark) {
            const int xc = g.xr - platform::saturatingPixel((g.xr - g.xl) * 0.5);
            dc.MoveTo(xc, g.y - 5);
            dc.LineTo(xc, g.y + 5);
        }
    }
    {
        SelectPen pen(dc, Pen{PS_SOLID, 1, kPointerColour});
        // The triangle is built from horizontal lines, each one pixel higher and one pixel wider
        // on both sides, from the tip on the scale up to 19 pixels either side of px.
        for (int i = 0; i < kPointerHeight; ++i) {
            dc.MoveTo(g.px - i, g.y - i);
            dc.LineTo(g.px + i, g.y - i);
        }
    }
    SelectFont font(dc, Font(plotFont()));
    // The exclusive or inverts each colour channel of the background: 0xF0F0F0 gives 0x0F0F0F.
    dc.SetTextColor(0xFFFFFF ^ m_bkColor);
    QRect minText = rectFromEdges(g.xr - 30, g.y + 6, g.xr + 30, g.y + 20);
    dc.DrawText(QString::number(m_minValue), &minText, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    QRect maxText = rectFromEdges(g.xl - 30, g.y + 6, g.xl + 30, g.y + 20);
    dc.DrawText(QString::number(m_maxValue), &maxText, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CMySlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = rect();
    // This holds pointers to the painter and the rectangle, so both are declared before it and
    // outlive it.
    CMyMemDC memDC(&painter, &client);
    DeviceContext dc(memDC);
    dc.SetBkMode(TRANSPARENT);
    Draw(dc);
}
