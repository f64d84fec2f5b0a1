// A drive that now and then sends a stray frame (a reply late among the replies to the next
// requests, or a reply twice) while it answers on. Reads of distinct registers, each tried up to
// ten times as the program's link routine does, give the register's own value or fail; a stray
// frame may at worst be taken once, never shift the reads after it.

#include "SimLink.h"

#include <string>

using drivesim::Config;

namespace {

struct StrayCase {
    const char* name;
    double latencyMs; // the drive's usual reply time
    int lateEvery;    // every lateEvery-th reply comes lateMs late (0: none)
    int lateMs;
    int twiceEvery; // every twiceEvery-th reply is sent again twiceGapMs after it (0: none)
    int twiceGapMs;
};

void PrintTo(const StrayCase& c, std::ostream* os) {
    *os << c.name;
}

// 150 reads meet 7 late frames at 1 in 20 and 30 repeated ones at 1 in 5, each landing at its own
// point of a later exchange; before they were handled, such rows went wrong on a third to four
// fifths of the reads.
constexpr int kReads = 150;
constexpr int kAttempts = 10;

unsigned registerOf(int i) {
    return 0x2000u + static_cast<unsigned>(i);
}

// Distinct for every register, and unlike its neighbours'.
unsigned long valueOf(int i) {
    return (registerOf(i) * 40503u) & 0xFFFF;
}

class StrayFrames : public testing::TestWithParam<StrayCase> {};

TEST_P(StrayFrames, NoTwoWrongValuesInARow) {
    const StrayCase& c = GetParam();
    Config config;
    config.turnaroundMs = c.latencyMs;
    config.lateEvery = c.lateEvery;
    config.lateMs = c.lateMs;
    config.twiceEvery = c.twiceEvery;
    config.twiceGapMs = c.twiceGapMs;
    SimLink link(config);
    for (int i = 0; i < kReads; ++i)
        link.drive.setReg(registerOf(i), static_cast<std::uint16_t>(valueOf(i)));

    int wrong = 0;
    int failed = 0;
    int run = 0; // wrong values since the last right one; a failed read does not end a run
    int longestRun = 0;
    for (int i = 0; i < kReads; ++i) {
        unsigned long got = 0;
        bool read = false;
        for (int attempt = 0; attempt < kAttempts && !read; ++attempt)
            read = link.rtu.ReadSingleRegister(link.port, link.station(), registerOf(i), &got) == 1;
        if (!read) {
            ++failed;
        } else if (got != valueOf(i)) {
            ++wrong;
            longestRun = std::max(longestRun, ++run);
        } else {
            run = 0;
        }
    }
    RecordProperty("wrong", wrong);
    RecordProperty("failed", failed);
    EXPECT_LT(longestRun, 2) << wrong << " wrong values of " << kReads;
    if (c.lateEvery == 0 && c.twiceEvery == 0) {
        EXPECT_EQ(wrong, 0);
    }
    // A link that gave up on every read would show no wrong value either.
    EXPECT_LE(failed, kReads / 20);
}

const StrayCase kCases[] = {
    {"Steady1Ms", 1, 0, 0, 0, 0},
    {"At60MsOneIn20Late800Ms", 60, 20, 800, 0, 0},
    {"At60MsOneIn20Late2000Ms", 60, 20, 2000, 0, 0},
    {"At20MsOneIn20Late800Ms", 20, 20, 800, 0, 0},
    {"At20MsOneIn20Late2000Ms", 20, 20, 2000, 0, 0},
    {"At20MsOneIn5Twice30MsApart", 20, 0, 0, 5, 30},
    {"AtOnceOneIn20Late2000Ms", 0, 20, 2000, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Drives, StrayFrames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StrayCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
