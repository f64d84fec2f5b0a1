#include "CDIDOChannel4.h"
#include "ScopeError.h"

#include <gtest/gtest.h>

namespace {

TEST(DigitalTrace4, ReadsTheKthTracedBitUnderTheFourChannelNames) {
    CDIDOChannel4 ch;
    ch.Assign(std::bitset<16>((1u << 2) | (1u << 5)), {"two", "five"}, {0x0000FF, 0x00FF00});
    // Word 0: bits 2 and 16 (16 can never be traced); word 1: bit 5 only.
    EXPECT_EQ(ch.AppendVector({(1u << 2) | (1u << 16), 1u << 5}, 10), 2);
    struct Case {
        int k, word, level;
    };
    const Case cases[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ch.GetBit(c.k, c.word), c.level) << c.k << "," << c.word;
    EXPECT_EQ(ch.GetTracedBitCount(), 2);
    EXPECT_EQ(ch.GetColor(1), 0x00FF00u);
    EXPECT_THROW(ch.GetColor(2), ScopeArgumentError);

    // Handing the record its own lists keeps them.
    ch.Assign(std::bitset<16>(1u << 5), ch.m_BitNames, ch.m_BitColors);
    EXPECT_EQ(ch.GetBitName(1), "five");
    EXPECT_EQ(ch.GetCount(), 2);
}

TEST(DigitalTrace4, ClearLeavesRoomForAFullTraceAndRefusesOneMore) {
    CDIDOChannel4 ch;
    ch.Assign(std::bitset<16>(1), {"zero"}, {0});
    ch.AppendSamples(std::vector<int>(1000, 1));
    ch.Clear();
    EXPECT_EQ(ch.GetCount(), 0);
    EXPECT_EQ(ch.GetTracedBitCount(), 0);
    EXPECT_EQ(ch.AppendSamples(std::vector<int>(CDIDOChannel4::kCapacity, 1)), CDIDOChannel4::kCapacity);
    // An append past the array is refused and the count stays at the array's size.
    EXPECT_THROW(ch.AppendSamples({1}), ScopeArgumentError);
    EXPECT_THROW(ch.AppendBuffer(std::vector<int>{1}.data(), 1), ScopeArgumentError);
    EXPECT_EQ(ch.GetCount(), CDIDOChannel4::kCapacity);
}

} // namespace
