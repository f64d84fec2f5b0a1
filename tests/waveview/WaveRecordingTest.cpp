// The wave viewer page recording from the simulated drive: the set-up and the register sequence,
// the decoded values on the plot, the drive's waits and failures, stop, close and the refusals.

#include "AcquisitionFixture.h"
#include "WaveProgram.h"

// The tip combo box's header needs the item view complete.
#include <QAbstractItemView>

#include "CTipComboBox.h"
#include "CWaveFrame.h"
#include "CWaveView.h"
#include "LangText.h"
#include "TextFit.h"
#include "WaveCapture.h"
#include "WaveChannelTable.h"
#include "WindowMessages.h"
#include "platform/ui/WindowText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <thread>

namespace {

using drivesim::DriveSim;
using drivesim::Fault;

// Row positions of the test's channel table; Unused carries code 0 like the first row.
constexpr int kNone = 0, kPosCmd = 1, kRaw = 2, kCurrent = 3, kSpeed = 4, kTorque = 5, kUnused = 6;
// Rows are tab separated, one header line first, and their order must match the position constants
// above, because the tests use a position both as a combo box index and as an index into the
// loaded table. Two rows carry code 0, at positions 0 and 6, so that a chosen row without a code
// can be tested too.
constexpr const char* kTable = "Code\tName\tSigned\tScale\tKind\tMin\tMax\n"
                               "0\tNULL\t0\t1\t0\t0\t0\n"
                               "1\tPosCmd\t1\t0.5\t0\t0\t0\n"
                               "2\tRaw\t0\t1\t0\t0\t0\n"
                               "3\tCurrent\t1\t0.1\t0\t0\t0\n"
                               "130\tSpeed\t1\t0.25\t0\t0\t0\n"
                               "131\tTorque\t1\t0.1\t0\t0\t0\n"
                               "0\tUnused\t0\t1\t0\t0\t0\n";

// The requests for the recording registers: function and register, and the block index of a
// block request.
struct RecordRequest {
    // Second byte of the request frame: 0x06 for the set-up, start and end writes, 0x03 for a
    // block read.
    int function;
    unsigned reg;
    // Stays 0 for the other registers, so requests that differ only in their payload compare
    // equal.
    unsigned index;
    bool operator==(const RecordRequest&) const = default;
};

// A page whose progress handler runs a test's hook while the fetch waits for it.
class HookedView : public CWaveView {
public:
    using CWaveView::CWaveView;
    // Runs on the page's thread inside the message handler, so a test can act at an exact block
    // count. It may be empty.
    std::function<void(int)> onProgress;
    std::vector<int> progress;

protected:
    // The page handles the message first, so the hook sees the page as it stands after that
    // report. The hook runs before this returns, which is what holds the fetch at the reported
    // block.
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override {
        const platform::ui::LRESULT result = CWaveView::OnMessage(msg, wParam, lParam);
        if (msg == WM_WAVE_CAPTURE_PROGRESS) {
            progress.push_back(static_cast<int>(wParam));
            if (onProgress)
                onProgress(static_cast<int>(wParam));
        }
        return result;
    }
};

// Fixture for the recording tests. It connects the page to the simulated drive, runs the page's
// events while a fetch is under way, and reads back from the drive's request log what was asked of
// it.
class WaveRecording : public AcquisitionFixture {
protected:
    // The order matters: the base fixture comes first, then the channel files are written, and
    // only then can the table be loaded from them.
    void SetUp() override {
        AcquisitionFixture::SetUp();
        SetUpWaveProgram(program, kTable);
        ASSERT_TRUE(LoadChannelTable(CSysParam::GetAppDir(), table));
    }

    // The drive answers every block at once unless a test says otherwise.
    void connectDrive(int baud = 115200) {
        drivesim::Config config = driveConfig("KX520B", baud);
        config.recordMs = 0;
        connect(config);
    }

    // Sets the three source combo boxes by table row and enters the period as text, so that
    // invalid input such as "12a" goes the same way as a valid one.
    static void choose(CWaveView& view, std::array<int, 3> positions, const char* period = "1") {
        for (int k = 0; k < 3; ++k)
            view.SourceCombo(k)->setCurrentIndex(positions[std::size_t(k)]);
        periodEdit(view)->setText(period);
    }
    static QLineEdit* periodEdit(CWaveView& view) { return qobject_cast<QLineEdit*>(view.GetDlgItem(wave::kPeriodEdit)); }

