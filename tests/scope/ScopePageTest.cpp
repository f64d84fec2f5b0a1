// The six-channel scope page: its rules as tables, and the page against the simulated drive.

#include "AcquisitionFixture.h"
#include "PageDriving.h"

#include "CNewScopeFrame.h"
#include "CNewScopeView.h"
#include "LangText.h"
#include "ScopePageLogic.h"
#include "TranslateWindow.h"
#include "platform/IniProfile.h"
#include "platform/TextCodec.h"
#include "platform/ui/WindowText.h"

#include "CColourPicker.h"
#include "CIniFile.h"
#include "CMyListCtrl.h"
#include "CNewScopeParDlg.h"
#include "ScopeParList.h"
#include "ScopeSettings.h"
#include "TextFit.h"
#include "WaveFile.h"
#include "WindowMessages.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using platform::ui::WPARAM;

// Each row gives the command, four state flags and the expected answer. The rows in pairs show one
// flag at work: opening a file is barred during a stream, the cursor needs a wave, the readout
// works even during a stream if there is a wave, and the object command needs a connection to a
// drive without several axes.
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

// Worked for 1366: ten pixels stay free at both sides, and the nine boxes take 120 + 6 × 124 + 150
// + 104 = 1118 of the remaining 1346. The other 228 make eight gaps of 28, so the second box
// starts at 10 + 120 + 28 = 158. The last box is set from the right edge, 1366 - 10 - 104 = 1252,
// and absorbs the rounding. At 1000 the gap is -17 and the second box starts at 113.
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
        std::array<int, 9> row;
        row.fill(c.boxTop);
        EXPECT_EQ(g.boxTops, row) << c.width;
    }
    // With the boxes' height the time axis and run boxes stand beside the plot, one above the
    // other, and the row shares its spare width among the layout and slot boxes alone.
    const ScopePageGeometry g = LayoutScopePage(6, 1366, 700, 16, 120, 124, 150, 104, 132);
    // The right-hand column is as wide as the time axis box, so it starts at 1366 - 10 - 150 =
    // 1206, and the plot ends 16 before it.
    EXPECT_EQ(g.plotRight, 1190);
    EXPECT_EQ(g.plotBottom, 550);
    // The gap is now 68: 10 + 120 + 68 = 198, then every 192 pixels. The last two boxes share one
    // left edge.
    EXPECT_EQ(g.boxLeft, (std::array<int, 9>{10, 198, 390, 582, 774, 966, 1158, 1206, 1206}));
    // The run box starts below the 132 pixels of the time axis box, at 138; the row under the plot
    // keeps its common top.
    EXPECT_EQ(g.boxTops, (std::array<int, 9>{574, 574, 574, 574, 574, 574, 574, 0, 138}));
}

// The record is cut into steps of a hundredth, rounded down to whole samples, and an entry is a
// tenth of the width shown. For 1550 samples the step is 15, so the widths run from 1500 samples
// (150 × 0.125 = 18.75) down to 15 (0.1875), which with the first entry makes 101. For 1000
// samples the widest step equals the whole record, which the first entry already stands for, so
// the list begins at 990 and has 100 entries.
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
    // Rows are the layout list's entries and columns the slots. Layout 2, for example, keeps slots
    // 1, 3 and 5, which the reopening test below sees again in the enabled controls.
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

