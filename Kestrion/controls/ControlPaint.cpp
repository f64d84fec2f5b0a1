#include "ControlPaint.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

using platform::ui::COLORREF;
using platform::ui::GetSysColor;
using platform::ui::toQColor;

ControlMetrics controlMetrics(const QWidget* w) {
    const QStyle* style = w->style();
    ControlMetrics m;
    m.edgeX = m.edgeY = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    m.thumbX = m.thumbY = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    return m;
}

void draw3dRect(QPainter& p, const QRect& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QColor tl = toQColor(topLeft);
    const QColor br = toQColor(bottomRight);
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), tl);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), tl);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
}

void drawEdge(QPainter& p, const QRect& r, Edge edge) {
    const COLORREF light = GetSysColor(platform::ui::COLOR_BTNHIGHLIGHT);
    const COLORREF face = GetSysColor(platform::ui::COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(platform::ui::COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(platform::ui::COLOR_3DDKSHADOW);
    if (edge == Edge::Raised) {
        draw3dRect(p, r, face, dark);
        draw3dRect(p, r.adjusted(1, 1, -1, -1), light, shadow);
    } else {
        draw3dRect(p, r, shadow, light);
        draw3dRect(p, r.adjusted(1, 1, -1, -1), dark, face);
    }
}

void fillSolid(QPainter& p, const QRect& r, COLORREF colour) {
    p.fillRect(r, toQColor(colour));
}
