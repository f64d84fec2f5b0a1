/*
 * Turns a group box and a series of values into pixel positions for axes, ticks and points, and
 * turns a pointer position back into a value. Nothing is kept between calls: computeCurve fills a
 * CurveGeometry and valueAt reads it.
 */
#include "CorrectCurve.h"

#include <algorithm>

namespace {
constexpr int kPlotMargin = 10;
constexpr int kInnerMargin = 30;
constexpr int kMaxYSteps = 10;
constexpr int kXTicks = 11;

CurveBox shrink(const CurveBox& b, int by) {
    return {b.left + by, b.top + by, b.right - by, b.bottom - by};
}

// Needs max above min, or it divides by zero. With a height of 200 and a range of 0 to 100, value
// 25 lies 50 pixels above the bottom.
int yOf(const CurveGeometry& g, long long value) {
    return g.inner.bottom - static_cast<int>(static_cast<long long>(g.inner.height()) * (value - g.min) /
                                             (static_cast<long long>(g.max) - g.min));
}
} // namespace

CurveGeometry computeCurve(const CurveBox& groupBox, const std::vector<int>& values) {
    CurveGeometry g;
    g.plot = shrink(groupBox, kPlotMargin);
    g.inner = shrink(g.plot, kInnerMargin);
    g.drawable = g.inner.width() > 0 && g.inner.height() > 0;
    if (!values.empty()) {
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        g.min = *lo;
        g.max = *hi;
    }
    if (!g.drawable)
        return g;
    for (int i = 0; i < kXTicks; ++i)
        g.xTicks.push_back(g.inner.left + g.inner.width() * i / (kXTicks - 1));
    if (g.max == g.min)
        return g;
    const long long span = static_cast<long long>(g.max) - g.min;
    // Capping at the span keeps the step at 1 or more, so the loop below ends. A span of 25 gives
    // step 2.
    const long long steps = std::min<long long>(kMaxYSteps, span);
    const long long step = span / steps;
    for (long long v = g.min; v <= g.max; v += step)
        g.yTicks.push_back({static_cast<int>(v), yOf(g, v)});
    const int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i)
        g.points.emplace_back(n > 1 ? g.inner.left + i * g.inner.width() / (n - 1) : g.inner.left,
                              yOf(g, values[i]));
    return g;
}

std::optional<int> CurveGeometry::valueAt(int x, int y) const {
    if (!drawable || max == min || !inner.contains(x, y))
        return std::nullopt;
    return static_cast<int>(min + (static_cast<long long>(max) - min) * (inner.bottom - y) / inner.height());
}
