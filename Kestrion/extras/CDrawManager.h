#pragma once

#include "CDibImage.h"

#include "platform/ui/ColorRef.h"
#include "platform/ui/DeviceContext.h"

#include <QRect>
#include <QSize>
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

    // ---- Images. Each may cast a shadow: with the offset flag and EffectShadow or
    // EffectSoftShadow the shadow goes to (x + dx, y + dy), blurred by bx by by when soft; with
    // the offset flag and no shadow flag the image itself moves by (dx, dy). Pixels with a top
    // byte are blended by it; otherwise the transparent colour, when switched on, is left out.

    // The bitmap stretched to width by height. No bitmap: nothing.
    void DrawBitmap(platform::ui::DeviceContext& dc, int x, int y, int width, int height,
                    const platform::ui::Bitmap* bitmap, bool useTransparent, platform::ui::COLORREF transparent,
                    unsigned effects = 0, bool offset = false, int dx = 0, int dy = 0, int bx = 0, int by = 0,
                    platform::ui::COLORREF effectColour = 0);
    // The icon at width by height; its own mask leaves the background. No icon: nothing.
    void DrawIcon(platform::ui::DeviceContext& dc, int x, int y, int width, int height, const platform::ui::Icon* icon,
                  unsigned effects = 0, bool offset = false, int dx = 0, int dy = 0, int bx = 0, int by = 0,
                  platform::ui::COLORREF effectColour = 0);
    // Cell index of a strip of cellWidth by cellHeight cells, row by row, drawn as DrawBitmap
    // draws. Nothing for a missing strip, an empty cell or an index beyond the strip's cells.
    void DrawImageListCell(platform::ui::DeviceContext& dc, int x, int y, int width, int height,
                           const platform::ui::Bitmap* strip, int index, int cellWidth, int cellHeight,
                           bool useTransparent, platform::ui::COLORREF transparent, unsigned effects = 0,
                           bool offset = false, int dx = 0, int dy = 0, int bx = 0, int by = 0,
                           platform::ui::COLORREF effectColour = 0);
    // Darkens the area by the mask's low bytes (255 leaves a pixel as it is), blurred or sharp.
    // Nothing where the destination cannot be read back.
    void DrawShadow(platform::ui::DeviceContext& dc, int x, int y, int width, int height,
                    const platform::ui::Bitmap& mask, bool blurred, int bx, int by);
    // Covers the area with copies of the source's tile, column by column; the last column and
    // row are clipped. Nothing for a tile under 1 pixel.
    void TileBlt(platform::ui::DeviceContext& dc, int x, int y, int width, int height,
                 const platform::ui::DeviceContext& source, int sourceX, int sourceY, int tileWidth, int tileHeight);

    // ---- Fills, lines and frames.

    // Fills the rectangle in the style (FillStyle); textures use the granularity and coloring
    // percentage.
    void FillBackground(platform::ui::DeviceContext& dc, int style, const QRect& rect, platform::ui::COLORREF colour,
                        platform::ui::COLORREF middle, platform::ui::COLORREF end, int granularity = 8,
                        int coloring = 0);
    // 64 bands from start to end, left to right or top to bottom; an empty band is not painted.
    void FillGradient(platform::ui::DeviceContext& dc, const QRect& rect, platform::ui::COLORREF start,
                      platform::ui::COLORREF end, bool horizontal);
    // Nothing for LineNone or a width under 1. LineDouble adds a second line 2 * width away.
    void DrawLine(platform::ui::DeviceContext& dc, int x1, int y1, int x2, int y2, platform::ui::COLORREF colour,
                  int style, int penWidth);
    // Top and left in one colour, right and bottom in the other, inset by half the pen width.
    void DrawFrame(platform::ui::DeviceContext& dc, int left, int top, int right, int bottom,
                   platform::ui::COLORREF topLeft, platform::ui::COLORREF bottomRight, int style, int penWidth);
    void DrawFrame(platform::ui::DeviceContext& dc, const QRect& rect, platform::ui::COLORREF topLeft,
                   platform::ui::COLORREF bottomRight, int style, int penWidth);

    // ---- Bitmap tools.

    // A new 32-bit bitmap of the source's top-left width by height with the effects applied;
    // null when it cannot be made.
    platform::ui::Bitmap MakeEffectBitmap(const platform::ui::Bitmap& bitmap, int width, int height, unsigned effects,
                                          bool useTransparent, platform::ui::COLORREF transparent,
                                          platform::ui::COLORREF effectColour);
    // Blends the source area over the destination by percent (100 or more: a plain copy). 0 when
    // the areas cannot be read or written.
    int BlendBlt(platform::ui::DeviceContext& dc, int x, int y, int width, int height,
                 const platform::ui::DeviceContext& source, int sourceX, int sourceY, int percent);
    // Blends the source area over the destination by each source pixel's top byte.
    bool AlphaBlt(platform::ui::DeviceContext& dc, int x, int y, int width, int height,
                  const platform::ui::DeviceContext& source, int sourceX, int sourceY);
    // Scales pixel i of the area (bottom row first) by factor i.
    bool ApplyFactors(platform::ui::DeviceContext& dc, int x, int y, int width, int height,
                      std::span<const double> factors);
    // The factors DrawShadow darkens by: width * height of them, bottom row first.
    void MakeShadowFactors(int width, int height, const platform::ui::Bitmap& mask, std::span<double> factors,
                           bool blurred, int bx, int by);
    // Renders a texture (styles 7 to 15) of the rectangle's size into the texture image; the
    // palette runs from end through middle to colour and is blended toward colour by coloring.
    void MakeTexture(const QRect& rect, int style, int granularity, int coloring, platform::ui::COLORREF colour,
                     platform::ui::COLORREF middle, platform::ui::COLORREF end);
    const CDibImage& Texture() const { return m_dibTexture; }
    // The icon stretched to width by height; null when it has no colour bitmap.
    static platform::ui::Icon StretchIcon(const platform::ui::Icon& icon, int width, int height);
    // (0, 0) without a bitmap or icon; an icon's size is twice its hot spot.
    static QSize GetBitmapSize(const platform::ui::Bitmap* bitmap);
    static QSize GetIconSize(const platform::ui::Icon* icon);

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

private:
    // Draws an image with its mask: through its top bytes when any pixel had one, else the mask
    // ANDed and the image ORed in.
    void combine(platform::ui::DeviceContext& dc, int x, int y, int width, int height, platform::ui::Bitmap& mask,
                 platform::ui::Bitmap& image);
    void drawWithEffects(platform::ui::DeviceContext& dc, int x, int y, int width, int height,
                         const platform::ui::Bitmap& source, bool useTransparent, platform::ui::COLORREF transparent,
                         unsigned effects, bool offset, int dx, int dy, int bx, int by,
                         platform::ui::COLORREF effectColour);

    CDibImage m_dibTexture;
    int m_bAlphaSeen = 0; // a source pixel of the last effect bitmaps had a top byte
};
