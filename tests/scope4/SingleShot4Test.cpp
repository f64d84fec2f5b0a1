// The four-channel page's single shot against the simulated drive set up for four channels,
// offscreen: the set-up words each drive takes, the waveform of each layout and its automatic
// file, failures, stops and restarts, the drive's rate, and the page during a capture.

#include "PageDriving.h"
#include "ScopePage4Fixture.h"

#include "CNewScopeFrame4.h"
#include "CNewScopeView4.h"
#include "LangText.h"
#include "SampleDecoding4.h"
#include "ScopeCatalogue4.h"
#include "ScopePageState4.h"
#include "ScopeSettings.h"
#include "TextFit.h"
#include "TriggerSetup4.h"
#include "drivesim/Sampling.h"
#include "platform/IniProfile.h"
#include "platform/ui/WindowText.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <filesystem>

namespace {

using drivesim::Fault;
constexpr int kForever = drivesim::DriveSim::kForever;
constexpr unsigned kRegControl = 0x161E;

drivesim::Config fourChannelDrive(const char* model = "KX520B", int baud = 115200) {
    drivesim::Config config = driveConfig(model, baud);
    config.captureRegions = drivesim::CaptureRegions::FourChannel;
    config.capturePoints = 4096;
    config.capturePointsKind10 = 8192;
    return config;
}

class SingleShot4 : public ScopePage4Fixture {
protected:
    // The page with the analogue objects of codes 128 to 131 on channels 1 to 4 (or what is
    // given), in layout item `layout`, period 10.
    std::unique_ptr<CNewScopeView4> openView(int layout = 0, std::array<int, 4> codes = {128, 129, 130, 131}) {
        auto view = openPage();
        choose(*view, layout, codes);
        return view;
    }
    // The page started on a drive whose capture waits for trigger A until the test fires it.
    std::unique_ptr<CNewScopeView4> startWaitingCapture() {
        drivesim::Config config = fourChannelDrive();
        config.triggerMs = kForever;
        connect(config);
        scope4::g_TriggerWords4 = {0x8001, 0, 0, 0, 0, 0, 0, 0};
        auto view = openView();
        view->OnSingleSampling();
        return view;
    }
    void choose(CNewScopeView4& view, int layout, std::array<int, 4> codes) {
        view.Control<QComboBox>(CNewScopeView4::kLayoutListId)->setCurrentIndex(layout);
        catalogue4.LoadChannelCatalogue(sys);
        for (int k = 0; k < 4; ++k) {
            auto* list = view.Control<QComboBox>(CNewScopeView4::Slots()[size_t(k)].source);
            const int code = codes[size_t(k)];
            const std::string name = code < kFirstAnalogueCode ? catalogue4.GetObjectName(code)
                                                               : catalogue4.GetCatalogueName(code);
            const int entry = list->findText(QString::fromStdString(name));
            ASSERT_GE(entry, 0) << name;
            list->setCurrentIndex(entry);
        }
        view.Control<QLineEdit>(CNewScopeView4::kPeriodEditId)->setText("10");
    }
    // Presses 1240 and serves the page until the capture ended, whichever way.
    void capture(CNewScopeView4& view) {
        view.m_bWaveShown = 0;
        view.OnSingleSampling();
        serveUntil([&] { return !view.Capturing() && sys.m_bScopeSampling == 0; });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The page is idle and every flag a capture sets is clear.
    void expectIdle(CNewScopeView4& view, const std::string& what) {
        EXPECT_FALSE(view.Capturing()) << what;
        EXPECT_EQ(view.GetDlgItemText(kCmdScopeSingleShot), LoadLangString("IDS_NewScopeView_45")) << what;
        EXPECT_TRUE(view.GetDlgItem(kCmdScopeStream)->isEnabled()) << what;
        EXPECT_TRUE(view.GetDlgItem(CNewScopeView4::kPeriodEditId)->isEnabled()) << what;
        EXPECT_TRUE(view.GetDlgItem(CNewScopeView4::kLayoutListId)->isEnabled()) << what;
        EXPECT_FALSE(view.findChild<QProgressBar*>()->isVisible()) << what;
        EXPECT_EQ(sys.m_bScopeSampling, 0) << what;
        EXPECT_EQ(sys.m_bRefreshStopped, 0) << what;
    }
    // The writes (register, value) of function 0x06 in the request log, in order.
    std::vector<RegisterWrite> writes() const {
        std::vector<RegisterWrite> out;
        for (const auto& f : askedOf(link->drive, sys.m_Port))
            if (f.size() >= 6 && f[1] == 0x06)
                out.push_back({unsigned(f[2] << 8 | f[3]), std::uint16_t(f[4] << 8 | f[5])});
        return out;
    }
    // What the drive simulates for channel k's object in a capture, as the page shows it.
    std::vector<double> simulated(int code, int width, int count) {
        const CChannelInfo& info =
            catalogue4.m_ChannelCatalogue[size_t(FindCatalogueEntry(catalogue4.m_ChannelCatalogue,
                                                                     catalogue4.GetCatalogueName(code)))];
        std::vector<double> want;
        for (long i = 0; i < count; ++i) {
            const std::uint32_t raw = drivesim::sampleValue(code, i, width);
            want.push_back(width == 16 ? ConvertSample16(std::uint16_t(raw), info.m_bSigned != 0, info.m_fScale)
                                       : ConvertSample32(raw, info.m_bSigned != 0, info.m_fScale));
        }
        return want;
    }
    static std::vector<double> trace(const CChannel& c) {
        return std::vector<double>(c.m_Data.begin(), c.m_Data.begin() + c.m_nCount);
    }
    std::size_t boxCount() const { return boxTexts().size(); }

    scope4::ScopeCatalogue4 catalogue4;
};

struct DriveCase {
    const char* what;
    const char* model;
    int axis;
    int statusWord;
    bool extension;
    unsigned base, extensionBase;
};

void PrintTo(const DriveCase& c, std::ostream* os) {
    *os << c.what;
}

class SetUpWords4 : public SingleShot4, public ::testing::WithParamInterface<DriveCase> {};

// Drives that take the two extension words and drives that do not, on one axis or on axis 2 of
// a multi-axis drive: the request log holds exactly the block's writes, extension words first.
TEST_P(SetUpWords4, GoToTheDrivesRegistersByItsStatusWordAndType) {
    const DriveCase& c = GetParam();
    connect(fourChannelDrive(c.model), c.axis);
    link->drive.setReg(sys.m_bMultiAxis ? 0x8C26 : 0x1826, std::uint16_t(c.statusWord));
    ASSERT_EQ(sys.PollDriveState(), 1);
    scope4::g_TriggerWords4 = {0x8003, 0x1234, 0x0102, 0xFFFE, 1, 300, 0x0005, 0xFFFF};
    auto view = openView(0);
    link->drive.clearRequests();
    capture(*view);
    std::vector<RegisterWrite> want;
    if (c.extension)
        want = {{c.extensionBase, 0x0005}, {c.extensionBase + 1, 0xFFFF}};
    const std::uint16_t words[11] = {0, 10, 128 << 8 | 129, 130 << 8 | 131, 0x8003, 0x1234, 0x0102, 0xFFFE, 1, 300, 1};
    for (unsigned i = 0; i < 11; ++i)
        want.push_back({c.base + i, words[i]});
    const std::vector<RegisterWrite> got = writes();
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<RegisterWrite>(got.begin(), got.begin() + std::ptrdiff_t(want.size())), want);
    EXPECT_EQ(view->Plot4().m_Channel[0].m_nCount, 1000);
    expectIdle(*view, c.what);
    view->ClosePage();
}

INSTANTIATE_TEST_SUITE_P(
    Scope4, SetUpWords4,
    ::testing::Values(DriveCase{"status word 3105", "KX520B", 0, 3105, false, 0x1614, 0x1625},
                      DriveCase{"status word 3106", "KX520B", 0, 3106, true, 0x1614, 0x1625},
                      DriveCase{"type 32 with 3105", "KX210A", 0, 3105, true, 0x1614, 0x1625},
                      DriveCase{"multi-axis drive, axis 2", "KX620B", 2, 3105, false, 0x8A14 + 0x2000,
                                0x8A25 + 0x2000},
                      DriveCase{"multi-axis drive, axis 2, 3106", "KX620B", 2, 3106, true, 0x8A14 + 0x2000,
                                0x8A25 + 0x2000}));

// Each layout's capture shows the drive's samples: 1000 per channel of 4096 points (four
// channels), 4000 for one 16-bit channel, 2000 for one 32-bit channel, and all 1024 the four
// 32-bit channels of 8192 points decode. The automatic file opens to the same traces.
TEST_F(SingleShot4, EachLayoutShowsTheDrivesSamplesAndItsFileReopensThem) {
    connect(fourChannelDrive());
    struct Case {
        int layout;
        std::array<int, 4> widths;
        int shown;
        int blocks;
    } cases[] = {
        {0, {16, 16, 16, 16}, 1000, 64}, {1, {32, 0, 16, 16}, 1000, 64}, {2, {32, 0, 32, 0}, 1000, 64},
        {3, {16, 0, 0, 0}, 4000, 64},    {4, {32, 0, 0, 0}, 2000, 64},   {5, {32, 32, 32, 32}, 1024, 128},
    };
    auto view = openView();
    auto* progress = view->findChild<QProgressBar*>();
    const std::array<int, 4> codes = {128, 129, 130, 131};
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        choose(*view, c.layout, codes);
        capture(*view);
        ASSERT_EQ(view->m_bWaveShown, 1);
        EXPECT_EQ(progress->maximum(), c.blocks);
        EXPECT_EQ(progress->value(), c.blocks);
        for (int k = 0; k < 4; ++k) {
            const CChannel& got = view->Plot4().m_Channel[size_t(k)];
            const int width = c.widths[size_t(k)];
            EXPECT_EQ(got.m_nCount, width ? c.shown : 0) << "channel " << k + 1;
            if (width) {
                EXPECT_EQ(trace(got), simulated(codes[size_t(k)], width, c.shown)) << "channel " << k + 1;
            }
        }
        expectIdle(*view, "layout " + std::to_string(c.layout));

        ASSERT_FALSE(view->m_Browse.names.empty());
        const std::string file = program.path() + "ScopeData/" + view->m_Browse.names.back();
        auto reopened = openView();
        ASSERT_TRUE(reopened->ParseWaveFile(file));
        for (int k = 0; k < 4; ++k) {
            const std::vector<double> a = trace(view->Plot4().m_Channel[size_t(k)]);
            const std::vector<double> b = trace(reopened->Plot4().m_Channel[size_t(k)]);
            ASSERT_EQ(a.size(), b.size()) << "channel " << k + 1;
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR(a[i], b[i], 0.0006) << "channel " << k + 1 << " sample " << i;
        }
        EXPECT_DOUBLE_EQ(reopened->Plot4().m_dSamplePeriod, view->Plot4().m_dSamplePeriod);
        reopened->ClosePage();
    }
    view->ClosePage();
}

