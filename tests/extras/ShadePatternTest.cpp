/*
 * Checks the palette indexes that fillShadePattern writes into 8-bit images. The random numbers
 * come either from the program's generator restarted from a fixed seed, or from a constant that
 * cancels the noise so that exact values can be expected. Pixels are read back through at(), which
 * hides the bottom-up row order, and indexRange() reduces an image to its lowest and highest
 * index. Separate parameterised suites cover the index ranges and the sizes at which nothing may
 * be drawn.
 */
#include "CDibImage.h"
#include "ShadePattern.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The program's generator, started over from the seed.
ShadeRandom seeded(unsigned seed) {
    // The seed goes into state that all sources share, so a source has to be used up before
    // seeded() is called again.
    platform::seedRand15(seed);
    return platform::rand15;
}

// A source whose noise term is 0 at granularity g.
ShadeRandom noNoise(int g) {
    // For g = 20 the constant is 20 * (32767 / 40) = 20 * 819 = 16380. Zero is handled apart
    // because 2 * g is the divisor.
    const int value = g == 0 ? 0 : g * (32767 / (2 * g));
    return [value] { return value; };
}

// Index of column c, row r counted from the top.
int at(const CDibImage& image, int c, int rowFromTop) {
    // In an image 8 rows high, row 0 from the top is row 7 in memory. Rows lie GetLineWidth()
    // apart, which may exceed the width.
    return image.GetBits()[(image.GetHeight() - 1 - rowFromTop) * image.GetLineWidth() + c];
}

std::pair<int, int> indexRange(const CDibImage& image) {
    // The bounds start crossed, so the first pixel sets both; an image with no pixels gives 255
    // and 0.
    int lo = 255, hi = 0;
    for (int r = 0; r < image.GetHeight(); ++r)
        for (int c = 0; c < image.GetWidth(); ++c) {
            lo = std::min(lo, at(image, c, r));
            hi = std::max(hi, at(image, c, r));
        }
    return {lo, hi};
}

struct RangeCase {
    ShadeKind kind;
    int lo, hi; // every index at granularity 40 lies in lo .. hi
};

class ShadeRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ShadeRange, SeededPatternStaysInItsRange) {
    const RangeCase c = GetParam();
    CDibImage image;
    image.Create(61, 37, 8);
    fillShadePattern(image, c.kind, 40, seeded(7));
    const auto [lo, hi] = indexRange(image);
    EXPECT_GE(lo, c.lo);
    EXPECT_LE(hi, c.hi);
    EXPECT_GT(hi - lo, 40) << "the pattern spreads over the palette";
}

// Noise stays within 128 plus or minus the granularity, hence 88 to 168. HardBump has a test of
// its own below.
INSTANTIATE_TEST_SUITE_P(Kinds, ShadeRange,
                         ::testing::Values(RangeCase{ShadeKind::Noise, 88, 168}, RangeCase{ShadeKind::DiagShade, 0, 254},
                                           RangeCase{ShadeKind::HShade, 0, 254}, RangeCase{ShadeKind::VShade, 0, 255},
                                           RangeCase{ShadeKind::HBump, 3, 253}, RangeCase{ShadeKind::SoftBump, 0, 255},
                                           RangeCase{ShadeKind::Metal, 0, 254}));

TEST(ShadePattern, TheSameSeedGivesTheSameImage) {
    for (int kind = 0; kind < kShadeKindCount; ++kind) {
        CDibImage a, b;
        a.Create(20, 10, 8);
        b.Create(20, 10, 8);
        fillShadePattern(a, static_cast<ShadeKind>(kind), 12, seeded(3));
        fillShadePattern(b, static_cast<ShadeKind>(kind), 12, seeded(3));
        // The 200 bytes are 20 columns by 10 rows; a width divisible by four needs no padding.
        EXPECT_TRUE(std::equal(a.GetBits(), a.GetBits() + 200, b.GetBits())) << kind;
    }
}

