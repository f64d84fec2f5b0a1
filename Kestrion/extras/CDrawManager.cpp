/*
 * Draws bitmaps, image-list cells and icons with colour effects, transparency and shadows, and
 * fills areas with gradients, textures, lines and frames. A picture is first brought to 32 bits at
 * the target size, then ApplyEffects turns it into a mask and an image, a shadow may darken the
 * surface, and combine puts the image on top. m_bAlphaSeen ties these steps together: the public
 * picture calls clear it, MakeEffectBitmap raises it, and combine reads it to choose between alpha
 * blending and the mask. Two channel orders meet here: a COLORREF has red in its low byte, a
 * 32-bit pixel has blue there, and SwapRedBlue goes from one to the other. Shadows and blends work
 * by reading pixels back from the surface, changing them and writing them again.
 */
#include "CDrawManager.h"

#include "ShadePattern.h"

#include "platform/Numeric.h"

#include <algorithm>
#include <cassert>
#include <vector>

using platform::ui::COLORREF;

namespace {

int byteAt(std::uint32_t v, int shift) {
    return static_cast<int>((v >> shift) & 0xFF);
}

// Each argument must already lie in 0..255: nothing is masked here, so a larger or negative value
// would spill into the neighbouring channels. The top byte of the result is 0.
std::uint32_t threeBytes(int low, int second, int third) {
    return static_cast<std::uint32_t>(low | (second << 8) | (third << 16));
}

// A channel times a factor, truncated toward zero and held to a byte.
int scaledChannel(int channel, double factor) {
    return platform::saturatingInt(channel * factor, 0, 255);
}

// One factor serves the three channels, so this works for colours and pixels alike, whichever end
// red is at. The top byte is dropped. For example 0x804020 times 1.25 gives 0xA05028.
std::uint32_t scaleThree(std::uint32_t v, double factor) {
    return threeBytes(scaledChannel(byteAt(v, 0), factor), scaledChannel(byteAt(v, 8), factor),
                      scaledChannel(byteAt(v, 16), factor));
}

// The weights add up to 1, so byte inputs give a byte. The fraction is cut off: a heavy channel of
// 255 with the others 0 gives 76.245, hence 76.
int grayLevel(int heavy, int middle, int light) {
    return static_cast<int>(0.299 * heavy + 0.587 * middle + 0.114 * light);
}

} // namespace

COLORREF CDrawManager::ScaleColor(COLORREF colour, double factor) {
    // Written as a negated range test so that NaN is also turned away. A factor of exactly 1
    // returns the value untouched, top byte included, while a factor within the range clears the
    // top byte.
    if (!(factor >= 0.0 && factor < 1.0))
        return colour;
    return scaleThree(colour, factor);
}

// The factor is the share to add, not the multiplier: 0.5 multiplies by 1.5, so a channel of 100
// becomes 150 and one of 200 stops at 255. A factor outside (0, 1] leaves the colour as it is.
COLORREF CDrawManager::LightenColor(COLORREF colour, double factor) {
    if (!(factor > 0.0 && factor <= 1.0))
        return colour;
    return scaleThree(colour, 1.0 + factor);
}

COLORREF CDrawManager::GrayColor(COLORREF colour) {
    // Red is the low byte of a COLORREF and takes the heavy weight; GrayPixel reads the same
    // weights from the opposite ends.
    const int g = grayLevel(byteAt(colour, 0), byteAt(colour, 8), byteAt(colour, 16));
    return threeBytes(g, g, g);
}

std::uint32_t CDrawManager::GrayPixel(std::uint32_t pixel) {
    // In a pixel red sits at bits 16 to 23, so the shifts run the other way round from GrayColor.
    // Using the wrong one of the two would swap the weights of red and blue.
    const int g = grayLevel(byteAt(pixel, 16), byteAt(pixel, 8), byteAt(pixel, 0));
    return threeBytes(g, g, g);
}

COLORREF CDrawManager::InvertColor(COLORREF colour) {
    return ~colour & 0xFFFFFF;
}

COLORREF CDrawManager::MixColors(COLORREF colour1, double factor1, COLORREF colour2, double factor2) {
    // Factors that add up to 1 keep each channel within a byte. A larger sum is reduced to its low
    // eight bits rather than held at 255: 200 + 100 gives 300, stored as 44.
    const auto mix = [&](int shift) {
        return platform::saturatingInt(byteAt(colour1, shift) * factor1 + byteAt(colour2, shift) * factor2) & 0xFF;
    };
    return threeBytes(mix(0), mix(8), mix(16));
}

