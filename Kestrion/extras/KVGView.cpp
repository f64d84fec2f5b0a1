/*
 * Keeps the rectangles of a zoomable graph and maps data values to pixels through the view. OnSize
 * sets the base, from which RecalcLayout derives the frame, while the view starts from home. Wheel
 * zoom and pan store their result in home, so it outlives the next layout; ZoomToRect changes only
 * the view, which a layout takes back to home unless a pan or wheel step has stored it first.
 */
#include "KVGView.h"

#include "platform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int truncated(double v) {
    return platform::saturatingPixel(v);
}

} // namespace

void KVGView::OnSize(int width, int height) {
    base = KVGRect{kMarginLeft, kMarginTop, width - kMarginRight, height - kMarginBottom};
    frame = view = home = base;
}

void KVGView::RecalcLayout(bool showAxes, const std::vector<KVGAxes>& visibleCurves) {
    // Starting again from base and home keeps repeated calls from adding up the axis room.
    RestoreLayout();
    if (!showAxes)
        return;
    for (const KVGAxes& axes : visibleCurves) {
        if (axes.x) {
            frame.bottom -= kAxisRoom;
            view.bottom -= kAxisRoom;
        }
        if (axes.y) {
            frame.left += kAxisRoom;
            view.left += kAxisRoom;
        }
    }
}

void KVGView::RestoreLayout() {
    frame = base;
    // Axes take room only at the bottom and left, and ResetZoom may have stored that smaller frame
    // in home, so these two edges are widened again.
    home.bottom = std::max(home.bottom, frame.bottom);
    home.left = std::min(home.left, frame.left);
    view = home;
}

bool KVGView::IsInFrame(const QPoint& p) const {
    return frame.left < p.x() && p.x() < frame.right && frame.top < p.y() && p.y() < frame.bottom;
}

void KVGView::ResetZoom() {
    view = home = frame;
}

bool KVGView::acceptView(double left, double top, double right, double bottom) {
    const double edge = platform::kPixelLimit / 2;
    // The negated comparisons also refuse NaN. The view is written only after both checks, so a
    // refusal leaves it untouched.
    if (!(right - left <= kMaxSpan && bottom - top <= kMaxSpan))
        return false;
    for (double v : {left, top, right, bottom})
        if (!(std::fabs(v) <= edge))
            return false;
    view = KVGRect{truncated(left), truncated(top), truncated(right), truncated(bottom)};
    return true;
}

bool KVGView::ZoomToRect(const QPoint& p1, const QPoint& p2) {
    if (p1.x() == p2.x() || p1.y() == p2.y())
        return false;
    // A factor of at least 1 means this never zooms out.
    const double sy = std::max(1.0, static_cast<double>(frame.height()) / std::abs(p2.y() - p1.y()));
    const double sx = std::max(1.0, static_cast<double>(frame.width()) / std::abs(p2.x() - p1.x()));
    const double bottom = std::trunc(view.height() * (sy - 1) + view.bottom);
    const double right = std::trunc(view.width() * (sx - 1) + view.right);
    // From a view equal to a frame of 0 to 400, corners at x 100 and 200 give sx 4, right 1600 and
    // ox 400: the view becomes -400 to 1200.
    const double oy = std::trunc((p1.y() - frame.top) * sy);
    const double ox = std::trunc((p1.x() - frame.left) * sx);
    return acceptView(view.left - ox, view.top - oy, right - ox, bottom - oy);
}

void KVGView::WheelZoom(const QPoint& cursor, bool zoomIn) {
    const double a = zoomIn ? wheelStep : -wheelStep;
    if (IsInFrame(cursor)) {
        double left = view.left, top = view.top, right = view.right, bottom = view.bottom;
        if (wheelMode == 0 || wheelMode == 2) {
            // Each edge moves by a share of the cursor's distance to that frame edge: with step
            // 0.02, frame 0 to 400 and cursor 110, right moves 5 and left 2.
            right += std::trunc(a * (frame.right - cursor.x()));
            left -= std::trunc(a * (cursor.x() - frame.left));
        }
        if (wheelMode == 1 || wheelMode == 2) {
            top -= std::trunc(a * (cursor.y() - frame.top));
            bottom += std::trunc(a * (frame.bottom - cursor.y()));
        }
        acceptView(left, top, right, bottom);
    }
    // Zooming out stops at the frame here, edge by edge.
    view.left = std::min(view.left, frame.left);
    view.top = std::min(view.top, frame.top);
    view.right = std::max(view.right, frame.right);
    view.bottom = std::max(view.bottom, frame.bottom);
    home = view;
}

void KVGView::PanBy(int dx, int dy) {
    const long long top = static_cast<long long>(view.top) - dy, bottom = static_cast<long long>(view.bottom) - dy;
    // A move that brings an edge onto the frame's is dropped whole, not shortened: for a frame of
    // 0 to 400 and a view of -10 to 410, dy 9 is taken and 10 is not.
    if (top < frame.top && bottom > frame.bottom) {
        view.top = static_cast<int>(top);
        view.bottom = static_cast<int>(bottom);
    }
    const long long left = static_cast<long long>(view.left) - dx, right = static_cast<long long>(view.right) - dx;
    if (left < frame.left && right > frame.right) {
        view.left = static_cast<int>(left);
        view.right = static_cast<int>(right);
    }
    home = view;
}

void KVGView::Pan(const QPoint& from, const QPoint& to) {
    switch (panMode) {
    case 0:
        // PanBy subtracts, so from minus to makes the view follow the pointer.
        PanBy(from.x() - to.x(), 0);
        break;
    case 1:
        PanBy(0, from.y() - to.y());
        break;
    default:
        PanBy(from.x() - to.x(), from.y() - to.y());
        break;
    }
}

int kvgScreenY(const KVGRect& view, int yDivisions, float y, float yOrigin, float yStep) {
    const double range = static_cast<double>(yDivisions) * yStep;
    // Subtracted from the bottom because pixel rows grow downward.
    return truncated(view.bottom - ((static_cast<double>(y) - yOrigin) / range) * view.height());
}

int kvgScreenX(const KVGRect& view, int xScale, int xDivisions, float x, float xOrigin, float xStep) {
    switch (xScale) {
    case 0: {
        const double range = static_cast<double>(xDivisions) * xStep;
        return truncated(view.left + view.width() * ((static_cast<double>(x) - xOrigin) / range));
    }
    case 1:
        // xOrigin and xStep play no part here: x 1 lies on the left edge, and with 4 divisions
        // over 400 pixels x 100 lies 200 further right.
        return truncated(view.left + std::log10(static_cast<double>(x)) * (static_cast<double>(view.width()) / xDivisions));
    default:
        return 0;
    }
}