TEST(ScopePageRules, ASourceIsFoundByItsExactNameBeforeTheLeadingNameRule) {
    // The order matters: the longer name stands before the exact one, so a search that took the
    // first leading match would answer 1 for "Speed(rpm)".
    const std::vector<std::string> list = {"NULL", "Speed(rpm)Filtered", "Speed(rpm)", "Torque(%)", "DI"};
    struct Case {
        const char* name;
        int entry;
    } cases[] = {
        {"Speed(rpm)", 2},  // exact, though an earlier entry begins with it
        {"speed(RPM)F", 1}, // no exact entry: the first that begins with it, in any case
        {"Torque", 3},      // an older catalogue's name without its unit
        {"Current(A)", -1}, // nothing fits
        {"", -1},           // no name is no entry, not the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSourceEntry(list, c.name), c.entry) << c.name;
}

// The period is the sample time in whole ticks and the rate is 1000 divided by the tick in
// milliseconds. Truncation must still forgive rounding noise: 0.15 / 0.05 comes out just under 3
// in floating point and has to give 3, while a true 2.9 gives 2. A tick of zero yields zeros
// instead of a division.
TEST(ScopePageRules, AWaveFilesTimingGivesItsPeriodAndRate) {
    struct Case {
        double samplePeriodMs, tickMs;
        long long period;
        unsigned long rate;
    } cases[] = {
        {1.25, 0.125, 10, 8000}, {0.25, 0.125, 2, 8000},     {0.3625, 0.125, 2, 8000}, // 2.9 ticks: truncated
        {0.15, 0.05, 3, 20000},  {0.0625, 0.0625, 1, 16000}, {0.0, 0.25, 0, 4000},     {1.0, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        const FileTiming t = TimingOfFile(c.samplePeriodMs, c.tickMs);
        EXPECT_EQ(t.period, c.period) << c.samplePeriodMs << " / " << c.tickMs;
        EXPECT_EQ(t.rate, c.rate) << c.tickMs;
    }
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
    // One variable runs through all cases, because the function writes the tick back into it. The
    // order is part of the test: rate 0 comes last and has to leave the 0.05 that 20000 set, since
    // 1000 / 20000 = 0.05.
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
        // The base class comes first, as the folder the catalogues are copied into belongs to it.
        // Tests that damage or extend a catalogue thereby change this copy and not the delivered
        // files.
        AcquisitionFixture::SetUp();
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                              std::filesystem::copy_options::recursive);
    }
    // Runs the page's events until the capture's worker is gone (ctest's timeout ends a hang).
    static void settleCapture(CNewScopeView& view) {
        // The flag alone ends the wait, so a capture must have been started on a page that has not
        // yet shown a wave. Events are processed by hand because no event loop runs in a test, and
        // without that nothing queued for the page would be delivered.
        while (!view.m_bWaveShown) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A few more rounds let events that were queued behind the one that set the flag take
        // effect before the test looks at the controls.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// The frame's toolbar as built: fifteen buttons in their groups, their tooltips from the language
// in force, the check buttons checkable, and a button reaches the page.
TEST_F(ScopePage, TheToolbarCarriesItsFifteenCommandsInGroupsWithTheirTips) {
    // An id of 0 stands for a separator. A tip is a language key unless literal is set, in which
    // case it is compared as it stands. The 18 rows are the 15 buttons and the 3 separators
    // between the groups.
    struct Button {
        int id;
        const char* tip;
        bool literal, check;
    };
    const Button buttons[] = {
        {2000, "IDS_NewScopeFrame_1", false, false},
        {2001, "IDS_NewScopeFrame_2", false, false},
        {0, nullptr, false, false},
        {2002, "IDS_NewScopeFrame_3", false, false},
        {2008, "IDS_NewScopeFrame_4", false, false},
        {0, nullptr, false, false},
        {2003, "IDS_NewScopeFrame_5", false, true},
        {2004, "IDS_NewScopeFrame_6", false, true},
        {2005, "IDS_NewScopeFrame_7", false, true},
        {2006, "IDS_NewScopeFrame_8", false, false},
        {0, nullptr, false, false},
        {32890, "IDS_NewScopeFrame_13", false, false},
        {32891, "IDS_NewScopeFrame_14", false, false},
        {32868, "IDS_NewScopeFrame_15", false, false},
        {2040, "IDS_NewScopeFrame_9", false, false},
        {2007, "IDS_NewScopeFrame_10", false, false},
        {1239, "IDS_NewScopeFrame_11", false, false},
        {1240, "IDS_NewScopeFrame_12", false, true},
    };
    for (const char* language : {"ChineseS", "EnglishUS"}) {
        // The language is chosen before the frame is built, and a new frame is made for each
        // language, so the tips are tested as they are at creation.
        app.SelectLanguage(language);
        CNewScopeFrame frame;
        const QList<QAction*> actions = frame.ToolBar()->actions();
        // Must stop the test on a different count, because the loop below indexes the actions by
        // the table's position.
        ASSERT_EQ(actions.size(), qsizetype(std::size(buttons))) << language;
        for (size_t i = 0; i < std::size(buttons); ++i) {
            const Button& b = buttons[i];
            QAction* action = actions[qsizetype(i)];
            SCOPED_TRACE(std::string(language) + " button " + std::to_string(i));
            if (b.id == 0) {
                EXPECT_TRUE(action->isSeparator());
                continue;
            }
            // Compares the pointers, so the lookup by id and the position in the bar have to lead
            // to the same action.
            EXPECT_EQ(frame.ToolAction(b.id), action) << b.id;
            EXPECT_EQ(action->toolTip().toStdString(),
                      b.literal ? std::string(b.tip) : LoadLangString(b.tip));
            EXPECT_EQ(action->isCheckable(), b.check) << b.id;
        }
        // The compare flag is set by hand to stand for a shown compare; the button's effect is
        // then visible without any file.
        frame.View()->Plot().m_bCompare = 1;
        frame.ToolAction(kCmdScopeHideCompare)->trigger();
        EXPECT_EQ(frame.View()->Plot().m_bCompare, 0) << "the hide-compare button did not reach the page";
        frame.View()->ClosePage();
    }
}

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
            // The lists of slots 1 and 2 take entries 4 and 5, those of slots 3 to 6 take 7 to 10,
            // so no two slots use the same position.
            list->setCurrentIndex(k < 2 ? 4 + k : 5 + k);
        }
        view.OnSingleShot();
        settleCapture(view);
        const CChannel& first = view.Plot().m_Channels[0];
        ASSERT_EQ(first.m_nCount, 1000) << language;
        // Checked before the comparison, which reads 1000 values from both sides.
        ASSERT_GE(g_ScopeSamples.channels[0].size(), 1000u);
        // The page shows the first 1000 samples of the shared record, in which the capture may
        // have left more.
        EXPECT_TRUE(std::equal(first.m_Data.begin(), first.m_Data.begin() + 1000,
                               g_ScopeSamples.channels[0].begin()));
        EXPECT_EQ(view.Plot().m_nEnd, 1000);
        auto* timeDiv = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::kTimeDivListId));
        // The entry for the whole record plus 99 widths, as the table of the time list gives for
        // 1000 samples.
        ASSERT_EQ(timeDiv->count(), 100);
        // The drive's rate sets the tick; the list's longest entry is 99 tenths of the record.
        EXPECT_EQ(view.GetDlgItemText(CNewScopeView::kTickLabelId), TickLabelFor(16000, view.m_dTickMs));
        EXPECT_EQ(timeDiv->itemText(1).toStdString(),
                  QString::asprintf("%.4f", 99 * view.Plot().m_dSamplePeriod).toStdString());
        // The whole-record entry shows uncut in every language.
        QStyleOptionComboBox option;
        option.initFrom(timeDiv);
        // The style is asked for the text field inside the list box, without the arrow, since the
        // full widget's width would let a cut text pass.
        const QRect field = timeDiv->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                             QStyle::SC_ComboBoxEditField, timeDiv);
        EXPECT_EQ(timeDiv->currentIndex(), 0);
        EXPECT_LE(timeDiv->fontMetrics().horizontalAdvance(timeDiv->itemText(0)), field.width()) << language;
        // The value list of slot 1 shows the tenth of its channel's range.
        const auto [lo, hi] = view.Plot().m_Channels[0].GetRange();
        EXPECT_EQ(qobject_cast<QComboBox*>(view.GetDlgItem(1189))->currentText().toDouble(), (hi - lo) / 10);
        // When the capture has ended, the sampling flag must be released and the button must bear
        // its ordinary text again.
        EXPECT_EQ(sys.m_bScopeSampling, 0);
        EXPECT_EQ(view.GetDlgItemText(kCmdScopeSingleShot), LoadLangString("IDS_NewScopeView_45"));
        std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
        EXPECT_EQ(frame->ToolAction(kCmdScopeOpen)->toolTip().toStdString(),
                  LoadLangString("IDS_NewScopeFrame_1"));
        EXPECT_TRUE(frame->ToolBar()->isVisible());
        EXPECT_TRUE(platform::ui::renderToPng(frame, std::string(KESTRION_SCREENSHOT_DIR) + "/scope_page_" +
                                                         language + ".png"));
        // At 1366 the form fits the page without scrolling sideways, the run buttons in sight,
        // and the layout and source lists show their widest entries whole.
        expectTextsFit(frame, language);
        {
            std::vector<std::pair<QComboBox*, int>> shown;
            std::vector<QComboBox*> lists = {qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::kLayoutListId))};
            for (int k = 0; k < 6; ++k)
                lists.push_back(qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::Slots()[size_t(k)].source)));
            for (QComboBox* list : lists) {
                shown.emplace_back(list, list->currentIndex());
                // Holds the index of the widest entry so far, measured in the list's own font; a
                // longer string need not be the wider one.
                int widest = 0;
                for (int i = 0; i < list->count(); ++i)
                    if (list->fontMetrics().horizontalAdvance(list->itemText(i)) >
                        list->fontMetrics().horizontalAdvance(list->itemText(widest)))
                        widest = i;
                // Signals stay off while the widest entry is put on show. The page would otherwise
                // take it for a choice and could change the layout or the sources in the middle of
                // the fit test.
                const QSignalBlocker quiet(list);
                list->setCurrentIndex(widest);
            }
            // Lets the layout react to the new texts before they are measured.
            QCoreApplication::processEvents();
            expectTextsFit(frame, language, true);
            for (const auto& [list, index] : shown) {
                // The former choice returns just as quietly, so the later checks see the page as
                // the capture left it.
                const QSignalBlocker quiet(list);
                list->setCurrentIndex(index);
            }
        }
        QWidget* run = view.GetDlgItem(kCmdScopeSingleShot);
        // The button's right edge is converted to the frame's coordinates; a page that had to
        // scroll sideways would put it beyond the frame's width.
        EXPECT_LE(run->mapTo(frame, QPoint(run->width(), 0)).x(), frame->width()) << language;
        for (int k = 0; k < 6; ++k) {
            auto* list = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::Slots()[size_t(k)].source));
            // The opened list may be wider than the closed box; its least width must hold the
            // chosen name.
            EXPECT_GE(list->view()->minimumWidth(), list->fontMetrics().horizontalAdvance(list->currentText()))
                << language << " slot " << k + 1;
        }
        frame->resize(1920, 1080);
        QCoreApplication::processEvents();
        expectTextsFit(frame, language, true);
        // Back to the starting size, so that shrinking is tested from the ordinary layout and not
        // from the wide one.
        frame->resize(1366, 768);
        QCoreApplication::processEvents();
        // A page smaller than its form scrolls: the slots' lists stay side by side.
        frame->resize(925, 578);
        QCoreApplication::processEvents();
        for (int k = 0; k + 1 < 6; ++k) {
            QWidget* left = view.GetDlgItem(CNewScopeView::Slots()[size_t(k)].source);
            QWidget* right = view.GetDlgItem(CNewScopeView::Slots()[size_t(k + 1)].source);
            // Both edges are brought to the page's coordinates; the right edge of one list may
            // touch the next list's left edge but not pass it.
            EXPECT_LE(left->mapTo(&view, QPoint(left->width(), 0)).x(), right->mapTo(&view, QPoint(0, 0)).x())
                << language << " slot " << k + 1;
        }
        platform::ui::renderToPng(frame, std::string(KESTRION_SCREENSHOT_DIR) + "/scope_page_small_" + language +
                                             ".png");
        view.ClosePage();
        // The frame has no parent that would delete it, so the test does so itself, after the page
        // has been closed.
        delete frame;
    }
}

std::vector<double> firstTrace(CNewScopeView& view, int count) {
    // Returns a copy, because the next capture or opened file replaces the channel's data. The
    // caller must have checked that at least count samples are there.
    const CChannel& c = view.Plot().m_Channels[0];
    return std::vector<double>(c.m_Data.begin(), c.m_Data.begin() + count);
}

void expectNear(const std::vector<double>& a, const std::vector<double>& b) {
    // The sizes are compared first, since the loop indexes both lists by the length of the first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 0.0006) << i;
}