// Green and the top byte stay in place, and a second call undoes the first: 0x00112233 becomes
// 0x00332211 and back.
std::uint32_t CDrawManager::SwapRedBlue(std::uint32_t value) {
    return (value & 0xFF00FF00u) | ((value & 0xFF) << 16) | ((value >> 16) & 0xFF);
}

// Works on the pixels in place and keeps their top bytes. The effects run in a fixed order, each
// on the result of the one before, so one colour replaces whatever gray, darken and lighten made,
// and inversion comes last.
bool CDrawManager::ApplyEffects(std::span<std::uint32_t> pixels, unsigned effects, bool transparentOn,
                                COLORREF transparent, COLORREF effectColour) {
    const std::uint32_t transparentPixel = SwapRedBlue(transparent);
    const std::uint32_t onePixel = SwapRedBlue(effectColour) & 0xFFFFFF;
    bool alphaSeen = false;
    for (std::uint32_t& p : pixels) {
        const std::uint32_t top = p & 0xFF000000u;
        // Gathered before the transparency test, so a pixel that matches the transparent colour
        // still counts if its top byte is set.
        alphaSeen |= top != 0;
        std::uint32_t v = 0;
        // The whole 32-bit value is compared, top byte included: with a plain 24-bit transparent
        // colour, a pixel with a non-zero top byte does not match. A match leaves v at 0, that is
        // black.
        if (!(transparentOn && p == transparentPixel)) {
            v = p & 0xFFFFFF;
            if (effects & EffectGray)
                v = GrayPixel(v);
            if (effects & EffectDarken)
                v = ScaleColor(v, 0.75);
            if (effects & EffectLighten)
                v = scaleThree(v, 1.25);
            if (effects & EffectOneColor)
                v = onePixel;
        }
        // Inversion also reaches transparent pixels, and the mask depends on it: their 0 becomes
        // white, while opaque pixels, set to white by the one-colour effect, become black.
        if (effects & EffectInvert)
            v = InvertColor(v);
        p = top | (v & 0xFFFFFF);
    }
    return alphaSeen;
}

// Percent is the weight of the source: at 25, a source channel of 200 over a destination channel
// of 100 gives 50 + 75 = 125. Pixels beyond the shorter span stay as they are, and the destination
// keeps its top byte.
void CDrawManager::BlendPixels(std::span<std::uint32_t> destination, std::span<const std::uint32_t> source,
                               int percent) {
    const double s = percent / 100.0;
    const std::size_t n = std::min(destination.size(), source.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t d = destination[i], src = source[i];
        const auto mix = [&](int shift) {
            return platform::saturatingInt(byteAt(src, shift) * s + byteAt(d, shift) * (1.0 - s), 0, 255);
        };
        destination[i] = (d & 0xFF000000u) | threeBytes(mix(0), mix(8), mix(16));
    }
}

// The source's colour is multiplied by its alpha here, so it must not be premultiplied. Alpha 0
// leaves the destination's colour and alpha 255 replaces it; the top byte of the result is 0
// either way.
void CDrawManager::AlphaPixels(std::span<std::uint32_t> destination, std::span<const std::uint32_t> source) {
    const std::size_t n = std::min(destination.size(), source.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t d = destination[i], src = source[i];
        const double a = byteAt(src, 24) / 255.0;
        const auto mix = [&](int shift) {
            return platform::saturatingInt(byteAt(d, shift) * (1.0 - a) + byteAt(src, shift) * a, 0, 255);
        };
        destination[i] = threeBytes(mix(0), mix(8), mix(16));
    }
}

// A factor of 1.0 falls outside the range ScaleColor acts on, so such pixels come through
// unchanged. Shadow code relies on this to mean "no shade".
void CDrawManager::ScalePixels(std::span<std::uint32_t> pixels, std::span<const double> factors) {
    const std::size_t n = std::min(pixels.size(), factors.size());
    for (std::size_t i = 0; i < n; ++i)
        pixels[i] = ScaleColor(pixels[i], factors[i]);
}

// The box needs a middle pixel so that it reaches equally far to both sides. Sizes below 1 become
// 1, a box that changes nothing, and an even size goes up by one: 4 becomes 5.
int CDrawManager::OddBlurSize(int size) {
    size = std::clamp(size, 1, kMaxBlur);
    return size % 2 ? size : size + 1;
}

