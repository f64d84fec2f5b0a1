// The hand-over of decoded samples to the plot's records, without a window.

#include "ScopeIntake.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <numeric>

namespace {

// How the page shows an analogue slot.
SlotShow slotShow(const char* text, int code, std::uint32_t color) {
    SlotShow s;
    s.text = text;
    s.code = code;
    s.color = color;
    return s;
}

std::vector<double> ramp(int n, double from = 0.0) {
    std::vector<double> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Two analogue slots, a DI word with bits 0 and 1 traced, and a fourth slot whose code 0 must
// leave its trace empty.
SlotShows streamSlots() {
    SlotShows slots;
    slots[0] = slotShow("Speed", 128, 0x0000FF);
    slots[1] = slotShow("Torque", 129, 0x00FF00);
    slots[2] = {"DI", kCodeDI, 0, std::bitset<16>(0x3), {"S-ON", "ALM"}, {1, 2}};
    slots[3] = slotShow("NULL", 0, 0);
    return slots;
}

// Code 0 goes nowhere. Other codes in the first two slots go to a live trace; from index 2 on, a
// code below 128 is a bit word, fed to DI at even indices and to DO at odd ones. So index 2 sends
// code 1 to DI but code 128 to a live trace.
TEST(ScopeIntake, SlotsGoToTheirTraces) {
    struct Case {
        int slot, code;
        TraceTarget want;
    };
    const Case cases[] = {
        {0, 0, TraceTarget::None}, {0, 5, TraceTarget::Live},   {1, 200, TraceTarget::Live},
        {2, 1, TraceTarget::DI},   {3, 2, TraceTarget::DO},     {4, 127, TraceTarget::DI},
        {5, 3, TraceTarget::DO},   {2, 128, TraceTarget::Live}, {5, 0, TraceTarget::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RouteSlot(c.slot, c.code), c.want) << c.slot << " " << c.code;
}

// 6144 points give 1000 samples for kind 0, 2000 for kind 4 and 4000 for kind 3. At that rate
// 600000 points of kind 3 would make 390625, so the result is held to the 60000 a trace can take.
// Zero or negative points give 0.
TEST(ScopeIntake, SingleShotTracesTakeTheirShareOfThePointsAndNeverMoreThanATraceHolds) {
    struct Case {
        int points, kind, want;
    };
    const Case cases[] = {{6144, 0, 1000}, {12288, 10, 2000}, {6144, 3, 4000},   {6144, 4, 2000},
                          {0, 0, 0},       {-10, 3, 0},       {600000, 3, 60000}};
    for (const Case& c : cases)
        EXPECT_EQ(SingleShotSamplesPerTrace(c.points, c.kind), c.want) << c.points << " " << c.kind;
}

TEST(ScopeIntake, ASingleShotFillsItsTracesAndFeedsBitWordsToDiAndDo) {
    auto traces = std::make_unique<ScopeTraces>();
    SampleSet samples;
    samples.channels[0] = ramp(1024);
    samples.channels[1] = ramp(1024, 5);
    samples.diWords.assign(1024, 0x5);
    samples.doWords.assign(1024, 0x9);
    SlotShows slots;
    slots[0] = slotShow("Speed", 128, 0x0000FF);
    slots[1] = slotShow("Torque", 129, 0x00FF00);
    slots[2] = {"DI", kCodeDI, 0, std::bitset<16>(0x1), {"S-ON"}, {7}};
    slots[3] = {"DO", kCodeDO, 0, std::bitset<16>(0x8), {"BRK"}, {8}};
    // 6144 points of kind 0 allow 1000 samples a trace, so the last 24 of each 1024 are dropped
    // and the second trace ends at 5 + 999 = 1004.
    OnSingleShotData(*traces, samples, slots, 6144, 0);
    EXPECT_EQ(traces->live[0].m_nCount, 1000);
    EXPECT_EQ(traces->live[1].m_Data[999], 1004.0);
    EXPECT_EQ(traces->live[0].GetName(), "Speed");
    EXPECT_EQ(traces->live[1].GetColor(), 0x00FF00u);
    EXPECT_GE(traces->live[0].GetRange().second, 999.0); // scaled to its data
    EXPECT_EQ(traces->live[2].m_nCount, 0);
    EXPECT_EQ(traces->live[3].m_nCount, 0);
    EXPECT_EQ(traces->di.GetCount(), 1000);
    EXPECT_EQ(traces->dout.GetCount(), 1000);
    EXPECT_EQ(traces->di.GetBitName(0), "S-ON");
    // Mask 0x8 traces bit 3 alone, so k = 0 reads bit 3 of 0x9, which is set.
    EXPECT_EQ(traces->dout.GetBit(0, 0), 1);
}

TEST(ScopeIntake, LostFramesAreFilledWithTheLastValueBeforeTheFrame) {
    auto traces = std::make_unique<ScopeTraces>();
    StreamIntake intake(0);
    SampleSet samples;
    samples.channels[0] = ramp(16, 100);
    samples.channels[1] = ramp(16, 200);
    samples.diWords.assign(16, 3);
    const SlotShows slots = streamSlots();
    // The last three arguments are the good-frame flag, the number of frames lost before this one
    // and the save call; the result tells whether a window was saved.
    EXPECT_FALSE(intake.onFrame(*traces, samples, slots, 1, 0, {}));
    EXPECT_EQ(traces->live[0].m_nCount, 16);
    EXPECT_EQ(traces->di.GetCount(), 16);

    samples.channels[0] = ramp(16, 300);
    // Two lost frames of 16 samples put 32 held values before the 16 new ones. The gap has to be
    // filled before the new samples go in, or it would not hold 115, the end of the first frame.
    EXPECT_FALSE(intake.onFrame(*traces, samples, slots, 1, 2, {}));
    ASSERT_EQ(traces->live[0].m_nCount, 16 + 48);
    for (int i = 16; i < 48; ++i)
        EXPECT_EQ(traces->live[0].m_Data[static_cast<size_t>(i)], 115.0) << i; // held
    EXPECT_EQ(traces->live[0].m_Data[48], 300.0);
    EXPECT_EQ(traces->di.GetCount(), 64);

    // A bad frame holds one frame's worth; a negative count adds nothing.
    EXPECT_FALSE(intake.onFrame(*traces, samples, slots, 0, 1, {}));
    EXPECT_EQ(traces->live[0].m_nCount, 80);
    EXPECT_EQ(traces->live[0].m_Data[79], 315.0);
    EXPECT_FALSE(intake.onFrame(*traces, samples, slots, 0, -3, {}));
    EXPECT_EQ(traces->live[0].m_nCount, 80);
    EXPECT_EQ(traces->live[3].m_nCount, 0); // an empty slot stays empty
    EXPECT_EQ(traces->live[4].m_nCount, 0); // slots 5 and 6 are not streamed
}

TEST(ScopeIntake, AFullWindowIsSavedAndTheTracesRestartWithTheRest) {
    auto traces = std::make_unique<ScopeTraces>();
    StreamIntake intake(0);
    const SlotShows slots = streamSlots();
    // Ten places are left, so a frame of 16 fills the window with its first 10 samples, up to 109,
    // and carries over 6, starting at 110.
    for (int slot = 0; slot < 2; ++slot)
        traces->live[static_cast<size_t>(slot)].AppendSamples(std::vector<double>(59990, 1.0));
    traces->di.AppendSamples(std::vector<int>(59990, 1));
    traces->cmp[0].AppendSamples({1, 2, 3});
    SampleSet samples;
    samples.channels[0] = ramp(16, 100);
    samples.channels[1] = ramp(16, 200);
    samples.diWords.assign(16, 2);
    std::vector<std::pair<int, double>> saved; // count and last sample of trace 1 when saved
    const auto save = [&] {
        // Reading the count and sample 59999 inside the call shows that saving comes before the
        // traces are reset.
        saved.emplace_back(traces->live[0].m_nCount, traces->live[0].m_Data[59999]);
        return true;
    };
    EXPECT_TRUE(intake.onFrame(*traces, samples, slots, 1, 0, save));
    EXPECT_EQ(saved, (std::vector<std::pair<int, double>>{{60000, 109.0}}));
    ASSERT_EQ(traces->live[0].m_nCount, 6);
    EXPECT_EQ(traces->live[0].m_Data[0], 110.0);
    EXPECT_EQ(traces->live[1].m_Data[5], 215.0);
    EXPECT_EQ(traces->di.GetCount(), 6);
    // A reset drops the traced bits, so the intake has to set them from the slots once more.
    EXPECT_EQ(traces->di.GetBitCount(), 2); // its bits shown again
    EXPECT_EQ(traces->cmp[0].m_nCount, 0);
    EXPECT_EQ(traces->live[0].GetName(), "Speed");

    // A window filled exactly saves at the next frame, which then starts the new one whole.
    traces->resetAll();
    // 59984 + 16 is exactly 60000: nothing is left over, so no save happens until another frame
    // finds the trace full.
    traces->live[0].AppendSamples(std::vector<double>(59984, 1.0));
    saved.clear();
    EXPECT_FALSE(intake.onFrame(*traces, samples, slots, 1, 0, save));
    EXPECT_EQ(traces->live[0].m_nCount, 60000);
    EXPECT_TRUE(intake.onFrame(*traces, samples, slots, 1, 0, save));
    EXPECT_EQ(saved, (std::vector<std::pair<int, double>>{{60000, 115.0}}));
    EXPECT_EQ(traces->live[0].m_nCount, 16);
}

// Kinds 0, 3 and 4 stand in the ratio 1 to 4 to 2, as their single-shot shares of 1000, 4000 and
// 2000 do.
TEST(ScopeIntake, SamplesPerFrameFollowTheLayout) {
    EXPECT_EQ(StreamIntake(0).samplesPerFrame(), 16);
    EXPECT_EQ(StreamIntake(3).samplesPerFrame(), 64);
    EXPECT_EQ(StreamIntake(4).samplesPerFrame(), 32);
}

TEST(ScopeIntake, FileNamesOfOneSecondGetANumberInsteadOfReplacingEachOther) {
    TempDir dir;
    const std::string folder = dir.path() + "stream";
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 6;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    // A negative flag lets mktime work out daylight saving itself, so the local hour stays 7 in
    // the names.
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    EXPECT_EQ(StreamFileName(folder, when), folder + "/2024_0506_07-08-09.csv");
    EXPECT_EQ(AutoSaveFileName(folder, when), folder + "/2024-05-06-07-08-09.csv");
    // The path's closing separator is cut off because the name function adds its own.
    const std::string first = StreamFileName(dir.path().substr(0, dir.path().size() - 1), when);
    writeWholeFile(first, "x");
    const std::string second = UniqueFileName(first);
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + "_1.csv");
    writeWholeFile(second, "x");
    // The search starts from the plain name again, so _2 takes the place of _1 instead of being
    // added to it.
    EXPECT_EQ(UniqueFileName(first), first.substr(0, first.size() - 4) + "_2.csv");
}

} // namespace
