/*
 * Draws named curves with a grid, axes and cursor readouts, and turns mouse input into zooming.
 * Points enter through AddPoint under the mutex; m_view holds the geometry, where frame bounds the
 * plot and view is the extent the scales are spread over, which may reach beyond frame. Painting
 * has a fixed order: DrawBackground stores the grid line positions that DrawAxes reads for its
 * ticks, and DrawCurves stores in the points the screen positions that the readouts search.
 * Picture repeats these steps off screen for SaveBitmap.
 */
#include "CKVGGraph.h"

#include "CMyMemDC.h"
#include "ChildWindow.h"

#include "BitmapSave.h"
#include "platform/Numeric.h"
#include "platform/UserInterface.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/PlotPaint.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform::ui;

namespace {

constexpr int kFrameInset = 5;    // the etched edge, from the client's sides
constexpr int kAxisSpacing = 30;  // between the axes of successive curves
constexpr int kWheelNotch = 120;  // angle units of one wheel notch
constexpr int kReadoutWidth = 100;
constexpr int kReadoutLine = 15;
// DT_NOPREFIX prints an ampersand in a curve's label as it is, and DT_NOCLIP lets a long text run
// past its rectangle instead of being cut.
constexpr unsigned kLabel = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;

// Flips the 24 colour bits and drops the high byte, so 0xEE0000 becomes 0x11FFFF.
COLORREF complementOf(COLORREF c) {
    return 0xFFFFFF ^ (c & 0xFFFFFF);
}

void drawLabel(DeviceContext& dc, const QString& text, int left, int top, int right, int bottom, unsigned align) {
    QRect r = rectFromEdges(left, top, right, bottom);
    dc.DrawText(text, &r, align | kLabel);
}

// Knows two formats only: 0 gives no decimals, any other value gives one.
QString fixed(double v, int decimals) {
    return QString::asprintf(decimals == 0 ? "%0.0f" : "%0.1f", v);
}

// The X over a found point: two 10-pixel diagonals.
void drawCross(DeviceContext& dc, int x, int y) {
    dc.MoveTo(x - 5, y - 5);
    dc.LineTo(x + 5, y + 5);
    dc.MoveTo(x - 5, y + 5);
    dc.LineTo(x + 5, y - 5);
}

} // namespace

CKVGGraph::CKVGGraph(QWidget* parent) : Window(parent) {
    // Without tracking, Qt reports moves only while a button is held, and the readout would not
    // follow the cursor.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    ResetGridLines();
}

CKVGGraph::~CKVGGraph() = default;

bool CKVGGraph::Create(const QString& windowName, unsigned style, const QRect& rect, QWidget* parent, int id) {
    return createChildWindow(*this, windowName, style, rect, parent, id);
}

// ---- curves ---------------------------------------------------------------------------------

CKVGCurve* CKVGGraph::findCurveLocked(const QString& name) {
    // The caller holds the mutex. Names are unique because AddCurve refuses duplicates, so the
    // first match is the only one.
    for (const auto& curve : m_curves)
        if (curve->m_strName == name)
            return curve.get();
    return nullptr;
}

// Gives the new number of curves, so 1 for the first, or -1 for an empty or already used name.
int CKVGGraph::AddCurve(const QString& name, const QString& xLabel, const QString& yLabel, COLORREF colour, int kept,
                        int markerSize, float yOrigin, float yStep, float xOrigin, float xStep) {
    {
        std::lock_guard lock(mutex());
        if (name.isEmpty() || findCurveLocked(name))
            return -1;
        auto curve = std::make_unique<CKVGCurve>();
        curve->m_strName = name;
        curve->m_strXLabel = xLabel;
        curve->m_strYLabel = yLabel;
        curve->m_colour = colour;
        curve->m_nKept = kept;
        curve->m_nMarkerSize = markerSize;
        curve->m_fYOrigin = yOrigin;
        curve->m_fYStep = yStep;
        curve->m_fXOrigin = xOrigin;
        curve->m_fXStep = xStep;
        m_curves.push_back(std::move(curve));
        // The new curve starts with its readout off and takes over the graph's setting here.
        for (const auto& c : m_curves)
            c->m_bReadout = m_bReadout;
    }
    RecalcLayout();
    return GetCurveCount();
}

