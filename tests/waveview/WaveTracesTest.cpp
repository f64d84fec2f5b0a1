// The presentation of a recording on plot channels 1-3: range merging, the steps that put the
// other traces' zeros on the pair's grid line, the grouped quantities and the lists it fills.

#include "WaveTraces.h"
#include "CChannel.h"
#include "ScopePlot.h"

#include <gtest/gtest.h>

namespace {

CChannelInfo row(int code, const char* name) {
    CChannelInfo info;
    info.m_nCode = code;
    info.m_strName = name;
    return info;
}

// Codes 0 (no quantity) to 12, each named after its code, and code 20 for an unrelated quantity.
ChannelCatalogue groupTable() {
    ChannelCatalogue table;
    for (int code = 0; code <= 12; ++code)
        table.push_back(row(code, code == 0 ? "NULL" : ("q" + std::to_string(code)).c_str()));
    table.push_back(row(20, "other"));
    return table;
}

struct Shown {
    const char* name; // empty: no quantity
    double lo, hi;
};

// Plot channels 1-3 showing those names and ranges.
class Channels {
public:
    explicit Channels(std::array<Shown, 3> shown) {
        for (std::size_t c = 0; c < 3; ++c) {
            plot.m_Channels[c].SetName(shown[c].name);
            plot.m_Channels[c].SetRange(shown[c].lo, shown[c].hi);
        }
    }
    WaveChannels all() { return WaveChannelsOf(plot); }
    WaveRange range(int c) const { return plot.m_Channels[static_cast<std::size_t>(c)].GetRange(); }
    ScopePlot plot;
};

TEST(WaveTraces, MergedRangesHoldBothOnTenDivisionsOfAOneTwoFiveStep) {
    struct Case {
        WaveRange a, b;
        int kind;
        WaveRange merged;
    };
    const Case cases[] = {
        {{0, 100}, {-50, 50}, 0, {-80, 120}},          // step 20, centre index 1
        {{-10, 10}, {-5, 5}, 1, {-10, 10}},            // b inside a: a as it is
        {{-5, 5}, {-10, 10}, 2, {-10, 10}},            // a inside b: b
        {{0, 100}, {-50, 50}, 7, {-100, 100}},         // a kind outside 0-3 centres on zero
        {{0, 90000}, {-90000, 0}, 0, {-50000, 50000}}, // past 5000 per division: 10000
    };
    for (const Case& c : cases) {
        const WaveRange r = MergeRanges(c.a, c.b, c.kind);
        EXPECT_DOUBLE_EQ(r.first, c.merged.first) << c.a.first << "," << c.b.first << " kind " << c.kind;
        EXPECT_DOUBLE_EQ(r.second, c.merged.second);
    }
    const std::pair<double, double> steps[] = {{1, 2}, {0.004, 0.01}, {2.5, 5}, {2500, 5000}, {3000, 10000}};
    for (const auto& [perDiv, step] : steps)
        EXPECT_DOUBLE_EQ(WidenedStep(perDiv), step) << perDiv;
}

TEST(WaveTraces, APairSharesOneRangeAndTheOtherTraceKeepsItsZeroOnThePairsGridLine) {
    const ChannelCatalogue table = groupTable();
    Channels ch({Shown{"q7", 0, 100}, Shown{"q8", -50, 50}, Shown{"other", 0, 10}});
    AlignChannels78(ch.all(), table);
    EXPECT_EQ(ch.range(0), WaveRange(-80, 120));
    EXPECT_EQ(ch.range(1), WaveRange(-80, 120));
    EXPECT_EQ(ch.range(2), WaveRange(-8, 12)); // zero four divisions up, as the pair's

    // The pair on channels 2 and 3; channel 1 without a quantity is never moved.
    Channels apart({Shown{"", 0, 0}, Shown{"q7", 0, 100}, Shown{"q8", -50, 50}});
    AlignChannels78(apart.all(), table);
    EXPECT_EQ(apart.range(1), WaveRange(-80, 120));
    EXPECT_EQ(apart.range(2), WaveRange(-80, 120));
    EXPECT_EQ(apart.range(0), WaveRange(0, 0));

    // Only one of the pair shown: nothing changes.
    Channels single({Shown{"q1", 0, 100}, Shown{"other", -3, 7}, Shown{"", 0, 0}});
    AlignChannels12(single.all(), table);
    EXPECT_EQ(single.range(0), WaveRange(0, 100));
    EXPECT_EQ(single.range(1), WaveRange(-3, 7));

    // A code the table lacks never matches a channel that shows nothing.
    ChannelCatalogue noCode2 = table;
    noCode2.erase(noCode2.begin() + 2);
    Channels absent({Shown{"q1", 0, 100}, Shown{"", 0, 0}, Shown{"other", -3, 7}});
    AlignChannels12(absent.all(), noCode2);
    EXPECT_EQ(absent.range(0), WaveRange(0, 100));
    EXPECT_EQ(absent.range(2), WaveRange(-3, 7));
}

TEST(WaveTraces, ATripleShownWholeSharesOneRangeElsePairByPair) {
    const ChannelCatalogue table = groupTable();
    Channels whole({Shown{"q4", 0, 100}, Shown{"q5", -50, 50}, Shown{"q6", 0, 10}});
    AlignChannelTriple(whole.all(), table, 4, 5, 6);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(whole.range(c), WaveRange(-80, 120)) << c; // no zero alignment

    Channels two({Shown{"q11", 0, 100}, Shown{"q10", -50, 50}, Shown{"", 0, 0}});
    AlignChannelTriple(two.all(), table, 10, 11, 12);
    EXPECT_EQ(two.range(0), WaveRange(-80, 120));
    EXPECT_EQ(two.range(1), WaveRange(-80, 120));
    EXPECT_EQ(two.range(2), WaveRange(0, 0));
}

TEST(WaveTraces, ShowTracesPutsTheBuffersOnTheChannelsWithTheirListsAndTimeBase) {
    WaveViewData data;
    data.table = groupTable();
    data.period = 2;
    data.baseUnit = 0.125;
    data.sampleTime = 0.25;
    data.traceNames = {"q7", "", "other"};
    data.traceColours = {0x0000FF, 0x00FF00, 0xFF0000};
    data.backColour = 0x101010;
    ClearWaveBuffers();
    for (std::size_t k = 0; k < kWavePoints; ++k) {
        g_WaveBuffers[0][k] = static_cast<double>(k % 100);
        g_WaveBuffers[1][k] = 5;
        g_WaveBuffers[2][k] = k < 500 ? -4.0 : 4.0;
    }
    ScopePlot plot;
    plot.m_Channels[1].AppendBuffer(g_WaveBuffers[1].data(), 10); // an earlier trace
    plot.m_Channels[1].SetName("old");
    const WaveTraceLists lists = ShowTraces(plot, data);

    EXPECT_EQ(plot.m_Channels[0].m_nCount, kWavePoints);
    EXPECT_EQ(plot.m_Channels[0].GetName(), "q7");
    EXPECT_EQ(plot.m_Channels[0].GetColor(), 0x0000FFu);
    EXPECT_EQ(plot.m_Channels[1].m_nCount, 0); // no quantity: empty, no name
    EXPECT_EQ(plot.m_Channels[1].GetName(), "");
    EXPECT_TRUE(lists.perDiv[1].empty());
    EXPECT_EQ(lists.perDivIndex[1], -1);
    EXPECT_EQ(plot.m_Channels[2].m_Data[999], 4.0);
    EXPECT_EQ(plot.m_crBack, 0x101010u);

    ASSERT_EQ(lists.timeDiv.size(), 100u);
    EXPECT_EQ(lists.timeDiv.front(), "25.0000");
    EXPECT_EQ(lists.timeDiv.back(), "0.2500");
    EXPECT_EQ(lists.timeDivIndex, 0);
    EXPECT_DOUBLE_EQ(plot.m_dSamplePeriod, 0.25);
    EXPECT_EQ(plot.m_nStart, 0);
    EXPECT_EQ(plot.m_nEnd, 1000);

    // Each per-division list selects its channel's value per division.
    for (int c : {0, 2}) {
        const auto& ch = plot.m_Channels[static_cast<std::size_t>(c)];
        ASSERT_GE(lists.perDivIndex[c], 0) << c;
        const std::string& entry = lists.perDiv[c][static_cast<std::size_t>(lists.perDivIndex[c])];
        EXPECT_DOUBLE_EQ(std::stod(entry), (ch.m_dMax - ch.m_dMin) / 10) << c;
    }
}

} // namespace
