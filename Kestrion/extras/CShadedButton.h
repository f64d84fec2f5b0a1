#pragma once

#include "CDibImage.h"
#include "CStateButton.h"

// A state button whose face is a pre-rendered shade pattern in the desktop's button colours: a
// normal face, and a lighter one under the mouse (one pixel down and right while pressed).
class CShadedButton : public CStateButton {
public:
    explicit CShadedButton(QWidget* parent = nullptr);
    ~CShadedButton() override;

    // Renders both faces at the button's present size: the pattern kind (0 to 8, any other noise)
    // at the granularity, the palette blended toward the colour by the coloring percentage, the
    // hover face blended toward the desktop's highlight by the highlight percentage. The faces
    // are not remade when the button is resized.
    void SetShade(int kind, std::uint8_t granularity = 8, std::uint8_t highlight = 10, std::uint8_t coloring = 0,
                  platform::ui::COLORREF colour = 0);

    int PaintBackground(QPainter* painter, QRect* rect) override;
    int PaintBorder(QPainter* painter, QRect* rect) override;

protected:
    CDibImage m_dNormal;
    CDibImage m_dOver;
};