// Sums each bx by by box of the grid in two passes of running sums, first along rows, then down
// columns, so the cost per pixel does not grow with the box. The grid must be bx - 1 wider and by
// - 1 higher than the result, and width, height, bx and by must be at least 1. With values up to
// 255, a sum fits 32 bits for boxes of up to 16843009 cells.
void CDrawManager::BoxSums(int width, int height, std::span<const std::uint16_t> grid, int bx, int by,
                           std::span<std::uint32_t> sums) {
    const std::size_t gridWidth = static_cast<std::size_t>(width) + bx - 1;
    const std::size_t gridHeight = static_cast<std::size_t>(height) + by - 1;
    const std::size_t w = static_cast<std::size_t>(width);
    assert(grid.size() >= gridWidth * gridHeight && sums.size() >= w * static_cast<std::size_t>(height));
    // Row runs of every grid row: gridHeight rows of width sums.
    std::vector<std::uint32_t> rows(gridHeight * w);
    for (std::size_t r = 0; r < gridHeight; ++r) {
        const std::uint16_t* in = grid.data() + r * gridWidth;
        std::uint32_t* out = rows.data() + r * w;
        std::uint32_t sum = 0;
        for (int i = 0; i < bx; ++i)
            sum += in[i];
        out[0] = sum;
        for (std::size_t c = 1; c < w; ++c) {
            // The window moves one column: the value entering on the right is added, the one
            // leaving on the left taken away. For a row 1 2 3 4 5 and bx 3 the sums are 6, then 6
            // + 4 - 1 = 9, then 9 + 5 - 2 = 12.
            sum += in[c + bx - 1];
            sum -= in[c - 1];
            out[c] = sum;
        }
    }
    // Column runs over the row sums, one running sum per column kept across the row.
    std::vector<std::uint32_t> column(w, 0);
    // The first by rows fill the column sums for result row 0; later rows are derived from these,
    // so this must come first.
    for (int i = 0; i < by; ++i)
        for (std::size_t c = 0; c < w; ++c)
            column[c] += rows[i * w + c];
    std::copy(column.begin(), column.end(), sums.begin());
    for (std::size_t r = 1; r < static_cast<std::size_t>(height); ++r) {
        // The box for result row r covers grid rows r to r + by - 1, so row r + by - 1 enters and
        // row r - 1 leaves.
        const std::uint32_t* entering = rows.data() + (r + by - 1) * w;
        const std::uint32_t* leaving = rows.data() + (r - 1) * w;
        std::uint32_t* out = sums.data() + r * w;
        for (std::size_t c = 0; c < w; ++c) {
            column[c] += entering[c];
            column[c] -= leaving[c];
            out[c] = column[c];
        }
    }
}

// Gives each pixel the mean of its box as a factor, 0.0 for black to 1.0 for white. The mask must
// hold width * height pixels and factors must have as much room; neither is checked here.
void CDrawManager::BlurMask(int width, int height, std::span<const std::uint32_t> mask, int bx, int by,
                            std::span<double> factors) {
    if (width <= 0 || height <= 0)
        return;
    // Odd sizes make the border of bx / 2 and by / 2 cells the same on both sides, which the
    // grid's width and height count on. Sizes that are already odd and within range pass
    // unchanged.
    bx = OddBlurSize(bx);
    by = OddBlurSize(by);
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t gridWidth = w + bx - 1, gridHeight = h + by - 1;
    // White outside the mask; grid row r is mask row r - by / 2, column c mask column c - bx / 2.
    std::vector<std::uint16_t> grid(gridWidth * gridHeight, 255);
    for (std::size_t r = 0; r < h; ++r) {
        // The mask is placed inside the border, so a box centred near an edge takes in white cells
        // from outside and the shadow fades there instead of reading beyond the mask.
        std::uint16_t* row = grid.data() + (r + by / 2) * gridWidth + bx / 2;
        const std::uint32_t* in = mask.data() + r * w;
        for (std::size_t c = 0; c < w; ++c)
            row[c] = static_cast<std::uint16_t>(in[c] & 0xFF);
    }
    std::vector<std::uint32_t> sums(w * h);
    BoxSums(width, height, grid, bx, by, sums);
    // Divides by the box's area and by 255 at once. A 3 by 3 box with three black cells sums to 6
    // * 255 = 1530, and 1530 / 2295 is about 0.67.
    const double scale = 1.0 / (static_cast<double>(bx) * by * 255.0);
    for (std::size_t i = 0; i < w * h; ++i)
        factors[i] = sums[i] * scale;
}

// ---- Drawing --------------------------------------------------------------------------------

using platform::ui::Bitmap;
using platform::ui::DeviceContext;
using platform::ui::Icon;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
// The mask of an image: white where transparent, the effect colour's complement elsewhere.
constexpr unsigned kMaskEffects = CDrawManager::EffectOneColor | CDrawManager::EffectInvert;

