/*
 * Builds two shaded pictures of a button ahead of time, one normal and one for the mouse being
 * over it, and picks between them when painting.
 */
#include "CShadedButton.h"

#include "ShadePattern.h"

#include "platform/ui/DeviceContext.h"

using namespace platform::ui;

CShadedButton::CShadedButton(QWidget* parent) : CStateButton(parent) {}

CShadedButton::~CShadedButton() = default;

void CShadedButton::SetShade(int kind, std::uint8_t granularity, std::uint8_t highlight, std::uint8_t coloring,
                             COLORREF colour) {
    // The pictures take the button's size at this call; painting does not rebuild them.
    m_dNormal.Create(width(), height(), 8);
    setShadePalette(m_dNormal, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE),
                    GetSysColor(COLOR_BTNHIGHLIGHT));
    m_dNormal.BlendPalette(colour, coloring);
    fillShadePattern(m_dNormal, shadeKindOf(kind), granularity);
    // Cloned after the pattern is filled, so both pictures share it and differ only in palette.
    m_dOver.Clone(m_dNormal);
    m_dOver.BlendPalette(GetSysColor(COLOR_BTNHIGHLIGHT), highlight);
    update();
}

int CShadedButton::PaintBackground(QPainter* painter, QRect*) {
    DeviceContext dc(*painter);
    // Hover is tested first, so the one-pixel shift of a selected button shows only while m_bOver
    // is set.
    if (!m_bOver)
        m_dNormal.Draw(dc, 0, 0);
    else if (m_bSelected)
        m_dOver.Draw(dc, 1, 1);
    else
        m_dOver.Draw(dc, 0, 0);
    return 0;
}

int CShadedButton::PaintBorder(QPainter* painter, QRect* rect) {
    CStateButton::PaintBorder(painter, rect);
    return 0;
}
