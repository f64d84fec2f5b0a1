// The four-channel scope's continuous stream: its start checks against the simulated drive, and
// the page streaming from the drive offscreen: bridged traces, roll-over files, the stop, a lost
// link and closing the page.

#include "AcquisitionFixture.h"

#include "CColourPicker.h"
#include "CNewScopeFrame4.h"
#include "CNewScopeView.h"
#include "CNewScopeView4.h"
#include "LangText.h"
#include "PageDriving.h"
#include "ScopeCatalogue4.h"
#include "ScopePageLogic.h"
#include "StreamAcquisition4.h"
#include "TextFit.h"
#include "WaveFile.h"
#include "drivesim/Sampling.h"
#include "platform/ui/WindowText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace {

using drivesim::StreamFault;
using namespace std::chrono_literals;

// Sample rate in ticks; it enters the formula for the shortest period a stream may have, so the
// start checks set it before each case.
constexpr unsigned kRegSampleRate = 0x1613;
// An index, not a speed: the cases below pair 6 with 115200 baud and 2 with 9600, and expect 7 to
// be refused.
constexpr unsigned kRegBaudIndex = 0x0901;
// Read back after a stop, where it must hold 2.
constexpr unsigned kRegControl = 0x161E;
constexpr int kPerFrame = 16; // samples a frame of layout 0

// Counts the entries directly in the folder without descending. A folder that can't be opened sets
// ec and yields the end iterator, so the count is 0 instead of an exception.
std::size_t filesIn(const std::string& folder) {
    std::error_code ec;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder, ec),
                                                  std::filesystem::directory_iterator()));
}

// --- Start checks ------------------------------------------------------------------------------

class StreamStart4 : public AcquisitionFixture {
protected:
    void SetUp() override {
        AcquisitionFixture::SetUp();
        connect(driveConfig());
    }
    // The fixture's setup carries six sources; emptying the last two leaves a request for four
    // channels.
    CaptureSetup fourSetup(int layoutItem, long long period) const {
        CaptureSetup s = setup(layoutItem, period);
        s.sources[4] = s.sources[5] = "";
        return s;
    }
};

// Each case starts from a state that would pass, changes what it names, and expects exactly one
// message box and no register write from PrepareStream4.
TEST_F(StreamStart4, RefusalsAreToldBeforeAnythingIsWritten) {
    struct Refusal {
        const char* what;
        // Runs after the loop has restored the defaults, so a case states only its difference from
        // them.
        std::function<void()> arrange;
        int layoutItem;
        long long period;
        std::string text;
        // Refused ends the start; FixPeriod also hands back a usable period, which fixedPeriod
        // then checks.
        StartCheck check;
        unsigned fixedPeriod; // the period given to the edit
    };
    // rate × 1551 / samples a frame / baud + 4, truncated.
    const std::vector<Refusal> cases = {
        {"offline", [&] { sys.m_bOnline = 0; }, 0, 50, LoadLangString("IDS_NewScopeView_59"), StartCheck::Refused,
         0},
        {"another scope streams", [&] { sys.m_nStreamState = 2; }, 0, 50, LoadLangString("IDS_NewScopeView_116"),
         StartCheck::Refused, 0},
        {"another scope captures", [&] { sys.m_bScopeSampling = 1; }, 0, 50,
         LoadLangString("IDS_NewScopeView_116"), StartCheck::Refused, 0},
        {"layout 5 has no stream", [] {}, 5, 50, LoadLangString("IDS_NewScopeView_132"), StartCheck::Refused, 0},
        {"baud index 7", [&] { link->drive.setReg(kRegBaudIndex, 7); }, 0, 50,
         FormatLangString("IDS_NewScopeView_131", 7), StartCheck::Refused, 0},
        {"period 0 meets the minimum, not a raise to 1", [&] { link->drive.setReg(kRegSampleRate, 8000); }, 0, 0,
         FormatLangString("IDS_NewScopeView_61", 10), StartCheck::FixPeriod, 10},
        {"8000 ticks, 16 a frame, 115200 baud", [&] { link->drive.setReg(kRegSampleRate, 8000); }, 0, 9,
         FormatLangString("IDS_NewScopeView_61", 10), StartCheck::FixPeriod, 10},
        {"8000 ticks, 64 a frame, 9600 baud",
         [&] {
             // 8000 × 1551 / 64 / 9600 + 4 = 24.2, truncated to 24, so the 23 asked for is one
             // short. With 16 a frame at 115200 baud the same rate gives 10.7, hence 10.
             link->drive.setReg(kRegSampleRate, 8000);
             link->drive.setReg(kRegBaudIndex, 2);
         },
         3, 23, FormatLangString("IDS_NewScopeView_61", 24), StartCheck::FixPeriod, 24},
        {"an unreadable rate counts as 8000", [&] { link->drive.setUnreadable(kRegSampleRate); }, 0, 9,
         FormatLangString("IDS_NewScopeView_61", 10), StartCheck::FixPeriod, 10},
    };
    // With the defaults set here the minimum is 16000 × 1551 / 16 / 115200 + 4 = 17.5, so 17. The
    // period 50 of the refused cases lies above it and can't be what layout 0 is refused for.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        sys.m_bOnline = 1;
        sys.m_nStreamState = 0;
        sys.m_bScopeSampling = 0;
        // Undoes the unreadable case, so the order of the cases doesn't matter.
        link->drive.setUnreadable(kRegSampleRate, false);
        link->drive.setReg(kRegSampleRate, 16000);
        link->drive.setReg(kRegBaudIndex, 6);
        c.arrange();
        // Forgets earlier requests, so that writtenRegisters below tells only of what
        // PrepareStream4 sent.
        link->drive.clearRequests();
        const std::size_t before = boxTexts().size();
        const PreparedCapture p = scope4::PrepareStream4(sys, fourSetup(c.layoutItem, c.period), catalogue, bitWords);
        EXPECT_EQ(p.check, c.check);
        // Fatal, because back() on the next line needs a box and must read this case's box, not an
        // earlier one.
        ASSERT_EQ(boxTexts().size(), before + 1);
        EXPECT_EQ(boxTexts().back(), c.text);
        // The period in the result is checked only where the edit is to be corrected.
        if (c.check == StartCheck::FixPeriod) {
            EXPECT_EQ(p.period, c.fixedPeriod);
        }
        EXPECT_TRUE(writtenRegisters().empty());
    }
}