// A memory surface over a copy of a bitmap that is only read from.
struct ReadSurface {
    // The surface is built on the member copy, not on the argument. The members are initialised in
    // the order they are declared, so bitmap must stay ahead of dc; it then also outlives the
    // surface.
    explicit ReadSurface(const Bitmap& b) : bitmap(b), dc(bitmap) {}
    Bitmap bitmap;
    DeviceContext dc;
};

// The area of a source stretched (nearest pixel) into a new bitmap of the given size and depth.
Bitmap stretched(const Bitmap& source, const QRect& area, int width, int height, int bitCount = 32) {
    Bitmap out = Bitmap::createDibSection(width, height, bitCount);
    // A null bitmap is the failure signal here and below; callers test for it before they draw.
    if (out.isNull() || source.isNull())
        return Bitmap();
    ReadSurface in(source);
    DeviceContext dc(out);
    if (!dc.StretchBlt(0, 0, width, height, in.dc, area.x(), area.y(), area.width(), area.height()))
        return Bitmap();
    return out;
}

int penStyleOf(int lineStyle) {
    switch (lineStyle) {
    case CDrawManager::LineDash:
        return platform::ui::PS_DASH;
    case CDrawManager::LineDot:
        return platform::ui::PS_DOT;
    case CDrawManager::LineDashDot:
        return platform::ui::PS_DASHDOT;
    case CDrawManager::LineDashDotDot:
        return platform::ui::PS_DASHDOTDOT;
    default:
        // LineDouble also ends up here: DrawLine and DrawFrame make it from two solid strokes.
        return platform::ui::PS_SOLID;
    }
}

} // namespace

// Works on a copy and returns it, null on failure. The area cut out is as large as the result, so
// this step does not scale; callers that want scaling stretch the picture beforehand.
Bitmap CDrawManager::MakeEffectBitmap(const Bitmap& bitmap, int width, int height, unsigned effects,
                                      bool useTransparent, COLORREF transparent, COLORREF effectColour) {
    if (bitmap.isNull())
        return Bitmap();
    // A 32-bit source of the very size is taken as it is; anything else is cut or widened first.
    Bitmap out = bitmap.bitCount() == 32 && bitmap.size() == QSize(width, height)
                     ? bitmap
                     : stretched(bitmap, QRect(0, 0, width, height), width, height);
    if (out.isNull())
        return out;
    std::vector<std::uint32_t> pixels = out.bits();
    // The flag is raised but not lowered here, so it gathers over the mask, image and shadow made
    // for one picture. The caller has to clear it before the first of them.
    if (ApplyEffects(pixels, effects, useTransparent, transparent, effectColour))
        m_bAlphaSeen = 1;
    out.setBits(pixels);
    return out;
}

// With alpha seen, the image's own top bytes decide the blend and the mask is not used. Otherwise
// the mask and the image must match: where the mask is white, the image has to be black for the
// surface to show through.
void CDrawManager::combine(DeviceContext& dc, int x, int y, int width, int height, Bitmap& mask, Bitmap& image) {
    DeviceContext picture(image);
    if (m_bAlphaSeen) {
        AlphaBlt(dc, x, y, width, height, picture, 0, 0);
        return;
    }
    DeviceContext cut(mask);
    // The order matters: AND with the mask blackens the surface under opaque pixels and keeps it
    // under white ones, then OR adds the image. Swapped, the AND would wipe out the image just
    // drawn.
    dc.BitBlt(x, y, width, height, cut, 0, 0, platform::ui::SRCAND);
    dc.BitBlt(x, y, width, height, picture, 0, 0, platform::ui::SRCPAINT);
}

// Expects a source already fitted to width by height. With offset set, dx and dy move the shadow
// if a shadow effect is on, and otherwise the picture itself. Without offset no shadow is drawn,
// even if its effect bit is set.
void CDrawManager::drawWithEffects(DeviceContext& dc, int x, int y, int width, int height, const Bitmap& source,
                                   bool useTransparent, COLORREF transparent, unsigned effects, bool offset, int dx,
                                   int dy, int bx, int by, COLORREF effectColour) {
    Bitmap mask = MakeEffectBitmap(source, width, height, kMaskEffects, useTransparent, transparent, kWhite);
    Bitmap image = MakeEffectBitmap(source, width, height, effects, useTransparent, transparent, effectColour);
    if (mask.isNull() || image.isNull())
        return;
    if (offset) {
        if (effects & (EffectShadow | EffectSoftShadow)) {
            // The colour is inverted here and again by the mask effects, so opaque pixels end up
            // in effectColour on white. For 0x808080 an unblurred shadow has the factor 128 / 255,
            // and darkens the surface to about half.
            const Bitmap shadow = MakeEffectBitmap(source, width, height, kMaskEffects, useTransparent, transparent,
                                                   InvertColor(effectColour));
            // The shadow goes down before the picture, so the picture covers the part where they
            // overlap.
            if (!shadow.isNull())
                DrawShadow(dc, x + dx, y + dy, width, height, shadow, effects & EffectSoftShadow, bx, by);
        } else {
            x += dx;
            y += dy;
        }
    }
    combine(dc, x, y, width, height, mask, image);
}