// Gives 1 when the point was stored and 0 for an empty or unknown name. No repaint is requested:
// the point gets its screen position and shows up with the next paint.
int CKVGGraph::AddPoint(const QString& name, float x, float y, int mark) {
    if (name.isEmpty())
        return 0;
    std::lock_guard lock(mutex());
    CKVGCurve* curve = findCurveLocked(name);
    if (!curve)
        return 0;
    curve->AddPoint(x, y, mark);
    return 1;
}

// Saves the search by name. The pointer must belong to a curve still in the graph, since removing
// a curve destroys it; only null is caught here.
int CKVGGraph::AddPoint(CKVGCurve* curve, float x, float y, int mark) {
    if (!curve)
        return 0;
    std::lock_guard lock(mutex());
    curve->AddPoint(x, y, mark);
    return 1;
}

int CKVGGraph::RemoveCurve(const QString& name) {
    std::lock_guard lock(mutex());
    const CKVGCurve* curve = findCurveLocked(name);
    // The index overload locks again while this one holds the lock, so the mutex has to be one
    // that the same thread can take twice.
    return curve ? RemoveCurve(GetCurveIndex(curve)) : 0;
}

int CKVGGraph::RemoveCurve(int index) {
    std::lock_guard lock(mutex());
    if (index < 0 || index >= GetCurveCount())
        return 0;
    // Destroys the curve, so pointers handed out by FindCurve or GetCurve end here, and the curves
    // behind it move down by one index.
    m_curves.erase(m_curves.begin() + index);
    return 1;
}

void CKVGGraph::RemoveAllCurves() {
    std::lock_guard lock(mutex());
    m_curves.clear();
}

// The lock covers the search only; the pointer returned stays usable until the curve is removed.
// Null when no curve has the name.
CKVGCurve* CKVGGraph::FindCurve(const QString& name) {
    std::lock_guard lock(mutex());
    return findCurveLocked(name);
}

CKVGCurve* CKVGGraph::GetCurve(int index) {
    std::lock_guard lock(mutex());
    return index >= 0 && index < GetCurveCount() ? m_curves[static_cast<std::size_t>(index)].get() : nullptr;
}

// Compares addresses, not names, and gives -1 for a curve that is not in the list. It takes no
// lock of its own; RemoveCurve calls it with the mutex held.
int CKVGGraph::GetCurveIndex(const CKVGCurve* curve) const {
    for (std::size_t i = 0; i < m_curves.size(); ++i)
        if (m_curves[i].get() == curve)
            return static_cast<int>(i);
    return -1;
}

void CKVGGraph::SetReadout(bool on) {
    // Kept in the graph as well, so that curves added later start with the same setting.
    m_bReadout = on;
    for (const auto& c : m_curves)
        c->m_bReadout = on;
}

void CKVGGraph::SetShowAxes(bool on) {
    if (on == m_bShowAxes)
        return;
    m_bShowAxes = on;
    RecalcLayout();
}

// ---- layout and zoom ------------------------------------------------------------------------

void CKVGGraph::OnSize(int width, int height) {
    m_view.OnSize(width, height);
}

void CKVGGraph::RecalcLayout() {
    // Only visible curves claim room for axes. DrawAxes skips hidden curves in the same way and
    // moves outwards by kAxisSpacing for each axis shown, so both have to agree on which axes
    // count.
    std::vector<KVGAxes> axes;
    for (const auto& c : m_curves)
        if (c->m_bVisible)
            axes.push_back(KVGAxes{c->m_bShowXAxis != 0, c->m_bShowYAxis != 0});
    m_view.RecalcLayout(m_bShowAxes, axes);
    if (!m_curves.empty())
        update();
}

void CKVGGraph::RestoreLayout() {
    m_view.RestoreLayout();
}

void CKVGGraph::ResetZoom() {
    m_view.ResetZoom();
    update();
}

void CKVGGraph::ResetGridLines() {
    // N divisions have N - 1 lines between them, so 10 divisions give 9 entries; the bound at 0
    // keeps the size from going negative. The -1 values stand until DrawBackground fills in the
    // positions.
    m_vertLines.assign(static_cast<std::size_t>(std::max(0, m_nXDivisions - 1)), KVGRect{-1, -1, -1, -1});
    m_horzLines.assign(static_cast<std::size_t>(std::max(0, m_nYDivisions - 1)), KVGRect{-1, -1, -1, -1});
}

