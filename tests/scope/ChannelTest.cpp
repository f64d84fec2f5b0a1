/*
 * Checks the scope's two sample stores, one for analogue values and one for bit words, on plain
 * data without a window or a drive. A channel is filled through its append calls, then its ranges,
 * statistics, bit levels and counts are compared with fixed results. Both stores have a fixed
 * capacity, and its edge is tested too: indexing past the array or appending to a full channel
 * throws ScopeArgumentError.
 */
#include "CChannel.h"
#include "CDIDOChannel.h"
#include "ScopeError.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

CChannel channelOf(const std::vector<double>& samples, int kind = 0) {
    CChannel c;
    c.m_nKind = kind;
    c.AppendSamples(samples);
    return c;
}

struct RangeCase {
    const char* what;
    std::vector<double> samples;
    int kind;
    bool symmetric;
    double low, high;
};

// The step is the first on the 1-2-5 ladder whose ten divisions are wider than the span: 10 to 30
// spans 20, so step 2 is not enough and 5 gives a width of 50. Unless centred on 0, the middle is
// a whole number of steps: for 0 to 3e9 the step is 1e9, 1.5e9 drops to 1e9, and the range is -4e9
// to 6e9.
TEST(Channel, AutoScaleFitsTheSamplesInTenDivisionsOfA125Step) {
    const RangeCase cases[] = {
        {"all equal: step 1 around them", {3.7, 3.7, 3.7}, 0, false, -2, 8},
        {"small values", {-0.004, 0.004}, 0, false, -0.05, 0.05},
        {"no samples", {}, 0, false, -5, 5},
        {"a kind beyond 3 is centred on 0", {10, 30}, 7, false, -25, 25},
        // Spans past the table's 200000000 go on along 1-2-5 instead of falling back to 1.
        {"a span of 2000000000", {-1e9, 1e9}, 0, false, -2.5e9, 2.5e9},
        {"a span of 3000000000", {0, 3e9}, 0, false, -4e9, 6e9},
        {"symmetric", {-3, 12}, 0, true, -25, 25},
        {"symmetric past the table's 1000000000", {0, 6e9}, 0, true, -1e10, 1e10},
    };
    for (const RangeCase& c : cases) {
        CChannel ch = channelOf(c.samples, c.kind);
        c.symmetric ? ch.AutoScaleSymmetric() : ch.AutoScale();
        EXPECT_DOUBLE_EQ(ch.m_dMin, c.low) << c.what;
        EXPECT_DOUBLE_EQ(ch.m_dMax, c.high) << c.what;
        // Kinds beyond 3 are left out because a range centred on 0 can miss samples: 30 lies
        // outside -25 to 25.
        for (int i = 0; c.kind <= 3 && i < ch.m_nCount; ++i)
            EXPECT_TRUE(ch.m_Data[static_cast<size_t>(i)] >= ch.m_dMin &&
                        ch.m_Data[static_cast<size_t>(i)] <= ch.m_dMax)
                << c.what;
    }
}

// A span found on the 1-2-5 ladder ends its list: -5 to 5 gives ten entries, 0.010 to 10.000. A
// span of 3 matches no entry and gives none, while 2e9 lies past the last entry and gets all 34.
TEST(Channel, DivisionChoicesRunFromTheSmallestUpToATenthOfTheRange) {
    struct Case {
        double low, high;
        size_t count;
        const char* last;
    };
    const Case cases[] = {
        {-5, 5, 10, "10.000"},
        {0, 50, 12, "50.000"},
        {0, 3, 0, ""},
        {0, 2e9, 34, "1000000000"},
        // 0.3 - 0.2 is 0.09999999999999998: still the span of 0.1.
        {0.2, 0.3, 4, "0.100"},
        {5, -5, 0, ""},
    };
    for (const Case& c : cases) {
        CChannel ch;
        ch.SetRange(c.low, c.high);
        // The old entry must be gone even when no choice is offered.
        std::vector<std::string> choices = {"stale"};
        ch.GetDivisionChoices(choices);
        ASSERT_EQ(choices.size(), c.count) << c.low << ".." << c.high;
        if (c.count > 0) {
            EXPECT_EQ(choices.front(), "0.010");
            EXPECT_EQ(choices.back(), c.last);
        }
    }
}

