// The six-channel scope page: its rules as tables, and the page against the simulated drive.

#include "AcquisitionFixture.h"

#include "CNewScopeFrame.h"
#include "CNewScopeView.h"
#include "LangText.h"
#include "ScopePageLogic.h"
#include "TranslateWindow.h"
#include "platform/ui/WindowText.h"

#include "CColourPicker.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

TEST(ScopePageRules, CommandsFollowStreamWaveOnlineAndAxes) {
    struct Case {
        int id;
        ScopeCommandState state;
        bool enabled;
    } cases[] = {
        {kCmdScopeOpen, {false, false, false, false}, true},
        {kCmdScopeOpen, {true, true, true, false}, false},
        {kCmdScopeSingleShot, {true, false, true, false}, false},
        {kCmdScopeCursor, {false, false, true, false}, false},
        {kCmdScopeCursor, {false, true, false, false}, true},
        {kCmdScopeZoom, {true, true, false, false}, false},
        {kCmdScopeReadout, {true, true, false, false}, true},
        {kCmdScopeReadout, {false, false, false, false}, false},
        {kCmdScopePrevious, {true, false, false, true}, true},
        {kCmdScopeObjects, {false, false, true, false}, true},
        {kCmdScopeObjects, {false, false, true, true}, false},
        {kCmdScopeObjects, {false, false, false, false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScopeCommandEnabled(c.id, c.state), c.enabled)
            << c.id << " stream " << c.state.streamRunning;
}

TEST(ScopePageRules, ToolbarHasFifteenCommandsInOrder) {
    std::vector<int> ids;
    for (const ToolEntry& e : ScopeToolEntries())
        if (e.id)
            ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<int>{2000, 2001, 2002, 2008, 2003, 2004, 2005, 2006, 32890, 32891, 32868,
                                     2040, 2007, 1239, 1240}));
}

TEST(ScopePageRules, LayoutSharesTheSpareWidthAsGaps) {
    struct Case {
        int width, height;
        int plotRight, plotBottom, boxTop;
        std::array<int, 9> lefts;
    } cases[] = {
        {1366, 700, 1350, 550, 574, {10, 158, 310, 462, 614, 766, 918, 1070, 1252}},
        // Too narrow: the gaps turn negative and the boxes overlap.
        {1000, 605, 990, 450, 474, {10, 113, 220, 327, 434, 541, 648, 755, 886}},
    };
    for (const Case& c : cases) {
        const ScopePageGeometry g = LayoutScopePage(c.width, c.height, 16, 120, 124, 150, 104);
        EXPECT_EQ(g.plotLeft, 10);
        EXPECT_EQ(g.plotRight, c.plotRight) << c.width;
        EXPECT_EQ(g.plotBottom, c.plotBottom) << c.width;
        EXPECT_EQ(g.boxTop, c.boxTop) << c.width;
        EXPECT_EQ(g.boxLeft, c.lefts) << c.width;
    }
}