bool CKVGGraph::ZoomToRect(const QPoint& p1, const QPoint& p2) {
    return m_view.ZoomToRect(p1, p2);
}

void CKVGGraph::WheelZoom(bool zoomIn) {
    // Zooms about the last cursor position that OnMouseMove recorded.
    m_view.WheelZoom(m_ptCursor, zoomIn);
    update();
}

void CKVGGraph::Pan(const QPoint& from, const QPoint& to) {
    m_view.Pan(from, to);
    update();
}

void CKVGGraph::PanBy(int dx, int dy) {
    m_view.PanBy(dx, dy);
    update();
}

// ---- drawing --------------------------------------------------------------------------------

void CKVGGraph::DrawBackground(DeviceContext& dc) {
    // Has to run before DrawAxes: it refreshes m_vertLines and m_horzLines, from which the ticks
    // and their labels take their places. That happens with the grid hidden too; m_bShowGrid only
    // decides whether lines are drawn.
    const KVGRect& frame = m_view.frame;
    const KVGRect& view = m_view.view;
    dc.SetBkMode(TRANSPARENT);
    const QRect edge = rect().adjusted(kFrameInset, kFrameInset, -kFrameInset, -kFrameInset);
    dc.DrawEdge(edge, Edge::Etched);
    // Starts 2 pixels further in, so that the fill does not paint over the etched edge.
    dc.FillRect(edge.adjusted(2, 2, -2, -2), Brush::solid(m_clrBackground));
    {
        SelectPen pen(dc, Pen{PS_SOLID, 3, m_clrGrid});
        SelectBrush brush(dc, Brush::solid(m_clrBackground));
        dc.Rectangle(frame.left, frame.top, frame.right, frame.bottom);
    }
    SelectPen dotted(dc, Pen{PS_DOT, 1, m_clrGrid});
    ResetGridLines();
    const double c = static_cast<double>(view.width()) / m_nXDivisions;
    for (int d = 1; d < m_nXDivisions; ++d) {
        const int x = view.left + platform::saturatingPixel(d * c);
        m_vertLines[static_cast<std::size_t>(d - 1)] = KVGRect{x, view.top, x, view.bottom};
        if (m_bShowGrid) {
            // After zooming, a line can lie outside the frame; it is then drawn on the frame's
            // edge. The stored position stays unclamped, because DrawAxes uses it to leave out
            // ticks beyond the frame.
            const int xc = std::clamp(x, frame.left, frame.right);
            dc.MoveTo(xc, std::max(view.top, frame.top));
            dc.LineTo(xc, std::min(view.bottom, frame.bottom));
        }
    }
    // On the logarithmic scale a division is one decade, with extra lines at 1 to 10 times its
    // start. With a step of 50, the line for 20 (i = 1, f = 1) lies at (0.301 + 1) * 50, about 65
    // pixels from the left. Lines on or beyond the frame's sides are skipped.
    if (m_nXScale == 1 && m_bShowGrid) {
        for (int i = 0; i < m_nXDivisions; ++i) {
            for (int f = 0; f <= 9; ++f) {
                const int x = view.left + platform::saturatingPixel((std::log10(f + 1.0) + i) * c);
                if (frame.left < x && x < frame.right) {
                    dc.MoveTo(x, frame.top);
                    dc.LineTo(x, frame.bottom);
                }
            }
        }
    }
    const double spacing = static_cast<double>(view.height()) / m_nYDivisions;
    // Stored from top to bottom, so index 0 is the highest line, while values grow upwards;
    // DrawAxes turns the index round for that reason.
    for (int h = 1; h < m_nYDivisions; ++h) {
        const int y = view.top + platform::saturatingPixel(h * spacing);
        m_horzLines[static_cast<std::size_t>(h - 1)] = KVGRect{view.left, y, view.right, y};
        if (m_bShowGrid) {
            const int yc = std::clamp(y, frame.top, frame.bottom);
            dc.MoveTo(std::max(view.left, frame.left), yc);
            dc.LineTo(std::min(view.right, frame.right), yc);
        }
    }
}

QString CKVGGraph::FormatDecade(double v) {
    // The small addition keeps a power of ten that comes out just under 1000 in the k form. 100
    // gives 100, 1000 gives 1k and 10000 gives 10k.
    if ((v + 0.00001) / 1000 >= 1)
        return QString::asprintf("%0.0fk", v / 1000);
    return fixed(v, 0);
}