TEST_F(StreamStart4, ThePeriodOfTheEditIsHeldBelowTenThousandBeforeItIsWritten) {
    // 70000 would reach the drive as 70000 mod 65536 = 4464.
    const PreparedCapture p = scope4::PrepareStream4(sys, fourSetup(0, 70000), catalogue, bitWords);
    // Unlike a period below the minimum, one that is too long doesn't end the start: the box
    // informs, and the capture is ready with the lowered value.
    ASSERT_EQ(p.check, StartCheck::Ready);
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_NewScopeView_111"));
    // The word that carries the period to the drive.
    EXPECT_EQ(p.stream[1], 9999);
    // The same kind that the frame test below sets in its run before decoding.
    EXPECT_EQ(p.param.kind, 5);
    // Two object codes share one word: 128 in the high byte and 129 in the low byte give 0x8081.
    EXPECT_EQ(p.stream[2], 128 << 8 | 129);
    EXPECT_EQ(p.stream[3], kCodeDI << 8 | kCodeDO);
}

// Feeds built frames straight to DecodeStreamFrame4, with no drive or page, and compares the count
// of missing frames it reports for each.
TEST(StreamFrame4, SequenceNumbersGiveTheFramesToBridgeAndABadFrameCountsOnce) {
    scope4::SamplingRun run;
    run.kind = 5;
    for (size_t s = 0; s < 4; ++s) {
        // Codes 128 to 131 with a scale of 1 describe the four slots that the decoder fills.
        run.slotInfo[s].m_nCode = 128 + static_cast<int>(s);
        run.slotInfo[s].m_fScale = 1.0f;
    }
    // Builds a complete frame around a constant payload; only the sequence number and the damage
    // differ between steps.
    auto frame = [](int seq, bool bad = false) {
        const std::vector<std::uint8_t> payload(kSampleBlockBytes, 0x11);
        std::vector<std::uint8_t> f = drivesim::samplingFrame(1, static_cast<std::uint8_t>(seq), payload.data());
        // The byte is flipped after the frame has been built, so its check sum no longer fits its
        // content.
        if (bad)
            f[40] ^= 0xFF;
        return f;
    };
    // good is the result expected from the decoder, lost the number of frames to bridge before
    // this one, or in place of it when it is bad.
    struct Step {
        int seq;
        bool bad;
        bool good;
        int lost;
    };
    // The first frame never bridges; 254, 255, 0, 1 run on; 253 then 2 misses four; a bad frame is
    // bridged at once and not again by the next good one.
    const std::vector<Step> steps = {{200, false, true, 0}, {254, false, true, 53}, {255, false, true, 0},
                                     {0, false, true, 0},   {1, false, true, 0},    {253, false, true, 251},
                                     {2, false, true, 4},   {3, true, false, 1},    {4, false, true, 0}};
    // Clears the sequence kept from an earlier stream; without it the first frame, 200, would be
    // measured against an old number. From then on the gap is (new − last − 1) mod 256: 200 to 254
    // gives 53, and 253 to 2 gives 4.
    scope4::g_StreamState.start();
    for (const Step& s : steps) {
        // No step expects -1, so a decoder that leaves the count unset fails the comparison.
        int lost = -1;
        EXPECT_EQ(scope4::DecodeStreamFrame4(frame(s.seq, s.bad).data(), run, lost), s.good) << s.seq;
        EXPECT_EQ(lost, s.lost) << s.seq;
        // Layout 0 spreads the block over four channels, 16 samples in each. After a bad frame the
        // store isn't looked at.
        if (s.good) {
            EXPECT_EQ(scope4::g_DecodedSamples.channels[0].size(), size_t(kPerFrame));
        }
    }
}