// After a single shot the page is titled by the file the capture was saved to, as after opening it.
TEST_F(SingleShot4, AfterASingleShotThePageIsTitledByItsAutomaticFile) {
    connect(fourChannelDrive());
    QMdiArea area;
    auto frame = openFrame("EnglishUS");
    CNewScopeView4& view = *frame->View();
    QMdiSubWindow* page = area.addSubWindow(frame.release());
    page->setWindowTitle("before");
    choose(view, 0, {128, 129, 130, 131});
    capture(view);
    ASSERT_FALSE(view.m_Browse.names.empty());
    EXPECT_EQ(page->windowTitle().toStdString(), program.path() + "ScopeData/" + view.m_Browse.names.back());
    view.ClosePage();
}

// Channels 3 and 4 on the DI and DO words feed the bit traces, with the bits chosen for them.
TEST_F(SingleShot4, ChannelsThreeAndFourOnTheDrivesWordsFeedTheBitTraces) {
    connect(fourChannelDrive());
    auto view = openView(0, {128, 129, kCodeDI, kCodeDO});
    view->SetSlotBitSelection(3, 0x0005);
    capture(*view);
    const CDIDOChannel& di = view->Plot4().m_DI;
    ASSERT_EQ(di.GetCount(), 1000);
    EXPECT_EQ(view->Plot4().m_DO.GetCount(), 1000);
    EXPECT_EQ(di.GetBitCount(), 2);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(di.GetBit(0, i), int(drivesim::sampleValue(kCodeDI, i, 16) & 1)) << i;
    EXPECT_EQ(view->Plot4().m_Channel[2].m_nCount, 0);
    view->ClosePage();
}

