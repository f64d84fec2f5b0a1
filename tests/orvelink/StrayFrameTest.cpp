// A drive that now and then sends a stray frame (a reply late among the replies to the next
// requests, or a reply twice) while it answers on. Reads of distinct registers, each tried up to
// ten times as the program's link routine does, give the register's own value or fail; a stray
// frame may at worst be taken once, never shift the reads after it.

#include "SimLink.h"

#include <string>
#include <thread>
#include <vector>

using drivesim::Config;
using drivesim::Fault;
using Bytes = std::vector<std::uint8_t>;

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

// Reads reg, tried up to kAttempts times as the program's link routine does. False when every try
// failed.
bool readTried(SimLink& link, unsigned reg, unsigned long& got) {
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        if (link.rtu.ReadSingleRegister(link.port, link.station(), reg, &got) == 1)
            return true;
    return false;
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
        if (!readTried(link, registerOf(i), got)) {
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

// A one-register read reply of the value, with its CRC.
Bytes readReply(std::uint16_t value) {
    Bytes f = {1, 0x03, 2, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
    const unsigned short crc = CModbusRTU::CalcCrc16(f.data(), static_cast<int>(f.size()));
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

// Two frames back to back.
Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Reads reg (holding value) once with its reply sent twice 30 ms apart, and again 60 ms later:
// that read hears the copy between requests, a stray.
void showStray(SimLink& link, unsigned reg, std::uint16_t value) {
    unsigned long got = 0;
    const Bytes reply = readReply(value);
    link.drive.injectFault(Fault::reply(joined(reply, reply), false).inPieces(7, 30));
    ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), reg, &got), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), reg, &got), 1); // hears the copy
}

// A drive that answers in 5 ms.
Config fiveMsDrive(int baud = 57600) {
    Config config;
    config.baud = baud;
    config.turnaroundMs = 5;
    return config;
}

// A line that showed a stray every 2 s stays on guard past 4 s of quiet: a repeat of another
// register's reply in the window of a read the drive did not hear, 4.5 s after the last stray, is
// not taken (the guard was a fixed 4 s after the last stray, whatever the line had shown).
TEST(StrayGuard, LastsInProportionToThePausesTheLineShowed) {
    SimLink link(fiveMsDrive());
    link.drive.setReg(0x2000, 0x1111);
    link.drive.setReg(0x2001, 0x2222);
    unsigned long got = 0;
    // The link learns the drive's reply times, 5 ms and now and then 35: a repeat in the usual
    // time is no later than the drive answers.
    link.drive.injectFault(Fault::late(30).every(2), 0, 2);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2001, &got), 1);
    for (int stray = 0; stray < 4; ++stray) {
        if (stray > 0)
            std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_NO_FATAL_FAILURE(showStray(link, 0x2001, 0x2222));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2001, &got), 1);
    // The read not heard; a repeat of 0x2001's reply.
    link.drive.injectFault(Fault::reply(readReply(0x2222), false));
    got = 0;
    EXPECT_TRUE(readTried(link, 0x2000, got));
    EXPECT_EQ(got, 0x1111u);
}

// On a 5 ms drive whose registers 0x2000 and 0x2001 hold 0x1111 and 0x2222, a line that learnt
// the drive's reply times from `warmUps` reads of 0x2000 (with the faults the caller set), showed
// a stray and is off guard again: the read of 0x2001 that meets `fault` gives its own value.
// readOffGuard gives the value read (0 when every try failed).
void readOffGuard(SimLink& link, int warmUps, const Fault& fault, unsigned long& got) {
    for (int i = 0; i < warmUps; ++i)
        ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000, &got), 1);
    ASSERT_NO_FATAL_FAILURE(showStray(link, 0x2000, 0x1111));
    std::this_thread::sleep_for(std::chrono::milliseconds(4500)); // off guard again
    ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000, &got), 1);
    link.drive.clearPauses();
    link.drive.injectFault(fault);
    got = 0;
    readTried(link, 0x2001, got);
}

void expectOwnValueOffGuard(SimLink& link, int warmUps, const Fault& fault) {
    unsigned long got = 0;
    ASSERT_NO_FATAL_FAILURE(readOffGuard(link, warmUps, fault, got));
    EXPECT_EQ(got, 0x2222u);
}

// A drive that sends a repeat of another register's reply in a read's time and the read's own
// reply right behind it, on a line that showed a stray a while ago and is off guard again: the
// repeat ends after the drive's longest reply time, and the read still gives its own value. (The
// simulated drive hands its bytes over a millisecond at a time, longer than a frame's gap above
// 19200 baud: there the reply behind may come later than a real line would bring it.)
// A simulated drive held up by a busy machine between the two frames pauses longer than the
// line's frame gap: the reply then comes after the repeat, not right behind it, which no link can
// tell from a reply held back. Such a try shows nothing and is run again.
TEST(RepeatWithTheReplyRightBehindIt, IsNotTaken) {
    constexpr int kTries = 3;
    for (const int baud : {9600, 19200}) {
        SCOPED_TRACE(baud);
        const double frameGapMs = 3.5 * 11000.0 / baud;
        double pausedMs = 0;
        int tries = 0;
        for (; tries < kTries; ++tries) {
            SimLink link(fiveMsDrive(baud));
            link.drive.setReg(0x2000, 0x1111);
            link.drive.setReg(0x2001, 0x2222);
            unsigned long got = 0;
            ASSERT_NO_FATAL_FAILURE(
                readOffGuard(link, 5, Fault::reply(joined(readReply(0x1111), readReply(0x2222)), false), got));
            pausedMs = link.drive.longestPauseMs();
            if (pausedMs < frameGapMs) {
                EXPECT_EQ(got, 0x2222u);
                break;
            }
        }
        EXPECT_LT(tries, kTries) << "the simulated drive paused " << pausedMs
                                 << " ms inside the reply on every try: the machine is too busy for this test";
    }
}