    // Serves the page's thread until done() holds; false after the time limit.
    static bool serveUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(240)) {
        // The limit is measured on the steady clock, so a change of the system time cannot shorten
        // or stretch it.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            // The page handles the reports of the fetch in its own event loop, so without this
            // call the state would not advance and the wait would run into its limit.
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs a recording to its end.
    static void record(CWaveView& view) {
        // OnRun returns while the fetch is still going, so the state must be Running right after
        // it. A refused start fails there instead of passing the wait at once as Idle. A failed
        // ASSERT leaves only this helper, not the calling test.
        view.OnRun();
        ASSERT_EQ(view.CaptureState(), WaveCaptureState::Running);
        ASSERT_TRUE(serveUntil([&] { return view.CaptureState() == WaveCaptureState::Idle; }));
    }

    // Picks the recording traffic out of all requests the drive received, repeats included.
    // Register and index are read high byte first: a frame whose bytes 4 and 5 are 00 07 on the
    // block register asks for block 7. Frames under six bytes are skipped, since those bytes would
    // not exist.
    std::vector<RecordRequest> recordRequests() const {
        std::vector<RecordRequest> out;
        for (const auto& f : askedOf(link->drive, sys.m_Port)) {
            if (f.size() < 6)
                continue;
            const unsigned reg = static_cast<unsigned>(f[2] << 8 | f[3]);
            // The range test takes in the start and block registers because they lie between
            // set-up and end.
            if (reg >= wave::kRegRecordSetup && reg <= wave::kRegRecordDone)
                out.push_back({f[1], reg, reg == wave::kRegRecordBlock ? static_cast<unsigned>(f[4] << 8 | f[5]) : 0u});
        }
        return out;
    }
    // The recording requests with each run of one request repeated counted once: the link asks
    // again after a reply lost or late on a busy machine.
    std::vector<RecordRequest> recordRequestsOnce() const {
        // unique removes only neighbours that are equal: blocks 0, 0, 1 become 0, 1, but 0, 1, 0
        // stays as it is. A block fetched out of order therefore still shows up.
        std::vector<RecordRequest> out = recordRequests();
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    // Block indices in the order they were asked for, with immediate repeats dropped.
    std::vector<unsigned> blocksFetched() const {
        std::vector<unsigned> out;
        for (const RecordRequest& r : recordRequestsOnce())
            if (r.reg == wave::kRegRecordBlock)
                out.push_back(r.index);
        return out;
    }
    // The indices 0 to 49. A block holds 20 points, so the fifty make up the 1000 points of a
    // recording.
    static std::vector<unsigned> everyBlockOnce() {
        std::vector<unsigned> all(50);
        std::iota(all.begin(), all.end(), 0u);
        return all;
    }
    // Counts repeats as well, unlike recordRequestsOnce, so it suits the tests that check how
    // often a request was retried.
    std::size_t count(unsigned reg) const {
        std::size_t n = 0;
        for (const RecordRequest& r : recordRequests())
            n += r.reg == reg;
        return n;
    }
    // The drive's default recording: point p of code c is sampleValue(c, p, 16), as the row reads it.
    double predicted(int position, long p) const {
        // at() throws on a position outside the table instead of reading past its end.
        const CChannelInfo& r = table.at(std::size_t(position));
        const auto w = static_cast<std::uint16_t>(drivesim::sampleValue(r.m_nCode, p, 16));
        // The same word reads differently by sign: 0xFF38 is -200 in a signed row and 65336 in an
        // unsigned one.
        const float raw = r.m_bSigned ? float(static_cast<std::int16_t>(w)) : float(w);
        // The product is formed before widening to double, so it carries the same rounding as the
        // page's values and the tests can compare for equality.
        return double(raw * r.m_fScale);
    }
    // Loaded from the same files the page reads, so a position means the same row here and in the
    // combo boxes.
    ChannelCatalogue table;

    // Checks what the end of a recording must put back: state, button caption, progress bar, tool
    // button and the global run flag. isVisibleTo asks whether the bar would show if the view did,
    // which also works for a view that was never shown.
    static void expectIdle(CWaveView& view) {
        EXPECT_EQ(view.CaptureState(), WaveCaptureState::Idle);
        EXPECT_EQ(view.GetDlgItemText(wave::kCmdRun), LoadLangString("IDS_WaveView_18"));
        EXPECT_TRUE(view.GetDlgItem(wave::kCmdRun)->isEnabled());
        EXPECT_FALSE(view.Progress()->isVisibleTo(&view));
        EXPECT_FALSE(view.IsToolPressed(wave::kCmdRun));
        EXPECT_EQ(g_WaveCaptureRun.load(), 0);
    }
};

// Both flags passed to WaveCommandEnabled stay true, so the state alone decides. Run stays enabled
// while Running because the same command stops the recording; saving is allowed then too.
TEST(WaveRecordingRules, OpenAndCompareWaitForTheFetchAndRunForTheEndOfAStoppedOne) {
    using S = WaveCaptureState;
    struct Case {
        int id;
        S state;
        bool enabled;
    } cases[] = {
        {wave::kCmdOpen, S::Idle, true},       {wave::kCmdOpen, S::Running, false},
        {wave::kCmdOpen, S::Stopping, false},  {wave::kCmdCompare, S::Running, false},
        {wave::kCmdCompare, S::Idle, true},    {wave::kCmdRun, S::Running, true},
        {wave::kCmdRun, S::Stopping, false},   {wave::kCmdRun, S::Idle, true},
        {wave::kCmdSave, S::Running, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveCommandEnabled(c.id, true, true, c.state), c.enabled) << c.id << " " << int(c.state);
}

TEST_F(WaveRecording, ThreeChannelsShowTheDrivesWordsScaledAfterTheRegisterSequence) {
    connectDrive();
    // Per point: PosCmd (signed, 0.5) 0xFF38 - p, Raw (unsigned) 0xFF38, Current (signed, 0.1)
    // 3 on even and 4 on odd points.
    std::vector<std::uint8_t> data;
    // The drive's data is one word per recorded channel, point after point, each word high byte
    // first. The signed PosCmd word runs from -200 down to -1199 and so does not wrap.
    for (int p = 0; p < kWavePoints; ++p) {
        const std::uint16_t words[3] = {static_cast<std::uint16_t>(0xFF38 - p), 0xFF38,
                                        static_cast<std::uint16_t>(3 + p % 2)};
        for (std::uint16_t w : words) {
            data.push_back(static_cast<std::uint8_t>(w >> 8));
            data.push_back(static_cast<std::uint8_t>(w & 0xFF));
        }
    }
    link->drive.setRecordingData(data);
    // Ten trigger bytes with distinct values, expected unchanged at the end of the set-up below.
    g_WaveTrigger = {0x01, 0x83, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19};
    CWaveView view(sys);
    view.OnInitialUpdate();
    choose(view, {kPosCmd, kRaw, kCurrent}, "7");
    view.m_dBaseUnit = 0.5; // as an opened file of another drive leaves it
    record(view);
    // 7 x 0.125 ms gives 0.875 ms; with the 0.5 left over from the file it would be 3.5 ms.
    EXPECT_DOUBLE_EQ(view.Plot().m_dSampleTime, 7 * 0.125) << "the points are the drive's 8 kHz apart";

    // The period comes first, the three channel codes follow the second byte, and the ten trigger
    // bytes close the set-up.
    EXPECT_EQ(link->drive.recordingSetup(), (std::vector<std::uint8_t>{7, 0x14, 1, 2, 3, 0x01, 0x83, 0xFF, 0xFE, 0x00,
                                                                         0x00, 0x00, 0x00, 0x00, 0x19}));
    // One set-up, one start, the fifty blocks in ascending order and one end write, with nothing
    // in between.
    std::vector<RecordRequest> expected = {{0x06, wave::kRegRecordSetup, 0}, {0x06, wave::kRegRecordStart, 0}};
    for (unsigned b = 0; b < 50; ++b)
        expected.push_back({0x03, wave::kRegRecordBlock, b});
    expected.push_back({0x06, wave::kRegRecordDone, 0});
    EXPECT_EQ(recordRequestsOnce(), expected);

    CVirtualScope& plot = view.Plot();
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(plot.Trace(k).m_nCount, kWavePoints) << k;
    EXPECT_EQ(plot.Trace(0).m_Data[0], -200 * 0.5);
    EXPECT_EQ(plot.Trace(1).m_Data[0], 65336.0);
    // 3 x 0.1 in single precision, widened to double; a plain 0.3 would not compare equal.
    EXPECT_EQ(plot.Trace(2).m_Data[0], 0.30000001192092896);
    // The odd step visits even and odd points alike, so both values of the Current channel are
    // checked. At point 37 PosCmd is (-200 - 37) x 0.5 = -118.5.
    for (std::size_t p = 0; p < kWavePoints; p += 37) {
        EXPECT_EQ(plot.Trace(0).m_Data[p], (-200.0 - double(p)) * 0.5) << p;
        EXPECT_EQ(plot.Trace(2).m_Data[p], double(float(3 + p % 2) * 0.1f)) << p;
    }
    EXPECT_EQ(plot.Trace(1).m_strName, "Raw");
    EXPECT_EQ(view.m_bHasData, 1);
    expectIdle(view);
    EXPECT_TRUE(boxTexts().empty());
    view.ClosePage();
}

// A recording carries the drive's parameters as they stood when it was recorded: read once at its
// end and written by a save after it, whatever the drive holds by then; its times in four
// decimals.
TEST_F(WaveRecording, ASaveWritesTheParametersReadWhenTheRecordingEnded) {
    struct Record {
        const char* code;
        int address;
        int width;
    };
    // H0506 is listed before H0100, while the saved file is expected to have H0100 first. The two
    // widths cover a parameter of one register and one of two.
    for (const Record& r : {Record{"H0506", 0x0506, 16}, Record{"H0100", 0x0100, 32}}) {
        CDBPARAMETER p;
        p.NUM = r.code;
        p.Name = std::string("Name of ") + r.code;
        p.Address = r.address;
        p.Width = r.width;
        sys.m_ParamList.push_back(p);
    }
    connectDrive();
    link->drive.setReg(0x0506, 600);
    link->drive.setReg32(0x0100, 900);
    CWaveView view(sys);
    view.OnInitialUpdate();
    choose(view, {kSpeed, kNone, kNone}, "3");
    record(view);
    // From here on the drive holds other values than at the recording's end. A save that asked the
    // drive again would write 570 and 1000 instead of 600 and 900.
    link->drive.setReg(0x0506, 570);
    link->drive.setReg32(0x0100, 1000);
    // The saved time per point must stay 3 x 0.125 = 0.375 ms; taking the edit's new value would
    // give 0.625 ms.
    periodEdit(view)->setText("5"); // the next recording's period
    // The answer is queued before the save, because the file dialog is answered from it during
    // OnSaveWave.
    ui->answerFiles({program.path() + "fresh.csv"});
    view.OnSaveWave();
    const std::string text = program.read("fresh.csv");
    EXPECT_NE(text.find("Parameters,2\r\nH0100,\tName of H0100,\t900\r\nH0506,\tName of H0506,\t600\r\n"
                        "Base unit,0.1250ms\r\nTime per point,0.3750ms\r\n"),
              std::string::npos)
        << text.substr(0, 200);
    EXPECT_TRUE(boxTexts().empty());
    view.ClosePage();
}

TEST_F(WaveRecording, TheRecordedChannelsSetTheBlockLengthAndSlowLinksFetchTheWholeRecording) {
    // A block has 20 points of two bytes per recorded channel: 80 bytes for two channels, 120 for
    // three. The first case leaves a gap in the middle, so the second word of a point belongs to
    // the third channel.
    const std::array<int, 3> cases[] = {
        {kSpeed, kNone, kTorque}, // 80-byte blocks, channel 2 stays empty
        {kCurrent, kSpeed, kTorque},
    };
    connectDrive(4800);
    for (const std::array<int, 3>& positions : cases) {
        // The drive's log spans the whole test, so it is emptied to leave only this case's blocks.
        link->drive.clearRequests();
        CWaveView view(sys);
        view.OnInitialUpdate();
        choose(view, positions);
        record(view);
        SCOPED_TRACE(positions[1]);
        EXPECT_TRUE(boxTexts().empty());
        EXPECT_EQ(blocksFetched(), everyBlockOnce());
        // A channel without a quantity has zeros in its buffer and no samples on the plot. The
        // step of 53 shares no factor with the 20 points of a block, so the checks fall on
        // different places within the blocks.
        for (int k = 0; k < 3; ++k) {
            const WaveBuffer& buffer = g_WaveBuffers[std::size_t(k)];
            for (long p = 0; p < kWavePoints; p += 53)
                EXPECT_EQ(buffer[std::size_t(p)], positions[std::size_t(k)] == kNone ? 0.0 : predicted(positions[std::size_t(k)], p))
                    << "channel " << k << " point " << p;
            EXPECT_EQ(view.Plot().Trace(k).m_nCount, positions[std::size_t(k)] == kNone ? 0 : kWavePoints) << k;
        }
        view.ClosePage();
    }
}

TEST_F(WaveRecording, NotReadyIsAskedAgainUncountedAndNineChecksumFailuresAreForgiven) {
    struct Case {
        const char* name;
        std::function<void(DriveSim&)> inject;
        std::size_t blockRequests;
    } cases[] = {
        {"not ready three times a block",
         [](DriveSim& d) {
             // For block b the first 4b block requests pass and the next three are answered not
             // ready; the fourth brings the data. That makes 50 x 4 = 200 requests.
             for (int b = 0; b < 50; ++b)
                 d.injectFault(Fault::driveError(256).onRegister(wave::kRegRecordBlock), 4 * b, 3);
         },
         200},
        {"nine bad checksums",
         [](DriveSim& d) { d.injectFault(Fault::badCrc().onRegister(wave::kRegRecordBlock), 0, 9); }, 59},
    };
    connectDrive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts its own requests, so the log must be empty before its faults are set.
        link->drive.clearRequests();
        c.inject(link->drive);
        CWaveView view(sys);
        view.OnInitialUpdate();
        choose(view, {kSpeed, kNone, kNone});
        record(view);
        EXPECT_TRUE(boxTexts().empty());
        // Nine failed tries and fifty good ones give 59. The plain count is used because the
        // repeats are the point here.
        EXPECT_EQ(count(wave::kRegRecordBlock), c.blockRequests);
        EXPECT_EQ(count(wave::kRegRecordDone), 1u);
        for (long p = 0; p < kWavePoints; p += 111)
            EXPECT_EQ(view.Plot().Trace(0).m_Data[std::size_t(p)], predicted(kSpeed, p)) << p;
        view.ClosePage();
    }
}

TEST_F(WaveRecording, TenFailuresOfABlockEndTheRecordingWithTheirMessageAndNoEndWrite) {
    // A 40-byte block where a three-channel recording has 120.
    std::vector<std::uint8_t> shortBlock = {0x01, 0x03, 0x00, 40};
    // Keeps the four header bytes and fills the 40 data bytes with 0x11.
    shortBlock.resize(4 + 40, 0x11);
    struct Case {
        Fault fault;
        const char* key;
    } cases[] = {
        {Fault::badCrc(), "IDS_WaveView_62"},
        {Fault::exception(2), "IDS_WaveView_64"},
        {Fault::reply(shortBlock), "IDS_WaveView_82"},
    };
    connectDrive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        link->drive.clearRequests();
        // The previous case's fault was set to last forever and has to go before the next one is
        // injected.
        link->drive.clearFaults();
        link->drive.injectFault(c.fault.onRegister(wave::kRegRecordBlock), 0, DriveSim::kForever);
        // The box texts pile up over the cases, so each case checks for exactly one more than
        // before.
        const std::size_t boxes = boxTexts().size();
        CWaveView view(sys);
        view.OnInitialUpdate();
        choose(view, {kPosCmd, kRaw, kCurrent});
        record(view);
        ASSERT_EQ(boxTexts().size(), boxes + 1);
        EXPECT_EQ(boxTexts().back(), LoadLangString(c.key));
        // All ten requests are for the first block: the fetch gives up there and does not go on to
        // the next.
        EXPECT_EQ(count(wave::kRegRecordBlock), 10u);
        EXPECT_EQ(count(wave::kRegRecordDone), 0u);
        EXPECT_EQ(view.Plot().Trace(0).m_nCount, 0) << "a failed recording is not shown";
        EXPECT_EQ(view.m_bHasData, 1);
        expectIdle(view);
        view.ClosePage();
    }
    link->drive.clearFaults();
}

TEST_F(WaveRecording, StopAfterTheTenthBlockKeepsItsPointsEndsTheDrivesRecordingAndHoldsTheNextStart) {
    connectDrive();
    // The hook makes the stop exact. A stop sent from outside would land after a block that
    // depends on timing.
    HookedView view(sys);
    view.OnInitialUpdate();
    choose(view, {kSpeed, kNone, kTorque});
    bool checked = false;
    view.onProgress = [&](int blocks) {
        if (blocks == 5) {
            // Nothing loads other data into the buffers the fetch fills.
            EXPECT_FALSE(view.IsCommandEnabled(wave::kCmdOpen));
            EXPECT_FALSE(view.IsCommandEnabled(wave::kCmdCompare));
            EXPECT_TRUE(view.IsToolPressed(wave::kCmdRun));
        }
        if (blocks != 10)
            return;
        // Run toggles: while Running it asks for the stop. The caption changes back at once, but
        // the command stays disabled until the end has been handled.
        view.OnRun(); // stop, while the fetch waits in its report of block 10
        EXPECT_EQ(view.CaptureState(), WaveCaptureState::Stopping);
        EXPECT_EQ(view.GetDlgItemText(wave::kCmdRun), LoadLangString("IDS_WaveView_18"));
        EXPECT_FALSE(view.IsCommandEnabled(wave::kCmdRun));
        EXPECT_FALSE(view.IsCommandEnabled(wave::kCmdOpen));
        view.OnRun(); // a start before the end was handled is held back
        EXPECT_EQ(count(wave::kRegRecordSetup), 1u);
        EXPECT_EQ(view.CaptureState(), WaveCaptureState::Stopping);
        checked = true;
    };
    view.OnRun();
    ASSERT_TRUE(serveUntil([&] { return view.CaptureState() == WaveCaptureState::Idle; }));
    // The expectations inside the hook count only if block 10 was reached, which this confirms.
    EXPECT_TRUE(checked);
    std::vector<int> all(50);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(view.progress, all) << "the skipped blocks are reported too";
    // Fifty reports but only ten requests: after the stop the remaining blocks are counted off
    // without asking the drive.
    EXPECT_EQ(count(wave::kRegRecordBlock), 10u);
    EXPECT_EQ(count(wave::kRegRecordDone), 1u);
    const CChannel& speed = view.Plot().Trace(0);
    ASSERT_EQ(speed.m_nCount, kWavePoints);
    // Ten blocks of 20 points give points 0 to 199; the rest of the full-length trace is zero.
    for (long p = 0; p < kWavePoints; p += 7)
        EXPECT_EQ(speed.m_Data[std::size_t(p)], p < 200 ? predicted(kSpeed, p) : 0.0) << p;
    expectIdle(view);
    EXPECT_TRUE(view.IsCommandEnabled(wave::kCmdOpen));

    // Once the end is handled the next start goes out.
    view.onProgress = nullptr;
    // The hook had to be removed first, or it would stop this recording at block 10 as well.
    record(view);
    EXPECT_EQ(count(wave::kRegRecordSetup), 2u);
    // Point 500 lies in block 25, which the stopped recording skipped.
    EXPECT_EQ(view.Plot().Trace(0).m_Data[500], predicted(kSpeed, 500));
    EXPECT_TRUE(boxTexts().empty());
    view.ClosePage();
}

TEST_F(WaveRecording, AFetchWaitingOnADriveNeverReadyStopsOfflineButNothingStartsOffline) {
    connectDrive();
    // Not ready is asked again without counting as a failure, so this fetch would wait on and only
    // the stop ends it.
    link->drive.injectFault(Fault::driveError(256).onRegister(wave::kRegRecordBlock), 0, DriveSim::kForever);
    CWaveView view(sys);
    view.OnInitialUpdate();
    choose(view, {kSpeed, kNone, kNone});
    view.OnRun();
    // Three block requests show that the fetch has begun and is repeating its question when the
    // link goes down.
    ASSERT_TRUE(serveUntil([&] { return count(wave::kRegRecordBlock) >= 3; }));
    sys.m_bOnline = 0; // the link went down meanwhile
    // A running recording takes Run as a stop even when offline. The same call further down finds
    // the page idle and is refused with a message.
    view.OnRun();
    EXPECT_EQ(view.CaptureState(), WaveCaptureState::Stopping);
    ASSERT_TRUE(serveUntil([&] { return view.CaptureState() == WaveCaptureState::Idle; }));
    // The points fetched are shown; the recording's parameters cannot be read offline, and it says so.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{LoadLangString("IDS_WaveView_119")}));
    expectIdle(view);

    view.OnRun();
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{LoadLangString("IDS_WaveView_119"),
                                                    LoadLangString("IDS_WaveView_16")}));
    EXPECT_EQ(count(wave::kRegRecordSetup), 1u);
    EXPECT_EQ(view.CaptureState(), WaveCaptureState::Idle);
    link->drive.clearFaults();
    view.ClosePage();
}

