/*
 * Builds the font, pens and brush for plots, converting colours through toQColor; each call
 * returns a fresh value, so a caller can alter its own without affecting others.
 */
#include "platform/ui/PlotPaint.h"

namespace platform::ui {

QFont plotFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    return font;
}

QPen solidPen(COLORREF color, int width) {
    QPen pen(toQColor(color));
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

QPen dottedPen(COLORREF color) {
    QPen pen(toQColor(color));
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    return pen;
}

QBrush solidBrush(COLORREF color) {
    return QBrush(toQColor(color));
}

} // namespace platform::ui