void CKVGGraph::DrawAxes(DeviceContext& dc) {
    if (!m_bShowAxes)
        return;
    const KVGRect& frame = m_view.frame;
    const KVGRect& view = m_view.view;
    dc.SetBkMode(TRANSPARENT);
    SelectFont font(dc, Font(plotFont()));
    // Count the axes drawn so far on each side, so that axes of several curves stand next to each
    // other: the first y axis lies 30 pixels left of the frame, the second 60.
    int yAxes = 0, xAxes = 0;
    for (const auto& curve : m_curves) {
        if (!curve->m_bVisible)
            continue;
        SelectPen pen(dc, Pen{PS_SOLID, 1, curve->m_colour});
        dc.SetTextColor(curve->m_colour);
        if (curve->m_bShowYAxis) {
            const int axis = frame.left - kAxisSpacing * ++yAxes;
            dc.MoveTo(axis, frame.top);
            dc.LineTo(axis, frame.bottom);
            // Cross bars mark where the axis meets the frame's top and bottom.
            for (int y : {frame.top, frame.bottom}) {
                dc.MoveTo(axis - 10, y);
                dc.LineTo(axis + 10, y);
            }
            drawLabel(dc, curve->m_strYLabel, axis - 25, frame.top - 26, axis + 25, frame.top, DT_CENTER);
            for (int j = 0; j <= m_nYDivisions; ++j) {
                // The value at division j counted from the bottom: with an origin of -50 and a
                // step of 20, division 3 is labelled 10.
                const QString text = fixed(static_cast<double>(j) * curve->m_fYStep + curve->m_fYOrigin, 0);
                if (j == m_nYDivisions) {
                    // The two end labels belong to the view's edges, so each is left out once
                    // zooming has moved its edge out of the frame.
                    if (frame.top <= view.top)
                        drawLabel(dc, text, axis + 2, view.top - 12, axis + 50, view.top, DT_LEFT);
                } else if (j == 0) {
                    if (view.bottom <= frame.bottom)
                        drawLabel(dc, text, axis + 2, view.bottom, axis + 50, view.bottom + 12, DT_LEFT);
                } else {
                    // Turns the count from the bottom into the top-down index: with 10 divisions,
                    // j = 1 reads entry 8, the lowest line, and j = 9 reads entry 0.
                    const int y = m_horzLines[static_cast<std::size_t>(m_nYDivisions - j - 1)].top;
                    if (frame.top <= y && y <= frame.bottom) {
                        dc.MoveTo(axis, y);
                        dc.LineTo(axis + 6, y);
                        drawLabel(dc, text, axis + 2, y - 12, axis + 50, y, DT_LEFT);
                    }
                }
            }
        }
        if (curve->m_bShowXAxis) {
            const int axis = frame.bottom + kAxisSpacing * ++xAxes;
            dc.MoveTo(frame.left, axis);
            dc.LineTo(frame.right, axis);
            for (int x : {frame.left, frame.right}) {
                dc.MoveTo(x, axis - 10);
                dc.LineTo(x, axis + 10);
            }
            drawLabel(dc, curve->m_strXLabel, frame.left - 50, axis - 10, frame.left - 5, axis + 10,
                      DT_RIGHT | DT_VCENTER);
            for (int j = 0; j <= m_nXDivisions; ++j) {
                // On the logarithmic scale the labels are powers of ten starting at 1, and the
                // curve's x origin and step play no part in them; j = 3 gives 1k.
                const QString text = m_nXScale == 1
                                         ? (j == 0 ? QStringLiteral("1") : FormatDecade(std::pow(10.0, j)))
                                         : fixed(static_cast<double>(j) * curve->m_fXStep + curve->m_fXOrigin, 0);
                if (j == 0) {
                    if (frame.left <= view.left)
                        drawLabel(dc, text, view.left - 50, axis - 22, view.left + 50, axis - 10, DT_CENTER);
                } else if (j == m_nXDivisions) {
                    if (view.right <= frame.right)
                        drawLabel(dc, text, view.right - 50, axis - 22, view.right + 50, axis - 10, DT_CENTER);
                } else {
                    // Vertical lines are stored from left to right, as the divisions are counted,
                    // so the index needs no turning round.
                    const int x = m_vertLines[static_cast<std::size_t>(j - 1)].left;
                    if (frame.left <= x && x <= frame.right) {
                        dc.MoveTo(x, axis);
                        dc.LineTo(x, axis - 6);
                        drawLabel(dc, text, x - 25, axis - 18, x + 25, axis - 6, DT_CENTER);
                    }
                }
            }
        }
    }
}

