/*
 * Plots two sampled curves over a shared x axis, each with its own value scale. SetData stores the
 * samples and asks for a repaint; Paint derives the value ranges afresh, draws grid and labels,
 * then the curves, then the readout. Every conversion between data and pixels goes through the
 * mapping built from PlotRect, so curves and cursor agree on the geometry. Mouse moves only record
 * a point and trigger a repaint; DrawReadout turns that point into values.
 */
#include "CCurveWnd.h"

#include "CMemDC.h"
#include "LangText.h"
#include "WindowMessages.h"

#include "platform/ui/PlotPaint.h"

#include <QMouseEvent>
#include <QPainter>

using namespace platform::ui;

namespace {
// A COLORREF keeps red in its lowest byte and blue in its third: 0xD2FFFF is red 255, green 255,
// blue 210.
constexpr COLORREF kBackground = 0xD8D8D8;
constexpr COLORREF kPositionColour = 0x0000FF; // red
constexpr COLORREF kVelocityColour = 0x50AF50; // green
constexpr COLORREF kGridColour = 0x646464;
constexpr COLORREF kReadoutLine = 0x00FFFF; // yellow
constexpr COLORREF kReadoutFill = 0xD2FFFF; // pale yellow
constexpr COLORREF kBlack = 0x000000;
constexpr int kDivisions = 10;

// Labels are anchored in rectangles smaller than two lines of text: they are drawn whole.
constexpr unsigned kLabelFormat = DT_CENTER | DT_NOCLIP;
// DT_BOTTOM takes effect only together with DT_SINGLELINE.
constexpr unsigned kBottomFormat = DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP;

// The rectangle is taken by value so that DrawText gets the address of a private copy.
void drawLabel(DeviceContext& dc, const QString& text, COLORREF colour, QRect r, unsigned format) {
    dc.SetTextColor(colour);
    dc.DrawText(text, &r, format);
}

// Needs at least one sample because of front(); Paint returns early when either list is empty. The
// first LineTo ends where MoveTo started, which keeps the loop free of a special case.
void drawCurve(DeviceContext& dc, const CurveSamples& samples, const CurveMapping& map) {
    dc.MoveTo(map.screenX(samples.front().first), map.screenY(samples.front().second));
    for (const auto& s : samples)
        dc.LineTo(map.screenX(s.first), map.screenY(s.second));
}
} // namespace

CCurveWnd::CCurveWnd(QWidget* parent)
    : Window<QWidget>(parent), m_strVelUnit(QString::fromStdString(LoadLangString("IDS_CurveWnd_1"))) {
    // Without tracking, Qt reports mouse moves only while a button is held, and the readout would
    // not follow the pointer.
    setMouseTracking(true);
}

CCurveWnd::~CCurveWnd() = default;

bool CCurveWnd::Create(const QRect& rect, QWidget* parent) {
    // setParent comes first: it hides the widget, so show() must follow, and the geometry is
    // relative to the new parent.
    setParent(parent);
    setGeometry(rect);
    show();
    return true;
}

void CCurveWnd::SetData(const CurveSamples& position, const CurveSamples& velocity, double velocityFactor) {
    // Refusing a half-empty pair keeps an invariant: the two lists are either both empty, as at
    // the start, or both filled.
    if (position.empty() || velocity.empty())
        return;
    m_PosData = position;
    m_VelData = velocity;
    m_dVelFactor = velocityFactor;
    update();
}

double CCurveWnd::PositionAt(double x) const {
    return valueAt(m_PosData, x);
}

double CCurveWnd::VelocityAt(double x) const {
    return valueAt(m_VelData, x);
}

bool CCurveWnd::GetValueRange(const CurveSamples& samples, double& smallest, double& largest) {
    return valueRange(samples, smallest, largest);
}

double CCurveWnd::NiceRange(double& low, double& high) {
    return niceRange(low, high);
}

QRect CCurveWnd::PlotRect() const {
    const QRect client = rect();
    // The far edges are left + width and top + height, since QRect::right() and bottom() lie one
    // pixel less. A client of 500 by 360 with the default margins gives edges 50, 30, 450 and 330.
    return rectFromEdges(client.left() + m_nLeftMargin, client.top() + m_nTopMargin,
                         client.left() + client.width() - m_nRightMargin,
                         client.top() + client.height() - m_nBottomMargin);
}

