/*
 * Fills the horizontal and vertical control metrics alike from two pixel sizes of the widget's
 * current style.
 */
#include "ControlPaint.h"

#include <QStyle>
#include <QWidget>

ControlMetrics controlMetrics(const QWidget* w) {
    const QStyle* style = w->style();
    ControlMetrics m;
    m.edgeX = m.edgeY = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    m.thumbX = m.thumbY = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    return m;
}