// A capture of 256 points (4 blocks) with a fault on the line: the fault's message with its code,
// the page idle, no flag left set; nine failed tries of a block are followed by a good one.
TEST_F(SingleShot4, AFailureSaysWhyWithItsCodeAndLeavesThePageIdle) {
    struct Case {
        const char* what;
        Fault fault;
        int skip;
        int times;
        const char* key; // nullptr: the capture succeeds
        unsigned long code;
    } cases[] = {
        {"set-up word refused", Fault::exception(4).onRegister(0x1617), 0, kForever, "IDS_NewScopeView_56", 4},
        {"set-up word unanswered", Fault::silence().onRegister(0x1614), 0, kForever, "IDS_NewScopeView_56", 4098},
        {"block: the drive's own error", Fault::driveError(0x1234).onBlockRequests(), 0, kForever,
         "IDS_NewScopeView_53", 0x1234},
        {"block: bad sum", Fault::badCrc().onBlockRequests(), 0, kForever, "IDS_NewScopeView_53", 4099},
        {"block: unanswered", Fault::silence().onBlockRequests(), 1, kForever, "IDS_NewScopeView_53", 4096},
        {"block: wrong length", Fault::truncate(60).onBlockRequests(), 0, kForever, "IDS_NewScopeView_53", 4101},
        {"first ring position unreadable", Fault::exception(2).onRegister(0x161D).onFunction(0x03), 0, kForever,
         "IDS_NewScopeView_54", 2},
        {"second ring position unanswered", Fault::silence().onRegister(0x1620), 0, kForever,
         "IDS_NewScopeView_55", 4098},
        {"nine failed tries of a block", Fault::badCrc().onBlockRequests(), 2, 9, nullptr, 0},
    };
    drivesim::Config config = fourChannelDrive();
    config.capturePoints = 256;
    connect(config);
    ASSERT_TRUE(platform::iniWriteString(ScopeSettingsPath(program.path(), kFourChannelSettings), "NewScopePoints",
                                         "count", "256"));
    auto view = openView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link->drive.clearFaults();
        link->drive.injectFault(c.fault, c.skip, c.times);
        const std::size_t boxes = boxCount();
        capture(*view);
        if (c.key) {
            ASSERT_EQ(boxCount(), boxes + 1);
            EXPECT_EQ(boxTexts().back(), FormatLangString(c.key, int(c.code)));
            EXPECT_EQ(view->m_bWaveShown, 0);
        } else {
            EXPECT_EQ(boxCount(), boxes);
            EXPECT_EQ(view->m_bWaveShown, 1);
        }
        expectIdle(*view, c.what);
    }
    view->ClosePage();
}

