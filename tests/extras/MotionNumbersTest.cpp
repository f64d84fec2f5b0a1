/*
 * Checks the arithmetic behind motion curves, without a window: a polynomial of degree five that
 * joins two motion states, the roots of a quadratic, and the helpers that scale, look up, map and
 * label a plotted curve. The expected values are worked out by hand or follow from the boundary
 * conditions. Much of the weight is on input that has no ordinary answer, such as empty spans,
 * zero divisors, infinities and NaN.
 */
#include "CFormula.h"
#include "CGetRoot.h"
#include "CurveMath.h"
#include "QuinticProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

TEST(Formula, JoinsBothMotionStatesOnRandomInputs) {
    // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1000, 1000);
    for (int n = 0; n < 200; ++n) {
        const double p0 = value(random), p1 = value(random), v0 = value(random), v1 = value(random),
                     a0 = value(random), a1 = value(random);
        const CFormula f(p0, p1, v0, v1, a0, a1);
        // The parameter runs from 0 to 1 over the whole motion. At 1 the rounding errors of the
        // six coefficients add up, so the end state gets a wider tolerance than the start.
        const Motion start = evaluate(f, 0), end = evaluate(f, 1), mid = evaluate(f, 0.5);
        EXPECT_NEAR(start.s, p0, 1e-9);
        EXPECT_NEAR(start.v, v0, 1e-9);
        EXPECT_NEAR(start.a, a0, 1e-9);
        EXPECT_NEAR(end.s, p1, 1e-8);
        EXPECT_NEAR(end.v, v1, 1e-8);
        EXPECT_NEAR(end.a, a1, 1e-8);
        EXPECT_NEAR(f.GetMidVelocity(), mid.v, 1e-8);
    }
}

// This is 10t^3 - 15t^4 + 6t^5, whose velocity at 0.5 is 7.5 - 7.5 + 1.875. These numbers are
// exact in binary, so the comparison needs no tolerance.
TEST(Formula, AUnitStepFromRestIsTheClassicQuintic) {
    const CFormula f(0, 1, 0, 0, 0, 0);
    EXPECT_EQ(f.GetCoef0(), 0);
    EXPECT_EQ(f.GetCoef1(), 0);
    EXPECT_EQ(f.GetCoef2(), 0);
    EXPECT_EQ(f.GetCoef3(), 10);
    EXPECT_EQ(f.GetCoef4(), -15);
    EXPECT_EQ(f.GetCoef5(), 6);
    EXPECT_EQ(f.GetMidVelocity(), 1.875);
}

// The root with the plus sign comes first, not the larger one: for -2, 0, 8 it is (0 + 8) / -4 =
// -2, then 2. The flags look at the discriminant alone, so they can report real roots where
// GetRoots fails: 0, 2, 1 has d = 4 but divides by zero.
TEST(GetRoot, GivesTheRootsInOrderOrLeavesTheOutputsAlone) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b, c;
        bool real, doubleRoot, roots;
        double r1, r2;
    };
    const Case cases[] = {
        {1, -3, 2, true, false, true, 2, 1},
        {1, 2, 1, true, true, true, -1, -1},
        {-2, 0, 8, true, false, true, -2, 2},
        {1, 0, 1, false, false, false, 0, 0},  // d < 0
        {0, 2, 1, true, false, false, 0, 0},   // no quadratic: a division by zero
        {0, 0, 0, true, true, false, 0, 0},    // 0 / 0
        {1e-300, 1e10, 1, true, false, false, 0, 0}, // a root beyond the doubles
        {inf, 1, 1, false, false, false, 0, 0},
        {nan, 1, 1, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.c);
        CGetRoot root;
        root.Set(c.a, c.b, c.c);
        EXPECT_EQ(root.HasRealRoots(), c.real);
        EXPECT_EQ(root.HasDoubleRoot(), c.doubleRoot);
        // Marker values, to show that a failed call writes to neither output.
        double r1 = 123, r2 = 456;
        EXPECT_EQ(root.GetRoots(r1, r2), c.roots);
        EXPECT_EQ(r1, c.roots ? c.r1 : 123);
        EXPECT_EQ(r2, c.roots ? c.r2 : 456);
    }
    EXPECT_TRUE(CGetRoot(1, -3, 2).HasRealRoots()); // the constructor takes the same three
}