TEST_F(WaveRecording, ClosingThePageDuringAFetchStopsTheFetchAndWaitsForIt) {
    connectDrive();
    // The frame owns the view, so the reference below holds until the frame is reset.
    auto frame = std::make_unique<CWaveFrame>();
    CWaveView& view = *frame->View();
    choose(view, {kSpeed, kRaw, kTorque});
    view.OnRun();
    ASSERT_TRUE(serveUntil([&] { return view.Progress()->value() >= 3; }));
    frame->close();
    // Checked right after close without serving events, so close itself must have waited for the
    // fetch to end.
    EXPECT_EQ(g_WaveCaptureRun.load(), 0);
    EXPECT_EQ(view.CaptureState(), WaveCaptureState::Idle);
    EXPECT_LT(count(wave::kRegRecordBlock), 50u);
    frame.reset();
    // The fetch is over: nothing more reaches the drive, and nothing reaches the page that is gone.
    const std::size_t requests = link->drive.requests().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication::processEvents();
    EXPECT_EQ(link->drive.requests().size(), requests);
    // The last recording request is the end write, so the drive's recording was ended and not just
    // abandoned.
    EXPECT_EQ(recordRequests().back().reg, wave::kRegRecordDone);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(WaveRecording, AStartIsRefusedBeforeAnyTrafficWithoutAQuantityOrWithABadPeriod) {
    connectDrive();
    CWaveView view(sys);
    view.OnInitialUpdate();
    // The period must be 1 to 255. Both neighbours, 0 and 256, are refused, and empty text gets
    // the same message as 0, while "12a" gets the one for text that is not a number.
    struct Case {
        std::array<int, 3> positions;
        const char* period;
        const char* key;
    } cases[] = {
        {{kNone, kNone, kNone}, "1", "IDS_WaveView_19"},
        {{kUnused, kNone, kNone}, "1", "IDS_WaveView_19"}, // chosen, but nothing with a code to record
        {{kSpeed, kNone, kNone}, "12a", "IDS_WaveView_21"},
        {{kSpeed, kNone, kNone}, "0", "IDS_WaveView_23"},
        {{kSpeed, kNone, kNone}, "256", "IDS_WaveView_23"},
        {{kSpeed, kNone, kNone}, "", "IDS_WaveView_23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        const std::size_t boxes = boxTexts().size();
        choose(view, c.positions, c.period);
        view.OnRun();
        ASSERT_EQ(boxTexts().size(), boxes + 1);
        EXPECT_EQ(boxTexts().back(), LoadLangString(c.key));
        EXPECT_EQ(view.CaptureState(), WaveCaptureState::Idle);
        if (c.positions[0] == kSpeed) { // the period is wrong: all of it is selected
            EXPECT_EQ(periodEdit(view)->selectedText(), periodEdit(view)->text());
        }
    }
    EXPECT_TRUE(recordRequests().empty());
    choose(view, {kSpeed, kNone, kNone}, "255");
    // 255 is the upper limit and still accepted; 0 means the check found nothing wrong.
    EXPECT_EQ(view.CheckPeriod(), 0);
    EXPECT_EQ(view.m_nPeriod, 255u);
    view.ClosePage();
}

TEST_F(WaveRecording, ASetUpOrStartTheDriveRefusesIsReportedWithTheLinksCode) {
    connectDrive();
    // The starts column shows how far the sequence got: a set-up without reply keeps the start
    // from being sent, while a start answered with an exception is tried ten times.
    struct Case {
        Fault fault;
        const char* key;
        unsigned long code;
        std::size_t starts;
    } cases[] = {
        {Fault::silence().onRegister(wave::kRegRecordSetup), "IDS_WaveView_25", ERR_NO_REPLY, 0},
        {Fault::exception(4).onRegister(wave::kRegRecordStart), "IDS_WaveView_27", 4, 10},
    };
    CWaveView view(sys);
    view.OnInitialUpdate();
    choose(view, {kSpeed, kNone, kNone});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        link->drive.clearRequests();
        link->drive.injectFault(c.fault, 0, DriveSim::kForever);
        view.OnRun();
        // OnRun has finished set-up and start when it returns, so the fault can be lifted here,
        // and no wait is needed before the page is checked for idle.
        link->drive.clearFaults();
        ASSERT_FALSE(boxTexts().empty());
        EXPECT_EQ(boxTexts().back(), FormatText(LoadLangString(c.key), static_cast<int>(c.code)));
        EXPECT_EQ(count(wave::kRegRecordStart), c.starts);
        EXPECT_EQ(count(wave::kRegRecordBlock), 0u);
        expectIdle(view);
    }
    view.ClosePage();
}

// The page during a recording in each language, its texts fitting their widgets; and, for the
// README, a recording from the simulated drive with an earlier one as its compare traces. The
// pictures go to the build folder.
TEST_F(WaveRecording, PicturesOfThePageDuringAndAfterARecording) {
    connectDrive();
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    const std::string dir = KESTRION_SCREENSHOT_DIR "/";
    // The page in the language in force, shown, in the delivered colours.
    auto showPage = [](CWaveFrame& frame) -> CWaveView& {
        // The returned view belongs to the frame, so it may be used only as long as the caller's
        // frame lives.
        frame.resize(1300, 760);
        frame.setWindowTitle(QString::fromStdString(LoadLangString("IDS_MainFrm_9")));
        frame.show();
        return *frame.View();
    };
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        // Chosen before the frame is built, so that the page is made with the texts of this
        // language.
        app.SelectLanguage(language);
        CWaveFrame frame;
        CWaveView& view = showPage(frame);
        choose(view, {kSpeed, kRaw, kTorque}, "2");
        view.OnRun();
        // The picture is taken about halfway through the fifty blocks, with the recording still
        // running.
        ASSERT_TRUE(serveUntil([&] { return view.Progress()->value() >= 25; }));
        frame.UpdateToolBarStates();
        QApplication::processEvents();
        EXPECT_EQ(view.GetDlgItemText(wave::kCmdRun), LoadLangString("IDS_WaveView_29"));
        EXPECT_TRUE(platform::ui::renderToPng(&frame, dir + "wave_recording_" + language + ".png")) << language;
        expectTextsFit(&view, language);
        expectTextsFit(view.Progress(), language);
        // Closing stops the running fetch and waits for it, so the next language starts with an
        // idle page.
        frame.close();
    }

    app.SelectLanguage("EnglishUS");
    CWaveFrame frame;
    CWaveView& view = showPage(frame);
    choose(view, {kSpeed, kNone, kTorque}, "2");
    record(view);
    const std::string earlier = program.path() + "earlier.csv";
    ui->answerFiles({earlier});
    view.OnSaveWave();
    // The next recording: the same quantities a little smaller and later.
    std::vector<std::uint8_t> data;
    // Only the two chosen quantities have words in the data, Speed (130) before Torque (131), as
    // channel 2 is empty.
    for (long p = 0; p < kWavePoints; ++p)
        for (int code : {130, 131}) {
            // Moves the curve 40 points later; points 0 to 40 all repeat the value of point 0.
            const long q = std::max(0L, p - 40);
            const auto w = static_cast<std::uint16_t>(drivesim::sampleValue(code, q, 16));
            // Scaled as a signed number: 0xFF38 is -200 and becomes -160. Taken as unsigned it
            // would be 65336 x 4 / 5 = 52268, which reads back as -13268.
            const auto scaled = static_cast<std::uint16_t>(static_cast<std::int16_t>(w) * 4 / 5);
            data.push_back(static_cast<std::uint8_t>(scaled >> 8));
            data.push_back(static_cast<std::uint8_t>(scaled & 0xFF));
        }
    link->drive.setRecordingData(data);
    record(view);
    // The file saved from the first recording now answers the compare dialog, so it appears behind
    // the second recording.
    ui->answerFiles({earlier});
    view.OnCompareWave();
    ASSERT_EQ(view.Plot().m_bCompare, 1);
    // Traces 4 to 6 hold the compare curves; grey sets them apart from the current ones.
    for (int k = 4; k < 7; ++k)
        view.Plot().Trace(k).SetColor(0x909090);
    frame.UpdateToolBarStates();
    QApplication::processEvents();
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(platform::ui::renderToPng(&frame, dir + "wave_viewer_compare.png"));
    frame.close();
}

} // namespace