// --- The page streaming ----------------------------------------------------------------------------

class StreamPage4 : public AcquisitionFixture {
protected:
    void SetUp() override {
        AcquisitionFixture::SetUp();
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                              std::filesystem::copy_options::recursive);
        connect(driveConfig());
        ASSERT_TRUE(objects.LoadChannelCatalogue(sys));
        std::filesystem::create_directories(folder());
    }

    // The stream folder is set after OnInitialUpdate, so nothing done there can replace it. The
    // caller owns the view and closes the page itself.
    std::unique_ptr<CNewScopeView4> openView() {
        auto view = std::make_unique<CNewScopeView4>(sys);
        view->resize(1366, 648);
        view->OnInitialUpdate();
        view->m_strStreamFolder = folder();
        return view;
    }
    std::string folder() const { return program.path() + "streams"; }

    // Layout 0 with analogue objects 128, 131, 130 and 129 on channels 1 to 4, at the period.
    void streamAnalogue(CNewScopeView4& view, int period = 17) {
        // Channels are chosen by the catalogue name shown in the box, so the catalogue in objects
        // must be of the same language as the view; a name not found would leave the box without a
        // selection.
        for (int k = 0; k < 4; ++k) {
            auto* box = view.Control<QComboBox>(CNewScopeView4::Slots()[size_t(k)].source);
            box->setCurrentIndex(box->findText(QString::fromStdString(objects.GetCatalogueName(kCodes[size_t(k)]))));
        }
        view.SetDlgItemText(CNewScopeView4::kPeriodEditId, std::to_string(period));
        // One handler both starts and stops: this call starts because nothing runs, and a second
        // call ends the stream.
        view.OnContinuousSampling();
        // Text 63 is the button's caption while streaming, 58 the one at rest. A failed ASSERT
        // only leaves this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(view.GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));
        ASSERT_TRUE(link->drive.streaming());
    }

    // The shown value of sample i of channel k as the drive streams it.
    double sample(int k, long i) const {
        // Takes the raw value the simulated drive generates for sample i, counted from the start
        // of the stream, and applies the sign and scale of the object's catalogue entry, as the
        // page's trace should.
        const int code = kCodes[size_t(k)];
        const CChannelInfo& info =
            objects.m_ChannelCatalogue[size_t(objects.FindCatalogueIndex(objects.GetCatalogueName(code)))];
        return ConvertSample16(static_cast<std::uint16_t>(drivesim::sampleValue(code, i, 16)), info.m_bSigned != 0,
                               info.m_fScale);
    }
    // Channel k over n frames, those in `bridged` holding the value before them.
    std::vector<double> bridgedTrace(int k, long frames, const std::set<long>& bridged) const {
        // A bridged frame still uses up its 16 sample numbers. With frame 3 bridged, samples 48 to
        // 63 repeat sample 47 and frame 4 goes on with sample 64. A bridged first frame would give
        // zeros.
        std::vector<double> want;
        for (long f = 0; f < frames; ++f)
            for (int i = 0; i < kPerFrame; ++i)
                want.push_back(bridged.count(f) ? (want.empty() ? 0.0 : want.back()) : sample(k, f * kPerFrame + i));
        return want;
    }
    static std::vector<double> trace(CNewScopeView4& view, int k) {
        // m_Data may hold more than is valid, so only the first m_nCount values are taken.
        const CChannel& c = view.Plot4().m_Channel[size_t(k)];
        return {c.m_Data.begin(), c.m_Data.begin() + c.m_nCount};
    }

    // Deliberately not ascending by channel: channel 2 carries 131, so a mix-up of channel order
    // and code order shows in the traces.
    static constexpr std::array<int, 4> kCodes = {128, 131, 130, 129};
    scope4::ScopeCatalogue4 objects;
};