TEST(ScopePageRules, TimeListTenthsOfTheRecord) {
    struct Case {
        int count;
        double period;
        size_t entries;
        const char* second;
        const char* last;
    } cases[] = {
        {1000, 0.125, 100, "12.3750", "0.1250"},
        {1550, 0.125, 101, "18.7500", "0.1875"},
        {150, 0.25, 101, "2.5000", "0.0250"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> e = TimeDivEntries(c.count, c.period, "all");
        ASSERT_EQ(e.size(), c.entries) << c.count;
        EXPECT_EQ(e[0], "all");
        EXPECT_EQ(e[1], c.second) << c.count;
        EXPECT_EQ(e.back(), c.last) << c.count;
    }
}

TEST(ScopePageRules, LayoutsUseTheirSlots) {
    const std::array<std::array<bool, 6>, 6> table = {{
        {true, true, true, true, true, true},
        {true, false, true, true, true, true},
        {true, false, true, false, true, false},
        {true, false, false, false, false, false},
        {true, false, false, false, false, false},
        {true, true, true, true, true, true},
    }};
    for (int item = 0; item < 6; ++item)
        for (int slot = 0; slot < 6; ++slot)
            EXPECT_EQ(SlotInLayout(item, slot), table[size_t(item)][size_t(slot)]) << item << " " << slot;
}

class ScopeTickLabel : public AcquisitionFixture {};

TEST_F(ScopeTickLabel, RatesGiveTheirLabelsAndZeroKeepsTheTick) {
    struct Case {
        unsigned long rate;
        std::string label;
        double tick;
    } cases[] = {
        {16000, "×62.5us", 0.0625}, {8000, "×125us", 0.125}, {4000, "×250us", 0.25},
        {20000, "×50.0us", 0.05},   {0, "Unknow", 0.05},
    };
    double tick = 0.125;
    for (const Case& c : cases) {
        EXPECT_EQ(TickLabelFor(c.rate, tick), c.label) << c.rate;
        EXPECT_DOUBLE_EQ(tick, c.tick) << c.rate;
    }
}

// The page on a program folder with the delivered catalogues, against the simulated drive.
class ScopePage : public AcquisitionFixture {
protected:
    void SetUp() override {
        AcquisitionFixture::SetUp();
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                              std::filesystem::copy_options::recursive);
    }
    // Runs the page's events until the capture's worker is gone (ctest's timeout ends a hang).
    static void settleCapture(CNewScopeView& view) {
        while (!view.m_bWaveShown) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(ScopePage, ASingleShotShowsThousandSampleTracesOfTheDrive) {
    connect(driveConfig());
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        app.SelectLanguage(language);
        // The whole page at 1366 × 768, toolbar and all.
        auto* frame = new CNewScopeFrame;
        frame->resize(1366, 768);
        frame->show();
        CNewScopeView& view = *frame->View();
        // Six analogue objects, one per slot, past NULL, DI and DO.
        for (int k = 0; k < 6; ++k) {
            auto* list = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::Slots()[size_t(k)].source));
            ASSERT_NE(list, nullptr);
            list->setCurrentIndex(k < 2 ? 4 + k : 5 + k);
        }
        view.OnSingleShot();
        settleCapture(view);
        const CChannel& first = view.Plot().m_Channels[0];
        ASSERT_EQ(first.m_nCount, 1000) << language;
        ASSERT_GE(g_ScopeSamples.channels[0].size(), 1000u);
        EXPECT_TRUE(std::equal(first.m_Data.begin(), first.m_Data.begin() + 1000,
                               g_ScopeSamples.channels[0].begin()));
        EXPECT_EQ(view.Plot().m_nEnd, 1000);
        auto* timeDiv = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::kTimeDivListId));
        ASSERT_EQ(timeDiv->count(), 100);
        // The drive's rate sets the tick; the list's longest entry is 99 tenths of the record.
        EXPECT_EQ(view.GetDlgItemText(CNewScopeView::kTickLabelId), TickLabelFor(16000, view.m_dTickMs));
        EXPECT_EQ(timeDiv->itemText(1).toStdString(),
                  QString::asprintf("%.4f", 99 * view.Plot().m_dSamplePeriod).toStdString());
        // The value list of slot 1 shows the tenth of its channel's range.
        const auto [lo, hi] = view.Plot().m_Channels[0].GetRange();
        EXPECT_EQ(qobject_cast<QComboBox*>(view.GetDlgItem(1189))->currentText().toDouble(), (hi - lo) / 10);
        EXPECT_EQ(sys.m_bScopeSampling, 0);
        EXPECT_EQ(view.GetDlgItemText(kCmdScopeSingleShot), LoadLangString("IDS_NewScopeView_45"));
        std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
        EXPECT_EQ(frame->ToolAction(kCmdScopeOpen)->toolTip().toStdString(),
                  LoadLangString("IDS_NewScopeFrame_1"));
        EXPECT_TRUE(frame->ToolBar()->isVisible());
        platform::ui::renderToPng(frame,
                                  std::string(KESTRION_SCREENSHOT_DIR) + "/scope_page_" + language + ".png");
        view.ClosePage();
        delete frame;
    }
}

// Six analogue objects, one per slot, past NULL, DI and DO; then a single shot to its end.
void captureOnce(CNewScopeView& view) {
    for (int k = 0; k < 6; ++k) {
        auto* list = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::Slots()[size_t(k)].source));
        list->setCurrentIndex(k < 2 ? 4 + k : 5 + k);
    }
    view.m_bWaveShown = 0;
    view.OnSingleShot();
    while (!view.m_bWaveShown) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

std::vector<double> firstTrace(CNewScopeView& view, int count) {
    const CChannel& c = view.Plot().m_Channels[0];
    return std::vector<double>(c.m_Data.begin(), c.m_Data.begin() + count);
}

void expectNear(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 0.0006) << i;
}