void CDrawManager::DrawBitmap(DeviceContext& dc, int x, int y, int width, int height, const Bitmap* bitmap,
                              bool useTransparent, COLORREF transparent, unsigned effects, bool offset, int dx, int dy,
                              int bx, int by, COLORREF effectColour) {
    m_bAlphaSeen = 0;
    if (!bitmap || bitmap->isNull())
        return;
    // The whole bitmap is scaled here, before any effect. The nearest-pixel stretch mixes no
    // colours, so the exact match against the transparent colour still works afterwards.
    const Bitmap fitted = bitmap->size() == QSize(width, height) && bitmap->bitCount() == 32
                              ? *bitmap
                              : stretched(*bitmap, QRect(QPoint(), bitmap->size()), width, height);
    if (fitted.isNull())
        return;
    drawWithEffects(dc, x, y, width, height, fitted, useTransparent, transparent, effects, offset, dx, dy, bx, by,
                    effectColour);
}

void CDrawManager::DrawImageListCell(DeviceContext& dc, int x, int y, int width, int height, const Bitmap* strip,
                                     int index, int cellWidth, int cellHeight, bool useTransparent,
                                     COLORREF transparent, unsigned effects, bool offset, int dx, int dy, int bx,
                                     int by, COLORREF effectColour) {
    if (!strip || strip->isNull() || cellWidth <= 0 || cellHeight <= 0)
        return;
    // Whole cells count, left to right and then down; a partial cell at the right or bottom edge
    // is ignored. A 64 by 32 strip of 16 by 16 cells has 4 columns and 2 rows, and index 6 is the
    // cell at (32, 16).
    const int columns = strip->width() / cellWidth, rows = strip->height() / cellHeight;
    if (columns == 0 || rows == 0 || index < 0 || index >= columns * rows)
        return;
    const QRect cellArea(index % columns * cellWidth, index / columns * cellHeight, cellWidth, cellHeight);
    // Cut at its own size; DrawBitmap then scales it to the target, and draws nothing if the cut
    // failed and the cell is null.
    const Bitmap cell = stretched(*strip, cellArea, cellWidth, cellHeight);
    m_bAlphaSeen = 0;
    DrawBitmap(dc, x, y, width, height, &cell, useTransparent, transparent, effects, offset, dx, dy, bx, by,
               effectColour);
}

void CDrawManager::DrawIcon(DeviceContext& dc, int x, int y, int width, int height, const Icon* icon,
                            unsigned effects, bool offset, int dx, int dy, int bx, int by, COLORREF effectColour) {
    m_bAlphaSeen = 0;
    if (!icon || icon->isNull())
        return;
    const Icon copy = GetIconSize(icon) == QSize(width, height) ? *icon : StretchIcon(*icon, width, height);
    if (copy.isNull())
        return;
    const Bitmap& maskBits = copy.mask();
    const bool oneColour = effects & EffectOneColor;
    // For one colour the shape comes from the mask, whose white marks the background, so black
    // parts of the icon are coloured too. Otherwise the colour bitmap is used with black as
    // transparent; black adds nothing in the OR step, and the mask decides what is cut out.
    Bitmap image = oneColour ? MakeEffectBitmap(maskBits, width, height, effects, true, kWhite, effectColour)
                                   : MakeEffectBitmap(copy.color(), width, height, effects, true, 0, effectColour);
    if (image.isNull())
        return;
    if (offset) {
        if (effects & (EffectShadow | EffectSoftShadow)) {
            const Bitmap shadow =
                MakeEffectBitmap(maskBits, width, height, kMaskEffects, true, kWhite, InvertColor(effectColour));
            if (!shadow.isNull())
                DrawShadow(dc, x + dx, y + dy, width, height, shadow, effects & EffectSoftShadow, bx, by);
        } else {
            x += dx;
            y += dy;
        }
    }
    // The icon's own mask is one bit deep: its copies take the text colour for black.
    const COLORREF text = dc.SetTextColor(0);
    Bitmap wideMask = stretched(maskBits, QRect(QPoint(), maskBits.size()), width, height);
    combine(dc, x, y, width, height, wideMask, image);
    dc.SetTextColor(text);
}

