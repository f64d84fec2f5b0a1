#pragma once

#include "CDibImage.h"

#include "platform/ui/ColorRef.h"

#include <cstdint>
#include <span>

// The drawing toolbox of rich text: bitmaps, icons and strip cells with colour effects and soft
// shadows, solid, gradient and generated-texture fills, styled lines and two-colour frames,
// tiling, and the colour arithmetic these need. Colours are 0x00BBGGRR; the pixels of the working
// 32-bit sections are 0xAARRGGBB, bottom row first. Per-pixel work reads each area once, runs over
// the buffer and writes it back once.
class CDrawManager {
public:
    // Image effects, combinable; gray, darken, lighten and one colour apply in that order, invert
    // last.
    static constexpr unsigned EffectGray = 0x0001;
    static constexpr unsigned EffectDarken = 0x0002;
    static constexpr unsigned EffectLighten = 0x0004;
    static constexpr unsigned EffectOneColor = 0x0008;
    static constexpr unsigned EffectShadow = 0x0100;
    static constexpr unsigned EffectSoftShadow = 0x0200;
    static constexpr unsigned EffectInvert = 0x8000;

    // Fill styles; any other value fills solid.
    enum FillStyle {
        FillSolid = 0,
        FillHGradient,
        FillVGradient,
        FillHCGradient,
        FillVCGradient,
        Fill3HGradient,
        Fill3VGradient,
        FillNoise, // 7 to 15: the generated textures, in the order of their shade kinds
        FillDiagShade,
        FillHShade,
        FillVShade,
        FillHBump,
        FillVBump,
        FillSoftBump,
        FillHardBump,
        FillMetal,
    };

    // Line styles; any other value draws solid.
    enum LineStyle { LineNone = 0, LineSolid, LineDash, LineDot, LineDashDot, LineDashDotDot, LineDouble };

    // The largest blur size; larger ones act as this.
    static constexpr int kMaxBlur = 255;

    CDrawManager() = default;
    virtual ~CDrawManager() = default;
    CDrawManager(const CDrawManager&) = delete;
    CDrawManager& operator=(const CDrawManager&) = delete;

    // Colour arithmetic on the three low bytes; the top byte of a result is 0 unless said.
    // 0 <= factor < 1: every channel times factor; otherwise the colour unchanged, top byte and all.
    static platform::ui::COLORREF ScaleColor(platform::ui::COLORREF colour, double factor);
    // 0 < factor <= 1: every channel times (1 + factor), held to 255; otherwise unchanged.
    static platform::ui::COLORREF LightenColor(platform::ui::COLORREF colour, double factor);
    static platform::ui::COLORREF GrayColor(platform::ui::COLORREF colour);
    // The same weights for a blue-low pixel.
    static std::uint32_t GrayPixel(std::uint32_t pixel);
    static platform::ui::COLORREF InvertColor(platform::ui::COLORREF colour);
    // Every channel (c1 * f1 + c2 * f2), truncated, its low 8 bits kept.
    static platform::ui::COLORREF MixColors(platform::ui::COLORREF colour1, double factor1,
                                            platform::ui::COLORREF colour2, double factor2);
    // A colour in pixel order and back: the low and third bytes swap.
    static std::uint32_t SwapRedBlue(std::uint32_t value);

    // Applies the effects to 32-bit pixels in place. A pixel equal to the transparent colour (all
    // 32 bits, so never one with a top byte) starts from 0; the top byte is kept. Gives whether any
    // pixel has a top byte.
    static bool ApplyEffects(std::span<std::uint32_t> pixels, unsigned effects, bool transparentOn,
                             platform::ui::COLORREF transparent, platform::ui::COLORREF effectColour);
    // Each destination channel becomes source * percent / 100 + destination * (1 - percent / 100).
    static void BlendPixels(std::span<std::uint32_t> destination, std::span<const std::uint32_t> source,
                            int percent);
    // Each destination channel moves toward the source by the source's top byte; top byte 0.
    static void AlphaPixels(std::span<std::uint32_t> destination, std::span<const std::uint32_t> source);
    // Pixel i becomes ScaleColor(pixel i, factor i).
    static void ScalePixels(std::span<std::uint32_t> pixels, std::span<const double> factors);

    // The blur sizes as the shadow uses them: even sizes raised by 1, held to 1 .. kMaxBlur.
    static int OddBlurSize(int size);
    // The shadow factors of a mask blurred by a bx by by box (both odd): outside the mask counts
    // as white; each factor is the box's sum of low bytes over bx * by * 255. width * height
    // factors in the mask's order.
    static void BlurMask(int width, int height, std::span<const std::uint32_t> mask, int bx, int by,
                         std::span<double> factors);
    // The box sums of a padded grid of (height + by - 1) rows by (width + bx - 1) columns: runs of
    // bx along each row, then runs of by down each column, with running sums.
    static void BoxSums(int width, int height, std::span<const std::uint16_t> grid, int bx, int by,
                        std::span<std::uint32_t> sums);
};
