#pragma once

#include "platform/ui/DeviceContext.h"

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

// The edges and fills of the controls are the drawing surface's.
using platform::ui::draw3dRect;
using platform::ui::drawEdge;
using platform::ui::Edge;
using platform::ui::fillSolid;
