#include "CDrawManager.h"

#include "platform/Numeric.h"

#include <algorithm>
#include <cassert>
#include <vector>

using platform::ui::COLORREF;

namespace {

int byteAt(std::uint32_t v, int shift) {
    return static_cast<int>((v >> shift) & 0xFF);
}

std::uint32_t threeBytes(int low, int second, int third) {
    return static_cast<std::uint32_t>(low | (second << 8) | (third << 16));
}

// A channel times a factor, truncated toward zero and held to a byte.
int scaledChannel(int channel, double factor) {
    return platform::saturatingInt(channel * factor, 0, 255);
}

std::uint32_t scaleThree(std::uint32_t v, double factor) {
    return threeBytes(scaledChannel(byteAt(v, 0), factor), scaledChannel(byteAt(v, 8), factor),
                      scaledChannel(byteAt(v, 16), factor));
}

int grayLevel(int heavy, int middle, int light) {
    return static_cast<int>(0.299 * heavy + 0.587 * middle + 0.114 * light);
}

} // namespace

COLORREF CDrawManager::ScaleColor(COLORREF colour, double factor) {
    if (!(factor >= 0.0 && factor < 1.0))
        return colour;
    return scaleThree(colour, factor);
}

COLORREF CDrawManager::LightenColor(COLORREF colour, double factor) {
    if (!(factor > 0.0 && factor <= 1.0))
        return colour;
    return scaleThree(colour, 1.0 + factor);
}

COLORREF CDrawManager::GrayColor(COLORREF colour) {
    const int g = grayLevel(byteAt(colour, 0), byteAt(colour, 8), byteAt(colour, 16));
    return threeBytes(g, g, g);
}

std::uint32_t CDrawManager::GrayPixel(std::uint32_t pixel) {
    const int g = grayLevel(byteAt(pixel, 16), byteAt(pixel, 8), byteAt(pixel, 0));
    return threeBytes(g, g, g);
}

COLORREF CDrawManager::InvertColor(COLORREF colour) {
    return ~colour & 0xFFFFFF;
}

COLORREF CDrawManager::MixColors(COLORREF colour1, double factor1, COLORREF colour2, double factor2) {
    const auto mix = [&](int shift) {
        return platform::saturatingInt(byteAt(colour1, shift) * factor1 + byteAt(colour2, shift) * factor2) & 0xFF;
    };
    return threeBytes(mix(0), mix(8), mix(16));
}

std::uint32_t CDrawManager::SwapRedBlue(std::uint32_t value) {
    return (value & 0xFF00FF00u) | ((value & 0xFF) << 16) | ((value >> 16) & 0xFF);
}

bool CDrawManager::ApplyEffects(std::span<std::uint32_t> pixels, unsigned effects, bool transparentOn,
                                COLORREF transparent, COLORREF effectColour) {
    const std::uint32_t transparentPixel = SwapRedBlue(transparent);
    const std::uint32_t onePixel = SwapRedBlue(effectColour) & 0xFFFFFF;
    bool alphaSeen = false;
    for (std::uint32_t& p : pixels) {
        const std::uint32_t top = p & 0xFF000000u;
        alphaSeen |= top != 0;
        std::uint32_t v = 0;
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
        if (effects & EffectInvert)
            v = InvertColor(v);
        p = top | (v & 0xFFFFFF);
    }
    return alphaSeen;
}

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

void CDrawManager::ScalePixels(std::span<std::uint32_t> pixels, std::span<const double> factors) {
    const std::size_t n = std::min(pixels.size(), factors.size());
    for (std::size_t i = 0; i < n; ++i)
        pixels[i] = ScaleColor(pixels[i], factors[i]);
}

int CDrawManager::OddBlurSize(int size) {
    size = std::clamp(size, 1, kMaxBlur);
    return size % 2 ? size : size + 1;
}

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
            sum += in[c + bx - 1];
            sum -= in[c - 1];
            out[c] = sum;
        }
    }
    // Column runs over the row sums, one running sum per column kept across the row.
    std::vector<std::uint32_t> column(w, 0);
    for (int i = 0; i < by; ++i)
        for (std::size_t c = 0; c < w; ++c)
            column[c] += rows[i * w + c];
    std::copy(column.begin(), column.end(), sums.begin());
    for (std::size_t r = 1; r < static_cast<std::size_t>(height); ++r) {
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

void CDrawManager::BlurMask(int width, int height, std::span<const std::uint32_t> mask, int bx, int by,
                            std::span<double> factors) {
    if (width <= 0 || height <= 0)
        return;
    bx = OddBlurSize(bx);
    by = OddBlurSize(by);
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t gridWidth = w + bx - 1, gridHeight = h + by - 1;
    // White outside the mask; grid row r is mask row r - by / 2, column c mask column c - bx / 2.
    std::vector<std::uint16_t> grid(gridWidth * gridHeight, 255);
    for (std::size_t r = 0; r < h; ++r) {
        std::uint16_t* row = grid.data() + (r + by / 2) * gridWidth + bx / 2;
        const std::uint32_t* in = mask.data() + r * w;
        for (std::size_t c = 0; c < w; ++c)
            row[c] = static_cast<std::uint16_t>(in[c] & 0xFF);
    }
    std::vector<std::uint32_t> sums(w * h);
    BoxSums(width, height, grid, bx, by, sums);
    const double scale = 1.0 / (static_cast<double>(bx) * by * 255.0);
    for (std::size_t i = 0; i < w * h; ++i)
        factors[i] = sums[i] * scale;
}
