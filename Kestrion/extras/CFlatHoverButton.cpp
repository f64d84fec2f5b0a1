/*
 * Replaces the inherited background with a flat rectangle while the mouse is over the button or it
 * is selected; otherwise CStateButton paints it, and no border is drawn in either case.
 */
#include "CFlatHoverButton.h"

#include "platform/ui/DeviceContext.h"

using namespace platform::ui;

namespace {
constexpr int kCornerEllipse = 8;
}

CFlatHoverButton::CFlatHoverButton(QWidget* parent) : CStateButton(parent) {}

CFlatHoverButton::~CFlatHoverButton() = default;

int CFlatHoverButton::SetRounded(bool rounded, bool repaint) {
    m_bRounded = rounded ? 1 : 0;
    // Without this the new corner shape shows at the next paint, whenever that comes.
    if (repaint)
        update();
    return 0;
}

int CFlatHoverButton::PaintBackground(QPainter* painter, QRect* rect) {
    if (!m_bOver && !m_bSelected)
        return CStateButton::PaintBackground(painter, rect);
    DeviceContext dc(*painter);
    SelectBrush brush(dc, Brush::solid(m_crColors[kFaceOver]));
    SelectPen pen(dc, Pen{PS_SOLID, 1, 0});
    // The shapes leave out their right and bottom edge; the rectangle's own edges are inside it.
    const int right = rect->right() + 1, bottom = rect->bottom() + 1;
    if (m_bRounded)
        dc.RoundRect(rect->left(), rect->top(), right, bottom, kCornerEllipse, kCornerEllipse);
    else
        dc.Rectangle(rect->left(), rect->top(), right, bottom);
    return 0;
}

// Does nothing on purpose: falling through to the base would bring its border back.
int CFlatHoverButton::PaintBorder(QPainter*, QRect*) {
    return 0;
}
