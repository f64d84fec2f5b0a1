// The simulated drive: its identity per model, its registers and its rules of answering.

#include "SimLink.h"
#include "drivesim/Sampling.h"

#include <array>
#include <chrono>
#include <thread>

using drivesim::Config;
using drivesim::DriveSim;
using drivesim::Fault;
using namespace std::chrono_literals;

namespace {

Config model(const char* name, int axes = 6) {
    Config c;
    c.model = name;
    c.axes = axes;
    return c;
}

// One register read; -1 on failure, minus the error code.
long readReg(SimLink& l, unsigned reg) {
    unsigned long v = 0;
    return l.rtu.ReadSingleRegister(l.port, l.station(), reg, &v)
               ? static_cast<long>(v)
               : -static_cast<long>(l.rtu.GetLastErrorCode());
}

// One register write; 0 on success, else the error code.
unsigned long writeReg(SimLink& l, unsigned reg, unsigned long value) {
    return l.rtu.WriteSingleRegister(l.port, l.station(), reg, value) ? 0 : l.rtu.GetLastErrorCode();
}

// The recording set-up as the program writes it to 0x6000: period, 20 points a block, three
// channel codes, the trigger block with the pre-trigger percent last.
std::vector<std::uint8_t> recordSetup(int period, std::array<std::uint8_t, 3> codes, int preTrigger = 0) {
    std::vector<std::uint8_t> setup(15, 0);
    setup[0] = static_cast<std::uint8_t>(period);
    setup[1] = 0x14;
    std::copy(codes.begin(), codes.end(), setup.begin() + 2);
    setup[14] = static_cast<std::uint8_t>(preTrigger);
    return setup;
}

bool startRecording(SimLink& l, std::vector<std::uint8_t> setup) {
    return l.rtu.DumpSpecialData(l.port, l.station(), 0x6000, setup.data(), 15) &&
           l.rtu.WriteSingleRegister(l.port, l.station(), 0x6002, 1);
}

// One recorded block; its bytes, or empty with the error code in code.
std::vector<std::uint8_t> fetchBlock(SimLink& l, int block, unsigned long& code) {
    unsigned char out[120] = {};
    int length = 0;
    code = 0;
    if (!l.rtu.AggrSpecialData(l.port, l.station(), 0x6001, block, out, length)) {
        code = l.rtu.GetLastErrorCode();
        return {};
    }
    return {out, out + std::clamp(length, 0, 120)};
}

TEST(DriveSimRecording, ReadyAfterTheTriggerDelayAndThePointsAfterTheTrigger) {
    struct TimeCase {
        const char* name;
        int recordMs, triggerMs, period, preTrigger;
        unsigned frequency;
        double expected;
    } const cases[] = {
        {"AllAfterTheTrigger", drivesim::kRecordTimed, 0, 10, 0, 8000, 1250},
        {"PreTriggerAndDelay", drivesim::kRecordTimed, 100, 4, 25, 16000, 100 + 750 * 4 / 16.0},
        {"AllBeforeTheTrigger", drivesim::kRecordTimed, 50, 255, 100, 8000, 50},
        {"UnknownFrequency", drivesim::kRecordTimed, 100, 10, 0, 0, 100},
        {"SetForFastTests", 0, 100, 255, 0, 8000, 0},
    };
    for (const TimeCase& c : cases) {
        Config config;
        config.recordMs = c.recordMs;
        config.recordTriggerMs = c.triggerMs;
        EXPECT_DOUBLE_EQ(
            drivesim::recordingMs(config, recordSetup(c.period, {3, 0, 0}, c.preTrigger), c.frequency),
            c.expected)
            << c.name;
    }

    // The drive keeps to it: 1000 ms delay + 500 points x 2 x 1/8 ms.
    Config config;
    config.recordTriggerMs = 1000;
    SimLink link(config);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(startRecording(link, recordSetup(2, {3, 0, 0}, 50)));
    unsigned long code = 0;
    EXPECT_TRUE(fetchBlock(link, 0, code).empty());
    EXPECT_EQ(code, 256u);
    const auto deadline = started + 30s;
    while (fetchBlock(link, 0, code).empty() && code == 256 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(code, 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1125ms);
}

// Without data set by the test, point p of a channel of code c is sampleValue(c, p, 16), high
// byte first, the recorded channels (code not 0) side by side; 0x6003 ends the recording.
TEST(DriveSimRecording, ServesEachCodesSamplesUntilItsEnd) {
    Config config;
    config.recordMs = 0;
    SimLink link(config);
    for (const std::array<std::uint8_t, 3> codes : {std::array<std::uint8_t, 3>{3, 0, 200}, {130, 7, 255}}) {
        std::vector<int> recorded;
        for (std::uint8_t c : codes)
            if (c != 0)
                recorded.push_back(c);
        SCOPED_TRACE(recorded.size());
        ASSERT_TRUE(startRecording(link, recordSetup(1, codes)));
        unsigned long code = 0;
        for (int block : {0, 49}) {
            std::vector<std::uint8_t> expected;
            for (long p = block * 20L; p < block * 20L + 20; ++p)
                for (int c : recorded) {
                    const std::uint32_t v = drivesim::sampleValue(c, p, 16);
                    expected.push_back(static_cast<std::uint8_t>(v >> 8));
                    expected.push_back(static_cast<std::uint8_t>(v & 0xFF));
                }
            EXPECT_EQ(fetchBlock(link, block, code), expected) << "block " << block << " code " << code;
        }
        ASSERT_TRUE(link.rtu.WriteSingleRegister(link.port, link.station(), 0x6003, 1));
        EXPECT_TRUE(fetchBlock(link, 0, code).empty());
        EXPECT_EQ(code, 256u);
    }
}

struct ModelCase {
    const char* model;
    int axes;
    long typeCode;
    int variant = 0; // multi-axis drives: what the function-code version says in its thousands
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.model << " with " << c.axes << " axes";
}

class DriveModelIdentity : public testing::TestWithParam<ModelCase> {};

TEST_P(DriveModelIdentity, ReportsItsTypeCodeAndVariant) {
    const ModelCase& c = GetParam();
    SimLink link(model(c.model, c.axes));
    EXPECT_EQ(readReg(link, 0x3D06), c.typeCode);
    if (c.variant) {
        EXPECT_EQ(readReg(link, 0x8C26) / 1000, c.variant);
    } else {
        EXPECT_GT(readReg(link, 0x1826), 0);
        EXPECT_EQ(readReg(link, 0x0001), 0); // not a linear-motor drive
    }
}

INSTANTIATE_TEST_SUITE_P(Models, DriveModelIdentity,
                         testing::Values(ModelCase{"KX520A", 6, 0x00}, ModelCase{"KX520B", 6, 0x02},
                                         ModelCase{"KX520D", 6, 0x03}, ModelCase{"KX590A", 6, 0x10},
                                         ModelCase{"KX590B", 6, 0x12}, ModelCase{"KX210A", 6, 0x20},
                                         ModelCase{"KX330B", 6, 0x30}, ModelCase{"KX620B", 2, 0x64, 2},
                                         ModelCase{"KX620B", 4, 0x62, 4}, ModelCase{"KX620B", 6, 0x60, 6},
                                         ModelCase{"KX670B", 6, 0x70, 6}),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                             return std::string(info.param.model) + "_" + std::to_string(info.param.axes);
                         });

TEST(DriveSim, UnknownModelDoesNotStart) {
    DriveSim drive(model("KX999Z"));
    std::string error;
    EXPECT_FALSE(drive.start(&error));
    EXPECT_NE(error.find("KX999Z"), std::string::npos);
}

TEST(DriveSim, AnswersOnlyAtItsOwnBaudAndStation) {
    SimLink link({}, false);
    ASSERT_EQ(link.port.Open(SimLink::kCom, 9600, 8, 0, 0), 1);
    EXPECT_EQ(readReg(link, 0x3D06), -long(ERR_CRC));
    link.port.Close();
    ASSERT_EQ(link.port.Open(SimLink::kCom, 57600, 8, 2, 0), 1); // parity cannot be seen on a pty
    unsigned long v = 0;
    EXPECT_EQ(link.rtu.ReadSingleRegister(link.port, 2, 0x3D06, &v), 0);
    EXPECT_EQ(readReg(link, 0x3D06), 0x02);
    EXPECT_EQ(link.drive.requests().size(), 3u); // all three reached it
}

TEST(DriveSim, SoftResetSilencesTheDriveForAWhile) {
    Config c;
    c.softResetMs = 1000; // long enough that the read right after the echo falls in it on a busy machine
    SimLink link(c);
    const auto reset = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.writeOnce(0x170E, 8));           // echoed, then silent
    EXPECT_EQ(readReg(link, 0x3D06), -long(ERR_CRC)); // the silence begins with the echo's end
    // It answers again once the silence is over, and not before.
    long type = -1;
    while (type != 2 && std::chrono::steady_clock::now() < reset + 30s)
        type = readReg(link, 0x3D06);
    EXPECT_EQ(type, 2);
    EXPECT_GE(std::chrono::steady_clock::now() - reset, 1000ms);
}

