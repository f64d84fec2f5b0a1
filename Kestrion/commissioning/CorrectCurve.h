#pragma once

#include <optional>
#include <vector>

// The geometry of the compensation curve, without a painter: where the axes, ticks and points
// go for a group box and the plotted values. Rectangles are edges, right and bottom exclusive.
struct CurveBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct CurveTick {
    int value;
    int y;
};

struct CurveGeometry {
    CurveBox plot;         // the grey area: the group box less 10 pixels a side
    CurveBox inner;        // the axes' area: the plot less 30 pixels a side
    bool drawable = false; // false when the inner area has no width or height: nothing is drawn
    int min = 0, max = 0;
    std::vector<int> xTicks;                 // x of the ticks at 0, 10, ..., 100 per cent
    std::vector<CurveTick> yTicks;           // none when every value is the same
    std::vector<std::pair<int, int>> points; // none when every value is the same

    // The value under a pointer inside the inner area; none outside it, when nothing is drawn or
    // when every value is the same.
    std::optional<int> valueAt(int x, int y) const;
};

CurveGeometry computeCurve(const CurveBox& groupBox, const std::vector<int>& values);
