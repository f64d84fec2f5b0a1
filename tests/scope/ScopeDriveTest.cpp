/*
 * Runs the client's capture and stream routines against a simulated drive and compares what they
 * decode with the values that drive is known to produce. Single captures are configured by
 * register writes, polled until the status reads 2, uploaded block by block and then decoded from
 * the two ring positions. Streams are started by one unrepeated write, after which received bytes
 * pass through a frame extractor and a decoder that reports good and lost frames. Register and
 * block exchanges run through a retry helper that lets the drive finish earlier tries first.
 * Faults are injected before a stream starts, so their frame numbers count from its first frame.
 */
#include "SamplingFixture.h"
#include "SimLink.h"

#include "CSysParam.h"
#include "SamplingProtocol.h"
#include "ScopeLink.h"
#include "drivesim/Sampling.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using drivesim::StreamFault;

namespace {

// Writing 2 here ends a waiting capture as well as a running stream; both uses appear below.
constexpr unsigned kRegControl = 0x161E;
// The tests see 1 while a capture waits for its trigger, 2 when its data can be uploaded and 0
// after a stop.
constexpr unsigned kRegStatus = 0x161F;
constexpr unsigned kRegPos1 = 0x161D;
constexpr unsigned kRegPos2 = 0x1620;
constexpr unsigned kRegSampleRate = 0x1613;
constexpr unsigned kRegBaudIndex = 0x0901;

// The baud rate is fixed here because the stream tests reason about frame times: at 11 bits a
// byte, a frame of 137 bytes takes about 13 ms on this line.
drivesim::Config fastDrive() {
    drivesim::Config c;
    c.baud = 115200;
    return c;
}

// Analogue objects in slots 1, 2, 5 and 6, the DI word in slot 3 and the DO word in slot 4.
SamplingThreadParam sixSlots(int kind) {
    SamplingThreadParam p;
    p.kind = kind;
    // Object 129 is the one marked unsigned, so a decoder that ignored the flag would fail on slot
    // 2 while slot 1 still passed.
    p.slotInfo = {slot(128), slot(129, false), slot(kCodeDI), slot(kCodeDO), slot(133), slot(134)};
    return p;
}

using Head = std::vector<std::uint8_t>;

// How many requests beginning with these bytes the drive took in.
std::size_t taken(SimLink& link, const Head& head) {
    // The count runs over a local copy of the log, so requests that arrive meanwhile do not
    // disturb the iteration.
    const auto log = link.drive.requestLog();
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const drivesim::LoggedRequest& r) {
            // The length is tested first, since std::equal would otherwise read past the end of a
            // frame shorter than the head.
            return r.frame.size() >= head.size() && std::equal(head.begin(), head.end(), r.frame.begin());
        }));
}

// Runs an exchange up to `tries` times. On a starved machine a reply can come after the client
// stopped waiting; before the next try the drive must have taken in every try and be done with
// all of them, so that a late reply cannot pass for the answer to the next request.
bool retried(SimLink& link, const Head& head, int tries, const std::function<bool()>& exchange) {
    // Equal requests from earlier calls are counted out here. If the log already holds two such
    // reads, the second try waits until it holds three and the third try until it holds four.
    const std::size_t before = taken(link, head);
    for (int attempt = 0; attempt < tries; ++attempt) {
        // The limit applies to one wait, not to the whole call. When it passes, the next try is
        // sent anyway, so a request that got lost on the way cannot hang the test.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (attempt > 0 && std::chrono::steady_clock::now() < deadline &&
               (taken(link, head) < before + static_cast<std::size_t>(attempt) ||
                link.drive.requestsHandled() != link.drive.requestLog().size()))
            std::this_thread::sleep_for(1ms);
        // The exchange must send a request that begins with the given head; with any other head
        // the wait before a retry would run to its limit.
        if (exchange())
            return true;
    }
    return false;
}

// Builds the first six bytes of a register request, high byte first. The last field is the value
// for function 0x06 and the register count for 0x03: stopping through 0x161E gives station, 06,
// 16, 1E, 00, 02. The checksum is left out because taken() compares beginnings.
Head registerHead(SimLink& link, std::uint8_t function, unsigned reg, unsigned field) {
    return {link.station(),
            function,
            static_cast<std::uint8_t>(reg >> 8),
            static_cast<std::uint8_t>(reg & 0xFF),
            static_cast<std::uint8_t>(field >> 8),
            static_cast<std::uint8_t>(field & 0xFF)};
}