// Fills factors from the mask, black giving 0.0 and white 1.0. On an early return factors is left
// untouched, so the caller must have put usable values there.
void CDrawManager::MakeShadowFactors(int width, int height, const Bitmap& mask, std::span<double> factors,
                                     bool blurred, int bx, int by) {
    if (width <= 0 || height <= 0 || factors.size() < static_cast<std::size_t>(width) * height)
        return;
    Bitmap section = Bitmap::createDibSection(width, height, 32);
    if (section.isNull() || mask.isNull())
        return;
    {
        DeviceContext dc(section);
        ReadSurface in(mask);
        if (blurred) {
            bx = OddBlurSize(bx);
            by = OddBlurSize(by);
            // The mask shrinks inside a white margin that the blur then spreads it over.
            dc.FillSolidRect(0, 0, width, height, kWhite);
            // With width 20 and bx 5, the mask is shrunk to 15 columns starting at column 2,
            // leaving 2 white columns on the left and 3 on the right. If the area is no larger
            // than the box in either direction, nothing is drawn and the factors describe no
            // shadow.
            if (width > bx && height > by)
                dc.StretchBlt(bx / 2, by / 2, width - bx, height - by, in.dc, 0, 0, mask.width(), mask.height());
        } else {
            dc.BitBlt(0, 0, width, height, in.dc, 0, 0);
        }
    }
    const std::vector<std::uint32_t> pixels = section.bits();
    if (blurred) {
        BlurMask(width, height, pixels, bx, by, factors);
        return;
    }
    // One channel is enough, and it is the low one, blue in a pixel: a coloured mask shades by its
    // blue value.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        factors[i] = (pixels[i] & 0xFF) / 255.0;
}

void CDrawManager::DrawShadow(DeviceContext& dc, int x, int y, int width, int height, const Bitmap& mask,
                              bool blurred, int bx, int by) {
    if (width <= 0 || height <= 0 || !dc.canReadPixels())
        return;
    // Starting at 1.0 means that if MakeShadowFactors gives up early, the surface keeps its pixels
    // instead of turning black.
    std::vector<double> factors(static_cast<std::size_t>(width) * height, 1.0);
    MakeShadowFactors(width, height, mask, factors, blurred, bx, by);
    ApplyFactors(dc, x, y, width, height, factors);
}

bool CDrawManager::ApplyFactors(DeviceContext& dc, int x, int y, int width, int height,
                                std::span<const double> factors) {
    const QRect area(x, y, width, height);
    std::vector<std::uint32_t> pixels;
    if (!dc.readPixels(area, pixels))
        return false;
    ScalePixels(pixels, factors);
    return dc.writePixels(area, pixels);
}

int CDrawManager::BlendBlt(DeviceContext& dc, int x, int y, int width, int height, const DeviceContext& source,
                           int sourceX, int sourceY, int percent) {
    // A full copy needs no pixels read back, so it does not depend on the surface being readable.
    // Smaller percentages do, and give 0 if either read fails.
    if (percent >= 100)
        return dc.BitBlt(x, y, width, height, source, sourceX, sourceY) ? 1 : 0;
    std::vector<std::uint32_t> in, out;
    const QRect area(x, y, width, height);
    // Both areas are read before anything is written, so the two may overlap on one surface.
    if (!source.readPixels(QRect(sourceX, sourceY, width, height), in) || !dc.readPixels(area, out))
        return 0;
    BlendPixels(out, in, percent);
    return dc.writePixels(area, out) ? 1 : 0;
}

// Blends with the source's own alpha. False means that an area could not be read, and then nothing
// has been drawn, or that the write failed.
bool CDrawManager::AlphaBlt(DeviceContext& dc, int x, int y, int width, int height, const DeviceContext& source,
                            int sourceX, int sourceY) {
    std::vector<std::uint32_t> in, out;
    const QRect area(x, y, width, height);
    if (!source.readPixels(QRect(sourceX, sourceY, width, height), in) || !dc.readPixels(area, out))
        return false;
    AlphaPixels(out, in);
    return dc.writePixels(area, out);
}

