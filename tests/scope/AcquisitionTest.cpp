// The single-shot and stream engines against the simulated drive, through the link routine.

#include "AcquisitionFixture.h"

#include "LangText.h"
#include "ScopeLink.h"
#include "WaveFile.h"
#include "WaveParams.h"
#include "drivesim/Sampling.h"

#include <chrono>
#include <climits>
#include <filesystem>
#include <numeric>
#include <thread>

using drivesim::DriveSim;
using drivesim::Fault;
using drivesim::StreamFault;
using namespace std::chrono_literals;

namespace {

// Used both as a trigger delay that does not run out and as a repeat count for faults that have to
// outlast the retries.
constexpr int kForever = DriveSim::kForever;

// Waits (without a limit of its own: ctest's timeout ends a hang) until the engine's worker
// ended.
template <class Engine> void waitForWorker(Engine& engine) {
    while (engine.running())
        std::this_thread::sleep_for(5ms);
}

// One row of the capture table. The layout item is what the user selects; the kind sent to the
// drive follows from it and differs for item 5, which gives kind 10.
struct CaptureCase {
    const char* what;
    const char* model;
    int axis;
    int layoutItem;
    int points;
    int statusWord; // the drive's status word; 0 leaves the simulated drive's own (above 3105)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.what;
}

class SingleShotCapture : public AcquisitionFixture, public ::testing::WithParamInterface<CaptureCase> {};

// Checks one capture from several sides: the registers written, the progress reported, the flag in
// sys, and the samples against a second decoding of what the simulated drive recorded.
TEST_P(SingleShotCapture, WritesTheBlockInOrderUploadsWithProgressAndDecodes) {
    const CaptureCase& c = GetParam();
    drivesim::Config config = driveConfig(c.model);
    // Both sizes are set because the simulated drive keeps a separate one for kind 10, and a row
    // may use either.
    config.capturePoints = c.points;
    config.capturePointsKind10 = c.points;
    connect(config, c.axis);
    // connect() has already polled the drive's own status word, so a changed one needs a second
    // poll before sys works by it. Clearing the requests afterwards keeps that poll out of the
    // record.
    if (c.statusWord) {
        link->drive.setReg(sys.m_bMultiAxis ? 0x8C26 : 0x1826, static_cast<std::uint16_t>(c.statusWord));
        ASSERT_EQ(sys.PollDriveState(), 1);
        link->drive.clearRequests();
    }
    CaptureSetup s = setup(c.layoutItem);
    s.points = c.points;
    const PreparedCapture prepared = PrepareSingleShot(sys, s, catalogue, bitWords, 6144);
    ASSERT_EQ(prepared.check, StartCheck::Ready);

    // The events and samples are declared before the engine and so outlive it; its worker writes
    // to them.
    RecordingEvents events;
    SampleSet samples;
    SingleShotEngine engine(sys, events, samples);
    ASSERT_TRUE(engine.start(prepared));
    EXPECT_EQ(sys.m_bScopeSampling, 1);
    waitForWorker(engine);
    // The flag and the results are read after wait(), when the worker has finished with them.
    engine.wait();
    EXPECT_EQ(sys.m_bScopeSampling, 0);

    // The block's registers in order, the extension first only on drives past 3105.
    const std::vector<RegisterWrite> expected = SamplingConfigWritesFor(sys, prepared.block);
    const std::vector<unsigned> written = writtenRegisters();
    // More writes than the block are allowed because the start command follows it. The assert also
    // keeps the loop below inside the list.
    ASSERT_GE(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(written[i], expected[i].reg) << i;
    // On a multi-axis drive the axis goes into the top four bits of the address: axis 2 adds
    // 0x2000, so 0x8A1D becomes 0xAA1D.
    const unsigned offset = sys.m_bMultiAxis ? static_cast<unsigned>(c.axis) << 12 : 0;
    const unsigned base = (sys.m_bMultiAxis ? kMultiScopeBlockBase : kScopeBlockBase) + offset;
    const bool extension = sys.m_nFuncCodeVersion > kExtensionStatusWord;
    // The extension adds 6 writes to the block's 11. As it goes first, the block's base register
    // is then found at index 6 instead of 0.
    EXPECT_EQ(expected.size(), extension ? 17u : 11u);
    EXPECT_EQ(written[extension ? 6 : 0], base);

    // A point takes two bytes. 6144 points make 12288 bytes, or 96 blocks of 128, so the progress
    // must run from 1 to 96 without a gap or a repeat.
    std::vector<int> progress(static_cast<size_t>(2 * c.points / kSampleBlockBytes));
    std::iota(progress.begin(), progress.end(), 1);
    EXPECT_EQ(events.progress, progress);
    EXPECT_EQ(events.done, 1);
    EXPECT_TRUE(events.failures.empty());

    // What the drive recorded, decoded here from its own encoding.
    const long first = link->drive.reg((sys.m_bMultiAxis ? 0x8A1D : 0x161D) + offset);
    // The two ring positions tell where the recording lies in the drive's buffer. They are read
    // from the drive after the capture, with the same axis offset as the block.
    const long second = link->drive.reg((sys.m_bMultiAxis ? 0x8A20 : 0x1620) + offset);
    drivesim::SamplingCodes codes{};
    for (int k = 0; k < kScopeSlots; ++k)
        codes[static_cast<size_t>(k)] =
            static_cast<std::uint8_t>(prepared.param.slotInfo[static_cast<size_t>(k)].m_nCode);
    // Code 0 is the NULL entry of the test catalogue. The prepared setup still names sources for
    // these two slots, so their codes have to be cleared for the comparison to match the drive.
    if (!extension)
        codes[4] = codes[5] = 0; // slots 5 and 6 never reached the drive
    const std::vector<std::uint8_t> buffer =
        drivesim::captureBuffer(prepared.param.kind, codes, c.points, first, second);
    SampleSet want;
    // The positions go in as second, first here, while captureBuffer above takes first, second.
    // Keep both orders when changing either call.
    DecodeSingleShot(prepared.param, buffer.data(), buffer.size(), second, first, want);
    // Without this check, two empty decodings would compare as equal and the test would pass on no
    // data.
    EXPECT_FALSE(want.channels[0].empty());
    EXPECT_EQ(samples.channels, want.channels);
    EXPECT_EQ(samples.diWords, want.diWords);
    EXPECT_EQ(samples.doWords, want.doWords);
}

// The 3105 row sits on the boundary: the extension needs a status word greater than 3105, so this
// value must still go without it. The multi-axis rows use axis 2 because axis 0 would give an
// offset of 0 and hide a missing one.
INSTANTIATE_TEST_SUITE_P(
    Scope, SingleShotCapture,
    ::testing::Values(CaptureCase{"kind 0, 96 blocks", "KX520B", 0, 0, 6144, 0},
                      CaptureCase{"kind 1", "KX520B", 0, 1, 768, 0},
                      CaptureCase{"kind 2", "KX520B", 0, 2, 768, 0},
                      CaptureCase{"kind 3", "KX520B", 0, 3, 768, 0},
                      CaptureCase{"kind 4", "KX520B", 0, 4, 768, 0},
                      CaptureCase{"kind 10, 192 blocks", "KX520B", 0, 5, 12288, 0},
                      CaptureCase{"status word 3105: no extension", "KX520B", 0, 0, 768, 3105},
                      CaptureCase{"multi-axis drive, axis 2", "KX620B", 2, 0, 768, 0},
                      CaptureCase{"multi-axis drive, axis 2, kind 10", "KX620B", 2, 5, 768, 0}));

// A drive whose capture waits for a trigger that never comes, and a setup with trigger A.
CaptureSetup connectWaitingDrive(AcquisitionFixture& f) {
    // The fixture comes in as a parameter so that tests in this file can share the set-up; the
    // drive has to be connected before the caller prepares a capture.
    drivesim::Config config = driveConfig();
    config.triggerMs = kForever;
    f.connect(config);
    CaptureSetup s = f.setup(0);
    s.trigger[0] = 0x8001;
    return s;
}

TEST_F(AcquisitionFixture, AStopWhileTheDriveWaitsForItsTriggerEndsWithoutData) {
    const CaptureSetup s = connectWaitingDrive(*this);
    RecordingEvents events;
    SampleSet samples;
    samples.channels[0] = {1.0};
    SingleShotEngine engine(sys, events, samples);
    ASSERT_TRUE(engine.start(PrepareSingleShot(sys, s, catalogue, bitWords, 6144)));
    // Gives the worker time to get into its wait for the trigger, so that the stop interrupts the
    // wait and not the start.
    std::this_thread::sleep_for(100ms);
    engine.stop();
    // There is no waiting before this check: stop() has to return with the worker already ended.
    EXPECT_FALSE(engine.running());
    EXPECT_TRUE(events.progress.empty());
    // A capture that was stopped counts neither as done nor as failed, so the page gets no report
    // to act on.
    EXPECT_EQ(events.done, 0);
    EXPECT_TRUE(events.failures.empty());
    EXPECT_EQ(sys.m_bScopeSampling, 0);
    EXPECT_EQ(link->drive.reg(0x161F), 0); // the stop reached the drive
}

// One row of the failure table: a fault for the simulated drive, and the text key and error code
// that the engine must report for it.
struct FailureCase {
    const char* what;
    Fault fault;
    const char* key;
    unsigned long code; // 0: any
    int skip = 0;       // requests the fault lets pass first
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class SingleShotFailure : public AcquisitionFixture, public ::testing::WithParamInterface<FailureCase> {};

// A capture of 256 points (4 blocks) on a drive at that baud, run to its end; arrange acts on
// the drive before the start.
std::unique_ptr<RecordingEvents> smallCapture(AcquisitionFixture& f, int baud,
                                              const std::function<void(drivesim::DriveSim&)>& arrange = {}) {
    drivesim::Config config = driveConfig("KX520B", baud);
    config.capturePoints = 256;
    f.connect(config);
    // The fault is arranged after connect(), so that it cannot disturb finding and polling the
    // drive. The default is an empty function, which tests as false.
    if (arrange)
        arrange(f.link->drive);
    CaptureSetup s = f.setup(0);
    s.points = 256;
    // The events are held on the heap because their mutex makes them impossible to copy or move
    // out of this function.
    auto events = std::make_unique<RecordingEvents>();
    SampleSet samples;
    SingleShotEngine engine(f.sys, *events, samples);
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns one.
    EXPECT_TRUE(engine.start(PrepareSingleShot(f.sys, s, f.catalogue, f.bitWords, 6144)));
    waitForWorker(engine);
    engine.wait();
    return events;
}

// The fault is repeated for good, so retries cannot hide it. One failure must be reported, not one
// for each attempt, and the capture flag must be down again afterwards.
TEST_P(SingleShotFailure, ReportsItsKeyAndLeavesTheCaptureIdle) {
    const FailureCase& c = GetParam();
    const auto recorded = smallCapture(
        *this, 115200, [&](drivesim::DriveSim& drive) { drive.injectFault(c.fault, c.skip, kForever); });
    const RecordingEvents& events = *recorded;
    ASSERT_EQ(events.failures.size(), 1u);
    EXPECT_EQ(events.failures[0].first, c.key);
    if (c.code) {
        EXPECT_EQ(events.failures[0].second, c.code);
    }
    // A row with code 0 accepts whatever code comes, but a failure reported with code 0 is still
    // wrong.
    EXPECT_NE(events.failures[0].second, 0u);
    EXPECT_EQ(events.done, 0);
    EXPECT_EQ(sys.m_bScopeSampling, 0);
}

std::vector<std::uint8_t> wrongSyncReply() {
    std::vector<std::uint8_t> payload(kSampleBlockBytes, 0x11);
    std::vector<std::uint8_t> frame = drivesim::samplingFrame(1, 0, payload.data());
    frame[3] = 0x0E; // AA 0E 55 F0
    // The checksum is computed again after the change, so that the sync bytes are the one thing
    // wrong with the frame. With the old sum, the reply would have a checksum error as well.
    int sum = 0;
    for (int i = 0; i < kFrameChecksumOffset; ++i)
        sum += frame[static_cast<size_t>(i)];
    // The sum is stored with its low byte first: 0x0AB4 would be written as B4 0A.
    frame[kFrameChecksumOffset] = static_cast<std::uint8_t>(sum & 0xFF);
    frame[kFrameChecksumOffset + 1] = static_cast<std::uint8_t>(sum >> 8);
    return frame;
}

// The faults on block requests leave the configuration writes alone, so the engine starts and
// fails during the upload. The two truncated replies differ in their code: 5 bytes are reported as
// 4096 and 60 bytes as 4101. The last two rows fail on the ring positions and have their own text
// keys.
INSTANTIATE_TEST_SUITE_P(
    Scope, SingleShotFailure,
    ::testing::Values(
        FailureCase{"the drive's own error", Fault::driveError(0x1234).onBlockRequests(),
                    "IDS_NewScopeView_53", 0x1234},
        FailureCase{"checksum wrong", Fault::badCrc().onBlockRequests(), "IDS_NewScopeView_53", 4099},
        FailureCase{"short reply", Fault::truncate(5).onBlockRequests(), "IDS_NewScopeView_53", 4096},
        FailureCase{"reply of the wrong length", Fault::truncate(60).onBlockRequests(), "IDS_NewScopeView_53",
                    4101},
        FailureCase{"wrong sync bytes", Fault::reply(wrongSyncReply(), false).onBlockRequests(),
                    "IDS_NewScopeView_53", 4100},
        FailureCase{"first ring position unreadable", Fault::exception(2).onRegister(0x161D),
                    "IDS_NewScopeView_54", 0, 1}, // block word 9 is written to the same register
        FailureCase{"second ring position unreadable", Fault::exception(2).onRegister(0x1620),
                    "IDS_NewScopeView_55", 0}));

TEST_F(AcquisitionFixture, AConfigurationWriteFailingTenTimesStopsTheStartAndClearsTheCaptureFlag) {
    connect(driveConfig());
    // The fault hits the fourth register of the block, so the start fails after some writes have
    // already succeeded.
    link->drive.injectFault(Fault::exception(4).onRegister(kScopeBlockBase + 3), 0, kForever);
    RecordingEvents events;
    SampleSet samples;
    SingleShotEngine engine(sys, events, samples);
    // A failed configuration is reported by start() itself, before a worker runs, so there is
    // nothing to wait for here.
    EXPECT_FALSE(engine.start(PrepareSingleShot(sys, setup(0), catalogue, bitWords, 6144)));
    EXPECT_EQ(sys.m_bScopeSampling, 0);
    EXPECT_FALSE(engine.running());
    const std::vector<unsigned> written = writtenRegisters();
    EXPECT_EQ(std::count(written.begin(), written.end(), kScopeBlockBase + 3), 10); // ten attempts
    EXPECT_EQ(std::count(written.begin(), written.end(), 0x161Eu), 0);              // the start never sent
    // The user sees one message for the whole start, not one for each of the ten attempts.
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(ui->calls()[0].caption, LoadLangString("IDS_NewScopeView_57"));
}

TEST_F(AcquisitionFixture, ACaptureAt4800BaudSucceeds) {
    // The 128 data bytes of a block need at least 128 × 8 / 4800 = 0.21 s on this line, against
    // 0.009 s at 115200, so the waits for a reply have to allow for the baud rate.
    const auto recorded = smallCapture(*this, 4800);
    const RecordingEvents& events = *recorded;
    EXPECT_EQ(events.progress, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(events.done, 1);
    EXPECT_TRUE(events.failures.empty());
}

TEST_F(AcquisitionFixture, AStartWaitsForTheWorkerOfTheCaptureBefore) {
    const CaptureSetup s = connectWaitingDrive(*this);
    RecordingEvents events;
    SampleSet samples;
    SingleShotEngine engine(sys, events, samples);
    const PreparedCapture prepared = PrepareSingleShot(sys, s, catalogue, bitWords, 6144);
    ASSERT_TRUE(engine.start(prepared));
    // A quick stop and start: the start takes over only when the first worker has ended, so
    // only one worker ever polls the drive.
    g_bSingleShotRun = 0;
    // Clearing the run flag asks the first worker to leave but does not wait for it, as stop()
    // would. The second start therefore meets a worker that may still be busy.
    ASSERT_TRUE(engine.start(prepared));
    EXPECT_TRUE(engine.running());
    engine.stop();
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(sys.m_bScopeSampling, 0);
}

// --- Stream ---------------------------------------------------------------------------------

class StreamTest : public AcquisitionFixture {
protected:
    // The base fixture has to be set up before connect() uses it. An ASSERT that fails inside
    // connect() counts as a fatal failure of SetUp, and GoogleTest then skips the test body.
    void SetUp() override {
        AcquisitionFixture::SetUp();
        connect(driveConfig());
    }
    PreparedCapture prepare(int layoutItem = 0, long long period = 50) {
        return PrepareStream(sys, setup(layoutItem, period), catalogue, bitWords);
    }
    // Runs until `frames` were reported (ctest's timeout ends a hang).
    void runUntil(RecordingEvents& events, std::size_t frames) {
        // frameCount() takes the lock because the worker is adding frames meanwhile. The tests
        // read the other recorded fields directly, after the worker has ended.
        while (events.frameCount() < frames)
            std::this_thread::sleep_for(5ms);
    }
};

// Stopping takes two steps: stop() ends the worker, and sendStop() makes the drive stop sending.
// The flags in sys and the drive's own state are checked after both.
TEST_F(StreamTest, StartsSuspendsThePollAndStopsWithTheStopCommand) {
    const PreparedCapture prepared = prepare();
    ASSERT_EQ(prepared.check, StartCheck::Ready);
    RecordingEvents events;
    SampleSet samples;
    StreamDecoderState state;
    StreamEngine engine(sys, events, samples, state);
    ASSERT_TRUE(engine.start(prepared));
    EXPECT_EQ(sys.m_bPollSuspended, 1);
    EXPECT_EQ(sys.m_nStreamState, 2);
    runUntil(events, 10);
    engine.stop();
    engine.sendStop(); // retried through the stream bytes still arriving
    EXPECT_FALSE(engine.workerRunning());
    EXPECT_EQ(sys.m_bPollSuspended, 0);
    EXPECT_EQ(sys.m_nStreamState, 0);
    EXPECT_FALSE(link->drive.streaming());
    ASSERT_GE(events.frames.size(), 10u);
    // The first frame has no predecessor to compare its sequence number with, so it must not count
    // as following a gap.
    EXPECT_EQ(events.frames[0], std::make_pair(1, 0));
    for (const auto& [good, lost] : events.frames)
        EXPECT_EQ(good, 1);
    // After ten or more frames the channel still holds 16 values, the share of one frame in this
    // layout: a new frame replaces the samples and does not add to them.
    EXPECT_EQ(samples.channels[0].size(), 16u);
}

struct StreamFaultCase {
    const char* what;
    StreamFault fault;
    int sequenceStart;
    std::vector<std::pair<int, int>> reports; // the first reports of the stream
};

void PrintTo(const StreamFaultCase& c, std::ostream* os) {
    *os << c.what;
}

class StreamFaults : public StreamTest, public ::testing::WithParamInterface<StreamFaultCase> {};

TEST_P(StreamFaults, ReportLostAndBadFrames) {
    const StreamFaultCase& c = GetParam();
    // The sequence start and the fault are set before the engine starts, so that they apply from
    // the first frame on.
    link->drive.setStreamSequenceStart(static_cast<std::uint8_t>(c.sequenceStart));
    link->drive.injectStreamFault(c.fault);
    RecordingEvents events;
    SampleSet samples;
    StreamDecoderState state;
    StreamEngine engine(sys, events, samples, state);
    ASSERT_TRUE(engine.start(prepare()));
    runUntil(events, c.reports.size());
    engine.stop();
    engine.sendStop();
    // More frames may arrive between the last wait and the stop, so just the leading reports are
    // compared. runUntil() has made sure that there are enough of them.
    std::vector<std::pair<int, int>> first(
        events.frames.begin(), events.frames.begin() + static_cast<std::ptrdiff_t>(c.reports.size()));
    EXPECT_EQ(first, c.reports);
}

// A report is a pair of good and lost frames. Two frames dropped after the third show up as a loss
// of 2 on the next good one. A corrupt frame is reported as {0, 1} and must not be counted again
// as a gap by its successor. Noise costs no frame. In the last row the noise comes after 100
// frames, beyond the five compared, so the row tests the sequence byte alone: from 253 it passes
// 255 and goes on at 0 without a loss.
INSTANTIATE_TEST_SUITE_P(Scope, StreamFaults,
                         ::testing::Values(StreamFaultCase{"two frames dropped",
                                                           {StreamFault::Drop, 3, 2},
                                                           0,
                                                           {{1, 0}, {1, 0}, {1, 0}, {1, 2}, {1, 0}}},
                                           StreamFaultCase{"a corrupt frame",
                                                           {StreamFault::CorruptPayload, 2, 1},
                                                           0,
                                                           {{1, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 0}}},
                                           StreamFaultCase{"noise before a frame",
                                                           {StreamFault::Garbage, 2, 40},
                                                           0,
                                                           {{1, 0}, {1, 0}, {1, 0}, {1, 0}}},
                                           StreamFaultCase{"the sequence byte wraps",
                                                           {StreamFault::Garbage, 100, 1},
                                                           253,
                                                           {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}}));

// Plays the page's part: the worker blocks on each event until this thread serves it, so a stop
// can find the worker in the middle of handing over a frame.
TEST_F(StreamTest, TheStopHandsOverTheWorkersLastFramesBeforeTheFileIsWritten) {
    HandOffEvents events;
    SampleSet samples;
    StreamDecoderState state;
    auto traces = std::make_unique<ScopeTraces>();
    StreamIntake intake(0);
    SlotShows slots;
    slots[0] = slotShow("Speed", 128, 0xFF);
    slots[1] = slotShow("Torque", 129, 0xFF00);
    // The page's handler: runs on the serving thread while the worker waits.
    events.record.frameHook = [&](int good, int lost) {
        // The last argument would write out a full window. It stays empty because some twenty
        // frames of 16 samples are far from the 60000 that fill one.
        intake.onFrame(*traces, samples, slots, good, lost, {});
    };
    StreamEngine engine(sys, events, samples, state);
    ASSERT_TRUE(engine.start(prepare()));
    // The worker moves on only when its event has been served here, so the loop has to keep
    // serving while it counts.
    while (events.record.frameCount() < 20) {
        events.serve();
        std::this_thread::sleep_for(1ms);
    }
    // The worker may be blocked in send() when the stop is asked for. stop() is given the serving
    // function to run while it waits; without it, both threads would wait for each other.
    engine.stop([&] { events.serve(); });
    engine.sendStop();
    EXPECT_FALSE(engine.workerRunning());

    // Every frame the worker reported is in the traces that the file is written from.
    const std::size_t frames = events.record.frameCount();
    // Equal counts mean that no event was left in the queue when the worker ended.
    EXPECT_EQ(events.posted, events.served);
    EXPECT_EQ(traces->live[0].m_nCount, static_cast<int>(16 * frames));
    TempDir dir;
    const std::string path = dir.path() + "stop.csv";
    WaveDocument doc = WaveDocumentOf(*traces, 6);
    // A tick is 1000 / 16000 = 0.0625 ms. With prepare()'s default period of 50 ticks the samples
    // lie 3.125 ms apart.
    doc.tickMs = 1000.0 / 16000;
    doc.samplePeriodMs = 50 * doc.tickMs;
    std::string error;
    ASSERT_TRUE(SaveWaveFile(path, doc, error)) << error;
    WaveDocument back;
    ASSERT_TRUE(ReadWaveFile(path, 6, WaveFileUse::Open, back).ok());
    EXPECT_EQ(back.rows, static_cast<int>(16 * frames));
}

// --- Start checks ----------------------------------------------------------------------------

TEST_F(AcquisitionFixture, StartsAreRefusedWithTheirMessages) {
    // The drive is connected once and shared by the cases, which is why the loop below puts back
    // whatever a case may have changed.
    connect(driveConfig());
    struct Refusal {
        const char* what;
        // Runs after the reset in the loop, so a case spoils a single condition of an otherwise
        // working set-up.
        std::function<void()> arrange;
        bool stream;
        int layoutItem;
        long long period;
        std::string text;
        StartCheck check;
    };
    const std::vector<Refusal> cases = {
        {"offline (single)", [&] { sys.m_bOnline = 0; }, false, 0, 10, LoadLangString("IDS_NewScopeView_46"),
         StartCheck::Refused},
        {"offline (stream)", [&] { sys.m_bOnline = 0; }, true, 0, 50, LoadLangString("IDS_NewScopeView_59"),
         StartCheck::Refused},
        {"another scope streams", [&] { sys.m_nStreamState = 2; }, false, 0, 10,
         LoadLangString("IDS_NewScopeView_116"), StartCheck::Refused},
        {"another scope captures", [&] { sys.m_bScopeSampling = 1; }, true, 0, 50,
         LoadLangString("IDS_NewScopeView_116"), StartCheck::Refused},
        {"period 0", [] {}, false, 0, 0, LoadLangString("IDS_NewScopeView_48"), StartCheck::FixPeriod},
        {"layout 5 streams nothing", [] {}, true, 5, 50, LoadLangString("IDS_NewScopeView_132"),
         StartCheck::Refused},
        {"baud index 7", [&] { link->drive.setReg(0x0901, 7); }, true, 0, 50,
         FormatLangString("IDS_NewScopeView_131", 7), StartCheck::Refused},
        // 16000 ticks/s at 115200 bit/s, 16 samples a frame: 16000 × 1551 / 16 / 115200 + 4 = 17.
        {"period below the line's", [] {}, true, 0, 16, FormatLangString("IDS_NewScopeView_61", 17),
         StartCheck::FixPeriod},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        sys.m_bOnline = 1;
        sys.m_nStreamState = 0;
        sys.m_bScopeSampling = 0;
        // Undoes the case that sets this register to 7, which would otherwise refuse the cases
        // after it.
        link->drive.setReg(0x0901, 6);
        c.arrange();
        link->drive.clearRequests();
        // The list of boxes grows over the whole test, so a case is judged by the one box it adds.
        const std::size_t before = boxTexts().size();
        const CaptureSetup s = setup(c.layoutItem, c.period);
        const PreparedCapture p = c.stream ? PrepareStream(sys, s, catalogue, bitWords)
                                           : PrepareSingleShot(sys, s, catalogue, bitWords, 6144);
        EXPECT_EQ(p.check, c.check);
        // Being an assert, this also protects the back() below from an empty list.
        ASSERT_EQ(boxTexts().size(), before + 1);
        EXPECT_EQ(boxTexts().back(), c.text);
        // A refused start must leave the drive untouched: the checks come before the first write.
        EXPECT_TRUE(writtenRegisters().empty());
    }
}

TEST_F(AcquisitionFixture, AShortPeriodIsRaisedToTheLinesMinimumForTheEdit) {
    connect(driveConfig());
    const PreparedCapture p = PrepareStream(sys, setup(0, 16), catalogue, bitWords);
    EXPECT_EQ(p.check, StartCheck::FixPeriod);
    // In whole numbers 1551000 / 115200 is 13, and 4 more make 17. The start is held back although
    // the period is already corrected, so that the edit can show the new value first.
    EXPECT_EQ(p.period, 17u);
}

TEST_F(AcquisitionFixture, ASourceInNoListIsNamedAndNothingIsSent) {
    connect(driveConfig());
    for (bool stream : {false, true}) {
        CaptureSetup s = setup(0, 50);
        // The name is neither in the catalogue nor among the bit words, so it cannot be turned
        // into a code. The message names the source itself.
        s.sources[2] = "Gone";
        const PreparedCapture p = stream ? PrepareStream(sys, s, catalogue, bitWords)
                                         : PrepareSingleShot(sys, s, catalogue, bitWords, 6144);
        EXPECT_EQ(p.check, StartCheck::Refused);
        EXPECT_EQ(boxTexts().back(), FormatLangString("IDS_NewScopeView_130", "Gone"));
    }
    EXPECT_TRUE(writtenRegisters().empty());
}

TEST_F(AcquisitionFixture, PeriodsOfTenThousandAndMoreAreLimitedBeforeTheyAreSent) {
    connect(driveConfig());
    // 10000 is the first value beyond the limit. 65536 has 16 zero bits at its low end, so cutting
    // it to a register's width before limiting it would send a period of 0.
    for (long long period : {10000LL, 65536LL}) {
        const PreparedCapture p = PrepareSingleShot(sys, setup(0, period), catalogue, bitWords, 6144);
        // Unlike a period that is too short, one that is too long does not hold the start back: it
        // is limited, the user is told, and the capture may go on.
        ASSERT_EQ(p.check, StartCheck::Ready);
        EXPECT_EQ(p.block[1], 9999);
        EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_NewScopeView_111"));
    }
}

TEST_F(AcquisitionFixture, PointCountsBelow64TakeTheDefaultAndLargeOnesAreHeldToTheLargestOffered) {
    connect(driveConfig());
    // 63 lies just below the smallest count accepted. Doubling the two largest values to get a
    // byte count would overflow an int, so the limit has to be applied before such a step.
    const std::pair<int, int> cases[] = {{-5, 6144},         {0, 6144},           {63, 6144},
                                         {100000000, 12288}, {2000000000, 12288}, {INT_MAX, 12288}};
    for (const auto& [points, taken] : cases) {
        CaptureSetup s = setup(0);
        s.points = points;
        EXPECT_EQ(PrepareSingleShot(sys, s, catalogue, bitWords, 6144).points, taken) << points;
    }
    // Both ends of the accepted range pass unchanged, and the default of 6144 plays no part in
    // them.
    EXPECT_EQ(CapturePoints(64, 6144), 64);
    EXPECT_EQ(CapturePoints(12288, 6144), 12288);
}

TEST(ScopeAcquisition, TheNullRuleEmptiesTheSlotsALayoutLeavesOut) {
    const std::array<std::string, kScopeSlots> all = {"a", "b", "c", "d", "e", "f"};
    struct Case {
        int kind;
        int slots; // 6 a six-channel single shot, 4 a stream or the four-channel scope
        std::array<std::string, kScopeSlots> want;
    };
    // With four slots the rule stops after the fourth: kind 2 empties the sixth name when there
    // are six slots but leaves "f" in place when there are four. The same kind therefore gives
    // different results for a single shot and a stream.
    const Case cases[] = {
        {0, 6, all},
        {1, 6, {"a", "NULL", "c", "d", "e", "f"}},
        {2, 6, {"a", "NULL", "c", "NULL", "e", "NULL"}},
        {2, 4, {"a", "NULL", "c", "NULL", "e", "f"}},
        {3, 6, {"a", "NULL", "NULL", "NULL", "NULL", "NULL"}},
        {4, 4, {"a", "NULL", "NULL", "NULL", "e", "f"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyNullRule(all, c.kind, c.slots), c.want) << c.kind << " " << c.slots;
}

TEST_F(AcquisitionFixture, ClosingAScopeThatRunsNothingLeavesTheOtherScopesCaptureAlone) {
    connect(driveConfig());
    // The flags in sys are shared by the scopes. Setting them by hand stands for another scope's
    // work, which these engines did not start.
    sys.m_bScopeSampling = 1; // the other scope captures
    sys.m_nStreamState = 2;   // and streams
    sys.m_bPollSuspended = 1;
    {
        RecordingEvents events;
        SampleSet samples;
        StreamDecoderState state;
        SingleShotEngine single(sys, events, samples);
        StreamEngine stream(sys, events, samples, state);
        // Neither engine was started, so neither stop() nor the destructors at the end of the
        // block may clear a flag or send a stop to the drive.
        single.stop();
        stream.stop();
    }
    EXPECT_EQ(sys.m_bScopeSampling, 1);
    EXPECT_EQ(sys.m_nStreamState, 2);
    EXPECT_EQ(sys.m_bPollSuspended, 1);
    EXPECT_TRUE(writtenRegisters().empty());
}

TEST_F(StreamTest, AFullWindowRollsOverIntoAStreamFileAndTheTracesKeepTheRest) {
    TempDir folder;
    RecordingEvents events;
    SampleSet samples;
    StreamDecoderState state;
    auto traces = std::make_unique<ScopeTraces>();
    // The window is filled to 50 samples short of 60000, so that the first frame of 64 crosses the
    // boundary: 50 samples complete the window and 14 are left over.
    traces->live[0].AppendSamples(std::vector<double>(59950, 0.0));
    StreamIntake intake(3); // one 16-bit channel, 64 samples a frame
    SlotShows slots;
    slots[0] = slotShow("Speed", 128, 0xFF);
    std::vector<std::string> files;
    // The hook runs on the worker's thread, so the test looks at the traces and the file list
    // after stop() has ended that thread.
    events.frameHook = [&](int good, int lost) {
        intake.onFrame(*traces, samples, slots, good, lost, [&] {
            WaveDocument doc = WaveDocumentOf(*traces, 6);
            doc.tickMs = 1000.0 / 16000;
            doc.samplePeriodMs = 10 * doc.tickMs;
            files.push_back(UniqueFileName(StreamFileName(folder.path() + "stream", std::time(nullptr))));
            return WriteWaveFile(files.back(), doc);
        });
    };
    // The folder has to exist before the engine starts, because the first frame already writes a
    // file into it.
    std::filesystem::create_directories(folder.path() + "stream");
    StreamEngine engine(sys, events, samples, state);
    ASSERT_TRUE(engine.start(prepare(3, 10)));
    runUntil(events, 3);
    engine.stop();
    engine.sendStop();

    // One file is right for this short run: after the roll-over, the next window needs more than
    // 900 further frames to fill.
    ASSERT_EQ(files.size(), 1u);
    WaveDocument doc;
    ASSERT_TRUE(ReadWaveFile(files[0], 6, WaveFileUse::Open, doc).ok());
    EXPECT_EQ(doc.rows, 60000);
    const long frames = static_cast<long>(events.frames.size());
    // For 3 frames this is 14 + 64 × 2 = 142.
    EXPECT_EQ(traces->live[0].m_nCount, 14 + 64 * (frames - 1)); // 50 fitted, 14 began the next window
    // The new window starts with the first frame's samples 50 to 63.
    EXPECT_EQ(events.frames[0], std::make_pair(1, 0));
    EXPECT_EQ(traces->live[0].m_Data[0],
              ConvertSample16(static_cast<std::uint16_t>(drivesim::sampleValue(128, 50, 16)), true, 0.5f));
    // Sample 49 of the first frame is the 50th and last that fitted, so it sits at the end of the
    // file. With sample 50 opening the new window, nothing is lost or doubled at the seam.
    EXPECT_EQ(doc.channels[0][59999],
              ConvertSample16(static_cast<std::uint16_t>(drivesim::sampleValue(128, 49, 16)), true, 0.5f));
}

TEST(WaveFiles, AFourChannelFileNamesItsChannelsAndReadsBack) {
    TempDir dir;
    WaveDocument doc;
    doc.tickMs = 0.125;
    doc.samplePeriodMs = 0.25;
    doc.names = {"a", "b", "c", "d"};
    // The third channel is empty although the document has one row. The writer fills the gap with
    // 0.000, so the columns after it keep their places.
    doc.channels = {{1.5}, {2.5}, {}, {-4}};
    doc.di = {7};
    doc.dout = {8};
    doc.rows = 1;
    const std::string text = FormatWaveFile(doc);
    // Channel values carry three decimals, while the two bit words are written as whole numbers.
    EXPECT_NE(text.find("\r\nChannels,a,b,c,d\r\n1.500,\t2.500,\t0.000,\t-4.000,\t7,\t8\r\n"),
              std::string::npos);
    std::string error;
    ASSERT_TRUE(SaveWaveFile(dir.path() + "four.csv", doc, error));
    WaveDocument back;
    // The channel count given to the reader has to fit the file: four here, where the six-slot
    // files above are read with 6.
    ASSERT_TRUE(ReadWaveFile(dir.path() + "four.csv", 4, WaveFileUse::Open, back).ok());
    EXPECT_EQ(back.channels[3], std::vector<double>{-4.0});
    EXPECT_EQ(back.dout, std::vector<std::uint32_t>{8});
}

TEST_F(AcquisitionFixture, ClosingThePageEndsItsCaptureAndItsStream) {
    const CaptureSetup s = connectWaitingDrive(*this);
    RecordingEvents events;
    SampleSet samples;
    StreamDecoderState state;
    {
        SingleShotEngine single(sys, events, samples);
        // The engine is left running on purpose. No stop() is called, so the destructor at the end
        // of the block has to end the worker, lower the flag and stop the drive.
        ASSERT_TRUE(single.start(PrepareSingleShot(sys, s, catalogue, bitWords, 6144)));
        EXPECT_EQ(sys.m_bScopeSampling, 1);
    }
    EXPECT_EQ(sys.m_bScopeSampling, 0);
    EXPECT_EQ(link->drive.reg(0x161F), 0); // the capture was stopped

    {
        StreamEngine stream(sys, events, samples, state);
        // PrepareStream refuses while m_bScopeSampling is set, so this start also depends on the
        // capture having cleaned up after itself.
        ASSERT_TRUE(stream.start(PrepareStream(sys, setup(0, 50), catalogue, bitWords)));
        // Waiting for two frames makes sure that the stream is really flowing when the engine is
        // destroyed.
        while (events.frameCount() < 2)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(sys.m_bPollSuspended, 0);
    EXPECT_EQ(sys.m_nStreamState, 0);
    EXPECT_FALSE(link->drive.streaming());
}

} // namespace
