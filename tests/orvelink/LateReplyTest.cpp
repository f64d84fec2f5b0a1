// A drive that answers after the reply window: the client never takes a late reply for the answer
// to another request. Every value read is the register's own or the read is reported as failed;
// every write reported done is in the drive.

#include "SimLink.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using drivesim::DriveSim;
using drivesim::Fault;

namespace {

struct LateCase {
    const char* name;
    Fault fault;     // applied to every request from the first
    bool someAnswer; // at least one request must get through
};

// Retries as the program's status poll does.
constexpr int kAttempts = 3;
constexpr int kRegisters = 9;

unsigned registerOf(int i) {
    return 0x2000u + 4u * static_cast<unsigned>(i);
}

std::uint32_t trueValue(int i) {
    return 0x1000u * static_cast<std::uint32_t>(i + 1) + 0x11u * static_cast<std::uint32_t>(i);
}

void PrintTo(const LateCase& c, std::ostream* os) {
    *os << c.name;
}

class LateReplies : public testing::TestWithParam<LateCase> {};

// Reads of one and two registers and writes in turn, each tried up to kAttempts times.
TEST_P(LateReplies, NoValueOrWriteIsTakenFromAnotherRequest) {
    SimLink link;
    for (int i = 0; i < kRegisters; ++i)
        link.drive.setReg32(registerOf(i), trueValue(i));
    link.drive.injectFault(GetParam().fault, 0, DriveSim::kForever);

    int answered = 0;
    for (int i = 0; i < kRegisters; ++i) {
        const unsigned reg = registerOf(i);
        const std::uint32_t value = trueValue(i);
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            unsigned long got = 0;
            int ok = 0;
            switch (i % 3) {
            case 0:
                ok = link.rtu.ReadSingleRegister(link.port, link.station(), reg, &got);
                if (ok) {
                    EXPECT_EQ(got, value & 0xFFFF) << "register 0x" << std::hex << reg;
                }
                break;
            case 1:
                ok = link.rtu.ReadDoubleRegister(link.port, link.station(), reg, &got, 1);
                if (ok) {
                    EXPECT_EQ(got, value) << "register 0x" << std::hex << reg;
                }
                break;
            default:
                ok = link.rtu.WriteSingleRegister(link.port, link.station(), reg, 0x0F0F + i);
                if (ok) {
                    EXPECT_EQ(link.drive.reg(reg), 0x0F0F + i) << "register 0x" << std::hex << reg;
                }
                break;
            }
            if (ok) {
                ++answered;
                break;
            }
        }
    }
    if (GetParam().someAnswer) {
        EXPECT_GT(answered, 0);
    }
    // What the drive said too late was dropped and counted, never taken.
    if (answered == 0) {
        EXPECT_GT(link.port.m_dwDiscarded, 0u);
    }
}

const LateCase kCases[] = {
    {"Every80MsLate", Fault::late(80), true},
    {"Every120MsLate", Fault::late(120), false},
    {"Every150MsLate", Fault::late(150), false},
    {"Every300MsLate", Fault::late(300), false},
    {"Every2nd150MsLate", Fault::late(150).every(2), true},
    {"Every3rd300MsLate", Fault::late(300).every(3), true},
    {"Every4th220MsLate", Fault::late(220).every(4), true},
};

INSTANTIATE_TEST_SUITE_P(Delays, LateReplies, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LateCase>& info) {
                             return std::string(info.param.name);
                         });

// A write is done only when the drive repeats it: the echo of another write is not its answer.
TEST(WriteEcho, AnEchoOfAnotherAddressOrValueIsNoConfirmation) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> echo;
    };
    const Case cases[] = {
        {"another register", {1, 0x06, 0x20, 0x01, 0x00, 0x05}},
        {"another value", {1, 0x06, 0x20, 0x00, 0x00, 0x06}},
        {"another station", {2, 0x06, 0x20, 0x00, 0x00, 0x05}},
    };
    for (const Case& c : cases) {
        SimLink link;
        link.drive.injectFault(Fault::reply(c.echo));
        EXPECT_EQ(link.rtu.WriteSingleRegister(link.port, link.station(), 0x2000, 5), 0) << c.name;
        EXPECT_EQ(link.rtu.GetLastErrorCode(), ERR_CRC) << c.name;
    }
    SimLink link;
    link.drive.injectFault(Fault::reply({1, 0x10, 0x20, 0x00, 0x00, 0x01})); // one register, not two
    EXPECT_EQ(link.rtu.WriteDoubleRegister(link.port, link.station(), 0x2000, 5, 1), 0);
    EXPECT_EQ(link.rtu.GetLastErrorCode(), ERR_CRC);
}

