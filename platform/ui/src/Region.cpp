#include "platform/ui/DeviceContext.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace platform::ui {

Region Region::rect(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top)
        return Region();
    return Region(QRegion(left, top, right - left, bottom - top));
}

Region Region::roundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0)
        return Region();
    const double rx = std::clamp(ellipseWidth, 0, width) / 2.0;
    const double ry = std::clamp(ellipseHeight, 0, height) / 2.0;
    // One span per row: a row within ry of the top or bottom is pulled in by the corner ellipse,
    // measured at the row's centre.
    std::vector<QRect> rows;
    rows.reserve(static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        const double centre = row + 0.5;
        const double dy = centre < ry ? ry - centre : centre > height - ry ? centre - (height - ry) : 0.0;
        int inset = 0;
        if (dy > 0 && ry > 0) {
            const double t = std::min(1.0, dy / ry);
            inset = static_cast<int>(std::lround(rx - rx * std::sqrt(1.0 - t * t)));
        }
        if (width - 2 * inset <= 0)
            continue;
        // Rows of the same span make one band, as a region keeps them.
        if (!rows.empty() && rows.back().left() == left + inset && rows.back().bottom() == top + row - 1)
            rows.back().setHeight(rows.back().height() + 1);
        else
            rows.emplace_back(left + inset, top + row, width - 2 * inset, 1);
    }
    QRegion region;
    region.setRects(rows.data(), static_cast<int>(rows.size()));
    return Region(region);
}

Region Region::polygon(const std::vector<QPoint>& points) {
    if (points.size() < 3)
        return Region();
    return Region(QRegion(QPolygon(QList<QPoint>(points.begin(), points.end())), Qt::OddEvenFill));
}

bool FillRgn(DeviceContext& dc, const Region& region, const Brush& brush) {
    if (!dc.isValid())
        return false;
    for (const QRect& r : region.qregion())
        dc.FillRect(r, brush);
    return true;
}

bool FrameRgn(DeviceContext& dc, const Region& region, const Brush& brush, int width, int height) {
    if (width < 0 || height < 0)
        return false;
    // The inside that stays: pixels whose whole width by height neighbourhood lies in the region.
    const QRegion& whole = region.qregion();
    QRegion across = whole;
    for (int dx = 1; dx <= width; ++dx)
        across = across.intersected(whole.translated(dx, 0)).intersected(whole.translated(-dx, 0));
    QRegion inner = across;
    for (int dy = 1; dy <= height; ++dy)
        inner = inner.intersected(across.translated(0, dy)).intersected(across.translated(0, -dy));
    return FillRgn(dc, Region(whole.subtracted(inner)), brush);
}

} // namespace platform::ui