// Three captures leave three automatic files, whose names the page lists from the oldest to the
// newest. The traces of each are kept and later serve to recognise which file is on show, both
// when a file is chosen by name and when the page steps through the list.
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
    // The mode disables the controls that would change the scale; the open command below has to
    // undo this as well as load the file.
    EXPECT_EQ(view.Plot().m_bZoomMode, 1);
    EXPECT_FALSE(view.GetDlgItem(1189)->isEnabled());
    EXPECT_FALSE(view.GetDlgItem(CNewScopeView::kScrollBarId)->isEnabled());

    // The newest automatic file opens to the same traces.
    view.Plot().m_Traces.resetAll();
    // The plot has just been emptied, so the traces checked next can come only from the file. The
    // answer is queued before the command that asks for a file name.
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
    // Compared waves have channels of their own, so the open wave is not overwritten and
    // cancelling the compare needs to clear no more than the flag tested here.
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
    // The third step back finds no older file: it shows one message and stays where it is. The
    // step forward after it therefore reaches the second file and not the first.
    view.OnPreviousWaveFile();
    EXPECT_EQ(ui->boxTexts().size(), boxesBefore + 1);
    view.OnNextWaveFile();
    expectNear(firstTrace(view, 1000), captured[1]);
    view.OnNextWaveFile();
    expectNear(firstTrace(view, 1000), captured[2]);
    view.OnNextWaveFile();
    EXPECT_EQ(ui->boxTexts().size(), boxesBefore + 2);
    // The last message belongs to the forward end of the list; the count above covers both ends.
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_304"));
    view.ClosePage();
}

// Gives null if the id is unknown or its control is not a list box. The callers use the result
// directly, so the id must be that of a list.
QComboBox* combo(CNewScopeView& view, int id) {
    return qobject_cast<QComboBox*>(view.GetDlgItem(id));
}

// A wave file opens whole: the sources by exact name before the leading-name rule, every trace
// (channels 5 and 6, DI and DO), the timing and the parameter values it records; an export of
// what it shows opens the same again.
TEST_F(ScopePage, AnOpenedWaveFileIsAppliedWholeAndItsExportOpensTheSame) {
    connect(driveConfig());
    app.SelectLanguage("EnglishUS");
    // A catalogue with an entry whose name begins with the name of a later one.
    const std::string catalogueFile = program.path() + "config/NewChannel_E.set";
    std::string text = readWholeFile(catalogueFile);
    // The search text begins with the line break, so a 132 inside another row is not taken; adding
    // 2 moves past the break to the start of the row.
    const std::size_t speedRow = text.find("\r\n132\t") + 2;
    // Skips the three digits and the tab; the name runs from here to the next tab.
    const std::size_t nameStart = speedRow + 4;
    const std::string speed = text.substr(nameStart, text.find('\t', nameStart) - nameStart);
    // The new row goes in front of row 132 with a name that begins with the old one. A search by
    // leading name alone would then choose object 140 for slot 1.
    text.insert(speedRow, "140\t" + speed + "Filtered\t1\t0.1\t1\t-60000\t60000\r\n");
    writeWholeFile(catalogueFile, text);
    ChannelCatalogue catalogue;
    BitWordList bitWords;
    LoadScopeCatalogues(program.path(), false, false, catalogue, bitWords);
    // Confirms that the loaded catalogue kept this order, without which the test would prove
    // nothing about the two rules.
    ASSERT_LT(FindCatalogueEntry(catalogue, speed + "Filtered"), FindCatalogueEntry(catalogue, speed));
    const CHBit& word = bitWords.front();
    // The parameter table holds 7 for each of the dialog's codes; the file records 4321 for one.
    for (const std::string& code : ScopeParameterCodes(false, 0)) {
        CDBPARAMETER p;
        p.NUM = code;
        p.Width = 16;
        p.CurValue = 7;
        sys.m_ParamList.push_back(p);
    }
    const std::string parameter = ScopeParameterCodes(false, 0).front();

    WaveDocument doc;
    // The first word is the layout and the second the period in ticks. The next two carry the
    // codes of slots 1 to 4, the odd slot in the high byte: 132 << 8 | 131 = 33923. Slots 5 and 6
    // have no code here and must be found by name.
    doc.words = {0, 3, 132 << 8 | 131, kCodeDI << 8 | 134, 0, 0, 0, 0, 0, 0};
    doc.samplePeriodMs = 0.15; // 3 ticks of 0.05 ms, which "%.6f" and division leave at 2.999…
    doc.tickMs = 0.05;
    doc.captureTime = 1700000000;
    doc.params = {{parameter, "recorded", 4321}};
    // Slot 3 has an empty name, so its DI entry can come only from the code in the words above.
    doc.names = {speed,
                 GetCatalogueName(catalogue, 131),
                 "",
                 GetCatalogueName(catalogue, 134),
                 GetCatalogueName(catalogue, 135),
                 word.m_strName};
    doc.channels.assign(6, {});
    for (int i = 0; i < 50; ++i) {
        // Slots 3 and 6 hold digital words and get no analogue column, so their channels have to
        // be empty after opening. The offset of 100 a slot tells the other four apart.
        for (int k : {0, 1, 3, 4})
            doc.channels[size_t(k)].push_back(k * 100 + i * 0.5);
        // The two digital columns repeat with different lengths, 4 and 5 rows, so an exchange of
        // DI and DO shows at row 4.
        doc.di.push_back(std::uint32_t(i & 3));
        doc.dout.push_back(std::uint32_t(i % 5));
    }
    doc.rows = 50;
    std::string error;
    const std::string file = program.path() + "recorded.csv";
    ASSERT_TRUE(SaveWaveFile(file, doc, error)) << error;

    CNewScopeView view(sys);
    view.resize(1366, 648);
    view.OnInitialUpdate();
    view.OnWaveParameters(); // open before the file: it takes the file's values when it comes
    // The same checks run on the original and on its export. An ASSERT inside leaves just this
    // function, so a failed first run does not stop the second.
    auto expectShown = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::array<std::string, 6> sources = {speed,        doc.names[1], "DI",
                                                    doc.names[3], doc.names[4], word.m_strName};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(combo(view, CNewScopeView::Slots()[size_t(k)].source)->currentText().toStdString(),
                      sources[size_t(k)])
                << "slot " << k + 1;
        for (int k = 0; k < 6; ++k) {
            const CChannel& c = view.Plot().m_Channels[size_t(k)];
            const auto& column = doc.channels[size_t(k)];
            // The count is settled before the samples are read by index.
            ASSERT_EQ(c.m_nCount, column.empty() ? 0 : 50) << "channel " << k + 1;
            for (size_t i = 0; i < column.size(); ++i)
                ASSERT_NEAR(c.m_Data[i], column[i], 0.0006) << "channel " << k + 1 << " sample " << i;
        }
        ASSERT_EQ(view.Plot().m_DI.GetCount(), 50);
        ASSERT_EQ(view.Plot().m_DO.GetCount(), 50);
        for (size_t i = 0; i < 50; ++i) {
            ASSERT_EQ(view.Plot().m_DI.m_Data[i], int(doc.di[i])) << i;
            ASSERT_EQ(view.Plot().m_DO.m_Data[i], int(doc.dout[i])) << i;
        }
        // The number of rows drawn for the word follows the bits selected for its object code, not
        // the width of the word.
        EXPECT_EQ(view.Plot().m_DO.GetBitCount(),
                  int(GetBitSelection(g_ScopeBitSelection, word.m_nCode).count()));
        EXPECT_EQ(view.GetDlgItemText(CNewScopeView::kPeriodEditId), "3");
        // A variable of its own takes the tick the label function writes, so the page's tick can
        // still be tested independently below.
        double tick = 0;
        EXPECT_EQ(view.GetDlgItemText(CNewScopeView::kTickLabelId), TickLabelFor(20000, tick));
        EXPECT_DOUBLE_EQ(view.m_dTickMs, 0.05);
        EXPECT_DOUBLE_EQ(view.Plot().m_dSamplePeriod, 0.15);
        const CNewScopeParDlg& dlg = *view.ParDialog();
        // The rows are read by index next, so an empty list has to stop here.
        ASSERT_GT(dlg.m_List->GetItemCount(), 0);
        EXPECT_EQ(dlg.m_List->GetItemText(0, 0), parameter);
        EXPECT_EQ(dlg.m_List->GetItemText(0, 2), "4321");
        EXPECT_EQ(dlg.m_List->GetItemText(1, 2), "7") << "a code the file does not record shows the table's";
    };
    ui->answerFiles({file});
    view.OnOpenWave();
    expectShown("opened");

    // Export, change everything, open the export: the same again, also in a dialog opened anew.
    const std::string exported = program.path() + "exported.csv";
    ui->answerFiles({exported});
    view.OnExportWave();
    view.ParDialog()->OnCancel();
    // A capture in between replaces the traces, so the second check cannot succeed on what the
    // first opening left behind.
    captureOnce(view);
    ui->answerFiles({exported});
    view.OnOpenWave();
    view.OnWaveParameters();
    expectShown("exported and opened again");
    view.ClosePage();
}