// 1240 stops a capture during its upload whatever the button reads; a start right after the
// stop runs a capture of its own to its end.
TEST_F(SingleShot4, AStopDuringTheUploadEndsWithoutDataAndAStartRightAfterCaptures) {
    connect(fourChannelDrive("KX520B", 57600));
    auto view = openView();
    auto* progress = view->findChild<QProgressBar*>();
    view->OnSingleSampling();
    EXPECT_EQ(sys.m_bRefreshStopped, 1);
    serveUntil([&] { return progress->value() >= 3; });
    // The caption no longer tells start from stop: a button reading the start text still stops.
    view->SetDlgItemText(kCmdScopeSingleShot, LoadLangString("IDS_NewScopeView_45"));
    view->OnSingleSampling();
    expectIdle(*view, "stopped");
    EXPECT_EQ(view->m_bWaveShown, 0);
    EXPECT_EQ(view->Plot4().m_Channel[0].m_nCount, 0);
    const std::vector<RegisterWrite> written = writes();
    EXPECT_EQ(written.back(), (RegisterWrite{kRegControl, 2}));
    const auto requests = link->drive.requests();
    const auto blocks =
        std::count_if(requests.begin(), requests.end(), [](const auto& f) { return f.size() > 1 && f[1] == 0x7B; });
    EXPECT_LT(blocks, 64);

    capture(*view);
    EXPECT_EQ(view->m_bWaveShown, 1);
    EXPECT_EQ(view->Plot4().m_Channel[0].m_nCount, 1000);
    expectIdle(*view, "captured");
    view->ClosePage();
}