// Sends the writes in list order and stops at the first one that fails three times. A write whose
// reply came late may reach the drive twice, so a write that must not be repeated does not belong
// in this list.
bool writeAll(SimLink& link, const std::vector<RegisterWrite>& writes) {
    for (const RegisterWrite& w : writes)
        if (!retried(link, registerHead(link, 0x06, w.reg, w.value), 3, [&] {
                return link.rtu.WriteSingleRegister(link.port, link.station(), w.reg, w.value) == 1;
            }))
            return false;
    return true;
}

// A read that fails three times gives -1, which matches no status or position the tests expect, so
// the failure shows in the caller's comparison.
long readReg(SimLink& link, unsigned reg) {
    unsigned long v = 0;
    if (retried(link, registerHead(link, 0x03, reg, 1), 3,
                [&] { return link.rtu.ReadSingleRegister(link.port, link.station(), reg, &v) == 1; }))
        return static_cast<long>(v);
    return -1;
}

// Polls the capture status until it is 2 or the deadline passes; the last value read.
long waitForCapture(SimLink& link, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The status is read once before the loop, so even a limit of zero returns a real reading. A
    // failed read (-1) counts as not ready and is polled again.
    long status = readReg(link, kRegStatus);
    while (status != 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        status = readReg(link, kRegStatus);
    }
    return status;
}

// One capture: the size of the drive's record in points, and the two ring positions the drive has
// to report afterwards.
struct CaptureCase {
    const char* what;
    int points;
    long first, second;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's text instead
// of the raw bytes of the structure.
void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.what;
}

class SingleShot : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(SingleShot, UploadsAndDecodesToItsWaveform) {
    const CaptureCase& c = GetParam();
    drivesim::Config config = fastDrive();
    config.capturePoints = c.points;
    SimLink link(config);
    // The second position is set on the drive directly, while the first travels through the
    // configuration as the pre-trigger count, so the two arrive by different ways and a mix-up is
    // noticed.
    link.drive.setSecondRingPosition(c.second);
    const SamplingThreadParam p = sixSlots(0);
    TriggerWords trigger{};
    trigger[5] = static_cast<std::uint16_t>(c.first); // pre-trigger samples: the first ring position
    const ConfigBlock block = BuildSamplingConfigBlock(0, 10, SlotCodesOf(p), trigger);
    // The simulated drive's status word is above 3105: the extension words go first.
    ASSERT_TRUE(writeAll(link, SamplingConfigWrites(block, false, 0, link.drive.reg(0x1826))));
    ASSERT_EQ(waitForCapture(link, 30s), 2);