// Six analogue objects whose names differ in each of our languages (slots 5 and 6 the most).
constexpr std::array<int, 6> kSixCodes = {128, 129, 131, 132, 133, 135};

// Sample i of channel k of the files below.
double sampleOf(int k, int i) {
    // The hundreds name the channel and the quarters the row: sample 3 of channel index 2 is
    // 200.75. Quarters are exact in three decimals, so writing them to a file loses nothing.
    return k * 100 + i * 0.25;
}

// Every slot shows its own object, named as the catalogue of the language in force names it, with
// its own channel's samples.
void expectEverySlot(CNewScopeView& view, const ChannelCatalogue& catalogue, int rows) {
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k + 1));
        // The expected name is looked up by code in the given catalogue, which must be that of the
        // language the page was built in.
        EXPECT_EQ(combo(view, CNewScopeView::Slots()[size_t(k)].source)->currentText().toStdString(),
                  GetCatalogueName(catalogue, kSixCodes[size_t(k)]));
        const CChannel& c = view.Plot().m_Channels[size_t(k)];
        // Ends the check on a different length, as the loop reads every row by index.
        ASSERT_EQ(c.m_nCount, rows);
        for (int i = 0; i < rows; ++i)
            ASSERT_NEAR(c.m_Data[size_t(i)], sampleOf(k, i), 0.0006) << "sample " << i;
    }
}

ChannelCatalogue catalogueInForce(const std::string& appDir) {
    ChannelCatalogue catalogue;
    BitWordList bitWords;
    // The language in force decides which catalogue is loaded, so the call has to follow
    // SelectLanguage. The bit words are loaded along with it and dropped.
    LoadScopeCatalogues(appDir, false, false, catalogue, bitWords);
    return catalogue;
}

// A six-channel file of an earlier installation (GB18030, CR LF, its names line without a label)
// opens with every channel in its own slot, and the page's export of it opens the same again.
TEST_F(ScopePage, ASixChannelFileOfAnEarlierInstallationOpensEveryChannelInItsSlot) {
    app.SelectLanguage("ChineseS");
    const ChannelCatalogue catalogue = catalogueInForce(program.path());
    const int rows = 4;
    std::string text = "示波器数据,1\r\n参数快照,0\r\n";
    // Two codes share one number, the first in the high byte: 128 << 8 | 129 = 32897. The codes of
    // slots 5 and 6 do not appear, so these two depend on the names line.
    text += "配置,0,10," + std::to_string(kSixCodes[0] << 8 | kSixCodes[1]) + "," +
            std::to_string(kSixCodes[2] << 8 | kSixCodes[3]) + ",0,0,0,0,0,0\r\n";
    text += "采样周期,1.250000ms\r\n时基,0.125000ms\r\n采样时间,2019年03月04日05:06:07\r\n参数个数,0\r\n";
    text += "采样点数," + std::to_string(rows) + "\r\n";
    // The names are joined by commas with none in front, since a leading comma would shift every
    // channel by one column.
    for (int k = 0; k < 6; ++k)
        text += (k ? "," : "") + GetCatalogueName(catalogue, kSixCodes[size_t(k)]);
    text += "\r\n";
    for (int i = 0; i < rows; ++i) {
        // A value is followed by a comma and a tab, and the row closes with the two digital words,
        // both 0 here.
        for (int k = 0; k < 6; ++k)
            text += QString::asprintf("%.3f,\t", sampleOf(k, i)).toStdString();
        text += "0,\t0\r\n";
    }
    const std::string file = program.path() + "old.csv";
    // The text is composed in UTF-8 and converted as a whole, so the reader meets the bytes of an
    // older file and not those of a present export.
    writeWholeFile(file, platform::encodeGb18030(text));

    CNewScopeView view(sys);
    view.resize(1366, 648);
    view.OnInitialUpdate();
    ui->answerFiles({file});
    view.OnOpenWave();
    {
        SCOPED_TRACE("opened");
        expectEverySlot(view, catalogue, rows);
    }
    const std::string exported = program.path() + "exported.csv";
    ui->answerFiles({exported});
    view.OnExportWave();
    // Empties the plot between export and reopening, so the second check cannot pass on the traces
    // already shown.
    view.Plot().m_Traces.resetAll();
    ui->answerFiles({exported});
    view.OnOpenWave();
    {
        SCOPED_TRACE("exported and opened again");
        expectEverySlot(view, catalogue, rows);
    }
    view.ClosePage();
}

// A file saved in one language opens in each of the others with every channel: slots 1-4 by the
// codes of the header, slots 5 and 6 by their names in the catalogue of the saving language.
TEST_F(ScopePage, AFileSavedInOneLanguageOpensWithEveryChannelInTheOthers) {
    const char* const languages[] = {"ChineseS", "ChineseT", "EnglishUS"};
    const int rows = 10;
    for (const char* writer : languages) {
        app.SelectLanguage(writer);
        // Must be loaded while the writing language is in force; the names in the file come from
        // it and differ from those the reader's catalogue holds.
        const ChannelCatalogue written = catalogueInForce(program.path());
        WaveDocument doc;
        // The shift works on int, so the result is narrowed back to the 16 bits of a header word.
        // 10 is the period in ticks: 1.25 ms / 0.125 ms.
        doc.words = {0, 10, std::uint16_t(kSixCodes[0] << 8 | kSixCodes[1]),
                     std::uint16_t(kSixCodes[2] << 8 | kSixCodes[3]), 0, 0, 0, 0, 0, 0};
        doc.samplePeriodMs = 1.25;
        doc.tickMs = 0.125;
        doc.captureTime = 1700000000;
        doc.channels.assign(6, {});
        for (int k = 0; k < 6; ++k) {
            // Names are written for all six slots, although slots 1 to 4 can be found by code.
            // Slots 5 and 6 have nothing else, and the page has to recognise a name of a language
            // that is not in force.
            doc.names.push_back(GetCatalogueName(written, kSixCodes[size_t(k)]));
            for (int i = 0; i < rows; ++i)
                doc.channels[size_t(k)].push_back(sampleOf(k, i));
        }
        doc.di.assign(rows, 0);
        doc.dout.assign(rows, 0);
        doc.rows = rows;
        const std::string file = program.path() + "saved_" + writer + ".csv";
        std::string error;
        ASSERT_TRUE(SaveWaveFile(file, doc, error)) << error;
        for (const char* reader : languages) {
            // Compares pointers and not texts, which is enough because both loops walk the same
            // array.
            if (reader == writer)
                continue;
            SCOPED_TRACE(std::string(writer) + " opened in " + reader);
            app.SelectLanguage(reader);
            // Built after the language was chosen, so that its lists hold the reader's names.
            CNewScopeView view(sys);
            view.resize(1366, 648);
            view.OnInitialUpdate();
            // The file is handed over directly, without the open dialog; a failure ends the test
            // before the slots are compared.
            ASSERT_TRUE(view.ParseWaveFile(file));
            expectEverySlot(view, catalogueInForce(program.path()), rows);
            view.ClosePage();
        }
    }
    // Hands the program back in English after the last pair of languages.
    app.SelectLanguage("EnglishUS");
}