// Faults and bridged frames are numbered from 0 at the start of the stream, independent of the
// sequence number the drive puts in a frame. A fault of {Drop, 3, 2} therefore takes frames 3 and
// 4.
struct FaultCase {
    const char* what;
    std::vector<StreamFault> faults;
    int sequenceStart;
    std::set<long> bridged; // drive frames that the traces hold over
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of FaultCase;
// failures then show the case's name instead of its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.what;
}

// WithParamInterface rather than TestWithParam, since the base fixture already is a test and a
// second test base would clash.
class StreamPage4Faults : public StreamPage4, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StreamPage4Faults, TheTracesHoldTheLastValueOverWhatDidNotArrive) {
    const FaultCase& c = GetParam();
    // The sequence start and the faults are set before the stream begins, as they refer to its
    // first frames.
    link->drive.setStreamSequenceStart(static_cast<std::uint8_t>(c.sequenceStart));
    for (const StreamFault& f : c.faults)
        link->drive.injectStreamFault(f);
    auto view = openView();
    ASSERT_NO_FATAL_FAILURE(streamAnalogue(*view));
    // Twelve frames reach past the last fault of the cases, in frame 6, so a good frame has
    // arrived after each gap and triggered the bridging.
    serveUntil([&] { return view->Plot4().GetSampleCount() >= 12 * kPerFrame; });
    // Stopped before the comparison, so that the count and the traces no longer change while they
    // are read.
    view->OnContinuousSampling();
    // More than twelve frames may have come by then, so the expected trace is as long as what was
    // really taken.
    const long frames = view->Plot4().GetSampleCount() / kPerFrame;
    for (int k : {0, 1})
        EXPECT_EQ(trace(*view, k), bridgedTrace(k, frames, c.bridged)) << "channel " << k + 1;
    view->ClosePage();
}

// In the last case frame 0 has number 251, so frame 4 has 255 and the dropped frames 5 and 6 have
// 0 and 1. Frame 7 arrives with 2, and (2 − 255 − 1) mod 256 = 2 frames to bridge.
INSTANTIATE_TEST_SUITE_P(
    Scope4, StreamPage4Faults,
    ::testing::Values(FaultCase{"no fault", {}, 0, {}},
                      FaultCase{"two frames dropped", {{StreamFault::Drop, 3, 2}}, 0, {3, 4}},
                      FaultCase{"a frame failing its sum", {{StreamFault::CorruptPayload, 2, 1}}, 0, {2}},
                      FaultCase{"noise before frames", {{StreamFault::Garbage, 2, 300}}, 0, {}},
                      FaultCase{"another station's frame", {{StreamFault::WrongStation, 3, 1}}, 0, {3}},
                      FaultCase{"a loss across the sequence wrap", {{StreamFault::Drop, 5, 2}}, 251, {5, 6}}));

