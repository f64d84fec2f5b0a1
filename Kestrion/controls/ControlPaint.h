#pragma once

#include "platform/ui/ColorRef.h"

#include <QRect>

class QPainter;
class QWidget;

// Sizes the owner-drawn controls take from the desktop's style, read when a control is built.
struct ControlMetrics {
    int edgeX = 2;   // width of a 3D edge
    int edgeY = 2;   // height of a 3D edge
    int thumbX = 16; // width of a scroll bar's thumb box
    int thumbY = 16; // height of a scroll bar's thumb box
};
ControlMetrics controlMetrics(const QWidget* w);

// A one-pixel frame on the rectangle's edge: top and left in one colour, bottom and right in the
// other.
void draw3dRect(QPainter& p, const QRect& r, platform::ui::COLORREF topLeft,
                platform::ui::COLORREF bottomRight);

// The desktop's two-pixel raised or sunken edge around a rectangle.
enum class Edge { Raised, Sunken };
void drawEdge(QPainter& p, const QRect& r, Edge edge);

// Fills a rectangle with one colour.
void fillSolid(QPainter& p, const QRect& r, platform::ui::COLORREF colour);