// A capture waiting for its trigger is stopped and started again at once: one worker, which
// takes the trigger of the new capture.
TEST_F(SingleShot4, AStartRightAfterAStopWaitsForTheOldWorker) {
    auto view = startWaitingCapture();
    view->OnSingleSampling();
    view->OnSingleSampling();
    EXPECT_TRUE(view->Capturing());
    EXPECT_EQ(scope4::g_bSingleShotRun.load(), 1);
    link->drive.fireTrigger();
    serveUntil([&] { return !view->Capturing() && sys.m_bScopeSampling == 0; });
    EXPECT_EQ(view->Plot4().m_Channel[0].m_nCount, 1000);
    expectIdle(*view, "captured");
    view->ClosePage();
}

// The base tick follows the drive's rate; a rate of 0 shows "Unknow" and keeps the tick.
TEST_F(SingleShot4, TheTickFollowsTheDrivesRate) {
    connect(fourChannelDrive());
    auto view = openView();
    struct Case {
        unsigned rate;
        std::string label;
        double tickMs;
    } cases[] = {
        {4000, LoadLangString("IDS_NewScopeView_32"), 0.25},
        {0, "Unknow", 0.25},
        {16000, LoadLangString("IDS_NewScopeView_30"), 0.0625},
        {10000, FormatLangString("IDS_NewScopeView_33", 100.0), 0.1},
    };
    for (const Case& c : cases) {
        link->drive.setReg(unsigned(sys.m_nRegSampleRate.load()), std::uint16_t(c.rate));
        capture(*view);
        EXPECT_EQ(view->GetDlgItemText(CNewScopeView4::kTickLabelId), c.label) << c.rate;
        EXPECT_DOUBLE_EQ(view->m_dTickMs, c.tickMs) << c.rate;
        EXPECT_DOUBLE_EQ(view->Plot4().m_dSamplePeriod, 10 * c.tickMs) << c.rate;
    }
    view->ClosePage();
}

