/*
 * Finds the curve point drawn near the cursor, working on the screen positions that painting left
 * in the points. Both searches split the points at the cursor with firstRightOf, treat a cursor
 * before the first or past the last point apart from one between two points, and leave out
 * untouched when they return false.
 */
#include "CKVGCurve.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTolerance = 5;

// The first point whose drawn x lies right of the cursor; end() when none does.
std::vector<KVGPoint>::const_iterator firstRightOf(const std::vector<KVGPoint>& points, int x) {
    auto it = points.begin();
    while (it != points.end() && it->screenX <= x)
        ++it;
    return it;
}

double distanceOf(const KVGPoint& p, const QPoint& cursor) {
    return std::hypot(static_cast<double>(p.screenX) - cursor.x(), static_cast<double>(p.screenY) - cursor.y());
}

} // namespace

bool CKVGCurve::FindNearestPointX(const QPoint& cursor, KVGPoint& out) const {
    if (m_points.empty())
        return false;
    // Widened so that the difference of two far-apart pixel positions cannot overflow.
    const long long cx = cursor.x();
    const auto right = firstRightOf(m_points, cursor.x());
    if (right == m_points.begin() || right == m_points.end()) {
        const KVGPoint& end = right == m_points.end() ? m_points.back() : m_points.front();
        if (std::llabs(cx - end.screenX) >= kTolerance)
            return false;
        out = end;
        return true;
    }
    const KVGPoint& after = *right;
    const KVGPoint& before = *(right - 1);
    // The right point is tested first, so close neighbours need a smaller reach: for points drawn
    // at 10 and 14 and the cursor at 11, the tolerance drops to 2 and the left point wins, where 5
    // would have given the right one.
    long long tolerance = kTolerance;
    const long long gap = std::llabs(static_cast<long long>(after.screenX) - before.screenX);
    if (gap < kTolerance)
        tolerance = std::max(1LL, gap / 2);
    if (std::llabs(cx - after.screenX) < tolerance)
        out = after;
    else if (std::llabs(cx - before.screenX) < tolerance)
        out = before;
    else
        out = after;
    return true;
}

bool CKVGCurve::FindNearestPoint(const QPoint& cursor, KVGPoint& out) const {
    if (m_points.empty())
        return false;
    const auto right = firstRightOf(m_points, cursor.x());
    if (right == m_points.begin() || right == m_points.end()) {
        const KVGPoint& end = right == m_points.end() ? m_points.back() : m_points.front();
        if (distanceOf(end, cursor) >= kTolerance)
            return false;
        out = end;
        return true;
    }
    const KVGPoint& after = *right;
    const KVGPoint& before = *(right - 1);
    if (distanceOf(after, cursor) < kTolerance) {
        out = after;
        return true;
    }
    if (distanceOf(before, cursor) < kTolerance) {
        out = before;
        return true;
    }
    return false;
}