void CKVGGraph::DrawMarker(DeviceContext& dc, int x, int y, int radius, COLORREF colour) {
    SelectPen pen(dc, Pen{PS_SOLID, 1, colour});
    SelectBrush brush(dc, Brush::solid(colour));
    // Saved and put back so that the curve's next LineTo still starts from its own point.
    const QPoint at = dc.GetCurrentPosition();
    dc.Ellipse(x - radius, y - radius, x + radius, y + radius);
    dc.MoveTo(at.x(), at.y());
}

void CKVGGraph::DrawCurves(DeviceContext& dc) {
    const KVGRect& frame = m_view.frame;
    const KVGRect& view = m_view.view;
    for (const auto& curve : m_curves) {
        if (!curve->m_bVisible)
            continue;
        // Under the lock only the points are mapped and copied, so a worker appending points
        // waits for that, not for the drawing.
        m_placed.clear();
        {
            std::lock_guard lock(mutex());
            m_placed.reserve(curve->Points().size());
            for (KVGPoint& p : curve->Points()) {
                // Written back into the curve's own points, since the nearest-point searches
                // compare these positions with the cursor. The readouts therefore have to come
                // after this method, and a hidden curve keeps the positions of its last drawing.
                p.screenX = kvgScreenX(view, m_nXScale, m_nXDivisions, p.x, curve->m_fXOrigin, curve->m_fXStep);
                p.screenY = kvgScreenY(view, m_nYDivisions, p.y, curve->m_fYOrigin, curve->m_fYStep);
                m_placed.push_back(Placed{QPoint(p.screenX, p.screenY), (p.mark & 0xFF) != 0});
            }
        }
        SelectPen pen(dc, Pen{PS_SOLID, 1, curve->m_colour});
        // Added as double, so a very large marker size cannot overflow; a size of 0 gives a radius
        // of 4.
        const int radius = platform::saturatingPixel(static_cast<double>(curve->m_nMarkerSize) + 4);
        bool first = true;
        for (const Placed& p : m_placed) {
            // A point outside the frame only moves the pen to the nearest place on the frame's
            // edge. With a frame from 100 to 400 across, a point at (450, 120) moves the pen to
            // (400, 120), and a following point inside is joined from there. The first point has
            // nothing to be joined to and also only moves.
            const bool inside = IsInFrame(p.at);
            if (first || !inside)
                dc.MoveTo(std::clamp(p.at.x(), frame.left, frame.right), std::clamp(p.at.y(), frame.top, frame.bottom));
            else
                dc.LineTo(p.at.x(), p.at.y());
            // The marker goes to the pen's position, so a first point outside the frame gets its
            // marker on the edge; later points outside get none.
            if ((first || inside) && p.marked && m_bMarkPoints) {
                const QPoint placed = dc.GetCurrentPosition();
                DrawMarker(dc, placed.x(), placed.y(), radius, complementOf(curve->m_colour));
            }
            first = false;
        }
    }
}

bool CKVGGraph::nearestX(const CKVGCurve& curve, KVGPoint& out) {
    // The point is copied out under the lock, so the caller can draw from its copy while other
    // threads append.
    std::lock_guard lock(mutex());
    return curve.FindNearestPointX(m_ptCursor, out);
}