void CDrawManager::TileBlt(DeviceContext& dc, int x, int y, int width, int height, const DeviceContext& source,
                           int sourceX, int sourceY, int tileWidth, int tileHeight) {
    if (tileWidth < 1 || tileHeight < 1)
        return;
    // The sums are made in 64 bits so that x + width cannot overflow. The last column and row of
    // tiles are cut to fit: a width of 25 with tiles of 10 gives 10, 10 and 5.
    const long long right = static_cast<long long>(x) + width, bottom = static_cast<long long>(y) + height;
    for (long long left = x; left < right; left += tileWidth)
        for (long long top = y; top < bottom; top += tileHeight)
            dc.BitBlt(static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::min<long long>(tileWidth, right - left)),
                      static_cast<int>(std::min<long long>(tileHeight, bottom - top)), source, sourceX, sourceY);
}

void CDrawManager::FillGradient(DeviceContext& dc, const QRect& rect, COLORREF start, COLORREF end,
                                bool horizontal) {
    constexpr int kBands = 64;
    const long long from = horizontal ? rect.left() : rect.top();
    const long long span = horizontal ? rect.width() : rect.height();
    for (int i = 0; i < kBands; ++i) {
        const auto channel = [&](int shift) {
            // Band 0 has the pure start colour, but the last band stops one step short of the end:
            // from 0 to 255 it reaches 255 * 63 / 64 = 251.
            return (byteAt(start, shift) * (kBands - i) + byteAt(end, shift) * i) / kBands;
        };
        // Each band ends where the next begins, so rounding leaves no gaps. Over a span shorter
        // than 64 some bands are empty and skipped: with a span of 10, band 6 is the first drawn,
        // from 0 to 1.
        const int a = static_cast<int>(from + i * span / kBands), b = static_cast<int>(from + (i + 1) * span / kBands);
        if (a >= b)
            continue;
        const QRect band = horizontal ? QRect(a, rect.top(), b - a, rect.height())
                                      : QRect(rect.left(), a, rect.width(), b - a);
        dc.FillRect(band, platform::ui::Brush::solid(threeBytes(channel(0), channel(8), channel(16))));
    }
}

void CDrawManager::FillBackground(DeviceContext& dc, int style, const QRect& rect, COLORREF colour,
                                  COLORREF middle, COLORREF end, int granularity, int coloring) {
    // An odd pixel goes to the second half: a width of 7 splits into 3 and 4. The halves therefore
    // always cover the whole rectangle.
    const int halfW = rect.width() / 2, halfH = rect.height() / 2;
    const QRect left(rect.left(), rect.top(), halfW, rect.height());
    const QRect right(rect.left() + halfW, rect.top(), rect.width() - halfW, rect.height());
    const QRect top(rect.left(), rect.top(), rect.width(), halfH);
    const QRect bottom(rect.left(), rect.top() + halfH, rect.width(), rect.height() - halfH);
    switch (style) {
    case FillHGradient:
    case FillVGradient:
        FillGradient(dc, rect, colour, end, style == FillHGradient);
        break;
    case FillHCGradient:
        FillGradient(dc, left, colour, end, true);
        FillGradient(dc, right, end, colour, true);
        break;
    case FillVCGradient:
        FillGradient(dc, top, colour, end, false);
        FillGradient(dc, bottom, end, colour, false);
        break;
    case Fill3HGradient:
        FillGradient(dc, left, colour, middle, true);
        FillGradient(dc, right, middle, end, true);
        break;
    case Fill3VGradient:
        FillGradient(dc, top, colour, middle, false);
        FillGradient(dc, bottom, middle, end, false);
        break;
    default:
        // The texture styles must stay one unbroken run from FillNoise to FillMetal, since
        // MakeTexture takes the offset from FillNoise as the pattern. Any style not handled gives
        // a solid fill.
        if (style >= FillNoise && style <= FillMetal) {
            MakeTexture(QRect(0, 0, rect.width(), rect.height()), style, granularity, coloring, colour, middle, end);
            m_dibTexture.Draw(dc, rect.left(), rect.top());
        } else {
            dc.FillRect(rect, platform::ui::Brush::solid(colour));
        }
        break;
    }
}

void CDrawManager::MakeTexture(const QRect& rect, int style, int granularity, int coloring, COLORREF colour,
                               COLORREF middle, COLORREF end) {
    // Eight bits, because the shade lies in the palette and the pixels are indices into it. On
    // failure the image is empty, and the Draw that follows does nothing.
    if (!m_dibTexture.Create(rect.width(), rect.height(), 8))
        return;
    setShadePalette(m_dibTexture, end, middle, colour);
    // Must follow the palette's setup, since it moves the entries already there towards colour. At
    // 100 they all equal colour and the pattern can no longer be seen.
    m_dibTexture.BlendPalette(colour, coloring);
    fillShadePattern(m_dibTexture, shadeKindOf(style - FillNoise), granularity & 0xFF);
}