TEST(DriveSim, SingleAxisFaultAndReset) {
    SimLink link;
    link.drive.raiseFault(12);
    EXPECT_EQ(readReg(link, 0x3782), 12);
    EXPECT_EQ(readReg(link, 0x1800), 3);
    EXPECT_EQ(writeReg(link, 0x1701, 1), 0u);
    EXPECT_EQ(readReg(link, 0x3782), 0);
    EXPECT_EQ(readReg(link, 0x1800), 1);
}

TEST(DriveSim, MultiAxisFaultsSitAtTheAxisRegisters) {
    SimLink link(model("KX620B", 6));
    link.drive.raiseFault(5, 2);
    EXPECT_NE(readReg(link, 0x2F80), 0);
    EXPECT_EQ(readReg(link, 0x2F83), 5);
    EXPECT_EQ(readReg(link, 0x2F81), 0);
    EXPECT_EQ(readReg(link, 0x8C00 + (2 << 12)), 3);
    EXPECT_EQ(readReg(link, 0x8C00), 1);
    EXPECT_EQ(writeReg(link, 0x8B01 + (2 << 12), 1), 0u);
    EXPECT_EQ(readReg(link, 0x2F80), 0);
    EXPECT_EQ(readReg(link, 0x8C00 + (2 << 12)), 1);
}