// A damaged catalogue is refused whole: the page names the file and line and lists none of its
// rows. A damaged wave file names its line and leaves what the page shows as it was.
TEST_F(ScopePage, ADamagedCatalogueOrWaveFileIsToldAndChangesNothing) {
    connect(driveConfig());
    app.SelectLanguage("EnglishUS");
    const std::string catalogueFile = program.path() + "config/NewChannel_E.set";
    const std::string good = readWholeFile(catalogueFile);
    const std::size_t line3 = good.find("\r\n", good.find("\r\n") + 2) + 2;
    // The inserted row has eight fields where the row added to the same catalogue in an earlier
    // test has seven. The rows before and after it stay good, so an empty list shows that the
    // whole file was refused and not just the one row.
    writeWholeFile(catalogueFile, good.substr(0, line3) + "141\tExtra\t1\t0.1\t1\t-9\t9\t7\r\n" + good.substr(line3));
    {
        CNewScopeView view(sys);
        view.OnInitialUpdate();
        ASSERT_FALSE(ui->boxTexts().empty());
        // The message must name the inserted line itself, counted from 1, and not the place where
        // reading gave up.
        EXPECT_EQ(ui->boxTexts().back(), FormatLangString("IDS_FileDamaged_1", catalogueFile, 3));
        // The first two lists are checked because nothing but catalogue rows is expected in them.
        for (int k : {0, 1})
            EXPECT_EQ(combo(view, CNewScopeView::Slots()[size_t(k)].source)->count(), 0) << "slot " << k + 1;
        view.ClosePage();
    }
    // The good catalogue returns before the next page is built, which needs its sources for the
    // capture.
    writeWholeFile(catalogueFile, good);

    CNewScopeView view(sys);
    view.resize(1366, 648);
    view.OnInitialUpdate();
    captureOnce(view);
    const std::string exported = program.path() + "shown.csv";
    ui->answerFiles({exported});
    view.OnExportWave();
    std::string damaged = readWholeFile(exported);
    damaged.resize(damaged.size() - 6); // the last row cut short
    // The cut text does not end with a line break, so the damaged last line is one more than the
    // breaks counted.
    const int lastLine = int(std::count(damaged.begin(), damaged.end(), '\n')) + 1;
    const std::string bad = program.path() + "cut.csv";
    writeWholeFile(bad, damaged);

    // Collects the texts that opening a file would change, namely the six sources, the period and
    // the tick label, so that before and after can be compared in one step.
    const auto shown = [&] {
        std::vector<std::string> texts;
        for (int k = 0; k < 6; ++k)
            texts.push_back(combo(view, CNewScopeView::Slots()[size_t(k)].source)->currentText().toStdString());
        texts.push_back(view.GetDlgItemText(CNewScopeView::kPeriodEditId));
        texts.push_back(view.GetDlgItemText(CNewScopeView::kTickLabelId));
        return texts;
    };
    const std::vector<std::string> before = shown();
    // The samples are copied as well, since a reader that filled the traces before it met the
    // damage would leave the texts alone and still spoil the picture.
    const std::vector<double> trace = firstTrace(view, 1000);
    const size_t boxes = ui->boxTexts().size();
    ui->answerFiles({bad});
    view.OnOpenWave();
    ASSERT_GT(ui->boxTexts().size(), boxes);
    // Looks at the first message after the count taken above, so a further message would not hide
    // it.
    EXPECT_EQ(ui->boxTexts()[boxes], FormatLangString("IDS_FileDamaged_1", bad, lastLine));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(firstTrace(view, 1000), trace);
    view.ClosePage();
}

TEST_F(ScopePage, ExportTakesTheExtensionInAnyCaseAndRefusesOthers) {
    connect(driveConfig());
    CNewScopeView view(sys);
    view.resize(1366, 648);
    view.OnInitialUpdate();
    // An export needs a wave on show, so one is captured first; its 1000 samples also serve the
    // last check.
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
    // The refused name must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(txt));
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_138"));

    // An existing name is asked about; No asks for another name.
    ui->answerBoxes({platform::MsgAnswer::No});
    // Two names are queued: the first exists from the export above and is declined, so the page
    // has to ask again and takes the second.
    ui->answerFiles({csv, program.path() + "second.csv"});
    view.OnExportWave();
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_38"));
    EXPECT_TRUE(std::filesystem::exists(program.path() + "second.csv"));

    // A file that is not .csv is not read and says so.
    ui->answerFiles({txt});
    view.OnOpenWave();
    // The file was not created by the refused export, yet the message is the one about its
    // extension: the name is judged before anything is opened.
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_35"));
    EXPECT_EQ(view.Plot().m_Channels[0].m_nCount, 1000);
    view.ClosePage();
}

// Colours the settings file lacks or cannot give are drawn and stored as the delivered ones,
// never as black traces on the black plot.
TEST_F(ScopePage, UnreadableColoursAreDrawnAndStoredAsTheDeliveredOnes) {
    // Four ways to have no colour: an empty value, a word, a number far too long, and for channels
    // 4 to 6 no entry at all.
    program.write("config/scope.ini", "[NewScopeColor]\nch1=\nch2=blue\nch3=" + std::string(300, '7') +
                                          "\n[NewScopeChannel]\nmode=0\n");
    {
        CNewScopeView view(sys);
        view.OnInitialUpdate();
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(view.Plot().m_Channels[size_t(k)].m_crColor, kDeliveredTraceColours[size_t(k)]) << k + 1;
        EXPECT_EQ(view.Plot().m_crBack, kDeliveredBackColour);
        view.ClosePage();
    }
    // Read after the page is gone, when the settings are written. The default of -1 is no
    // delivered colour, so an entry that was not stored fails the comparison.
    const CIniFile stored((program.path() + "config/scope.ini").c_str());
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(stored.GetInt("NewScopeColor", ("ch" + std::to_string(k + 1)).c_str(), -1),
                  int(kDeliveredTraceColours[size_t(k)]))
            << k + 1;
}

TEST_F(ScopePage, ClosingAndReopeningKeepsLayoutSourcesColoursAndPeriod) {
    {
        CNewScopeView view(sys);
        view.OnInitialUpdate();
        // The values differ from what a new page would show by itself, so finding them again means
        // that they were stored.
        qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::kLayoutListId))->setCurrentIndex(2);
        qobject_cast<QComboBox*>(view.GetDlgItem(1203))->setCurrentIndex(5);
        qobject_cast<QLineEdit*>(view.GetDlgItem(CNewScopeView::kPeriodEditId))->setText("25");
        dynamic_cast<CColourPicker*>(view.GetDlgItem(1197))->SetColour(0x123456);
        // Closing is what hands the choices over; the second page, a new object, can learn of them
        // only from what was stored.
        view.ClosePage();
    }
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    EXPECT_EQ(qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::kLayoutListId))->currentIndex(), 2);
    EXPECT_EQ(qobject_cast<QComboBox*>(view.GetDlgItem(1203))->currentIndex(), 5);
    EXPECT_EQ(view.GetDlgItemText(CNewScopeView::kPeriodEditId), "25");
    // The picker 1197 belongs to slot 2, hence index 1.
    EXPECT_EQ(view.m_crChannel[1], 0x123456u);
    // Layout 2 leaves slots 2, 4 and 6 off.
    EXPECT_FALSE(view.GetDlgItem(1203)->isEnabled());
    EXPECT_FALSE(view.GetDlgItem(1219)->isEnabled());
    // Slot 3 belongs to layout 2, so its list must stay usable; this shows that the layout was
    // applied and not every list switched off.
    EXPECT_TRUE(view.GetDlgItem(1208)->isEnabled());
    view.ClosePage();
}