TEST_F(StreamPage4, AFullWindowRollsOverWithItsCarryOverAndFilesOfOneSecondKeepEachOther) {
    // Files the page would otherwise overwrite: one for each of the next seconds.
    const std::time_t now = std::time(nullptr);
    // Thirty seconds of names are occupied, so whichever second the two files are written in, the
    // name made from it is already in use.
    std::set<std::string> taken;
    for (std::time_t t = now; t < now + 30; ++t) {
        taken.insert(StreamFileName(folder(), t));
        std::ofstream(StreamFileName(folder(), t)) << "kept";
    }
    auto view = openView();
    ASSERT_NO_FATAL_FAILURE(streamAnalogue(*view, 200));
    // The first frame finds 59990 samples: 10 of its 16 fill the window, 6 begin the next.
    view->Plot4().m_Channel[0].AppendSamples(std::vector<double>(59990, -1.0));
    // The count starts at 59990 and drops when the window rolls over; waiting for a smaller,
    // nonzero count catches the moment after the carry-over.
    serveUntil([&] { return view->Plot4().GetSampleCount() > 0 && view->Plot4().GetSampleCount() < 59990; });
    EXPECT_EQ(view->Plot4().GetSampleCount(), 6);
    // The first frame alone: its samples 0 to 9 went into the full window, and 10 to 15 must be
    // what the new window starts with.
    const std::vector<double> first = bridgedTrace(0, 1, {});
    EXPECT_EQ(trace(*view, 0), std::vector<double>(first.begin() + 10, first.end()));
    // Stopping saves the begun window as well, which makes the second file.
    view->OnContinuousSampling();

    std::vector<std::string> written;
    for (const auto& f : std::filesystem::directory_iterator(folder()))
        if (!taken.count(f.path().string()))
            written.push_back(f.path().string());
    ASSERT_EQ(written.size(), 2u) << "the roll-over file and the stop's";
    // Four bytes is the length of "kept"; another size means the page wrote over the file.
    for (const std::string& name : taken)
        EXPECT_EQ(std::filesystem::file_size(name), 4u) << name << " was overwritten";
    // A directory is listed in no set order. Sorted by name, the file of the full window has to
    // come first, which the 60000 rows below confirm.
    std::sort(written.begin(), written.end());
    WaveDocument full;
    ASSERT_TRUE(ReadWaveFile(written[0], 4, WaveFileUse::Open, full).ok()) << written[0];
    EXPECT_EQ(full.rows, 60000);
    // Row 59989 is the last filler and 59990 the stream's first sample, so the seam has neither a
    // gap nor a repeat.
    EXPECT_EQ(full.channels[0][59989], -1.0);
    EXPECT_EQ(full.channels[0][59990], sample(0, 0));
    EXPECT_EQ(full.channels[0][59999], sample(0, 9));
    view->ClosePage();
}