// A half-duplex adapter with local echo gives every request back ahead of the drive's reply: a
// read takes the drive's reply behind that copy, and a write is confirmed by the drive's echo
// only, never by the adapter's copy of a write the drive did not hear.
TEST(WriteEcho, AnAdaptersCopyOfTheRequestIsNoConfirmation) {
    const auto twice = [](std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return Fault::reply(first, false).inPieces(static_cast<int>(first.size() - second.size()), 5);
    };
    drivesim::Config config;
    config.turnaroundMs = 2;
    SimLink link(config);
    const auto read = link.frame(0x03, 0x2000, 1);
    const auto write = link.frame(0x06, 0x2000, 0x0916);
    std::vector<std::uint8_t> value = {1, 0x03, 2, 0x12, 0x34};
    const unsigned short crc = CModbusRTU::CalcCrc16(value.data(), 5);
    value.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    value.push_back(static_cast<std::uint8_t>(crc >> 8));
    link.drive.injectFault(twice(read, value));
    unsigned long got = 0;
    EXPECT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000, &got), 1);
    EXPECT_EQ(got, 0x1234u);
    link.drive.injectFault(Fault::reply(write, false)); // the adapter's copy alone: the drive did not hear it
    EXPECT_EQ(link.rtu.WriteSingleRegister(link.port, link.station(), 0x2000, 0x0916), 0);
    link.drive.injectFault(twice(write, write));
    EXPECT_EQ(link.rtu.WriteSingleRegister(link.port, link.station(), 0x2000, 0x0916), 1);
}

// A frame like the write that comes as the request goes out looks like an adapter's copy: that
// write takes the drive's echo behind it. On a line that echoes nothing the writes after it are
// still confirmed by their echoes: at once when the frame repeated an identical write's echo, or
// when a read shows the line gives no copy; else after a few failures, never for good.
TEST(WriteEcho, AFrameLikeTheRequestAsItGoesOutLeavesLaterWritesTheirEchoes) {
    struct Case {
        const char* name;
        unsigned copied; // the value of the write met by the frame: 1 was written before
        bool readBetween;
        int failuresAllowed; // of the four writes after it
    };
    const Case cases[] = {
        {"a repeat of an identical write's echo", 1, false, 0},
        {"a repeat, reads between the writes", 1, true, 0},
        {"a copy never heard before, reads between the writes", 7, true, 0},
        {"a copy never heard before", 7, false, 3},
    };
    for (const Case& c : cases) {
        drivesim::Config config;
        config.baud = 9600; // a request takes 9 ms to cross the line: the frame comes well within it
        config.turnaroundMs = 2;
        SimLink link(config);
        ASSERT_EQ(link.rtu.WriteSingleRegister(link.port, link.station(), 0x2000, 1), 1);
        const auto echo = link.frame(0x06, 0x2000, c.copied);
        link.drive.injectFault(Fault::late(0).withStray({echo.begin(), echo.end() - 2}, -8).onFunction(0x06));
        EXPECT_EQ(link.rtu.WriteSingleRegister(link.port, link.station(), 0x2000, c.copied), 1) << c.name;
        int failures = 0;
        for (unsigned value = 2; value < 6; ++value) {
            unsigned long got = 0;
            if (c.readBetween) {
                ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2001, &got), 1) << c.name;
            }
            int calls = 1;
            while (calls < 5 && link.rtu.WriteSingleRegister(link.port, link.station(), 0x2000, value) != 1)
                ++calls;
            failures += calls - 1;
            EXPECT_EQ(link.drive.reg(0x2000), value) << c.name;
        }
        EXPECT_LE(failures, c.failuresAllowed) << c.name;
    }
}

// A drive that echoes every write later than the reply window: the echo repeats the request byte
// for byte, so the late echo of the same write, retried as the program retries, confirms it.
TEST(WriteEcho, ALateEchoOfTheSameWriteConfirmsIt) {
    for (const int lateMs : {450, 900}) {
        SimLink link;
        link.drive.injectFault(Fault::late(lateMs).onFunction(0x06), 0, DriveSim::kForever);
        for (int i = 0; i < 4; ++i) {
            const unsigned reg = registerOf(i);
            bool done = false;
            for (int attempt = 0; attempt < 10 && !done; ++attempt)
                done = link.rtu.WriteSingleRegister(link.port, link.station(), reg, 0x0A00 + i) == 1;
            EXPECT_TRUE(done) << "register 0x" << std::hex << reg << ", echo " << std::dec << lateMs
                              << " ms late";
            EXPECT_EQ(link.drive.reg(reg), 0x0A00 + i);
        }
    }
}

// A read whose reply comes 150 ms late, past the reply window: it fails, and the caller's retry
// takes the late reply when it comes while the line is waited quiet, without asking the drive
// again (a slow drive otherwise gets half the requests twice).
TEST(LateReply, TheRetryTakesTheLateReplyWithoutAskingAgain) {
    SimLink link;
    link.drive.setReg(0x2000, 0x1234);
    link.drive.setReg(0x2001, 0x0567);
    unsigned long got = 0;
    for (int i = 0; i < 4; ++i) // the link learns the drive's reply times
        ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2001, &got), 1);
    link.drive.injectFault(Fault::late(150));
    const std::size_t before = link.drive.requestLog().size();
    got = 0;
    int calls = 0;
    while (calls < 3 && link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000, &got) != 1)
        ++calls;
    EXPECT_EQ(got, 0x1234u);
    EXPECT_EQ(link.drive.requestLog().size() - before, 1u) << "calls that failed: " << calls;
}