TEST(DriveSim, FaultHistoryFollowsTheIndexRegister) {
    SimLink link;
    drivesim::FaultRecord older;
    older.code = 7;
    older.value = 123456;
    older.speed = -300;
    older.voltage = 3105;
    link.drive.setFaultHistory(0, {drivesim::FaultRecord{}, older});
    EXPECT_EQ(writeReg(link, 0x1829, 1), 0u);
    unsigned long r[8] = {};
    ASSERT_EQ(link.rtu.ReadMultipleRegisters(link.port, link.station(), 0x182A, 8, r), 1);
    EXPECT_EQ(r[0], 7u);
    EXPECT_EQ(r[2] << 16 | r[1], 123456u); // low word first
    EXPECT_EQ(r[3], 0x10000u - 300);
    EXPECT_EQ(r[5], 3105u);
    EXPECT_EQ(writeReg(link, 0x1829, 10), 3u); // ten records, 0 to 9
}

TEST(DriveSim, LockedParametersNeedThePassword) {
    Config c;
    c.password = 1234;
    SimLink link(c);
    link.drive.setWriteLock(true);
    EXPECT_EQ(readReg(link, 0x3D16), 1);
    EXPECT_EQ(writeReg(link, 0x2000, 1), 25u);
    EXPECT_EQ(writeReg(link, 0x0C07, 1), 25u);
    EXPECT_EQ(writeReg(link, 0x0C07, 2), 25u);
    EXPECT_EQ(writeReg(link, 0x0C07, 3), 26u); // the third wrong one
    EXPECT_EQ(writeReg(link, 0x0C07, 1234), 0u);
    EXPECT_EQ(writeReg(link, 0x2000, 1), 0u);
}

