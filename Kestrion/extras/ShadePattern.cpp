/*
 * Computes one shade formula per kind for the pixels of an 8-bit image, and builds a three-colour
 * palette to show the result with. The formulas run in wide integers over a view of the image's
 * memory and end in one store that keeps the low byte. A granularity sets the strength of the
 * noise that is added on top. Random numbers are drawn pixel by pixel in memory order, so the same
 * number sequence, size and settings give the same picture.
 */
#include "ShadePattern.h"

#include "CDibImage.h"

#include <algorithm>
#include <cstdint>

namespace {

// The largest value of the random source; the formulas divide it by the image's size.
constexpr int kRandMax = 32767;

// Rows count from the bottom row (first in memory) upward, columns from the left.
struct Canvas {
    std::uint8_t* bits;
    int lineWidth;
    long long w, h;
    std::uint8_t& at(long long c, long long r) const { return bits[r * lineWidth + c]; }
    template <typename F> void each(F&& f) const {
        for (long long r = 0; r < h; ++r)
            for (long long c = 0; c < w; ++c)
                f(c, r);
    }
};

// A bump's ramp: -127 at one edge, 127 or 128 at the other.
long long ramp(long long pos, long long size) {
    return 255 * pos / size - 127;
}

// Flattens the middle of a ramp and leaves its ends nearly as they were: 128 gives 128, 64 gives
// 16 and -127 gives -125.
long long cubeBump(long long t) {
    return t * t * t / 16384;
}

// There is no clamp: 256 is stored as 0 and -1 as 255.
void store(std::uint8_t& index, long long v) {
    index = static_cast<std::uint8_t>(v & 0xFF);
}

} // namespace

// The range is tested before the cast, so -1 and 9 both give Noise.
ShadeKind shadeKindOf(int kind) {
    return kind >= 0 && kind < kShadeKindCount ? static_cast<ShadeKind>(kind) : ShadeKind::Noise;
}

void setShadePalette(CDibImage& image, platform::ui::COLORREF low, platform::ui::COLORREF middle,
                     platform::ui::COLORREF high) {
    if (image.GetColorCount() < 256)
        return;
    using platform::ui::blueOf, platform::ui::greenOf, platform::ui::redOf;
    // towardsB counts in 128ths: between 0 and 255, a value of 64 gives 255 * 64 / 128 = 127.
    const auto between = [&image](int index, platform::ui::COLORREF a, platform::ui::COLORREF b, int towardsB) {
        const auto mix = [towardsB](int ca, int cb) { return (ca * (128 - towardsB) + cb * towardsB) / 128; };
        image.SetPaletteEntry(static_cast<std::uint8_t>(index), mix(redOf(a), redOf(b)), mix(greenOf(a), greenOf(b)),
                              mix(blueOf(a), blueOf(b)));
    };
    for (int j = 0; j <= 128; ++j)
        between(j, low, middle, j);
    // k = 1 writes entry 128 a second time, one step past middle, and k = 128 sets entry 255 to
    // high itself.
    for (int k = 1; k <= 128; ++k)
        between(127 + k, middle, high, k);
}