// A register written and read back in turn on a healthy line: each read back repeats its reply
// from two writes before, and is taken without the request going twice (a refusal sent it again
// after a quiet window, and cut the pace of a written and read back register to a seventh).
TEST(ReadBack, ARegisterWrittenAndReadBackIsAskedOncePerRead) {
    drivesim::Config config;
    config.turnaroundMs = 5;
    SimLink link(config);
    link.drive.setReg(0x2000, 0);
    constexpr int kCycles = 40;
    const std::size_t before = link.drive.requestLog().size();
    for (int i = 0; i < kCycles; ++i) {
        const unsigned long value = i % 2 == 0 ? 1 : 0;
        ASSERT_EQ(link.rtu.WriteSingleRegister(link.port, link.station(), 0x2000, value), 1);
        unsigned long got = 7;
        ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000, &got), 1);
        EXPECT_EQ(got, value) << "cycle " << i;
    }
    // A host held up now and then may cost a few resends, not one a read back.
    EXPECT_LE(link.drive.requestLog().size() - before, 2u * kCycles + kCycles / 4);
}

// A drive that answers 1 request in 3 150 ms late, later 165 ms, read as the status poll reads it
// after a pause (a modal box): registers holding the same few values, each read tried up to three
// times. Every read gives the register's value, and no request goes twice: the first request after
// the pause is owed its late reply, a late reply that was owed puts the line on no guard, and one
// a little later than the first is taken in the late window (each of these was refused and asked
// again, the first two for seconds).
TEST(LateReply, ADriveAnsweringOneIn3LateIsAskedOncePerRead) {
    drivesim::Config config;
    config.turnaroundMs = 3;
    SimLink link(config);
    constexpr int kRegisters = 8;
    const auto valueOf = [](int i) { return static_cast<std::uint16_t>(i % 3 == 0 ? 1 : 0); };
    for (int i = 0; i < kRegisters; ++i)
        link.drive.setReg(0x2000 + static_cast<unsigned>(i), valueOf(i));
    unsigned long got = 0;
    for (int i = 0; i < 4; ++i) // the link learns the drive's reply times
        ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000, &got), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2600)); // longer than a reply is owed
    link.drive.injectFault(Fault::late(150).every(3), 0, 4);
    link.drive.injectFault(Fault::late(165).every(3), 12, DriveSim::kForever);
    const std::size_t before = link.drive.requestLog().size();
    constexpr int kReads = 24;
    for (int r = 0; r < kReads; ++r) {
        const int i = r % kRegisters;
        got = 7;
        int ok = 0;
        for (int attempt = 0; attempt < 3 && !ok; ++attempt)
            ok = link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000 + static_cast<unsigned>(i),
                                             &got);
        ASSERT_EQ(ok, 1) << "read " << r;
        EXPECT_EQ(got, valueOf(i)) << "read " << r;
    }
    // A host held up now and then may cost a resend or two.
    EXPECT_LE(link.drive.requestLog().size() - before, static_cast<std::size_t>(kReads) + 2);
}

// A register read, written another value and read back, on a line that has shown no stray: the
// read back's reply is the read's from before the write. A drive that echoed the write keeps the
// value, so that is a repeat whose request the drive did not hear: the read is asked again and
// gives the value written. A drive that echoed the write but kept the old value gives it again,
// and the read takes it. So too when another register read the same value since.
TEST(ReadBack, AReadBackGivingTheValueTheWriteReplacedIsAskedAgain) {
    struct Case {
        const char* name;
        bool writeStored;
        bool otherReadSince; // another register holding the old value read after the read
        unsigned long readBack;
    };
    const Case cases[] = {{"a repeat in the read back's window", true, false, 0x0916},
                          {"a repeat of another register's equal reply", true, true, 0x0916},
                          {"a drive keeping 0", false, false, 0},
                          {"a drive keeping 0, another register at 0", false, true, 0}};
    for (const Case& c : cases) {
        drivesim::Config config;
        config.turnaroundMs = 5;
        SimLink link(config);
        link.drive.setReg(0x2000, 0);
        link.drive.setReg(0x2002, 0);
        unsigned long got = 7;
        for (int i = 0; i < 4; ++i) // the link learns the drive's reply times
            ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2001, &got), 1) << c.name;
        ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000, &got), 1) << c.name;
        if (c.otherReadSince) {
            ASSERT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2002, &got), 1) << c.name;
        }
        if (!c.writeStored)
            link.drive.injectFault(Fault::reply({1, 0x06, 0x20, 0x00, 0x09, 0x16})); // echoed, not kept
        ASSERT_EQ(link.rtu.WriteSingleRegister(link.port, link.station(), 0x2000, 0x0916), 1) << c.name;
        // The read back's request goes unheard; the read's reply from before the write comes in
        // its window.
        link.drive.injectFault(Fault::reply({1, 0x03, 0x02, 0x00, 0x00}));
        got = 7;
        EXPECT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), 0x2000, &got), 1) << c.name;
        EXPECT_EQ(got, c.readBack) << c.name;
    }
}

} // namespace