TEST(DriveSim, DriveWithoutWriteLockAnswersError16) {
    Config c;
    c.writeLockSupported = false;
    SimLink link(c);
    EXPECT_EQ(readReg(link, 0x3D16), -16);
}

TEST(DriveSim, HiddenParametersNeedTheAccessCode) {
    SimLink link;
    link.drive.defineParameter(0x2150, 16, 0, 1000, 42, true);
    EXPECT_EQ(readReg(link, 0x2150), -2);
    EXPECT_EQ(writeReg(link, 0x1500, 1), 29u);
    EXPECT_EQ(writeReg(link, 0x1500, 0x0B63), 0u);
    EXPECT_EQ(readReg(link, 0x2150), 42);
}

TEST(DriveSim, ParameterWritesOutsideTheLimitsAreRefused) {
    SimLink link;
    link.drive.defineParameter(0x0300, 16, -100, 100, 5);
    link.drive.defineParameter(0x0310, 32, 0, 100000, 0);
    EXPECT_EQ(writeReg(link, 0x0300, 101), 3u);
    EXPECT_EQ(writeReg(link, 0x0300, 0xFF9C), 0u); // -100
    EXPECT_EQ(readReg(link, 0x0300), 0xFF9C);
    EXPECT_EQ(link.rtu.WriteDoubleRegister(link.port, link.station(), 0x0310, 100000, 1), 1);
    EXPECT_EQ(link.rtu.WriteDoubleRegister(link.port, link.station(), 0x0310, 100001, 1), 0);
    EXPECT_EQ(link.rtu.GetLastErrorCode(), 3u);
    EXPECT_EQ(link.drive.reg(0x0310), 100000 & 0xFFFF);
}

TEST(DriveSim, EmergencyStopTakesTheDriveOutOfReady) {
    SimLink link;
    EXPECT_EQ(writeReg(link, 0x3D50, 0x5001), 0u);
    EXPECT_EQ(readReg(link, 0x1800), 0);
    EXPECT_EQ(writeReg(link, 0x3D50, 0), 0u);
    EXPECT_EQ(readReg(link, 0x1800), 1);
    EXPECT_EQ(writeReg(link, 0x3D50, 5), 3u);
}

TEST(DriveSim, SamplingControlStartsACaptureOrAStream) {
    SimLink link;
    EXPECT_EQ(writeReg(link, 0x1614, 0), 0u); // single-shot layout
    EXPECT_EQ(writeReg(link, 0x161E, 1), 0u);
    long status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((status = readReg(link, 0x161F)) != 2 && std::chrono::steady_clock::now() < deadline)
        EXPECT_TRUE(status == 1 || status == 2) << status;
    EXPECT_EQ(status, 2);

    EXPECT_EQ(writeReg(link, 0x1614, 5), 0u); // stream layout
    writeReg(link, 0x161E, 1);                // the echo may come mixed with the first frame
    EXPECT_TRUE(link.drive.streaming());
    // The stop competes with the frames on the line; the program repeats it as any request.
    for (int attempt = 0; attempt < 10 && link.drive.streaming(); ++attempt)
        writeReg(link, 0x161E, 2);
    EXPECT_FALSE(link.drive.streaming());
}

TEST(DriveSim, ScriptedSequenceAnswersThenFails) {
    SimLink link;
    link.drive.injectFault(Fault::silence(), 2, DriveSim::kForever);
    EXPECT_EQ(readReg(link, 0x3D06), 2);
    EXPECT_EQ(readReg(link, 0x3D06), 2);
    EXPECT_EQ(readReg(link, 0x3D06), -long(ERR_CRC));
    EXPECT_EQ(readReg(link, 0x3D06), -long(ERR_CRC));
}