TEST_F(ScopePage, AStreamHoldsTheLastValueOverLostFramesAndSavesItsWindowInTheStreamFolder) {
    drivesim::Config config = driveConfig();
    connect(config);
    // Frames 3 and 4, counted from 0, will be missing.
    link->drive.injectStreamFault({drivesim::StreamFault::Drop, 3, 2});
    // The eight parameters a wave file records, as the drive holds them.
    static const char* const tails[] = {"0102", "0103", "0104", "0200", "0201", "0202", "0203", "0204"};
    // The addresses go up by two and the drive's registers hold 10 to 17, so each parameter has a
    // value of its own and a wrong address or order shows.
    for (int i = 0; i < 8; ++i) {
        CDBPARAMETER p;
        p.NUM = std::string("F") + tails[i];
        p.Width = 16;
        p.Address = 0x0100 + i * 2;
        sys.m_ParamList.push_back(p);
        link->drive.setReg(static_cast<unsigned>(p.Address), static_cast<std::uint16_t>(10 + i));
    }
    CNewScopeView view(sys);
    view.resize(1366, 648);
    view.OnInitialUpdate();
    // The folder chosen after the page opened is the one read again.
    const std::string folder = program.path() + "streams";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(SaveStreamFolder(program.path(), kSixChannelSettings, folder));
    // Saving the setting does not change an open page by itself; it keeps the standard folder
    // until told to read again.
    EXPECT_EQ(view.StreamFolder(), program.path() + "ScopeData");
    view.ReloadStreamFolder();
    EXPECT_EQ(view.StreamFolder(), folder);

    chooseAnalogueSources(view);
    view.SetDlgItemText(CNewScopeView::kPeriodEditId, "50");
    view.OnContinuousSampling();
    // The background polling has to rest during a stream, as both would use the same link. Must
    // hold before the test goes on to wait for frames.
    ASSERT_EQ(sys.m_bPollSuspended, 1);
    EXPECT_EQ(view.Plot().m_bFixedGrid, 1);
    EXPECT_FALSE(view.GetDlgItem(CNewScopeView::kLayoutListId)->isEnabled());
    EXPECT_FALSE(view.GetDlgItem(kCmdScopeSingleShot)->isEnabled());
    EXPECT_EQ(view.GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));
    // The stream's time list: 10 to 60000 samples a division at 50 ticks of 1/16 ms.
    QComboBox* timeDiv = combo(view, CNewScopeView::kTimeDivListId);
    ASSERT_EQ(timeDiv->count(), 19);
    // An entry is samples × period × tick: 10 × 50 × 0.0625 = 31.25 ms at the start of the list,
    // 60000 × 3.125 = 187500 ms at the end, and 100 × 3.125 = 312.5 ms for the one in force.
    EXPECT_EQ(timeDiv->itemText(0), "31.250");
    EXPECT_EQ(timeDiv->itemText(18), "187500.000");
    EXPECT_EQ(timeDiv->currentText(), "312.500") << "the 100 samples a division in force";
    EXPECT_FALSE(view.IsCommandEnabled(kCmdScopeOpen));

    const CChannel& trace = view.Plot().m_Channels[0];
    // Eight frames of 16 samples make 128. The two lost frames are filled in and count towards it,
    // so six that arrived are enough.
    while (trace.m_nCount < 16 * 8) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Frames 0-2 came, 3 and 4 were lost, 5 followed: the lost frames hold sample 47.
    for (int i = 48; i < 80; ++i)
        ASSERT_EQ(trace.m_Data[size_t(i)], trace.m_Data[47]) << i;
    // Sample 80 opens frame 5, the first after the gap, so the trace has to move again there and
    // not go on holding.
    EXPECT_NE(trace.m_Data[80], trace.m_Data[79]);
    EXPECT_EQ(view.Plot().m_Channels[4].m_nCount, 0) << "slot 5 is not streamed";
    // Ten divisions of 100 samples, the width in force until another entry is chosen.
    EXPECT_EQ(view.Plot().m_nEnd - view.Plot().m_nStart, 1000);
    // The first entry is ten samples a division, not the whole record.
    timeDiv->setCurrentIndex(0);
    // Setting the index from code does not make the list emit activated, which stands for a choice
    // by the user, so the test sends it.
    emit timeDiv->activated(0);
    // Waits for one more piece of the stream before looking, so the new width is checked on a plot
    // that has gone on running.
    const int shown = trace.m_nCount;
    while (trace.m_nCount == shown) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Ten divisions of ten samples.
    EXPECT_EQ(view.Plot().m_nEnd - view.Plot().m_nStart, 100);
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    platform::ui::renderToPng(&view, std::string(KESTRION_SCREENSHOT_DIR) + "/scope_stream.png");

    // The same command that started the stream ends it, and all that was locked at the start has
    // to be free again.
    view.OnContinuousSampling();
    EXPECT_EQ(sys.m_bPollSuspended, 0);
    EXPECT_FALSE(link->drive.streaming());
    EXPECT_EQ(view.Plot().m_bFixedGrid, 0);
    EXPECT_TRUE(view.GetDlgItem(CNewScopeView::kLayoutListId)->isEnabled());
    EXPECT_EQ(view.GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_58"));
    // The stop saved the whole window, frames taken while the worker ended included.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    WaveDocument doc;
    ASSERT_TRUE(ReadWaveFile(files[0], 6, WaveFileUse::Open, doc).ok());
    // Compared with the trace after the stop and not with the count seen before it, because the
    // last frames may have been added in between.
    EXPECT_EQ(doc.rows, trace.m_nCount);
    // Whole frames only: each brings 16 rows, and filled-in frames do the same.
    EXPECT_EQ(doc.rows % 16, 0);
    EXPECT_EQ(doc.snapshot, 0);
    ASSERT_EQ(doc.params.size(), 8u) << "the parameters read when the stream started";
    // The eighth register was given 10 + 7 = 17, so the list is complete and in order.
    EXPECT_EQ(doc.params[7].value, 17);
    view.ClosePage();
}

TEST_F(ScopePage, PresetsChooseTheirObjectsForTheLayout) {
    ChannelCatalogue catalogue;
    BitWordList bitWords;
    LoadScopeCatalogues(program.path(), false, false, catalogue, bitWords);
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    struct Case {
        int preset;
        int layout;
        std::array<int, 4> codes; // of slots 1-4; 0 the slot keeps its entry, -1 its first entry
    } cases[] = {
        {kCmdPresetPosition, 0, {128, 129, 130, 132}}, {kCmdPresetSpeed, 1, {131, 0, 132, 135}},
        {kCmdPresetTorque, 5, {134, 135, 132, -1}},    {kCmdPresetTorque, 2, {134, 0, 135, 0}},
        {kCmdPresetPosition, 3, {0, 0, 0, 0}},         {kCmdPresetSpeed, 4, {131, 0, 0, 0}},
    };
    // The layout is set first and then every list goes to entry 3, so a slot that the preset
    // leaves alone can be told by that index. In the torque case of layout 5, slots 1 to 3 get
    // objects 134, 135 and 132 and slot 4 falls to entry 0; in layout 2 slots 2 and 4 stay at 3.
    for (const Case& c : cases) {
        combo(view, CNewScopeView::kLayoutListId)->setCurrentIndex(c.layout);
        for (int k = 0; k < 6; ++k)
            combo(view, CNewScopeView::Slots()[size_t(k)].source)->setCurrentIndex(3);
        view.SendMessage(platform::ui::WM_COMMAND, WPARAM(c.preset));
        for (int k = 0; k < 4; ++k) {
            const QComboBox* list = combo(view, CNewScopeView::Slots()[size_t(k)].source);
            // A positive code is compared by name, since positions differ between the lists; 0 and
            // -1 are compared by index.
            const int code = c.codes[size_t(k)];
            if (code > 0)
                EXPECT_EQ(list->currentText().toStdString(), GetCatalogueName(catalogue, code))
                    << c.preset << " layout " << c.layout << " slot " << k + 1;
            else
                EXPECT_EQ(list->currentIndex(), code < 0 ? 0 : 3)
                    << c.preset << " layout " << c.layout << " slot " << k + 1;
        }
        EXPECT_EQ(combo(view, 1910)->currentIndex(), 3) << "slot 5 is never changed";
    }
    view.ClosePage();
}

TEST_F(ScopePage, ThePeriodKeepsOneToNineThousandNineHundredNinetyNineWhenItLosesTheFocus) {
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    struct Case {
        const char* typed;
        const char* kept;
        std::string message;
    } cases[] = {
        {"0", "1", LoadLangString("IDS_NewScopeView_110")},
        {"", "1", LoadLangString("IDS_NewScopeView_110")},
        {"10000", "9999", LoadLangString("IDS_NewScopeView_111")},
        {"9999", "9999", ""},
        {"25", "25", ""},
    };
    for (const Case& c : cases) {
        const size_t boxes = ui->boxTexts().size();
        view.SetDlgItemText(CNewScopeView::kPeriodEditId, c.typed);
        // The event is sent straight to the field, as the page is not shown and the field cannot
        // take and lose a real focus.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(view.GetDlgItem(CNewScopeView::kPeriodEditId), &out);
        EXPECT_EQ(view.GetDlgItemText(CNewScopeView::kPeriodEditId), c.kept) << c.typed;
        if (c.message.empty()) {
            // An accepted value must not bring up a message, so the count has to be unchanged.
            EXPECT_EQ(ui->boxTexts().size(), boxes) << c.typed;
        } else {
            // Exactly one message: correcting the text must not set off the check a second time.
            ASSERT_EQ(ui->boxTexts().size(), boxes + 1) << c.typed;
            EXPECT_EQ(ui->boxTexts().back(), c.message);
        }
    }
    view.ClosePage();
}