void CKVGGraph::DrawCursorReadout(DeviceContext& dc) {
    // One entry for each visible curve with a point close enough to the cursor. All of them share
    // one panel, and without entries nothing is drawn.
    std::vector<std::pair<const CKVGCurve*, KVGPoint>> found;
    for (const auto& curve : m_curves) {
        KVGPoint p;
        if (curve->m_bVisible && curve->m_bReadout && nearestX(*curve, p))
            found.emplace_back(curve.get(), p);
    }
    if (found.empty())
        return;
    const int cx = m_ptCursor.x(), cy = m_ptCursor.y();
    const int n = static_cast<int>(found.size());
    {
        SelectBrush brush(dc, Brush::solid(complementOf(m_clrBackground)));
        SelectPen pen(dc, Pen{PS_SOLID, 1, m_clrBackground});
        // Only the last curve found gets the cross over its point.
        drawCross(dc, found.back().second.screenX, found.back().second.screenY);
        // The panel stands on the cursor and grows upwards by 15 pixels for each curve: with two
        // curves it starts 48 pixels above the cursor.
        dc.RoundRect(cx, cy - kReadoutLine * n - 18, cx + kReadoutWidth, cy, 8, 8);
    }
    dc.SetBkMode(TRANSPARENT);
    SelectFont font(dc, Font(plotFont()));
    for (int k = 0; k < n; ++k) {
        const CKVGCurve& curve = *found[static_cast<std::size_t>(k)].first;
        const KVGPoint& p = found[static_cast<std::size_t>(k)].second;
        dc.SetTextColor(curve.m_colour);
        // The x value is shown once, from the first curve found, in the panel's bottom row; the y
        // values stack above it, the first from 30 to 15 pixels above the cursor.
        if (k == 0) {
            drawLabel(dc, curve.m_strXLabel + ":", cx + 2, cy - 15, cx + 50, cy, DT_RIGHT);
            drawLabel(dc, fixed(p.x, 1), cx + 52, cy - 13, cx + 100, cy, DT_LEFT);
        }
        const int top = cy - kReadoutLine * k;
        drawLabel(dc, curve.m_strYLabel + ":", cx + 3, top - 30, cx + 50, top - 15, DT_RIGHT);
        drawLabel(dc, fixed(p.y, 1), cx + 53, top - 28, cx + 100, top - 15, DT_LEFT);
    }
}

void CKVGGraph::DrawPointReadouts(DeviceContext& dc) {
    // Unlike the shared panel at the cursor, each curve gets a box of its own beside the point
    // found, with y in the upper row and x in the lower.
    dc.SetBkMode(TRANSPARENT);
    SelectFont font(dc, Font(plotFont()));
    for (const auto& curve : m_curves) {
        KVGPoint p;
        if (!curve->m_bReadout || !nearestX(*curve, p))
            continue;
        const int px = p.screenX, py = p.screenY;
        {
            SelectBrush brush(dc, Brush::solid(complementOf(m_clrBackground)));
            SelectPen pen(dc, Pen{PS_SOLID, 1, curve->m_colour});
            drawCross(dc, px, py);
            dc.RoundRect(px, py - 30, px + kReadoutWidth, py, 8, 8);
        }
        dc.SetTextColor(curve->m_colour);
        drawLabel(dc, curve->m_strYLabel + ":", px + 3, py - 30, px + 50, py - 15, DT_RIGHT);
        drawLabel(dc, fixed(p.y, 1), px + 53, py - 28, px + 100, py - 15, DT_LEFT);
        drawLabel(dc, curve->m_strXLabel + ":", px + 2, py - 15, px + 50, py, DT_RIGHT);
        drawLabel(dc, fixed(p.x, 1), px + 52, py - 13, px + 100, py, DT_LEFT);
    }
}

void CKVGGraph::Paint(DeviceContext& dc) {
    // Later layers cover earlier ones, and the axes and readouts need the positions that the steps
    // before them store.
    DrawBackground(dc);
    if (m_curves.empty())
        return;
    DrawAxes(dc);
    DrawCurves(dc);
    DrawCursorReadout(dc);
    // Draws at most one cursor line: the first curve with its readout on decides, and the loop
    // ends there even when that curve has no point near the cursor.
    for (const auto& curve : m_curves) {
        if (!curve->m_bReadout)
            continue;
        KVGPoint p;
        if (nearestX(*curve, p)) {
            SelectPen pen(dc, Pen{PS_SOLID, 1, kCursorLineColour});
            dc.MoveTo(m_ptCursor.x(), height() - 20);
            dc.LineTo(m_ptCursor.x(), 32);
        }
        break;
    }
    if (m_bDragging) {
        SelectPen pen(dc, Pen{PS_SOLID, 1, complementOf(m_clrBackground)});
        SelectBrush brush(dc, Brush::hollow());
        // The drag may run in any direction, so the corners are sorted first; the hollow brush
        // leaves the curves visible inside.
        dc.Rectangle(std::min(m_ptDragStart.x(), m_ptCursor.x()), std::min(m_ptDragStart.y(), m_ptCursor.y()),
                     std::max(m_ptDragStart.x(), m_ptCursor.x()), std::max(m_ptDragStart.y(), m_ptCursor.y()));
    }
}

