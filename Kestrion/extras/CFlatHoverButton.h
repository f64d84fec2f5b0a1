#pragma once

#include "CStateButton.h"

// A state button that stays flat at rest and, under the mouse or while pressed, shows a plain or
// rounded rectangle in its hover colour framed in black, with no 3D border.
class CFlatHoverButton : public CStateButton {
public:
    explicit CFlatHoverButton(QWidget* parent = nullptr);
    ~CFlatHoverButton() override;

    // Rounded corners (8 by 8 pixel ellipses) for the hover rectangle; repaints when asked.
    int SetRounded(bool rounded, bool repaint = true);

    int PaintBackground(QPainter* painter, QRect* rect) override;
    int PaintBorder(QPainter* painter, QRect* rect) override;

protected:
    int m_bRounded = 0;
};