// The end index counts for the extremes and the average but not for the RMS, so GetAverage(0, 3)
// and GetRms(0, 4) take the same four samples.
TEST(Channel, StatisticsCoverTheirIndexRanges) {
    CChannel ch = channelOf({1, 2, 3, 4, 100});
    EXPECT_DOUBLE_EQ(ch.GetRms(5, 5), 0.0);
    EXPECT_DOUBLE_EQ(ch.GetRms(0, 4), std::sqrt((1 + 4 + 9 + 16) / 4.0)); // end excluded
    EXPECT_DOUBLE_EQ(ch.GetMax(0, 4), 100.0);                             // end included
    EXPECT_DOUBLE_EQ(ch.GetMin(1, 3), 2.0);
    EXPECT_DOUBLE_EQ(ch.GetMax(3, 1), 4.0); // end below start: the sample at start
    EXPECT_DOUBLE_EQ(ch.GetAverage(2, 2), 3.0);
    EXPECT_DOUBLE_EQ(ch.GetAverage(0, 3), 2.5);
    EXPECT_DOUBLE_EQ(ch.GetDataAverage(), 22.0);
    EXPECT_DOUBLE_EQ(ch.GetDataMax(), 100.0);
    // Indices past the valid samples are legal up to the array's end; beyond it they are not.
    EXPECT_DOUBLE_EQ(ch.GetMin(0, CChannel::kCapacity - 1), 0.0);
    EXPECT_THROW(ch.GetMax(0, CChannel::kCapacity), ScopeArgumentError);
    EXPECT_THROW(ch.GetAverage(-1, 2), ScopeArgumentError);
    // No samples: the extremes are element 0.
    CChannel empty = channelOf({-7});
    // The reset also zeroes the stored -7, which would otherwise come back as the minimum.
    empty.ResetSamples();
    EXPECT_DOUBLE_EQ(empty.GetDataMin(), 0.0);
}

TEST(Channel, AppendsUpToItsCapacityAndRefusesTheNext) {
    CChannel ch;
    EXPECT_EQ(ch.AppendBuffer(nullptr, 5), 0);
    EXPECT_EQ(ch.AppendVector({1, 2, 3}, 10), 3); // n past the vector: the whole vector
    EXPECT_EQ(ch.AppendVector({4, 5, 6}, 1), 4);
    // Appends return the new total, not the number added: 4 samples are in, and this fills the
    // array exactly.
    EXPECT_EQ(ch.AppendSamples(std::vector<double>(CChannel::kCapacity - 4, 9.0)), CChannel::kCapacity);
    EXPECT_THROW(ch.AppendVector({1.0}, 1), ScopeArgumentError); // the 60001st
    EXPECT_EQ(ch.m_nCount, CChannel::kCapacity);

    ch.SetName("Speed");
    ch.SetRange(-1, 1);
    ch.m_nKind = 2;
    const CChannel copy = ch; // deep
    ch.ResetSamples();
    EXPECT_EQ(ch.m_nCount, 0);
    EXPECT_DOUBLE_EQ(ch.m_Data[5], 0.0);
    EXPECT_EQ(ch.m_Data.size(), static_cast<size_t>(CChannel::kCapacity));
    EXPECT_EQ(ch.GetName(), "Speed");
    EXPECT_EQ(ch.GetRange(), std::make_pair(-1.0, 1.0));
    EXPECT_EQ(ch.m_nKind, 2);
    EXPECT_EQ(copy.m_nCount, CChannel::kCapacity);
    EXPECT_DOUBLE_EQ(copy.m_Data[5], 9.0);
}

TEST(DIDOChannel, ReadsTheKthTracedBitOfTheLow16BitsOfAWord) {
    CDIDOChannel ch;
    // Mask 0b1010 traces bits 1 and 3, so k = 0 means bit 1 and k = 1 means bit 3.
    ch.SetBits(std::bitset<16>(0b1010), {"one", "three"}, {0x0000FF, 0x00FF00});
    ch.AppendVector({0b0010, 0b1000, 0x80000 | 0xFFF5}, 3);
    struct Case {
        int k, word, level;
    };
    const Case cases[] = {
        {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 0, 0}, // fewer traced bits than k + 1
        {0, 2, 0}, // bit 1 of 0xFFF5 is clear; bit 19 is never looked at
    };
    for (const Case& c : cases)
        EXPECT_EQ(ch.GetBit(c.k, c.word), c.level) << c.k << "," << c.word;
    EXPECT_EQ(ch.GetBitCount(), 2);
    EXPECT_EQ(ch.GetBitName(1), "three");
    EXPECT_EQ(ch.GetBitColor(0), 0x0000FFu);
    EXPECT_THROW(ch.GetBitName(2), ScopeArgumentError);
    EXPECT_THROW(ch.GetBit(0, CDIDOChannel::kCapacity), ScopeArgumentError);

    ch.m_bVisible = 0;
    // Unlike a CChannel, which keeps its name, this reset drops the traced bits with the samples,
    // so they must be set again; visibility stays.
    ch.ResetSamples();
    EXPECT_EQ(ch.GetBitCount(), 0);
    EXPECT_EQ(ch.GetCount(), 0);
    EXPECT_EQ(ch.m_bVisible, 0);
    EXPECT_EQ(ch.AppendBuffer(nullptr, 3), 0);
    EXPECT_EQ(ch.AppendSamples(std::vector<int>(CDIDOChannel::kCapacity, 1)), CDIDOChannel::kCapacity);
    EXPECT_THROW(ch.AppendSamples({1}), ScopeArgumentError);
}

} // namespace