// Takes the plot rectangle at the time of the call, so a mapping must not be kept across a resize
// or a change of margins.
CurveMapping CCurveWnd::mapping(double firstX, double lastX, double low, double high) const {
    const QRect plot = PlotRect();
    return CurveMapping{plot.left(), plot.top(), plot.left() + plot.width(), plot.top() + plot.height(),
                        firstX, lastX, low, high};
}

QPoint CCurveWnd::DataToScreen(double firstX, double lastX, double low, double high,
                               const std::pair<double, double>& sample) const {
    const CurveMapping map = mapping(firstX, lastX, low, high);
    return QPoint(map.screenX(sample.first), map.screenY(sample.second));
}

// Undoes DataToScreen only when given the same ranges and an unchanged plot rectangle, and only to
// the precision of a whole pixel.
std::pair<double, double> CCurveWnd::ScreenToData(double firstX, double lastX, double low, double high,
                                                  const QPoint& pixel) const {
    const CurveMapping map = mapping(firstX, lastX, low, high);
    return {map.dataX(pixel.x()), map.dataValue(pixel.y())};
}

void CCurveWnd::Paint(DeviceContext& dc) {
    SaveDC saved(dc);
    const QRect client = rect();
    const int cl = client.left(), ct = client.top();
    const int cr = cl + client.width(), cb = ct + client.height();
    dc.FillSolidRect(client, kBackground);
    if (m_PosData.empty() || m_VelData.empty())
        return;
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(Font(plotFont()));

    double pl = 0, ph = 0, vl = 0, vh = 0;
    GetValueRange(m_PosData, pl, ph);
    // NiceRange takes both limits by reference and returns the label step. The curve below is
    // mapped with these same limits, so it matches the printed scale; mapping it with the raw
    // extremes could shift it against the labels.
    const double sp = NiceRange(pl, ph);
    GetValueRange(m_VelData, vl, vh);
    const double sv = NiceRange(vl, vh);

    // Whole pixels: a height of 360 gives (360 - 30 - 30) / 10 = 30, so the lines run from y = 330
    // for i = 0 up to y = 30 for i = 10.
    const int rowStep = (cb - m_nBottomMargin - ct - m_nTopMargin) / kDivisions;
    for (int i = 0; i <= kDivisions; ++i) {
        const int y = cb - m_nBottomMargin - ct - i * rowStep;
        drawLabel(dc, QString::asprintf("%.3f\r\n", pl + i * sp), kPositionColour,
                  rectFromEdges(0, y - 6, m_nLeftMargin, y + 6), kLabelFormat);
        const double v = vl + i * sv;
        // Two lines of text: a velocity of 50 with a factor of 0.2 prints 50.0 above (10).
        drawLabel(dc, QString::asprintf("%.1f\r\n(%.0f)", v, v * m_dVelFactor), kVelocityColour,
                  rectFromEdges(cr - m_nRightMargin, y - 12, cr, y + 12), kLabelFormat);
        SelectPen grid(dc, Pen{PS_SOLID, 1, kGridColour});
        dc.MoveTo(m_nLeftMargin, y);
        dc.LineTo(cr - cl - m_nRightMargin, y);
    }

    // The x axis runs from the first to the last position sample as they stand, not their extremes.
    const double firstX = m_PosData.front().first;
    const double lastX = m_PosData.back().first;
    // Positions from 0 to 25 give a step of 2.5 and the labels 0.0, 2.5 and so on up to 25.0.
    const double xStep = (lastX - firstX) / kDivisions;
    const int columnStep = (cr - m_nLeftMargin - m_nRightMargin - cl) / kDivisions;
    for (int j = 0; j <= kDivisions; ++j) {
        const int x = columnStep * j + m_nLeftMargin + cl;
        drawLabel(dc, QString::asprintf("%.1f", firstX + j * xStep), kBlack,
                  rectFromEdges(x - 25, cb - m_nBottomMargin + 10, x + 25, cb), kBottomFormat);
        SelectPen grid(dc, Pen{PS_SOLID, 1, kGridColour});
        dc.MoveTo(x, m_nTopMargin + ct);
        dc.LineTo(x, cb - m_nBottomMargin);
    }

    {
        SelectPen pen(dc, Pen{PS_SOLID, 1, kPositionColour});
        drawCurve(dc, m_PosData, mapping(firstX, lastX, pl, ph));
    }
    {
        SelectPen pen(dc, Pen{PS_SOLID, 1, kVelocityColour});
        // The velocity curve uses the x limits of the position samples, so both curves share the
        // labelled axis; only the value limits differ.
        drawCurve(dc, m_VelData, mapping(firstX, lastX, vl, vh));
    }

    // Drawn after the curves so that the value box covers them.
    if (m_bShowReadout)
        DrawReadout(dc, firstX, lastX);

    drawLabel(dc, QStringLiteral("mm"), kPositionColour,
              rectFromEdges(5, m_nTopMargin - 27, 80, m_nTopMargin - 12), kBottomFormat);
    drawLabel(dc, m_strVelUnit, kVelocityColour, rectFromEdges(cr - 75, m_nTopMargin - 27, cr, m_nTopMargin - 12),
              kBottomFormat);
}