// A drive that now and then answers in 60 ms (the rest in 5), on a line that showed a stray a
// while ago and is off guard again: a repeat of another register's reply at the usual time, while
// the read's own reply is on its slow path, is not taken, whether the own reply comes within the
// drive's longest reply time or past the reply window. (The listening past the repeat ended at the
// latest reply time, which a slow reply now and then does not reach.)
TEST(RepeatWhileTheOwnReplyIsOnItsSlowPath, IsNotTaken) {
    for (const int ownAfterMs : {45, 105}) { // the own reply, after the repeat
        SCOPED_TRACE(ownAfterMs);
        SimLink link(fiveMsDrive());
        link.drive.setReg(0x2000, 0x1111);
        link.drive.setReg(0x2001, 0x2222);
        for (const int after : {8, 16}) // two slow replies among the reads that learn the times
            link.drive.injectFault(Fault::late(55), after);
        expectOwnValueOffGuard(
            link, 30,
            Fault::reply(joined(readReply(0x1111), readReply(0x2222)), false).inPieces(7, ownAfterMs));
    }
}

// At 9600 baud a request takes 9 ms to cross the line, and no reply can be in before it: a frame
// that comes sooner, on a drive whose reply times spread (so it is not early by them), is an
// earlier request's and is not taken for this read's reply.
TEST(FrameBeforeTheRequestCrossedTheLine, IsNotTheReadsReply) {
    SimLink link(fiveMsDrive(9600));
    link.drive.setReg(0x2001, 0x1111);
    link.drive.setReg(0x2003, 0x3333);
    unsigned long got = 0;
    link.drive.injectFault(Fault::late(60), 2, 1); // reply times spread: 5 ms and 65 ms
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2001, &got), 1);
    // 0x2001's reply, then 3 ms after it a frame of another value: in the next read's first ms.
    link.drive.injectFault(Fault::reply(joined(readReply(0x1111), readReply(0x9999)), false).inPieces(7, 3));
    ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2001, &got), 1);
    got = 0;
    EXPECT_TRUE(readTried(link, 0x2003, got));
    EXPECT_EQ(got, 0x3333u);
}

// A drive that sends every reply twice, the copy right behind it, among registers holding one
// value, so that every reply repeats another register's: once the link has seen a few copies it
// waits for each before the next request, and every read takes its own reply asked once. A copy
// that comes with the reply, read together with it, is heard as a frame of its own; so is one a
// USB adapter hands over late, with the next reply or in parts (its latency timer).
TEST(DoubleReply, ADriveSendingEveryReplyTwiceIsAskedOncePerRead) {
    const struct {
        const char* name;
        int baud;
        int gapMs; // from the reply's start
        int handOverMs = 0;
    } cases[] = {
        {"the copy 2.7 ms after the reply", 57600, 4},
        // The link first reads 5 ms after the request: reply and copy are in by then.
        {"the copy right behind the reply", 921600, 1},
        {"behind an adapter handing bytes over every 4 ms", 57600, 4, 4},
        {"behind an adapter handing bytes over every 16 ms", 57600, 4, 16},
    };
    for (const auto& c : cases) {
        Config config;
        config.baud = c.baud;
        config.handOverMs = c.handOverMs;
        config.turnaroundMs = 4;
        config.twiceEvery = 1;
        config.twiceGapMs = c.gapMs;
        SimLink link(config);
        for (int i = 0; i < 10; ++i)
            link.drive.setReg(registerOf(i), i < 6 ? 0 : 0x0505);
        const auto readAll = [&](int reads) {
            for (int i = 0; i < reads; ++i) {
                unsigned long got = 7;
                ASSERT_TRUE(readTried(link, registerOf(i % 10), got)) << c.name << ", read " << i;
                EXPECT_EQ(got, link.drive.reg(registerOf(i % 10))) << c.name << ", read " << i;
            }
        };
        readAll(10); // the first copies meet the next requests
        constexpr int kDoubled = 40;
        const std::size_t before = link.drive.requestLog().size();
        readAll(kDoubled);
        // A host held up now and then may cost a few resends (a copy it sees late puts the line on
        // guard a while), and a read a try of the caller's; a link that meets each copy with the
        // next request asks nearly twice.
        EXPECT_LE(link.drive.requestLog().size() - before, kDoubled + kDoubled / 4u) << c.name;
    }
}

} // namespace