TEST_F(StreamPage4, TheStopEndsTheWorkerFirstThenWritesTheFileThenStopsTheDriveAndThePollResumes) {
    auto view = openView();
    // The controls a stream locks; those enabled before it are enabled again after it.
    const int locked[] = {1184, 1181, 1182, 1183, 1192, 1203, 1208, 1215, 1219, 1226, 1235, 1239, 1240};
    // Some of these may be disabled before the stream, so the state after it is compared with each
    // control's own earlier state, not with enabled.
    std::map<int, bool> before;
    for (int id : locked)
        before[id] = view->GetDlgItem(id)->isEnabled();
    ASSERT_NO_FATAL_FAILURE(streamAnalogue(*view));
    // While the stream holds the link the status poll must stay off it.
    EXPECT_EQ(sys.m_bPollSuspended, 1);
    EXPECT_EQ(view->Plot4().m_bFixedGrid, 1);
    EXPECT_EQ(view->Control<QComboBox>(CNewScopeView4::kTimeDivListId)->count(), 19);
    for (int id : locked)
        EXPECT_FALSE(view->GetDlgItem(id)->isEnabled()) << id;
    serveUntil([&] { return view->Plot4().GetSampleCount() >= 5 * kPerFrame; });
    // The button stops what runs whatever its caption reads.
    view->SetDlgItemText(kCmdScopeStream, LoadLangString("IDS_NewScopeView_58"));
    link->drive.clearRequests();
    view->OnContinuousSampling();

    // This flag is scope4's own; the six-channel scope has another of the same name outside that
    // namespace.
    EXPECT_EQ(scope4::g_bStreamRun.load(), 0);
    EXPECT_EQ(sys.m_bPollSuspended, 0);
    EXPECT_EQ(sys.m_nStreamState, 0);
    EXPECT_EQ(view->Plot4().m_bFixedGrid, 0);
    for (int id : locked)
        EXPECT_EQ(view->GetDlgItem(id)->isEnabled(), before[id]) << id;
    EXPECT_EQ(view->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_58"));
    EXPECT_FALSE(link->drive.streaming());
    // The drive was told to end the stream, not merely left without a listener.
    EXPECT_EQ(link->drive.reg(kRegControl), 2);
    // Every frame the worker handed over is in the file.
    ASSERT_EQ(filesIn(folder()), 1u);
    WaveDocument doc;
    const auto file = std::filesystem::directory_iterator(folder())->path().string();
    ASSERT_TRUE(ReadWaveFile(file, 4, WaveFileUse::Open, doc).ok());
    // The window stays on the plot after the stop, so it can be compared with the file row by row.
    EXPECT_EQ(doc.rows, view->Plot4().GetSampleCount());
    EXPECT_EQ(doc.channels[0], trace(*view, 0));
    // The poll reads the drive again.
    EXPECT_EQ(sys.PollDriveState(), 1);
    view->ClosePage();
}

// First checks that a live link with foreign frames leaves the stream running and silent, then
// that a dead link ends it with a message.
TEST_F(StreamPage4, AnotherStationsFramesNeverFillTheStoreAndALostLinkStopsTheStreamAndSaysSo) {
    // Every frame after the second comes from another station: nothing is taken, nothing fills.
    for (long frame = 2; frame < 400; ++frame)
        link->drive.injectStreamFault({StreamFault::WrongStation, frame, 1});
    auto view = openView();
    const std::size_t boxes = boxTexts().size();
    ASSERT_NO_FATAL_FAILURE(streamAnalogue(*view));
    // Frames 0 and 1 are this station's own, so the count reaches 32 and has to stay there.
    serveUntil([&] { return view->Plot4().GetSampleCount() >= 2 * kPerFrame; });
    const auto until = std::chrono::steady_clock::now() + 2s; // some 110 frames of 137 bytes
    // Used as a timed wait that keeps serving the page, so a frame wrongly taken would show up.
    // The 398 faults last well beyond these two seconds.
    serveUntil([&] { return std::chrono::steady_clock::now() >= until; });
    // Bridging needs a later good frame to measure the gap against; as none comes, the trace isn't
    // extended.
    EXPECT_EQ(view->Plot4().GetSampleCount(), 2 * kPerFrame);
    EXPECT_EQ(boxTexts().size(), boxes);
    EXPECT_EQ(view->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));

    // The port goes: the worker ends, the page stops as its button does and tells why.
    link->drive.stop();
    serveUntil([&] { return boxTexts().size() > boxes; });
    EXPECT_EQ(boxTexts().back(), FormatLangString("IDS_NewScopeView_53", int(ERR_NO_REPLY)));
    EXPECT_EQ(view->GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_58"));
    EXPECT_EQ(scope4::g_bStreamRun.load(), 0);
    EXPECT_EQ(sys.m_bPollSuspended, 0);
    EXPECT_EQ(sys.m_nStreamState, 0);
    EXPECT_TRUE(view->GetDlgItem(CNewScopeView4::kPeriodEditId)->isEnabled());
    // The two frames received before the loss are still saved.
    EXPECT_EQ(filesIn(folder()), 1u);
    view->ClosePage();
}

TEST_F(StreamPage4, ClosingThePageEndsOnlyItsOwnStream) {
    {
        // The six-channel scope streams: this page, running nothing, leaves it alone.
        sys.m_nStreamState = 2;
        sys.m_bPollSuspended = 1;
        g_bStreamRun = 1;
        auto view = openView();
        link->drive.clearRequests();
        view->ClosePage();
        EXPECT_EQ(sys.m_nStreamState, 2);
        EXPECT_EQ(sys.m_bPollSuspended, 1);
        EXPECT_EQ(g_bStreamRun.load(), 1);
        EXPECT_TRUE(writtenRegisters().empty());
        // Put back by hand, because a stream state of 2 would have the start below refused.
        sys.m_nStreamState = 0;
        sys.m_bPollSuspended = 0;
        g_bStreamRun = 0;
    }
    auto view = openView();
    ASSERT_NO_FATAL_FAILURE(streamAnalogue(*view));
    serveUntil([&] { return view->Plot4().GetSampleCount() >= 3 * kPerFrame; });
    // Closed without pressing the button first, so closing itself has to do everything the stop
    // does.
    view->ClosePage();
    EXPECT_EQ(scope4::g_bStreamRun.load(), 0);
    EXPECT_EQ(sys.m_bPollSuspended, 0);
    EXPECT_EQ(sys.m_nStreamState, 0);
    EXPECT_FALSE(link->drive.streaming());
    EXPECT_EQ(filesIn(folder()), 1u) << "the window is kept as the stop button keeps it";
    view.reset();
}

// While this page streams the link shows offline; the six-channel page's starts are refused
// naming this page, not the link.
TEST_F(StreamPage4, WhileThisPageStreamsTheOtherPageNamesIt) {
    auto view = openView();
    ASSERT_NO_FATAL_FAILURE(streamAnalogue(*view));
    serveUntil([&] { return view->Plot4().GetSampleCount() >= kPerFrame; });
    // Set after the start, which an offline link would refuse. With it the other page has two
    // reasons to refuse, and must give the one that names this page.
    sys.m_bOnline = 0; // as the status poll shows a link a stream holds
    CNewScopeView six(sys);
    six.OnInitialUpdate();
    const std::string told = FormatLangString("IDS_NewScopeView_118", LoadLangString(CNewScopeView4::kTitleKey));
    // Makes sure the title really is filled in; otherwise the comparisons below would also pass
    // with the bare text.
    EXPECT_NE(told, LoadLangString("IDS_NewScopeView_118"));
    // Both ways to start on the other page, each of which must give exactly one box.
    for (int command : {kCmdScopeSingleShot, kCmdScopeStream}) {
        const std::size_t boxes = boxTexts().size();
        six.OnCommand(command);
        ASSERT_EQ(boxTexts().size(), boxes + 1) << command;
        EXPECT_EQ(boxTexts().back(), told) << command;
    }
    EXPECT_EQ(sys.m_nStreamState, 2) << "this page's stream goes on";
    // Online again before the stop, so that this page ends its stream with the link in its normal
    // state.
    sys.m_bOnline = 1;
    view->OnContinuousSampling();
    six.ClosePage();
    view->ClosePage();
}

TEST_F(StreamPage4, ThePageStreamingInEachLanguage) {
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        app.SelectLanguage(language);
        // streamAnalogue looks up the sources by name, so the names must be loaded again after
        // each change of language.
        ASSERT_TRUE(objects.LoadChannelCatalogue(sys)); // the catalogue of the language
        auto frame = std::make_unique<CNewScopeFrame4>();
        frame->resize(1366, 768);
        frame->show();
        // The frame owns the view; the reference is valid only as long as the frame of this pass.
        CNewScopeView4& view = *frame->View();
        view.m_strStreamFolder = folder();
        for (int k = 0; k < 4; ++k)
            dynamic_cast<CColourPicker*>(view.GetDlgItem(CNewScopeView4::Slots()[size_t(k)].colour))
                ->SetColour(std::array<std::uint32_t, 4>{0x00FFFF, 0x00FF00, 0xFF00FF, 0xFFFF00}[size_t(k)]);
        // The colours were set by code, not picked by a user, so the page is told of them by the
        // message a pick would send.
        view.SendMessage(platform::ui::WM_COLOURPICKED);
        ASSERT_NO_FATAL_FAILURE(streamAnalogue(view, 20));
        serveUntil([&] { return view.Plot4().GetSampleCount() >= 40 * kPerFrame; });
        // Lets pending updates run, so the picture shows the latest samples.
        QCoreApplication::processEvents();
        std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
        EXPECT_TRUE(platform::ui::renderToPng(frame.get(), std::string(KESTRION_SCREENSHOT_DIR) +
                                                               "/scope4_stream_" + language + ".png"));
        expectTextsFit(frame.get(), language, true);
        // Stopped, the plot draws its own time grid again, one set of at most eleven lines.
        view.OnContinuousSampling();
        QCoreApplication::processEvents();
        EXPECT_EQ(view.Plot4().m_bFixedGrid, 0);
        // The fixed grid of the stream must not remain beside the plot's own, or there would be
        // more lines than this.
        EXPECT_LE(view.Plot4().ComputeGrid().columns.size(), 11u);
        EXPECT_TRUE(platform::ui::renderToPng(frame.get(), std::string(KESTRION_SCREENSHOT_DIR) +
                                                               "/scope4_stream_stopped_" + language + ".png"));
        view.ClosePage();
    }
}

} // namespace
