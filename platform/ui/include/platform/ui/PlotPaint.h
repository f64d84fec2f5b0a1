#pragma once

#include "platform/ui/ColorRef.h"

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QRect>

// The drawing tools every plot shares: the 9-point face of labels, solid and dotted pens of a
// COLORREF, and rectangles given by their edges (right and bottom excluded, as the plots compute
// them).
namespace platform::ui {

// The default sans-serif face at 9 points.
QFont plotFont();
// A solid pen of the colour, width in pixels.
QPen solidPen(COLORREF color, int width = 1);
// A 1-pixel dotted pen of the colour, for grid lines.
QPen dottedPen(COLORREF color);
QBrush solidBrush(COLORREF color);
// The rectangle with these edges; right and bottom lie just outside it.
constexpr QRect rectFromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

} // namespace platform::ui