void CDrawManager::DrawLine(DeviceContext& dc, int x1, int y1, int x2, int y2, COLORREF colour, int style,
                            int penWidth) {
    if (style == LineNone || penWidth < 1)
        return;
    platform::ui::SelectPen pen(dc, platform::ui::Pen{penStyleOf(style), penWidth, colour});
    // The former position is kept and put back at the end, so drawing a line does not disturb a
    // caller's own MoveTo and LineTo sequence.
    const QPoint position = dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    if (style == LineDouble) {
        const int gap = 2 * penWidth;
        // The second stroke is shifted across the line: down for a horizontal one, right for a
        // vertical one, both ways for a slanted one. For straight lines, 2 * penWidth between
        // centres leaves one pen width clear: with width 3 the shift is 6 and the gap 3.
        const int ox = y1 == y2 ? 0 : gap, oy = x1 == x2 ? 0 : gap;
        dc.MoveTo(x1 + ox, y1 + oy);
        dc.LineTo(x2 + ox, y2 + oy);
    }
    dc.MoveTo(position.x(), position.y());
}

void CDrawManager::DrawFrame(DeviceContext& dc, int left, int top, int right, int bottom, COLORREF topLeft,
                             COLORREF bottomRight, int style, int penWidth) {
    if (style == LineNone || penWidth < 1)
        return;
    // A wide pen spreads to both sides of its path, so the path moves inwards by half the width to
    // keep the stroke inside the frame: a width of 4 moves each side by 2.
    const int b = penWidth / 2;
    left += b;
    top += b;
    right -= b;
    bottom -= b;
    const int strokes = style == LineDouble ? 2 : 1;
    const QPoint position = dc.GetCurrentPosition();
    {
        platform::ui::SelectPen pen(dc, platform::ui::Pen{penStyleOf(style), penWidth, topLeft});
        // A double frame repeats the path 2 * penWidth further in on each side.
        for (int s = 0, in = 0; s < strokes; ++s, in += 2 * penWidth) {
            dc.MoveTo(left + in, bottom - in);
            dc.LineTo(left + in, top + in);
            dc.LineTo(right - in, top + in);
        }
    }
    {
        // The first pen's block has ended, so its selection is undone before this one is made.
        // Drawn second, this colour wins at the two corners both paths share.
        platform::ui::SelectPen pen(dc, platform::ui::Pen{penStyleOf(style), penWidth, bottomRight});
        for (int s = 0, in = 0; s < strokes; ++s, in += 2 * penWidth) {
            dc.MoveTo(right - in, top + in);
            dc.LineTo(right - in, bottom - in);
            dc.LineTo(left + in, bottom - in);
        }
    }
    dc.MoveTo(position.x(), position.y());
}

void CDrawManager::DrawFrame(DeviceContext& dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight,
                             int style, int penWidth) {
    // QRect's right() and bottom() are one less than left + width and top + height, so the edges
    // are worked out here instead.
    DrawFrame(dc, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(), topLeft,
              bottomRight, style, penWidth);
}

Icon CDrawManager::StretchIcon(const Icon& icon, int width, int height) {
    if (icon.isNull())
        return Icon();
    // The source area comes from the hot spot, as in GetIconSize, and both bitmaps use the same
    // area so that colour and mask stay aligned.
    const QRect own(QPoint(), GetIconSize(&icon));
    // Both stretched at 32 bits; the icon takes the mask back to one bit (white: background).
    const Bitmap colour = stretched(icon.color(), own, width, height);
    const Bitmap mask = stretched(icon.mask(), own, width, height);
    if (colour.isNull())
        return Icon();
    return Icon::fromBitmaps(colour, mask);
}

QSize CDrawManager::GetBitmapSize(const Bitmap* bitmap) {
    return bitmap && !bitmap->isNull() ? bitmap->size() : QSize(0, 0);
}

QSize CDrawManager::GetIconSize(const Icon* icon) {
    // Takes the hot spot as the icon's centre and doubles it: (16, 16) gives 32 by 32. This holds
    // for icons whose hot spot is in the middle. Null or empty icons give 0 by 0.
    return icon && !icon->isNull() ? QSize(2 * icon->hotSpot().x(), 2 * icon->hotSpot().y()) : QSize(0, 0);
}