TEST_F(ScopePage, HideButtonsToggleTheirTracesAndAShiftMovesTheRangeOnceOverACompare) {
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    CVScope& plot = view.Plot();
    struct Case {
        int slot;
        const char* hidden; // key of the text after hiding
        const char* shown;  // key of the text after showing again
        int diVisibleWhenHidden;
        int doVisibleWhenHidden;
    } cases[] = {
        {0, "IDS_NewScopeView_68", "IDS_NewScopeView_69", 1, 1},
        {1, "IDS_NewScopeView_71", "IDS_NewScopeView_72", 1, 1},
        {2, "IDS_NewScopeView_74", "IDS_NewScopeView_75", 0, 1},
        {3, "IDS_NewScopeView_77", "IDS_NewScopeView_78", 1, 0},
        {4, "IDS_NewScopeView_68", "IDS_NewScopeView_69", 1, 1},
        {5, "IDS_NewScopeView_68", "IDS_NewScopeView_69", 1, 1},
    };
    for (const Case& c : cases) {
        // The commands are sent by the slot table's ids, so the test also covers that slot and
        // button belong together.
        const int hide = CNewScopeView::Slots()[size_t(c.slot)].hide;
        view.SendMessage(platform::ui::WM_COMMAND, WPARAM(hide));
        // Hiding slot 3 or slot 4 takes the DI or the DO trace along, whatever source is chosen;
        // the other slots must leave both digital traces visible.
        EXPECT_EQ(plot.m_Channels[size_t(c.slot)].m_bVisible, 0) << c.slot;
        EXPECT_EQ(view.GetDlgItemText(hide), LoadLangString(c.hidden)) << c.slot;
        EXPECT_EQ(plot.m_DI.m_bVisible, c.diVisibleWhenHidden) << c.slot;
        EXPECT_EQ(plot.m_DO.m_bVisible, c.doVisibleWhenHidden) << c.slot;
        // The second press of the same button has to undo all of it, text included.
        view.SendMessage(platform::ui::WM_COMMAND, WPARAM(hide));
        EXPECT_EQ(plot.m_Channels[size_t(c.slot)].m_bVisible, 1) << c.slot;
        EXPECT_EQ(view.GetDlgItemText(hide), LoadLangString(c.shown)) << c.slot;
        EXPECT_EQ(plot.m_DI.m_bVisible, 1);
        EXPECT_EQ(plot.m_DO.m_bVisible, 1);
    }

    // A compare shown beside channel 1: the up button still moves its range by one tenth.
    plot.m_Channels[0].AppendSamples(std::vector<double>(100, 1.0));
    plot.m_CmpChannels[0].AppendSamples(std::vector<double>(100, 2.0));
    plot.m_bCompare = 1;
    const auto [lo, hi] = plot.m_Channels[0].GetRange();
    view.SendMessage(platform::ui::WM_COMMAND, WPARAM(CNewScopeView::Slots()[0].up));
    const auto [lo2, hi2] = plot.m_Channels[0].GetRange();
    // Both limits rise by a tenth of the former height, so the height stays as it was. With the
    // compare on show as well, a shift applied once for each wave would give two tenths.
    EXPECT_DOUBLE_EQ(lo2 - lo, (hi - lo) / 10);
    EXPECT_DOUBLE_EQ(hi2 - hi, (hi - lo) / 10);
    view.ClosePage();
}

TEST_F(ScopePage, BitTraceButtonsFollowTheSourceAndBitSelectionsOutliveThePage) {
    ChannelCatalogue catalogue;
    BitWordList bitWords;
    LoadScopeCatalogues(program.path(), false, false, catalogue, bitWords);
    ASSERT_FALSE(bitWords.empty());
    // The selection is shared by the whole program, so what an earlier test left in it must go
    // before this one begins.
    g_ScopeBitSelection.clear();
    {
        CNewScopeView view(sys);
        view.OnInitialUpdate();
        QComboBox* slot3 = combo(view, 1208);
        struct Case {
            std::string source;
            const char* text;
            bool bitsEnabled;
        } cases[] = {
            {"DI", "DI", true},
            {bitWords[0].m_strName, "bit", true},
            {GetCatalogueName(catalogue, 131), "DI", false},
        };
        for (const Case& c : cases) {
            // The entries are found by text, since their position depends on the catalogue.
            slot3->setCurrentIndex(slot3->findText(QString::fromStdString(c.source)));
            EXPECT_EQ(view.GetDlgItemText(1215), c.text) << c.source;
            EXPECT_EQ(view.GetDlgItem(1215)->isEnabled(), c.bitsEnabled) << c.source;
            // The analogue controls (here the colour; the scale controls wait for a record).
            EXPECT_EQ(view.GetDlgItem(1209)->isEnabled(), !c.bitsEnabled) << c.source << ": colour";
            EXPECT_FALSE(view.GetDlgItem(1211)->isEnabled()) << c.source << ": Auto before any record";
        }

        // Chosen before any capture: kept, and the empty DI trace is left alone.
        slot3->setCurrentIndex(slot3->findText("DI"));
        // The slot is given by its number from 1, the selection as a mask: 0b101 means bits 0 and
        // 2.
        view.SetSlotBitSelection(3, 0b101);
        EXPECT_EQ(view.Plot().m_DI.GetBitCount(), 0);
        // Chosen over a DI trace with samples: the trace takes it at once.
        view.Plot().m_DI.AppendSamples({1, 4, 5});
        // Names and colours are lists over the chosen bits and not over bit numbers. The mask
        // 0b110 selects bits 1 and 2, so position 0 is bit 1 with the first colour and position 1
        // is bit 2, named "three".
        view.SetSlotBitSelection(3, 0b110, {"two", "three"}, {0xFF, 0xFF00});
        EXPECT_EQ(view.Plot().m_DI.m_Mask, std::bitset<16>(0b110));
        EXPECT_EQ(view.Plot().m_DI.GetBitName(1), "three");
        EXPECT_EQ(view.Plot().m_DI.GetBitColor(0), 0xFFu);
        view.ClosePage();
    }
    g_ScopeBitSelection.clear();
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    // The shared selection was cleared before this page opened, so the mask can come only from
    // what the earlier page stored. It is the later choice, 0b110, that has to survive.
    EXPECT_EQ(GetBitSelection(g_ScopeBitSelection, kCodeDI), std::bitset<16>(0b110));
    view.ClosePage();
}

// Bits chosen in an earlier run (the bit selection file) but not in a dialog since the program
// started: the DI and DO rows carry the terminals' names as the dialogs label them, not bare bit
// numbers.
TEST_F(ScopePage, DigitalRowsAreNamedByTheirTerminalsBeforeAnyBitChoice) {
    connect(driveConfig());
    // Both shared states are emptied to stand for a program just started; then the masks alone are
    // set, as though they had been read from the file.
    g_ScopeBitSelection.clear();
    g_SlotTraceSel = {};
    SetBitSelection(g_ScopeBitSelection, kCodeDI, 0b10011);
    SetBitSelection(g_ScopeBitSelection, kCodeDO, 0b101);
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    QComboBox* slot3 = combo(view, 1208);
    QComboBox* slot4 = combo(view, 1219);
    // The sources have to be chosen before the capture, which brings in the objects set at that
    // moment.
    slot3->setCurrentIndex(slot3->findText("DI"));
    slot4->setCurrentIndex(slot4->findText("DO"));
    view.OnSingleShot();
    settleCapture(view);
    const CDIDOChannel& di = view.Plot().m_DI;
    const CDIDOChannel& dout = view.Plot().m_DO;
    // The mask 0b10011 has bits 0, 1 and 4, which are terminals 1, 2 and 5; 0b101 gives terminals
    // 1 and 3. The numbering must follow the bits and not the position among the rows.
    EXPECT_EQ(di.m_BitNames, (std::vector<std::string>{"DI1:", "DI2:", "DI5:"}));
    EXPECT_EQ(dout.m_BitNames, (std::vector<std::string>{"DO1:", "DO3:"}));
    view.ClosePage();
    // Leaves no selection behind for tests that follow.
    g_ScopeBitSelection.clear();
}

// A language switch with a record shown: the traces keep their objects under the new language's
// names, and the whole-record entry of the time list is the new language's.
TEST_F(ScopePage, ALanguageSwitchRenamesTheTracesShownAndTheWholeRecordEntry) {
    connect(driveConfig());
    app.SelectLanguage("EnglishUS");
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    for (int k = 0; k < 2; ++k)
        combo(view, CNewScopeView::Slots()[size_t(k)].source)->setCurrentIndex(4 + k);
    view.OnSingleShot();
    settleCapture(view);
    ChannelCatalogue english, chinese;
    BitWordList englishWords, chineseWords;
    LoadScopeCatalogues(program.path(), false, false, english, englishWords);
    std::array<int, 2> codes{};
    for (int k = 0; k < 2; ++k) {
        bool found = false;
        // The names on show are turned into codes while the English catalogue still fits them. The
        // codes do not depend on the language and are what the renamed traces are checked against.
        codes[size_t(k)] = GetObjectCode(english, englishWords, view.Plot().m_Channels[size_t(k)].m_strName, &found);
        ASSERT_TRUE(found) << view.Plot().m_Channels[size_t(k)].m_strName;
    }
    auto* timeDiv = combo(view, CNewScopeView::kTimeDivListId);
    ASSERT_EQ(timeDiv->itemText(0).toStdString(), LoadLangString("IDS_NewScopeView_98"));

    app.SelectLanguage("ChineseT");
    // The page learns of the new language by this call; the record is not captured again.
    view.InitChannelControls();
    LoadScopeCatalogues(program.path(), false, false, chinese, chineseWords);
    for (int k = 0; k < 2; ++k) {
        const std::string name = view.Plot().m_Channels[size_t(k)].m_strName;
        EXPECT_EQ(name, GetCatalogueName(chinese, codes[size_t(k)])) << "channel " << k + 1;
        // Makes sure that the names of the two languages really differ, as the check above would
        // otherwise pass on an unchanged name.
        EXPECT_NE(name, GetCatalogueName(english, codes[size_t(k)])) << "channel " << k + 1;
    }
    EXPECT_EQ(timeDiv->itemText(0).toStdString(), LoadLangString("IDS_NewScopeView_98"));
    // The list was filled again, yet the choice has to remain on the whole record.
    EXPECT_EQ(timeDiv->currentIndex(), 0);
    view.ClosePage();
    app.SelectLanguage("EnglishUS");
}

