/*
 * Tests the colour and pixel arithmetic of CDrawManager without painting anything. A table drives
 * the functions on single colours, further tests run the effects, blending and alpha over short
 * pixel arrays, and the shadow blur is compared with a slow reference that sums every window
 * directly. Two byte orders meet here: a COLORREF has red in its low byte, a bitmap pixel has it
 * in the third.
 */
#include "CDrawManager.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using platform::ui::COLORREF;

namespace {

struct ColourCase {
    const char* name;
    // A callable rather than a finished value, so the function under test runs inside the test
    // body and not while the table is being built.
    std::function<COLORREF()> run;
    COLORREF expected;
};

// Shows the case's name in failures; without it GoogleTest would dump the raw bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourFunction : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourFunction, Computes) {
    EXPECT_EQ(GetParam().run(), GetParam().expected) << std::hex << GetParam().run();
}

// At namespace scope, so the lambdas in the table can read it without a capture.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Halving 0x11FF8040 gives 0x7F, 0x40 and 0x20 and clears the top byte, while a refused factor
// returns the input with its 0x11 intact. In the mix, 0xFF + 2 = 0x101 keeps 0x01, so a sum wraps;
// a factor of 1e300 still gives 0xFF. Pure red weighs 76 (0x4C) in the gray level and pure blue 29
// (0x1D).
INSTANTIATE_TEST_SUITE_P(
    Table, ColourFunction,
    ::testing::Values(
        ColourCase{"scale half", [] { return CDrawManager::ScaleColor(0x11FF8040, 0.5); }, 0x007F4020},
        ColourCase{"scale by 1 unchanged", [] { return CDrawManager::ScaleColor(0x11FF8040, 1.0); }, 0x11FF8040},
        ColourCase{"scale negative unchanged", [] { return CDrawManager::ScaleColor(0x11FF8040, -0.1); }, 0x11FF8040},
        ColourCase{"scale NaN unchanged", [] { return CDrawManager::ScaleColor(0x00FF8040, kNaN); }, 0x00FF8040},
        ColourCase{"lighten 0 unchanged", [] { return CDrawManager::LightenColor(0x11FF8040, 0.0); }, 0x11FF8040},
        ColourCase{"lighten 1 doubles to 255", [] { return CDrawManager::LightenColor(0x00FF8040, 1.0); }, 0x00FFFF80},
        ColourCase{"lighten above 1 unchanged", [] { return CDrawManager::LightenColor(0x00FF8040, 1.5); }, 0x00FF8040},
        ColourCase{"gray of red", [] { return CDrawManager::GrayColor(0x000000FF); }, 0x004C4C4C},
        ColourCase{"gray of blue", [] { return CDrawManager::GrayColor(0x00FF0000); }, 0x001D1D1D},
        ColourCase{"gray pixel weighs red in the third byte", [] { return CDrawManager::GrayPixel(0x00FF0000); },
                   0x004C4C4C},
        ColourCase{"invert", [] { return CDrawManager::InvertColor(0x12345678); }, 0x00CBA987},
        ColourCase{"mix keeps the low 8 bits", [] { return CDrawManager::MixColors(0x00FF8040, 1.0, 0x00020202, 1.0); },
                   0x00018242},
        ColourCase{"mix of huge factors", [] { return CDrawManager::MixColors(0x00FFFFFF, 1e300, 0, 0.0); },
                   0x00FFFFFF},
        ColourCase{"pixel order", [] { return CDrawManager::SwapRedBlue(0x80112233); }, 0x80332211}));

// 0x0003: gray, then 75 %; invert turns the transparent pixel white; a pixel with a top byte is
// never the transparent colour.
TEST(DrawManagerEffects, FourPixelFixture) {
    const COLORREF transparent = 0x00FF00FF; // magenta, the same in pixel order
    const std::vector<std::uint32_t> fixture = {0x00FF0000, 0x00FF00FF, 0x80FF00FF, 0x00FFFFFF};

    std::vector<std::uint32_t> px = fixture;
    // The result tells whether a pixel with a top byte was met: the first two have none, while the
    // full fixture below contains 0x80FF00FF.
    EXPECT_FALSE(CDrawManager::ApplyEffects(std::span(px).first(2), 0x0003, true, transparent, 0));
    EXPECT_EQ(px[0], 0x00393939u) << "gray level 76 at 75 %";
    // Without inverting, a transparent pixel is set to 0.
    EXPECT_EQ(px[1], 0u) << "transparent";

    px = fixture;
    EXPECT_TRUE(CDrawManager::ApplyEffects(px, CDrawManager::EffectInvert, true, transparent, 0));
    EXPECT_EQ(px[0], 0x0000FFFFu);
    EXPECT_EQ(px[1], 0x00FFFFFFu) << "a transparent pixel becomes white";
    EXPECT_EQ(px[2], 0x8000FF00u) << "the top byte stays; the pixel is not transparent";
    EXPECT_EQ(px[3], 0u);

    px = fixture;
    // All pixels but the transparent one take white and are then inverted to black. The third
    // keeps its top byte 0x80 and counts as opaque, since its full value differs from the
    // transparent colour.
    CDrawManager::ApplyEffects(px, CDrawManager::EffectOneColor | CDrawManager::EffectInvert, true, transparent,
                               0x00FFFFFF);
    EXPECT_EQ(px, (std::vector<std::uint32_t>{0, 0x00FFFFFF, 0x80000000, 0})) << "the mask: white where transparent";

    px = fixture;
    CDrawManager::ApplyEffects(px, CDrawManager::EffectLighten, false, transparent, 0);
    // Red is already at 255 and the other channels are 0, so lightening has nothing to change.
    EXPECT_EQ(px[0], 0x00FF0000u);
    px = {0x00408020};
    // The colour is passed as a COLORREF with red in the low byte and must arrive in the pixel's
    // third byte.
    CDrawManager::ApplyEffects(px, CDrawManager::EffectLighten | CDrawManager::EffectOneColor, false, 0, 0x000000FF);
    EXPECT_EQ(px[0], 0x00FF0000u) << "one colour comes last, in pixel order";
}