    // A point is two bytes, so 6144 points make 12288 bytes, or 96 blocks, and 768 points make 12.
    const int blocks = 2 * c.points / kSampleBlockBytes;
    std::vector<std::uint8_t> buffer;
    for (int k = 0; k < blocks; ++k) {
        unsigned char data[kSampleBlockBytes] = {};
        // The block number goes low byte first, unlike the register fields: block 95 ends the head
        // with 5F 00. A wrong order here would leave the retry waiting for a request that is not
        // in the log.
        const Head head = {link.station(), 0x7B, 0xAD, static_cast<std::uint8_t>(k & 0xFF),
                           static_cast<std::uint8_t>(k >> 8)};
        // The block number is part of the request, so asking again brings the same block and a
        // retry cannot shift the upload.
        ASSERT_TRUE(retried(link, head, 10,
                            [&] {
                                return link.rtu.SingleSampling128(link.port, link.station(),
                                                                  static_cast<unsigned short>(k), data) == 1;
                            }))
            << "block " << k << ": " << link.rtu.GetLastErrorCode();
        // Appended after the block has arrived, so the buffer stays in block order without parts
        // of failed tries.
        buffer.insert(buffer.end(), data, data + kSampleBlockBytes);
    }
    const long first = readReg(link, kRegPos1);
    const long second = readReg(link, kRegPos2);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);

    SampleSet samples;
    DecodeSingleShot(p, buffer.data(), buffer.size(), second, first, samples);
    // One row holds six 16-bit values, or 12 bytes: 12288 bytes give 1024 rows and 1536 bytes give
    // 128.
    const size_t n = static_cast<size_t>(2 * c.points / 12);
    ASSERT_EQ(samples.channels[0].size(), n);
    ASSERT_EQ(samples.diWords.size(), n);
    ASSERT_EQ(samples.doWords.size(), n);
    for (size_t i = 0; i < n; ++i) {
        // Row i is compared with the drive's sample i whatever the ring positions were, so the
        // decoder has to have turned the ring back into time order.
        const long at = static_cast<long>(i);
        EXPECT_EQ(samples.channels[0][i],
                  ConvertSample16(static_cast<std::uint16_t>(drivesim::sampleValue(128, at, 16)), true, 0.5f))
            << i;
        EXPECT_EQ(
            samples.channels[1][i],
            ConvertSample16(static_cast<std::uint16_t>(drivesim::sampleValue(129, at, 16)), false, 0.5f))
            << i;
        EXPECT_EQ(samples.diWords[i], drivesim::sampleValue(kCodeDI, at, 16)) << i;
        EXPECT_EQ(samples.doWords[i], drivesim::sampleValue(kCodeDO, at, 16)) << i;
    }
    // Slot 6 is analogue and has a full column. Slot 3 carries the DI word, whose values go to
    // diWords, so its channel stays empty.
    EXPECT_EQ(samples.channels[5].size(), n);
    EXPECT_TRUE(samples.channels[2].empty());
}

// 6144 points: 96 blocks of 1024 samples a channel; 768 points: 12 blocks of 128.
INSTANTIATE_TEST_SUITE_P(ScopeDrive, SingleShot,
                         ::testing::Values(CaptureCase{"forward, the default point count", 6144, 300, 1000},
                                           CaptureCase{"equal", 768, 50, 50},
                                           CaptureCase{"wrapped", 768, 100, 20},
                                           CaptureCase{"out of the ring", 768, 10, 5000}));

TEST(ScopeDrive, TriggeredCaptureWaitsForItsTriggerAndAStopAbortsIt) {
    drivesim::Config config = fastDrive();
    // Without a time limit on the trigger the capture can finish only through fireTrigger(), which
    // makes the waiting state certain rather than a matter of timing.
    config.triggerMs = drivesim::DriveSim::kForever;
    SimLink link(config);
    TriggerWords trigger{};
    trigger[0] = 0x8001; // trigger A on object 128
    const ConfigBlock block = BuildSamplingConfigBlock(0, 1, SlotCodesOf(sixSlots(0)), trigger);
    // 3105 is passed instead of the drive's own word, which puts this list on the other side of
    // the limit from the upload test.
    ASSERT_TRUE(writeAll(link, SamplingConfigWrites(block, false, 0, 3105)));
    // Five readings show that the status stays at 1, where a single one might catch a passing
    // state.
    for (int read = 0; read < 5; ++read)
        EXPECT_EQ(readReg(link, kRegStatus), 1);
    link.drive.fireTrigger();
    EXPECT_EQ(waitForCapture(link, 30s), 2);

    // The same block is written again to arm a second capture, this time for the abort.
    ASSERT_TRUE(writeAll(link, SamplingConfigWrites(block, false, 0, 3105)));
    EXPECT_EQ(readReg(link, kRegStatus), 1);
    ASSERT_TRUE(writeAll(link, {{kRegControl, 2}}));
    EXPECT_EQ(readReg(link, kRegStatus), 0);
    // A trigger that comes after the stop must find nothing to complete, so the status has to
    // remain 0.
    link.drive.fireTrigger();
    EXPECT_EQ(readReg(link, kRegStatus), 0);
}

// The stream's words, then its start once: a start sent again would restart the stream.
bool startStream(SimLink& link, std::vector<RegisterWrite> writes) {
    // The start must be the last entry and the list must not be empty. The list is a copy, so
    // removing the entry leaves the caller's list whole.
    const RegisterWrite start = writes.back();
    writes.pop_back();
    // The start is sent only if every preparing write was accepted; a half-configured stream is
    // not started.
    return writeAll(link, writes) && link.writeOnce(start.reg, start.value);
}