void fillShadePattern(CDibImage& image, ShadeKind kind, int granularity, const ShadeRandom& random) {
    if (image.GetBitCount() != 8 || !image.GetBits() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    const Canvas px{image.GetBits(), image.GetLineWidth(), image.GetWidth(), image.GetHeight()};
    const long long w = px.w, h = px.h;
    // A side above 32767 would make kRandMax / w or kRandMax / h zero, and the scratch positions
    // divide by both.
    if (kind == ShadeKind::Metal && (w > kRandMax || h > kRandMax))
        return;
    // With one row h * h / 4 is zero, and the bevel divides by it.
    if (kind == ShadeKind::HardBump && h < 2)
        return;
    const long long g = granularity & 0xFF;
    // For g = 10 the divisor is 32767 / 20 = 1638, so noise() runs from -10 to 10. g = 0 needs its
    // own divisor because 2 * g would be zero.
    const long long hDiv = g == 0 ? kRandMax : kRandMax / (2 * g);
    const auto noise = [&] { return random() / hDiv - g; };

    switch (kind) {
    case ShadeKind::DiagShade: {
        // Two slopes share what the margins leave: g = 10 gives s = 117, and the top left corner
        // comes near 10 + 117 + 117 = 244 before noise.
        const long long s = (255 - 2 * g) / 2;
        px.each([&](long long c, long long r) { store(px.at(c, r), g + s * (w - c) / w + s * r / h + noise()); });
        break;
    }
    case ShadeKind::HShade:
        px.each([&](long long c, long long r) { store(px.at(c, r), r * (255 - 2 * g) / h + g + noise()); });
        break;
    case ShadeKind::VShade:
        px.each([&](long long c, long long r) { store(px.at(c, r), (255 - 2 * g) * (w - c) / w + g + noise()); });
        break;
    case ShadeKind::HBump:
    case ShadeKind::HardBump: {
        // HardBump adds noise in both of its passes, so it holds back twice the margin.
        const long long factor = kind == ShadeKind::HBump ? 128 - g : 128 - 2 * g;
        px.each([&](long long c, long long r) {
            store(px.at(c, r), cubeBump(ramp(r, h)) * factor / 128 + 128 + noise());
        });
        if (kind == ShadeKind::HBump)
            break;
        // A light bevel along the left edge and a dark one along the right, widest at the middle
        // row and vanishing at the top and bottom rows.
        const long long bevel = std::min(w / 6, 16LL);
        // With w = 200 and h = 100 the bevel is 16 and the middle row has a reach of 84, so
        // columns 0 to 15 and 185 to 199 are redrawn. Under six columns the bevel is 0 and neither
        // test can hold, so the divisions by it do not run.
        px.each([&](long long c, long long r) {
            const long long m = r - h / 2;
            const long long reach = bevel * m * m / (h * h / 4) + w / 2 - bevel;
            const long long k = c - w / 2;
            long long v = px.at(c, r);
            if (reach < k)
                v = 128 * (w - c) / bevel + g;
            if (reach + k < 0)
                v = (255 - g) - 128 * c / bevel;
            store(px.at(c, r), v + noise());
        });
        break;
    }
    case ShadeKind::VBump:
        // w - c turns the ramp round, which puts its high end on the left.
        px.each([&](long long c, long long r) {
            store(px.at(c, r), cubeBump(ramp(w - c, w)) * (128 - g) / 128 + 128 + noise());
        });
        break;
    case ShadeKind::SoftBump:
        px.each([&](long long c, long long r) {
            long long v = (cubeBump(ramp(r, h)) + cubeBump(ramp(w - c, w))) * (128 - g) / 128 + 128;
            // Two bumps added together can pass the range, so the sum is cut back before the noise
            // goes on.
            v = std::max(v, g);
            v = std::min(v, 255 - g);
            store(px.at(c, r), v + noise());
        });
        break;
    case ShadeKind::Metal: {
        // The last pass adds the shade to what each pixel holds, so pixels without a scratch must
        // start at 0.
        image.Clear(0);
        const long long side = std::min(w, h);
        for (int scratch = 0; scratch < 200; ++scratch) {
            const long long x0 = random() / (kRandMax / w);
            const long long y0 = random() / (kRandMax / h);
            // At most half the shorter side: a side of 100 gives up to 32767 / 327 / 2 = 50 steps.
            const long long n = random() / (kRandMax / side) / 2;
            const auto value = static_cast<std::uint8_t>(random() / 819);
            // These rows count from the top.
            for (long long l = 0; l < n; ++l) {
                if (x0 - l > 0 && y0 + l < h)
                    image.SetPixelIndex(static_cast<int>(x0 - l), static_cast<int>(y0 + l), value);
                if (x0 + l < w && y0 - l > 0)
                    image.SetPixelIndex(static_cast<int>(w - x0 + l), static_cast<int>(y0 - l), value);
            }
        }
        // The 40 held back is the highest scratch index, 32767 / 819. The noise of this kind runs
        // upward from 0 to about 2 * g, not around zero.
        const long long s = (255 - 2 * g - 40) / 2;
        px.each([&](long long c, long long r) {
            store(px.at(c, r), px.at(c, r) + s * (w - c) / w + s * r / h + random() / hDiv);
        });
        break;
    }
    case ShadeKind::Noise:
    default:
        px.each([&](long long c, long long r) { store(px.at(c, r), 128 + noise()); });
        break;
    }
}