TEST(ShadePattern, ShadesRunBetweenTheirEnds) {
    CDibImage image;
    image.Create(16, 8, 8);
    fillShadePattern(image, ShadeKind::HShade, 0, noNoise(0));
    EXPECT_EQ(at(image, 5, 7), 0) << "bottom row";
    // 1785 / 8 gives 223: the shade divides by the height, so it stops one step short of 255.
    EXPECT_EQ(at(image, 5, 0), 255 * 7 / 8) << "top row";
    fillShadePattern(image, ShadeKind::VShade, 20, noNoise(20));
    EXPECT_EQ(at(image, 0, 3), 235);
    // The shade spans 255 - 2 * 20 = 215 indexes raised by 20, so the last column gets 13 + 20 =
    // 33.
    EXPECT_EQ(at(image, 15, 3), 215 / 16 + 20);
    fillShadePattern(image, ShadeKind::Noise, 20, noNoise(20));
    EXPECT_EQ(indexRange(image), std::make_pair(128, 128));

    CDibImage oneRow;
    oneRow.Create(5, 1, 8);
    fillShadePattern(oneRow, ShadeKind::HShade, 0, noNoise(0));
    EXPECT_EQ(indexRange(oneRow), std::make_pair(0, 0));
}

// Before the noise is added the soft bump keeps clear of the palette's ends by the granularity.
TEST(ShadePattern, SoftBumpStaysWithinTheGranularity) {
    // At 127 only the indexes 127 and 128 are left.
    for (int g : {0, 1, 17, 64, 100, 127}) {
        CDibImage image;
        image.Create(33, 21, 8);
        fillShadePattern(image, ShadeKind::SoftBump, g, noNoise(g));
        const auto [lo, hi] = indexRange(image);
        EXPECT_GE(lo, g) << g;
        EXPECT_LE(hi, 255 - g) << g;
    }
}

TEST(ShadePattern, HardBumpBevelIsWidestAtTheMiddleRow) {
    const int w = 60, h = 21;
    CDibImage bump, hard;
    bump.Create(w, h, 8);
    hard.Create(w, h, 8);
    // At granularity 0 the hard bump's first pass is the plain bump.
    fillShadePattern(bump, ShadeKind::HBump, 0, noNoise(0));
    fillShadePattern(hard, ShadeKind::HardBump, 0, noNoise(0));
    std::vector<int> bevel(h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            bevel[r] += at(bump, c, r) != at(hard, c, r);
    const int middle = h / 2;
    EXPECT_GT(bevel[middle], 0);
    for (int r = 0; r < h; ++r)
        EXPECT_LE(bevel[r], bevel[middle]) << r;
    EXPECT_LT(bevel[0], bevel[middle]);
    EXPECT_LT(bevel[h - 1], bevel[middle]);
    EXPECT_GT(at(hard, 0, middle), 200) << "light on the left";
    EXPECT_LT(at(hard, w - 1, middle), 60) << "dark on the right";
}

struct NoOpCase {
    int width, height;
    ShadeKind kind;
};

class ShadeNoOp : public ::testing::TestWithParam<NoOpCase> {};

// Sizes whose formulas would divide by zero leave the image as it was.
TEST_P(ShadeNoOp, LeavesTheImageAsItWas) {
    const NoOpCase c = GetParam();
    CDibImage image;
    ASSERT_NE(image.Create(c.width, c.height, 8), nullptr);
    image.Clear(0x77);
    fillShadePattern(image, c.kind, 10, seeded(1));
    const auto* bits = image.GetBits();
    // For an image without bytes all_of holds trivially, so there the call only has to return.
    EXPECT_TRUE(std::all_of(bits, bits + image.GetHeader().biSizeImage, [](auto b) { return b == 0x77; }));
}

INSTANTIATE_TEST_SUITE_P(Degenerate, ShadeNoOp,
                         ::testing::Values(NoOpCase{0, 5, ShadeKind::Noise}, NoOpCase{5, 0, ShadeKind::Metal},
                                           NoOpCase{0, 0, ShadeKind::HardBump}, NoOpCase{32768, 2, ShadeKind::Metal},
                                           NoOpCase{2, 32768, ShadeKind::Metal}, NoOpCase{40, 1, ShadeKind::HardBump}));

} // namespace