TEST(DriveSim, ARuleBoundToARegisterLeavesTheOthersAlone) {
    SimLink link;
    link.drive.raiseFault(12);
    // After one answered read of the fault code, that register goes silent; the rest answers.
    link.drive.injectFault(Fault::silence().onRegister(0x3782), 1, DriveSim::kForever);
    EXPECT_EQ(readReg(link, 0x3D06), 2);
    EXPECT_EQ(readReg(link, 0x3782), 12);
    EXPECT_EQ(readReg(link, 0x3D06), 2);
    EXPECT_EQ(readReg(link, 0x3782), -long(ERR_CRC));
    EXPECT_EQ(writeReg(link, 0x1701, 1), 0u);
    EXPECT_EQ(readReg(link, 0x3782), -long(ERR_CRC));
}

// Sends one request for a register (function 3 or 6) as a raw frame and gathers what comes back
// within 150 ms; firstByte: how long after the request the first byte came; times: when each.
std::vector<std::uint8_t> rawRequest(SimLink& l, std::uint8_t function, unsigned reg, unsigned value,
                                     std::chrono::milliseconds* firstByte = nullptr,
                                     std::vector<std::chrono::milliseconds>* times = nullptr) {
    std::vector<std::uint8_t> request = l.frame(function, reg, value);
    const auto sent = std::chrono::steady_clock::now();
    l.port.WriteData(request.data(), 8);
    std::vector<std::uint8_t> got;
    while (std::chrono::steady_clock::now() < sent + 150ms) {
        unsigned char byte = 0;
        if (l.port.ReadData(&byte, 1) != 1) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        const auto at =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        if (got.empty() && firstByte)
            *firstByte = at;
        if (times)
            times->push_back(at);
        got.push_back(byte);
    }
    return got;
}