// Before any record the time list shows the whole record, the view the plot has, in the language
// in force; it is not left empty.
TEST_F(ScopePage, TheTimeListOpensOnTheWholeRecord) {
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        SCOPED_TRACE(language);
        app.SelectLanguage(language);
        CNewScopeView view(sys);
        view.OnInitialUpdate();
        auto* timeDiv = combo(view, CNewScopeView::kTimeDivListId);
        EXPECT_EQ(timeDiv->currentText().toStdString(), LoadLangString("IDS_NewScopeView_98"));
        // The single entry is that for the whole record, since widths can be worked out only from
        // a record's length.
        EXPECT_EQ(timeDiv->count(), 1);
        view.ClosePage();
    }
}

TEST_F(ScopePage, ObjectDictionaryChoicesAreToldInvalidOnMultiAxisDrives) {
    CNewScopeView view(sys);
    view.OnInitialUpdate();
    QComboBox* list = combo(view, 1192);
    // Both added names contain the same word, one at the beginning and one at the end. Only the
    // former may bring the warning, so finding the word anywhere in the name is not enough.
    list->addItem(QString::fromUtf8("对象6041"));
    list->addItem(QString::fromUtf8("速度对象"));
    struct Case {
        int multiAxis;
        const char* text;
        bool warned;
    } cases[] = {{1, "对象6041", true}, {1, "速度对象", false}, {0, "对象6041", false}};
    for (const Case& c : cases) {
        sys.m_bMultiAxis = c.multiAxis;
        const size_t boxes = ui->boxTexts().size();
        const int item = list->findText(QString::fromUtf8(c.text));
        list->setCurrentIndex(item);
        // Sent by hand, because choosing an entry from code does not count as a choice by the
        // user.
        emit list->activated(item);
        // The third case repeats the first name on a drive with one axis and must stay silent, so
        // both conditions are needed for the message.
        EXPECT_EQ(ui->boxTexts().size(), boxes + (c.warned ? 1 : 0)) << c.text << " " << c.multiAxis;
        if (c.warned) {
            EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_303"));
        }
        EXPECT_EQ(list->currentIndex(), item) << "the choice stays";
    }
    sys.m_bMultiAxis = 0;
    view.ClosePage();
}

// Opens the page, starts a stream of the analogue sources and waits for its first three frames.
void streamThreeFrames(CNewScopeView& view) {
    view.OnInitialUpdate();
    chooseAnalogueSources(view);
    view.SetDlgItemText(CNewScopeView::kPeriodEditId, "50");
    // The stream uses the period typed just before; at 50 ticks of 1/16 ms a frame of 16 samples
    // takes 50 ms.
    view.OnContinuousSampling();
    // Without a running stream the loop below would not end, so a failed start must leave here.
    // That leaves just this function, which is why its callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(view.GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));
    while (view.Plot().GetMaxSampleCount() < 16 * 3) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A port that vanishes during a stream (the adapter pulled) ends it as the stop button does, its
// window saved, and the link failure is said as a failed single shot says it.
TEST_F(ScopePage, AStreamWhosePortVanishesStopsSavesItsWindowAndSaysSo) {
    connect(driveConfig());
    CNewScopeView view(sys);
    ASSERT_NO_FATAL_FAILURE(streamThreeFrames(view));
    ASSERT_TRUE(link->drive.streaming());
    const size_t boxesBefore = ui->boxTexts().size();
    // Ends the simulated drive as a whole, and not only its stream, so the page gets no answer to
    // anything it sends afterwards.
    link->drive.stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The message is what the test waits for. The limit turns a stop that is not reported into a
    // failure instead of a hang.
    while (ui->boxTexts().size() == boxesBefore && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One message and no more: the lost link must not be told again by the steps that end the
    // stream.
    ASSERT_EQ(ui->boxTexts().size(), boxesBefore + 1) << "the lost link was not said";
    EXPECT_EQ(ui->boxTexts().back(), FormatLangString("IDS_NewScopeView_53", int(ERR_NO_REPLY)));
    EXPECT_EQ(view.GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_58"));
    EXPECT_EQ(sys.m_bPollSuspended, 0);
    // The page's own state has to return to rest although the drive could not confirm the stop.
    EXPECT_EQ(sys.m_nStreamState, 0);
    EXPECT_TRUE(view.GetDlgItem(CNewScopeView::kLayoutListId)->isEnabled());
    // Counts the entries of the standard folder, which is in use because no other was chosen.
    const auto files = std::distance(std::filesystem::directory_iterator(program.path() + "ScopeData"),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 1);
    view.ClosePage();
}

TEST_F(ScopePage, ClosingDuringAStreamEndsItAndKeepsItsWindow) {
    connect(driveConfig());
    {
        CNewScopeView view(sys);
        ASSERT_NO_FATAL_FAILURE(streamThreeFrames(view));
        ASSERT_TRUE(link->drive.streaming());
    ASSERT_TRUE(link->drive.streaming());
        // The page is closed without the stream having been stopped first, so closing has to end
        // the worker, tell the drive and save the window itself.
        view.ClosePage();
        EXPECT_EQ(sys.m_bPollSuspended, 0);
        EXPECT_EQ(sys.m_nStreamState, 0);
        EXPECT_EQ(g_bStreamRun.load(), 0);
        // The drive is asked too: a page that merely stopped reading would leave it sending.
        EXPECT_FALSE(link->drive.streaming());
    }
    // Counted after the page was destroyed, so saving must be complete by then; one file shows
    // that the window was saved once.
    const auto files = std::distance(std::filesystem::directory_iterator(program.path() + "ScopeData"),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 1);
}

TEST_F(ScopePage, ClosingDuringACaptureStopsItsWorker) {
    drivesim::Config config = driveConfig();
    // The trigger does not come, so the capture cannot end by itself and the worker is sure to be
    // still waiting when the page closes.
    config.triggerMs = drivesim::DriveSim::kForever;
    connect(config);
    {
        CNewScopeView view(sys);
        view.resize(1200, 700);
        view.OnInitialUpdate();
        view.OnSingleShot();
        // Confirms that the capture is under way; closing an idle page would prove nothing.
        EXPECT_EQ(sys.m_bScopeSampling, 1);
        view.ClosePage();
        EXPECT_EQ(sys.m_bScopeSampling, 0);
        // The worker's run flag must be down when closing returns, since the page it would report
        // to is destroyed next.
        EXPECT_EQ(g_bSingleShotRun.load(), 0);
    }
}

} // namespace

TEST_F(ScopePage, TheProgressRangeFollowsEachCapturesPointCount) {
    connect(driveConfig());
    CNewScopeView view(sys);
    view.resize(1200, 700);
    view.OnInitialUpdate();
    auto* progress = view.findChild<QProgressBar*>();
    ASSERT_NE(progress, nullptr);
    // Two bytes a point, 128 bytes a block: the bar is full at the capture's last block.
    struct Case {
        int points;
        int blocks;
    } cases[] = {{6144, 96}, {3072, 48}, {12288, 192}};
    // One page serves all three captures, so the count has to be read from the settings for every
    // capture and not once at opening. The order first halves the count and then raises it to four
    // times that: 3072 × 2 / 128 = 48 blocks, 12288 × 2 / 128 = 192. A range kept from the capture
    // before would be seen either way.
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::iniWriteString(ScopeSettingsPath(program.path(), kSixChannelSettings),
                                             "NewScopePoints", "count", std::to_string(c.points)));
        captureOnce(view);
        EXPECT_EQ(progress->maximum(), c.blocks) << c.points;
        // The bar has to end exactly at its maximum, so no block was missed or counted twice in
        // the progress.
        EXPECT_EQ(progress->value(), c.blocks) << c.points;
    }
    view.ClosePage();
}