TEST_F(ScopePage, AutomaticFilesOpenCompareAndBrowse) {
    connect(driveConfig());
    CNewScopeView view(sys);
    view.resize(1366, 648);
    view.OnInitialUpdate();
    std::vector<std::vector<double>> captured;
    for (int i = 0; i < 3; ++i) {
        captureOnce(view);
        ASSERT_EQ(view.Plot().m_Channels[0].m_nCount, 1000);
        captured.push_back(firstTrace(view, 1000));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(view.m_Browse.names.size(), 3u);
    const std::string folder = program.path() + "ScopeData/";
    const std::string newest = folder + view.m_Browse.names[2];

    // Zoom mode rests the scale controls and the scroll bar; the open command leaves it.
    view.SendMessage(platform::ui::WM_COMMAND, kCmdScopeZoom);
    EXPECT_EQ(view.Plot().m_bZoomMode, 1);
    EXPECT_FALSE(view.GetDlgItem(1189)->isEnabled());
    EXPECT_FALSE(view.GetDlgItem(CNewScopeView::kScrollBarId)->isEnabled());

    // The newest automatic file opens to the same traces.
    view.Plot().m_Traces.resetAll();
    ui->answerFiles({newest});
    view.OnOpenWave();
    ASSERT_EQ(view.Plot().m_Channels[0].m_nCount, 1000);
    expectNear(firstTrace(view, 1000), captured[2]);
    EXPECT_EQ(view.Plot().m_bCompare, 0);
    EXPECT_EQ(view.Plot().m_bZoomMode, 0);
    EXPECT_TRUE(view.GetDlgItem(1189)->isEnabled());

    // The oldest compares in grey over it.
    ui->answerFiles({folder + view.m_Browse.names[0]});
    view.OnCompareWave();
    EXPECT_EQ(view.Plot().m_bCompare, 1);
    const CChannel& cmp = view.Plot().m_CmpChannels[0];
    EXPECT_EQ(cmp.m_nCount, 1000);
    EXPECT_EQ(cmp.m_crColor, 0x808080u);
    view.OnCancelCompare();
    EXPECT_EQ(view.Plot().m_bCompare, 0);

    // Previous: second newest, oldest, then no more; next: second newest, newest, no more.
    const size_t boxesBefore = ui->boxTexts().size();
    view.OnPreviousWaveFile();
    expectNear(firstTrace(view, 1000), captured[1]);
    view.OnPreviousWaveFile();
    expectNear(firstTrace(view, 1000), captured[0]);
    view.OnPreviousWaveFile();
    EXPECT_EQ(ui->boxTexts().size(), boxesBefore + 1);
    view.OnNextWaveFile();
    expectNear(firstTrace(view, 1000), captured[1]);
    view.OnNextWaveFile();
    expectNear(firstTrace(view, 1000), captured[2]);
    view.OnNextWaveFile();
    EXPECT_EQ(ui->boxTexts().size(), boxesBefore + 2);
    EXPECT_EQ(ui->boxTexts().back(), "当前没有更多的波形文件!");
    view.ClosePage();
}

TEST_F(ScopePage, ExportTakesTheExtensionInAnyCaseAndRefusesOthers) {
    connect(driveConfig());
    CNewScopeView view(sys);
    view.resize(1366, 648);
    view.OnInitialUpdate();
    captureOnce(view);
    const std::string csv = program.path() + "WAVE.CSV";
    const std::string bmp = program.path() + "plot.BMP";
    const std::string txt = program.path() + "wave.txt";
    ui->answerFiles({csv});
    view.OnExportWave();
    EXPECT_TRUE(std::filesystem::exists(csv));
    ui->answerFiles({bmp});
    view.OnExportWave();
    EXPECT_TRUE(std::filesystem::exists(bmp));
    ui->answerFiles({txt});
    view.OnExportWave();
    EXPECT_FALSE(std::filesystem::exists(txt));
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_138"));

    // An existing name is asked about; No asks for another name.
    ui->answerBoxes({platform::MsgAnswer::No});
    ui->answerFiles({csv, program.path() + "second.csv"});
    view.OnExportWave();
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_38"));
    EXPECT_TRUE(std::filesystem::exists(program.path() + "second.csv"));

    // A file that is not .csv is not read and says so.
    ui->answerFiles({txt});
    view.OnOpenWave();
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_35"));
    EXPECT_EQ(view.Plot().m_Channels[0].m_nCount, 1000);
    view.ClosePage();
}

TEST_F(ScopePage, ClosingAndReopeningKeepsLayoutSourcesColoursAndPeriod) {
    {
        CNewScopeView view(sys);
        view.OnInitialUpdate();
        qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::kLayoutListId))->setCurrentIndex(2);
        qobject_cast<QComboBox*>(view.GetDlgItem(1203))->setCurrentIndex(5);
        qobject_cast<QLineEdit*>(view.GetDlgItem(CNewScopeView::kPeriodEditId))->setText("25");
        dynamic_cast<CColourPicker*>(view.GetDlgItem(1197))->SetColour(0x123456);
        view.ClosePage();
    }
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    EXPECT_EQ(qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::kLayoutListId))->currentIndex(), 2);
    EXPECT_EQ(qobject_cast<QComboBox*>(view.GetDlgItem(1203))->currentIndex(), 5);
    EXPECT_EQ(view.GetDlgItemText(CNewScopeView::kPeriodEditId), "25");
    EXPECT_EQ(view.m_crChannel[1], 0x123456u);
    // Layout 2 leaves slots 2, 4 and 6 off.
    EXPECT_FALSE(view.GetDlgItem(1203)->isEnabled());
    EXPECT_FALSE(view.GetDlgItem(1219)->isEnabled());
    EXPECT_TRUE(view.GetDlgItem(1208)->isEnabled());
    view.ClosePage();
}

TEST_F(ScopePage, ClosingDuringACaptureStopsItsWorker) {
    drivesim::Config config = driveConfig();
    config.triggerMs = drivesim::DriveSim::kForever;
    connect(config);
    {
        CNewScopeView view(sys);
        view.resize(1200, 700);
        view.OnInitialUpdate();
        view.OnSingleShot();
        EXPECT_EQ(sys.m_bScopeSampling, 1);
        view.ClosePage();
        EXPECT_EQ(sys.m_bScopeSampling, 0);
        EXPECT_EQ(g_bSingleShotRun.load(), 0);
    }
}

} // namespace