TEST(DriveSimStrays, AWriteNotHeardIsNotAppliedALostOrGarbledReplysWriteIs) {
    struct Case {
        const char* name;
        int Config::*every;
        bool applied;
        std::size_t replyBytes; // with a failing CRC when not 0
        drivesim::StrayEvent::Kind kind;
    } const cases[] = {
        {"NotHeard", &Config::notHeardEvery, false, 0, drivesim::StrayEvent::NotHeard},
        {"Lost", &Config::lostEvery, true, 0, drivesim::StrayEvent::Lost},
        {"Garbled", &Config::garbledEvery, true, 8, drivesim::StrayEvent::Garbled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        config.*c.every = 1;
        SimLink link(config);
        const auto reply = rawRequest(link, 0x06, 0x2000, 0x1234);
        EXPECT_EQ(link.drive.reg(0x2000), c.applied ? 0x1234 : 0);
        ASSERT_EQ(reply.size(), c.replyBytes);
        if (!reply.empty()) {
            EXPECT_FALSE(CModbusRTU::CheckCrc(reply.data(), static_cast<int>(reply.size())));
        }
        const auto strays = link.drive.strayEvents();
        ASSERT_EQ(strays.size(), 1u);
        EXPECT_EQ(strays[0].kind, c.kind);
    }
}

TEST(DriveSimStrays, TheSameSeedStrikesTheSameReplies) {
    // The faults struck and when each reply came, reply by reply, for 120 reads of 40 registers.
    const auto run = [](unsigned seed) {
        Config config;
        config.straySeed = seed;
        config.notHeardEvery = 9;
        config.lostEvery = 9;
        config.garbledEvery = 9;
        config.lateEvery = 9;
        config.lateMs = 200;
        config.twiceEvery = 9;
        config.thriceEvery = 9;
        config.replyTimesMs = {5, 40};
        config.replySeed = seed;
        SimLink link(config);
        std::vector<std::pair<int, long>> struck;
        for (int i = 0; i < 120; ++i) {
            std::vector<std::uint8_t> request = link.frame(0x03, 0x2000u + static_cast<unsigned>(i % 40), 1);
            link.port.WriteData(request.data(), 8);
            std::this_thread::sleep_for(4ms);
        }
        // Every request heard and done with, late and repeated replies sent, however busy the
        // machine.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (link.drive.requestsHandled() < 120 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(500ms);
        for (const auto& e : link.drive.strayEvents())
            struck.emplace_back(e.kind, e.reply);
        return struck;
    };
    const auto first = run(5);
    EXPECT_GT(first.size(), 40u);
    EXPECT_EQ(run(5), first);
    EXPECT_NE(run(6), first);
}

TEST(DriveSimStrays, EachRegisterKeepsItsReplyTimeAndTheTimesAreShared) {
    Config config;
    config.replyTimesMs = {5, 60};
    SimLink link(config);
    // The first byte of each reply, twice per register: the same register the same time, and both
    // times among the registers. A host held up sees a reply late, never early: a 60 ms reply is
    // never seen before 55 ms, and a 5 ms one would have to be held up 50 ms to pass for it.
    int slow = 0;
    for (unsigned reg = 0x2000; reg < 0x2010; ++reg) {
        std::chrono::milliseconds took[2]{};
        for (auto& t : took)
            ASSERT_EQ(rawRequest(link, 0x03, reg, 1, &t).size(), 7u);
        EXPECT_EQ(took[0] >= 55ms, took[1] >= 55ms) << std::hex << reg;
        slow += took[0] >= 55ms;
    }
    EXPECT_GT(slow, 2);
    EXPECT_LT(slow, 14);
}

// An adapter with local echo: the request comes back first, whether the drive heard it or not.
TEST(DriveSimStrays, AnEchoingAdapterGivesEveryRequestBackBeforeTheReply) {
    Config config;
    config.echoRequests = true;
    config.notHeardEvery = 2; // the second request
    SimLink link(config);
    const auto heard = link.frame(0x06, 0x2000, 0x1234);
    auto expected = heard;
    expected.insert(expected.end(), heard.begin(), heard.end()); // the echo, then the drive's reply
    EXPECT_EQ(rawRequest(link, 0x06, 0x2000, 0x1234), expected);
    EXPECT_EQ(link.drive.reg(0x2000), 0x1234);
    EXPECT_EQ(rawRequest(link, 0x06, 0x2001, 0x55), link.frame(0x06, 0x2001, 0x55));
    EXPECT_EQ(link.drive.reg(0x2001), 0);
}

// A device that answers at once: the reply comes whole right behind the request, whatever the
// baud; a drive on a line sends its bytes one by one at the baud.
TEST(DriveSim, ADeviceAnsweringAtOnceSendsTheReplyWholeAtAnyBaud) {
    for (const bool atOnce : {true, false}) {
        Config config;
        config.baud = 9600; // 1.15 ms a byte
        config.atOnce = atOnce;
        config.turnaroundMs = 0.2;
        SimLink link(config);
        link.drive.setReg(0x2000, 0x1234);
        std::vector<std::chrono::milliseconds> times;
        std::chrono::milliseconds first{};
        const auto reply = rawRequest(link, 0x03, 0x2000, 1, &first, &times);
        ASSERT_EQ(reply.size(), 7u);
        EXPECT_EQ(reply[3] << 8 | reply[4], 0x1234);
        // A busy host sees bytes late, never early: together when they came so, the first no
        // sooner than the request's 8 bytes took to cross the line at 9600 (9.2 ms).
        if (atOnce)
            EXPECT_LE(times.back() - times.front(), 1ms) << "the reply's bytes came apart";
        else
            EXPECT_GE(first, 9ms) << "the reply came before the request crossed the line";
    }
}

// Line noise: one byte, 0x00 and 0xFF in turn, right before the reply it strikes.
TEST(DriveSimStrays, ANoiseByteComesRightBeforeTheReply) {
    Config config;
    config.noiseByteEvery = 1;
    SimLink link(config);
    const auto echo = link.frame(0x06, 0x2000, 0x1234);
    for (const std::uint8_t noise : {0x00, 0xFF}) {
        auto expected = echo;
        expected.insert(expected.begin(), noise);
        EXPECT_EQ(rawRequest(link, 0x06, 0x2000, 0x1234), expected);
    }
}

// A drive storing a write hears nothing for a while after its echo, then answers again.
TEST(DriveSimStrays, ADriveStoringAWriteHearsNothingForAWhile) {
    Config config;
    config.deafAfterWriteMs = 250;
    SimLink link(config);
    EXPECT_EQ(rawRequest(link, 0x06, 0x2000, 0x1234), link.frame(0x06, 0x2000, 0x1234));
    EXPECT_TRUE(rawRequest(link, 0x03, 0x2000, 1).empty());  // 150 ms after the echo: not heard
    EXPECT_EQ(rawRequest(link, 0x03, 0x2000, 1).size(), 7u); // 300 ms after it
}

// A slow mode: some requests answered after the slow time, the others at once; a request that
// comes while a slow reply waits is answered in its own time.
TEST(DriveSimStrays, ASlowModeAnswersSomeRequestsSlowlyAndHearsOnMeanwhile) {
    Config config;
    config.turnaroundMs = 5;
    config.slowEvery = 3;
    config.slowMs = 40;
    config.slowMaxMs = 50;
    config.replySeed = 4;
    SimLink link(config);
    int slow = 0;
    for (int i = 0; i < 24; ++i) {
        std::chrono::milliseconds took{};
        ASSERT_EQ(rawRequest(link, 0x03, 0x2000, 1, &took).size(), 7u);
        slow += took >= 40ms;
    }
    EXPECT_GT(slow, 2); // about 8, a few more on a busy host
    EXPECT_LT(slow, 19);

    // Every reply 100 ms slow: the second request, sent 10 ms after the first, is answered some
    // 10 ms after the first reply, not 100 ms after it.
    config.slowEvery = 1;
    config.slowMs = config.slowMaxMs = 100;
    SimLink busy(config);
    busy.drive.setReg(0x2001, 0x11);
    auto first = busy.frame(0x03, 0x2000, 1);
    auto second = busy.frame(0x03, 0x2001, 1);
    const auto sent = std::chrono::steady_clock::now();
    busy.port.WriteData(first.data(), 8);
    std::this_thread::sleep_for(10ms);
    busy.port.WriteData(second.data(), 8);
    std::vector<std::uint8_t> got;
    std::vector<std::chrono::steady_clock::time_point> times;
    while (std::chrono::steady_clock::now() < sent + 300ms && got.size() < 14) {
        unsigned char byte = 0;
        if (busy.port.ReadData(&byte, 1) != 1) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        got.push_back(byte);
        times.push_back(std::chrono::steady_clock::now());
    }
    ASSERT_EQ(got.size(), 14u);
    EXPECT_EQ(got[4], 0);     // the first request's reply first
    EXPECT_EQ(got[11], 0x11); // then the second's
    EXPECT_LT(times[7] - times[0], 60ms);
}

// Repeats with listed gaps take them in turn without a seed.
TEST(DriveSimStrays, ARepeatTakesTheListedGapsInTurn) {
    Config config;
    config.turnaroundMs = 5;
    config.twiceEvery = 1;
    config.twiceGapsMs = {10, 60};
    SimLink link(config);
    std::vector<std::chrono::milliseconds> gaps;
    for (int i = 0; i < 2; ++i) {
        std::vector<std::chrono::milliseconds> times;
        ASSERT_EQ(rawRequest(link, 0x03, 0x2000, 1, nullptr, &times).size(), 14u);
        gaps.push_back(times[7] - times[0]);
    }
    // Reply 1 takes the second gap, reply 2 the first.
    EXPECT_GT(gaps[0], 40ms);
    EXPECT_LT(gaps[1], 40ms);
}

} // namespace