// A period typed into the edit and started from the toolbar: 0 is refused with nothing sent, 10000
// and more are sent as 9999 after the edit's message.
TEST_F(SingleShot4, ThePeriodIsRefusedOrHeldToNineThousandNineHundredNinetyNine) {
    connect(fourChannelDrive());
    CNewScopeFrame4 frame;
    CNewScopeView4& view = *frame.View();
    choose(view, 0, {128, 129, 130, 131});
    struct Case {
        const char* typed;
        const char* key;
        int sent; // -1: nothing written
    } cases[] = {{"0", "IDS_NewScopeView_48", -1}, {"10000", "IDS_NewScopeView_111", 9999},
                 {"70000", "IDS_NewScopeView_111", 9999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view.Control<QLineEdit>(CNewScopeView4::kPeriodEditId)->setText(c.typed);
        link->drive.clearRequests();
        const std::size_t boxes = boxCount();
        frame.ToolAction(kCmdScopeSingleShot)->trigger();
        serveUntil([&] { return !view.Capturing() && sys.m_bScopeSampling == 0; });
        ASSERT_GT(boxCount(), boxes);
        EXPECT_EQ(boxTexts()[boxes], LoadLangString(c.key));
        const std::vector<RegisterWrite> written = writes();
        if (c.sent < 0) {
            EXPECT_TRUE(written.empty());
            continue;
        }
        ASSERT_GE(written.size(), 2u);
        EXPECT_EQ(written[written[0].reg == 0x1614 ? 1 : 3], (RegisterWrite{0x1615, std::uint16_t(c.sent)}));
        EXPECT_EQ(view.GetDlgItemText(CNewScopeView4::kPeriodEditId), std::to_string(c.sent));
        EXPECT_FALSE(frame.ToolAction(kCmdScopeSingleShot)->isChecked());
    }
    view.ClosePage();
}

// Another scope's capture or stream refuses the start with its message; nothing is written.
TEST_F(SingleShot4, AnotherScopesCaptureOrStreamRefusesTheStart) {
    connect(fourChannelDrive());
    auto view = openView();
    for (int which = 0; which < 2; ++which) {
        (which == 0 ? sys.m_bScopeSampling : sys.m_nStreamState) = which == 0 ? 1 : 2;
        link->drive.clearRequests();
        const std::size_t boxes = boxCount();
        view->OnSingleSampling();
        ASSERT_EQ(boxCount(), boxes + 1);
        EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_NewScopeView_116"));
        EXPECT_TRUE(writes().empty());
        EXPECT_FALSE(view->Capturing());
        sys.m_bScopeSampling = 0;
        sys.m_nStreamState = 0;
    }
    view->ClosePage();
}

// Closing the page while a capture waits for its trigger stops and joins its worker and clears
// what the capture set.
TEST_F(SingleShot4, ClosingThePageDuringACaptureStopsItAndClearsItsFlags) {
    auto view = startWaitingCapture();
    EXPECT_EQ(sys.m_bScopeSampling, 1);
    EXPECT_EQ(sys.m_bRefreshStopped, 1);
    view->ClosePage();
    EXPECT_EQ(sys.m_bScopeSampling, 0);
    EXPECT_EQ(sys.m_bRefreshStopped, 0);
    EXPECT_EQ(scope4::g_bSingleShotRun.load(), 0);
    view.reset();
}

// The page during an upload, in each language; the finished capture of the first language is the
// README's picture.
TEST_F(SingleShot4, ThePageDuringAndAfterACaptureInEachLanguage) {
    connect(fourChannelDrive("KX520B", 19200));
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        auto frame = openFrame(language);
        CNewScopeView4& view = *frame->View();
        // Two analogue objects and the DI and DO words, four bits of each traced.
        choose(view, 0, {128, 131, kCodeDI, kCodeDO});
        view.SetSlotBitSelection(3, 0x000F);
        view.SetSlotBitSelection(4, 0x00F0);
        auto* progress = view.findChild<QProgressBar*>();
        view.OnSingleSampling();
        EXPECT_TRUE(frame->ToolAction(kCmdScopeSingleShot)->isChecked());
        EXPECT_EQ(view.GetDlgItemText(kCmdScopeSingleShot), LoadLangString("IDS_NewScopeView_50"));
        serveUntil([&] { return progress->value() >= 20; });
        EXPECT_TRUE(progress->isVisible());
        EXPECT_TRUE(progress->text().startsWith(QString::fromStdString(LoadLangString("IDS_NewScopeView_66"))));
        EXPECT_TRUE(platform::ui::renderToPng(frame.get(), std::string(KESTRION_SCREENSHOT_DIR) +
                                                               "/scope4_capture_" + language + ".png"));
        expectTextsFit(frame.get(), language, true);
        serveUntil([&] { return !view.Capturing() && sys.m_bScopeSampling == 0; });
        QCoreApplication::processEvents();
        EXPECT_FALSE(frame->ToolAction(kCmdScopeSingleShot)->isChecked());
        EXPECT_TRUE(platform::ui::renderToPng(frame.get(), std::string(KESTRION_SCREENSHOT_DIR) +
                                                               "/scope4_single_shot_" + language + ".png"));
        view.ClosePage();
    }
}

} // namespace