void CCurveWnd::DrawReadout(DeviceContext& dc, double firstX, double lastX) {
    const QRect plot = PlotRect();
    // Also covers the resting point (-1, -1), which lies outside the plot while the left and top
    // margins are not negative.
    if (!plot.contains(m_ptMouse))
        return;
    const int plotBottom = plot.top() + plot.height();
    {
        SelectPen pen(dc, Pen{PS_SOLID, 1, kReadoutLine});
        dc.MoveTo(m_ptMouse.x(), plot.top());
        dc.LineTo(m_ptMouse.x(), plotBottom);
    }
    // Only the x axis is asked for, so the value range is left at 0, 0.
    const double x = mapping(firstX, lastX, 0, 0).dataX(m_ptMouse.x());
    const auto texts = readoutTexts(x, PositionAt(x), VelocityAt(x), m_dVelFactor);
    const ReadoutBox box = readoutBox(m_ptMouse.x(), m_ptMouse.y(), plot.left() + plot.width(), texts);
    {
        SelectPen pen(dc, Pen{PS_SOLID, 1, kBlack});
        // The white interior wipes out whatever the plot drew there, giving the flood fill below a
        // uniform area bounded by the black frame.
        SelectBrush white(dc, Brush::solid(0xFFFFFF));
        dc.RoundRect(box.left, box.top, box.right, box.bottom, 8, 8);
        SelectBrush fill(dc, Brush::solid(kReadoutFill));
        // The fill spreads until it meets black, so it must start inside the frame: 10 pixels in
        // clears the rounded corner and 2 down clears the border. The black text has to come
        // later, or it would stop the fill.
        dc.FloodFill(box.left + 10, box.top + 2, kBlack);
    }
    QRect inside = rectFromEdges(box.left + 5, box.top + 5, box.right - 5, box.bottom - 5);
    dc.SetTextColor(kBlack);
    dc.DrawText(QString::fromStdString(texts[0] + texts[1] + texts[2]), &inside, DT_LEFT | DT_NOCLIP);
}

void CCurveWnd::paintEvent(QPaintEvent*) {
    QPainter target(this);
    CMemDC memory(&target);
    DeviceContext dc(memory);
    Paint(dc);
}

void CCurveWnd::mouseMoveEvent(QMouseEvent* event) {
    if (m_bShowReadout) {
        const QPoint point = event->position().toPoint();
        // Leaving the plot stores the resting point, and the repaint then removes the cursor line
        // and box.
        m_ptMouse = PlotRect().contains(point) ? point : QPoint(-1, -1);
        update();
    }
    Window<QWidget>::mouseMoveEvent(event);
}

void CCurveWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A window without a suitable parent simply reports nothing.
        if (WindowBase* parent = parentWindowOf(this))
            parent->SendMessage(WM_CURVEWND_RBUTTONDOWN, 0, 0);
    }
    Window<QWidget>::mousePressEvent(event);
}