// The result is ten steps wide and holds the input: 20..45 gets a step of 5 and becomes 10..60. A
// span under a tenth is instead widened by 50 at both ends without rounding, so 0..0.05 ends at
// 50.05.
TEST(CurveNumbers, RangesRoundToTenEvenSteps) {
    struct Case {
        double low, high;
        double step, niceLow, niceHigh;
    };
    const Case cases[] = {
        {0, 7.3, 1, -1, 9},
        {0, 15, 2, -2, 18},
        {3, 3, 10, -47, 53},         // an empty span widens by 50
        {0, 0.05, 10, -50, 50.05},   // shorter than a tenth: as empty
        {-7.3, 0, 1, -8, 2},         // below zero
        {-1500, -200, 200, -1600, 400},
        {20, 45, 5, 10, 60},
        {0, 1000, 200, -400, 1600},
        {10, 0, 20, -100, 100},      // the wrong way round: the minus sign counts as a digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
        // niceRange overwrites its arguments, so it gets copies and the case keeps the originals.
        double low = c.low, high = c.high;
        EXPECT_DOUBLE_EQ(niceRange(low, high), c.step);
        EXPECT_NEAR(low, c.niceLow, 1e-9);
        EXPECT_NEAR(high, c.niceHigh, 1e-9);
        if (c.low <= c.high) {
            EXPECT_LE(low, c.low);
            EXPECT_GE(high, c.high);
        }
    }
}

// Nothing is interpolated: 3.9 still gives the 20 set at 2. Before the first sample, or with no
// samples, the value is 0.
TEST(CurveNumbers, ValuesAreStepsFromTheLastSampleNotPastX) {
    const CurveSamples samples = {{1, 10}, {2, 20}, {4, 40}};
    const struct {
        double x, value;
    } cases[] = {{0.5, 0}, {1, 10}, {1.5, 10}, {3.9, 20}, {4, 40}, {100, 40}};
    for (const auto& c : cases)
        EXPECT_EQ(valueAt(samples, c.x), c.value) << c.x;
    EXPECT_EQ(valueAt({}, 5), 0);
    double lo = 0, hi = 0;
    EXPECT_FALSE(valueRange({}, lo, hi));
    ASSERT_TRUE(valueRange({{0, 3}, {1, -2}, {2, 8}}, lo, hi));
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 8);
}

TEST(CurveNumbers, EveryValueMapsToAPixelAndAnEmptyXSpanToTheLeftEdge) {
    // Both x limits are 2, so a plain mapping would divide by zero.
    const CurveMapping map{50, 30, 450, 330, 2, 2, -10, 10};
    for (double x : {2.0, -1e300, 7.0, std::nan("")})
        EXPECT_EQ(map.screenX(x), 50);
    EXPECT_EQ(map.screenY(-10), 330);
    EXPECT_EQ(map.screenY(10), 30);
    // Larger values are higher up: 330 - 300 * 10 / 20 = 180.
    EXPECT_EQ(map.screenY(0), 180);

    const CurveMapping wide{50, 30, 450, 330, 0, 10, -10, 10};
    EXPECT_EQ(wide.screenX(5), 250);
    EXPECT_EQ(wide.screenX(2.5), 150);
    EXPECT_DOUBLE_EQ(wide.dataX(250), 5);
    EXPECT_DOUBLE_EQ(wide.dataValue(180), 0);
    // Huge and infinite values end at the same finite pixel, which keeps the conversion to int in
    // range.
    const int far = wide.screenX(1e300);
    EXPECT_GT(far, 1 << 20);
    EXPECT_EQ(wide.screenX(std::numeric_limits<double>::infinity()), far);
    EXPECT_LT(wide.screenY(1e300), -(1 << 20));
    EXPECT_EQ(wide.screenY(std::nan("")), wide.screenY(-1e300)); // NaN as the lowest
}

TEST(CurveNumbers, TheReadoutBoxSitsBesideTheMouseAndFlipsAtTheRightEdge) {
    // The bracket holds the value times the last argument: -12.5 * 60 = -750.
    const auto texts = readoutTexts(1.5, 0.25, -12.5, 60);
    EXPECT_EQ(texts[0], "X: 1.500\r\n");
    EXPECT_EQ(texts[1], "P: 0.250\r\n");
    EXPECT_EQ(texts[2], "V: -12.5(-750)\r\n");
    const int width = 6 * 16; // the V line with its line break
    const ReadoutBox right = readoutBox(100, 40, 450, texts);
    EXPECT_EQ(right.left, 105);
    EXPECT_EQ(right.top, 60);
    EXPECT_EQ(right.right, 105 + width);
    EXPECT_EQ(right.bottom, 106);
    // To the right the box would end at 400 + 5 + 96 = 501, past 450, so it goes 5 pixels left of
    // the mouse instead.
    const ReadoutBox flipped = readoutBox(400, 40, 450, texts);
    EXPECT_EQ(flipped.right, 395);
    EXPECT_EQ(flipped.left, 395 - width);
    const ReadoutBox edge = readoutBox(450 - 5 - width, 40, 450, texts);
    EXPECT_EQ(edge.right, 450); // ending on the edge does not flip
}

} // namespace