// Holds the plot with the point readouts, but without the cursor line and the drag rectangle. The
// image is null when the bitmap could not be made.
QImage CKVGGraph::Picture() {
    Bitmap bitmap = Bitmap::createDibSection(width(), height(), 32);
    if (bitmap.isNull())
        return {};
    {
        // The inner block ends the device context before the bitmap's pixels are read.
        DeviceContext dc(bitmap);
        DrawBackground(dc);
        DrawAxes(dc);
        DrawCurves(dc);
        DrawPointReadouts(dc);
    }
    update();
    return bitmap.toOpaqueImage().convertToFormat(QImage::Format_RGB32);
}

bool CKVGGraph::SaveBitmap(const std::string& fileName) {
    const QImage picture = Picture();
    if (picture.isNull()) {
        platform::messageBox("Unable to retrieve colour format, width and height of bitmap", {},
                             platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    const auto rowLength = static_cast<std::size_t>(picture.width());
    std::vector<std::uint32_t> pixels(rowLength * static_cast<std::size_t>(picture.height()));
    // Copies row by row into an array without gaps, top row first. The picture is in Format_RGB32,
    // so a pixel is one 32-bit value; 640 x 480 gives 307200 of them.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(pixels.data() + rowLength * static_cast<std::size_t>(y), picture.constScanLine(y),
                    rowLength * sizeof(std::uint32_t));
    // The leading colons choose the free function; without them the name would mean this method.
    return ::SaveBitmap(fileName, picture.width(), picture.height(), pixels.data(), pixels.size());
}

// ---- events ---------------------------------------------------------------------------------

void CKVGGraph::OnLButtonDown(const QPoint& p) {
    m_bDragging = true;
    m_ptDragStart = p;
}

void CKVGGraph::OnLButtonUp(const QPoint& p) {
    // A release without a press before it only repaints.
    if (m_bDragging) {
        m_bDragging = false;
        // The corner nearer the top left goes first: a drag from (100, 100) to (40, 60) is passed
        // on as (40, 60), (100, 100).
        if (p.x() < m_ptDragStart.x() || p.y() < m_ptDragStart.y())
            ZoomToRect(p, m_ptDragStart);
        else
            ZoomToRect(m_ptDragStart, p);
    }
    update();
}

void CKVGGraph::OnRButtonDown(const QPoint&) {
    ResetZoom();
}

void CKVGGraph::OnMouseMove(const QPoint& p) {
    setFocus(Qt::MouseFocusReason);
    // Without curves there is nothing to read out, so the cursor position stays as it was, though
    // the focus has been taken.
    if (m_curves.empty())
        return;
    m_ptCursor = p;
    update();
}

void CKVGGraph::OnMouseWheel(bool forward) {
    if (!m_curves.empty())
        WheelZoom(forward);
}

void CKVGGraph::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    // painter, memDC and dc each build on the one before; they are destroyed in reverse, so the
    // painter outlives the buffer that draws through it.
    CMyMemDC memDC(&painter, &area);
    DeviceContext dc(memDC);
    Paint(dc);
}

void CKVGGraph::resizeEvent(QResizeEvent* event) {
    OnSize(event->size().width(), event->size().height());
    Window::resizeEvent(event);
}

// The graph's mouse events end here: the window it sits in does not see them too.
void CKVGGraph::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(p);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(p);
    event->accept();
}

void CKVGGraph::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
    event->accept();
}

void CKVGGraph::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint());
    event->accept();
}

void CKVGGraph::wheelEvent(QWheelEvent* event) {
    // Fine-grained wheels send parts of a notch, so the angle is summed up across events: three
    // events of 50 make one step forward and leave 30 for later. One event of -240 makes two steps
    // back.
    m_nWheelAngle += event->angleDelta().y();
    while (std::abs(m_nWheelAngle) >= kWheelNotch) {
        const bool forward = m_nWheelAngle > 0;
        m_nWheelAngle -= forward ? kWheelNotch : -kWheelNotch;
        OnMouseWheel(forward);
    }
    event->accept();
}