// What a stream brought to the client: (good, lost) per frame found, the frames' sequence bytes
// and slot 1's first sample of each good frame.
struct Received {
    std::vector<std::pair<int, int>> reports;
    std::vector<int> sequences;
    std::vector<double> firstSamples;
    std::vector<std::uint8_t> firstFrame;
    int largestRead = 0;
    // Set when the last requested frame is found. If the frames do not all come it stays zero, and
    // a test for a least duration then fails too.
    std::chrono::steady_clock::duration elapsed{};
};

// Starts a stream of layout 0 with the given period and takes frames as the stream worker does,
// pausing pauseMs after every read that returned data, until `frames` were found.
Received receiveStream(SimLink& link, const SamplingThreadParam& p, unsigned period, size_t frames,
                       int pauseMs) {
    Received r;
    const StreamWords words = BuildStreamWords(p.kind, period, SlotCodesOf(p));
    // The extractor and the decoder state live across reads: a frame may be split between two
    // reads, and lost frames show only against the frame before.
    StreamFrameExtractor extractor(link.station());
    StreamDecoderState state;
    SampleSet samples;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one.
    EXPECT_TRUE(startStream(link, StreamConfigWrites(words, false, 0, kRegControl)));
    const auto start = std::chrono::steady_clock::now();
    // Generous: a starved machine stretches every pause, and a whole run normally takes 2 s.
    const auto deadline = start + 60s;
    unsigned char buf[StreamFrameExtractor::kReadSize];
    while (r.reports.size() < frames && std::chrono::steady_clock::now() < deadline) {
        const auto n =
            static_cast<size_t>(link.rtu.ContinuousSampling(link.port, link.station(), buf, sizeof buf));
        // An empty read waits 1 ms and not the full pause, so the pause acts only after data and
        // lets bytes pile up on purpose.
        if (n == 0) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        r.largestRead = std::max(r.largestRead, static_cast<int>(n));
        EXPECT_TRUE(extractor.push(buf, n));
        // One read may complete several frames, so all are taken before the next read. Frames
        // beyond the requested number are left unreported.
        while (r.reports.size() < frames) {
            const std::uint8_t* frame = extractor.nextFrame();
            if (!frame)
                break;
            if (r.firstFrame.empty())
                r.firstFrame.assign(frame, frame + kStreamFrameBytes);
            int lost = 0;
            const int good = DecodeStreamFrame(frame, p, lost, samples, state);
            r.reports.push_back({good, lost});
            r.sequences.push_back(frame[kFrameSequenceOffset]);
            // A bad frame adds a report but no sample, so the two lists share an index only as
            // long as every frame was good.
            if (good)
                r.firstSamples.push_back(samples.channels[0].front());
            if (r.reports.size() == frames)
                r.elapsed = std::chrono::steady_clock::now() - start;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    // Stopped on the drive itself rather than by a request, so the next stream on this link starts
    // from rest.
    link.drive.stopStream();
    return r;
}

using R = std::vector<std::pair<int, int>>;
const std::pair<int, int> kGood{1, 0};

TEST(ScopeDrive, StreamCarriesItsLayoutsSamplesAtThePeriodsRate) {
    SimLink link(fastDrive());
    link.drive.setStreamSequenceStart(200);
    // 16 samples a frame, a sample every 100 ticks of 16000 a second: a frame every 100 ms.
    const Received r = receiveStream(link, sixSlots(5), 100, 6, 40);
    // Must end the test on a short list, since the expected values are looked up by frame number.
    ASSERT_EQ(r.reports.size(), 6u);
    for (size_t f = 0; f < r.reports.size(); ++f) {
        EXPECT_EQ(r.reports[f], std::make_pair(1, 0)) << f;
        EXPECT_EQ(r.sequences[f], static_cast<int>(200 + f));
        // Frame f begins at sample 16 f, so the third frame has to open with sample 32 of object
        // 128.
        EXPECT_EQ(r.firstSamples[f], ConvertSample16(static_cast<std::uint16_t>(drivesim::sampleValue(
                                                         128, static_cast<long>(f) * 16, 16)),
                                                     true, 0.5f));
    }
    // Never sooner than the period allows: the sixth frame leaves 600 ms after the start.
    EXPECT_GE(r.elapsed, 590ms);

    // With a rate of 0 the line sets the pace: 137 bytes of 11 bits at 115200 bit/s a frame.
    link.drive.setReg(kRegSampleRate, 0);
    const Received line = receiveStream(link, sixSlots(5), 100, 20, 40);
    ASSERT_EQ(line.reports.size(), 20u);
    EXPECT_EQ(line.reports, R(20, kGood));
    EXPECT_GE(line.elapsed, 20 * 137 * 11 * 1000us / 115200 - 5ms);
}

// A fault names its kind, the frame it begins at, counted from 0, and an amount. The expected
// reports also decide how many frames the client waits for.
struct FaultCase {
    const char* what;
    std::vector<StreamFault> faults;
    int sequenceStart;
    int pauseMs;
    std::vector<std::pair<int, int>> reports;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.what;
}

class StreamFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StreamFaults, ShowAtTheClientAsTheyShould) {
    const FaultCase& c = GetParam();
    SimLink link(fastDrive());
    link.drive.setReg(kRegSampleRate, 0); // frames back to back at line speed
    link.drive.setStreamSequenceStart(static_cast<std::uint8_t>(c.sequenceStart));
    for (const StreamFault& f : c.faults)
        link.drive.injectStreamFault(f);
    const Received r = receiveStream(link, sixSlots(5), 1, c.reports.size(), c.pauseMs);
    // Both the order and the number of reports count, so a loss reported one frame late fails as
    // well.
    EXPECT_EQ(r.reports, c.reports);
}

// A corrupted frame reports itself as {0, 1} and the next one does not count it again. A dropped
// or foreign frame is not found at all, so the frame after it carries the loss. In the wrap case
// the frames bear 250 to 254, then 255 and 0 are dropped, and the next bears 1: two lost, not a
// jump backwards. Garbage and a start pattern inside a payload must cost nothing.
INSTANTIATE_TEST_SUITE_P(
    ScopeDrive, StreamFaults,
    ::testing::Values(
        FaultCase{"corrupted payload",
                  {{StreamFault::CorruptPayload, 3, 1}},
                  0,
                  40,
                  R{kGood, kGood, kGood, {0, 1}, kGood, kGood}},
        FaultCase{
            "dropped frames", {{StreamFault::Drop, 3, 2}}, 0, 40, R{kGood, kGood, kGood, {1, 2}, kGood}},
        FaultCase{"wrap with loss",
                  {{StreamFault::Drop, 5, 2}},
                  250,
                  40,
                  R{kGood, kGood, kGood, kGood, kGood, {1, 2}, kGood}},
        FaultCase{"garbage between frames",
                  {{StreamFault::Garbage, 3, 300}},
                  0,
                  40,
                  R{kGood, kGood, kGood, kGood, kGood}},
        FaultCase{"wrong station",
                  {{StreamFault::WrongStation, 3, 1}},
                  0,
                  40,
                  R{kGood, kGood, kGood, {1, 1}, kGood}},
        FaultCase{"pattern inside a payload",
                  {{StreamFault::PatternInPayload, 3, 1}},
                  0,
                  40,
                  R{kGood, kGood, kGood, kGood, kGood}},
        // 45 frames (6165 bytes) arrive while the client sleeps; the next reads take what they can.
        FaultCase{
            "burst longer than the client's buffer", {{StreamFault::Burst, 0, 45}}, 0, 600, R(45, kGood)}));

TEST(ScopeDrive, LongNoiseNeverOverflowsTheClient) {
    SimLink link(fastDrive());
    link.drive.setReg(kRegSampleRate, 0);
    link.drive.injectStreamFault({StreamFault::Garbage, 2, 9000});
    // Pauses of 300 ms let roughly 3000 bytes gather between reads, so the 9000 bytes of noise
    // arrive in large pieces.
    const Received r = receiveStream(link, sixSlots(5), 1, 5, 300);
    EXPECT_EQ(r.reports, R(5, kGood));
    // Proves that the noise really loaded the buffer; with small reads the test would pass without
    // showing anything.
    EXPECT_GT(r.largestRead, static_cast<int>(StreamFrameExtractor::kCapacity) / 2);
}

TEST(ScopeDrive, RequestsAreAnsweredBetweenFramesOfAPacedStream) {
    SimLink link(fastDrive());
    // 16 samples at 200 ticks of 1/16000 s make a frame every 200 ms, while its bytes take about
    // 13 ms, so requests find long gaps.
    const StreamWords words = BuildStreamWords(5, 200, SlotCodesOf(sixSlots(5)));
    ASSERT_TRUE(startStream(link, StreamConfigWrites(words, false, 0, kRegControl)));
    unsigned long version = 0;
    EXPECT_TRUE(retried(link, registerHead(link, 0x03, 0x1826, 1), 10, [&] {
        return link.rtu.ReadSingleRegister(link.port, link.station(), 0x1826, &version) == 1;
    }));
    EXPECT_EQ(version, 3210u);
    // The stop is taken after the frame in progress.
    for (int attempt = 0; attempt < 10 && link.drive.streaming(); ++attempt)
        link.rtu.WriteSingleRegister(link.port, link.station(), kRegControl, 2);
    // The loop repeats the stop, ignoring its result, until the drive is seen to have ended the
    // stream; ten refusals fail here.
    EXPECT_FALSE(link.drive.streaming());
}

TEST(ScopeDrive, SampleRateAndBaudIndexCanBeZeroOutOfRangeOrUnreadable) {
    SimLink link(fastDrive());
    EXPECT_EQ(readReg(link, kRegSampleRate), 16000);
    EXPECT_EQ(BaudOfIndex(readReg(link, kRegBaudIndex)), 115200);
    link.drive.setReg(kRegSampleRate, 0);
    link.drive.setReg(kRegBaudIndex, 7);
    EXPECT_EQ(readReg(link, kRegSampleRate), 0);
    EXPECT_EQ(BaudOfIndex(readReg(link, kRegBaudIndex)), 0);
    link.drive.setUnreadable(kRegSampleRate);
    unsigned long rate = 8000; // a failed read leaves the preset
    // Called directly and not through the retry helper, because the failure is the expected result
    // and its error code must not be replaced by a later try.
    EXPECT_EQ(link.rtu.ReadSingleRegister(link.port, link.station(), kRegSampleRate, &rate), 0);
    EXPECT_EQ(link.rtu.GetLastErrorCode(), 2u);
    EXPECT_EQ(rate, 8000u);
}

TEST(ScopeDrive, ConfigurationWritesGoThroughTheLinkRoutineAndStopAtAFailure) {
    SimLink link(fastDrive(), false);
    CSysParam sys;
    // The port is opened through the parameter object, since the write routines tested here take
    // their link, station and version from it.
    ASSERT_EQ(sys.m_Port.Open(SimLink::kCom, 115200, 8, 0, 0), 1);
    sys.m_nStation = link.station();
    // One above 3105, so the list has the order used for newer drives.
    sys.m_nFuncCodeVersion = 3106;
    const ConfigBlock block = BuildSamplingConfigBlock(0, 5, SlotCodesOf(sixSlots(0)), TriggerWords{});
    const auto writes = SamplingConfigWritesFor(sys, block);
    ASSERT_EQ(writes.size(), 17u);
    // Every request from the fourth on is refused.
    link.drive.injectFault(drivesim::Fault::exception(2), 3, drivesim::DriveSim::kForever);
    const WriteListResult r = WriteRegisterList(sys, writes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedAt, 3u);
    EXPECT_EQ(r.error, 2u);
    // One of the three accepted writes, which shows that the words before the failure stay in the
    // drive.
    EXPECT_EQ(link.drive.reg(0x1627), block[13]);
    EXPECT_EQ(link.drive.reg(kScopeBlockBase + 1), 0); // nothing after the failing write
    link.drive.clearFaults();
    // The same link carries a full list once the faults are gone. Its last write is the start, so
    // the drive streams.
    EXPECT_TRUE(WriteRegisterList(sys, StreamConfigWritesFor(sys, BuildStreamWords(5, 30, {}))).ok);
    EXPECT_TRUE(link.drive.streaming());
}

} // namespace