TEST(DrawManagerEffects, BlendAndAlphaMixChannels) {
    std::vector<std::uint32_t> dst = {0x00000000, 0x00FFFFFF};
    const std::vector<std::uint32_t> src = {0x00C86432, 0x00000000};
    CDrawManager::BlendPixels(dst, src, 50);
    // Half of 0xC8, 0x64 and 0x32 is 0x64, 0x32 and 0x19; half of 255 is cut down to 127.
    EXPECT_EQ(dst, (std::vector<std::uint32_t>{0x00643219, 0x007F7F7F}));

    dst = {0x00FFFFFF, 0x00102030, 0x00102030};
    const std::vector<std::uint32_t> alpha = {0x80000000, 0xFF405060, 0x00405060};
    CDrawManager::AlphaPixels(dst, alpha);
    // Alpha 0x80 of black over white leaves 127, 0xFF replaces the pixel, and 0 leaves the
    // destination alone whatever its colour channels hold.
    EXPECT_EQ(dst, (std::vector<std::uint32_t>{0x007F7F7F, 0x00405060, 0x00102030}));
}

// The box sums of the padded mask, done the slow way.
std::vector<double> naiveBlur(int w, int h, const std::vector<std::uint32_t>& mask, int bx, int by) {
    std::vector<double> out(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            // Division truncates toward zero, so size 5 gives offsets -2 to 2. This fits odd sizes
            // only: size 4 would also visit 5 pixels but divide by 4, so callers pass the size the
            // blur really acts as.
            for (int dy = -by / 2; dy <= by / 2; ++dy)
                for (int dx = -bx / 2; dx <= bx / 2; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    // Outside the mask counts as white, and inside it just the low byte is read.
                    sum += (sx < 0 || sy < 0 || sx >= w || sy >= h) ? 255 : (mask[sy * w + sx] & 0xFF);
                }
            // Scales the sum to the range 0 to 1, where 1 means a window that is white throughout.
            out[y * w + x] = sum / (bx * by * 255.0);
        }
    return out;
}

struct BlurCase {
    int bx, by;       // as asked
    // An even size acts as the next odd one, so 4 becomes 5 and 6 becomes 7; zero and negative
    // sizes act as 1, which is no blur.
    int actsAsX, actsAsY; // as done
};

class ShadowBlur : public ::testing::TestWithParam<BlurCase> {};

TEST_P(ShadowBlur, EqualsANaiveBoxBlur) {
    const BlurCase c = GetParam();
    const int w = 23, h = 9;
    // A fixed seed gives the same mask on each run, so a failure can be repeated.
    std::minstd_rand rng(5);
    std::vector<std::uint32_t> mask(w * h);
    for (auto& m : mask)
        m = rng() & 0xFFFFFF;
    std::vector<double> factors(w * h);
    CDrawManager::BlurMask(w, h, mask, c.bx, c.by, factors);
    const std::vector<double> expected = naiveBlur(w, h, mask, c.actsAsX, c.actsAsY);
    for (size_t i = 0; i < factors.size(); ++i)
        ASSERT_DOUBLE_EQ(factors[i], expected[i]) << i;
}

// Size 31 is wider than the 23-pixel mask, so its window reaches past both sides at once and
// depends on the white padding.
INSTANTIATE_TEST_SUITE_P(Sizes, ShadowBlur,
                         ::testing::Values(BlurCase{1, 1, 1, 1}, BlurCase{5, 3, 5, 3}, BlurCase{4, 6, 5, 7},
                                           BlurCase{31, 7, 31, 7}, BlurCase{0, -4, 1, 1}));

// Sizes beyond the largest blur act as the largest, however large.
TEST(ShadowBlurLimit, SizesAbove255ActAs255) {
    const int w = 3, h = 2;
    const std::vector<std::uint32_t> mask = {0, 10, 20, 30, 40, 50};
    std::vector<double> big(w * h), limit(w * h);
    // 1 << 30 would overflow or run extremely long if it were used as given; it must be cut to 255
    // before any size is computed from it.
    CDrawManager::BlurMask(w, h, mask, 1 << 30, 4000, big);
    CDrawManager::BlurMask(w, h, mask, 255, 255, limit);
    EXPECT_EQ(big, limit);
    // Rounding up would make 256 into 257; the limit applies and the result is still odd.
    EXPECT_EQ(CDrawManager::OddBlurSize(256), 255);
}

} // namespace
