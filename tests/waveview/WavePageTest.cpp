// The wave viewer page: its rules as tables, and the page against the simulated drive.

#include "AcquisitionFixture.h"
#include "WaveProgram.h"

// The tip combo box's header needs the item view complete.
#include <QAbstractItemView>

#include "CColourPicker.h"
#include "CIniFile.h"
#include "CMainFrame.h"
#include "CScopeCursorDlg.h"
#include "CTipComboBox.h"
#include "CWaveFrame.h"
#include "CWaveView.h"
#include "LangText.h"
#include "MainFrameCommands.h"
#include "TextFit.h"
#include "WaveFile.h"
#include "WavePageLogic.h"
#include "WindowMessages.h"
#include "platform/ui/WindowText.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <cmath>
#include <filesystem>
#include <set>

namespace {

using platform::ui::WPARAM;

// All three expected heights fit H - 130 - (H - 200) % 10: 345 gives 215 - 5, 350 gives 220 - 0,
// and 199 gives 69 + 1 because the remainder there is -1.
TEST(WavePageRules, ThePlotTakesWholeTensOfTheHeightAndTheBoxesShareTheWidth) {
    EXPECT_EQ(WavePlotHeight(345), 210);
    EXPECT_EQ(WavePlotHeight(350), 220);
    EXPECT_EQ(WavePlotHeight(199), 70); // the remainder keeps the sign of H - 200
    const std::array<int, 6> w = {100, 150, 150, 150, 200, 170};
    // 1200 - 100 - 450 - 200 - 170 - 20 = 260: gaps of 52, nothing left over.
    const WavePageGeometry g = LayoutWavePage(1200, 350, 16, w);
    // The height of 350 passed to the layout gives the same 220 as WavePlotHeight(350), so the
    // plot and the boxes under it agree on where the plot ends.
    EXPECT_EQ(g.plotBottom, 220);
    EXPECT_EQ(g.boxTop, 220 + 16 + 8);
    // Each left edge is the one before plus that box's width plus the gap of 52: 10 + 100 + 52 =
    // 162, then 162 + 150 + 52 = 364. The last box ends at 1020 + 170 = 1190, which leaves the
    // same margin of 10 as on the left.
    EXPECT_EQ(g.boxLeft, (std::array<int, 6>{10, 162, 364, 566, 768, 1020}));
    // 1203 leaves a remainder of 3, which goes before the last box.
    EXPECT_EQ(LayoutWavePage(1203, 350, 16, w).boxLeft[5], 1023);
}

TEST(WavePageRules, EveryScrollCodeKeepsTheBarWithinItsLimit) {
    using C = WaveScrollCode;
    // Each row gives the bar's position before the call, the thumb position passed in, and the
    // three results expected from it.
    struct Case {
        C code;
        int pos, thumb, newPos, by;
        // True when the plot has to jump to an absolute position. The thumb codes set it and leave
        // `by` at 0; the other codes report a relative step in `by` instead.
        bool to;
    } cases[] = {
        {C::LineRight, 0, 0, 10, 10, false},   {C::LineRight, 895, 0, 900, 5, false},
        {C::LineLeft, 10, 0, 0, -10, false},   {C::LineLeft, 25, 0, 15, -10, false},
        {C::LineLeft, 5, 0, 0, -5, false},     {C::PageRight, 0, 0, 50, 50, false},
        {C::PageRight, 850, 0, 900, 50, false}, {C::PageRight, 880, 0, 900, 20, false},
        {C::PageRight, 900, 0, 900, 0, false}, {C::PageLeft, 60, 0, 10, -50, false},
        {C::PageLeft, 30, 0, 0, -30, false},   {C::PageLeft, 0, 0, 0, 0, false},
        {C::ThumbTrack, 0, 400, 400, 0, true}, {C::ThumbPosition, 10, 123, 123, 0, true},
        {C::EndScroll, 70, 5, 70, 0, false},
    };
    for (const Case& c : cases) {
        // With a limit of 900 and a step of 10, a line moves 10 and a page moves 50. `by` is the
        // distance really moved after clamping, so a page right from 880 gives position 900 and by
        // 20, not 50. EndScroll ignores the thumb value of 5 and stays at 70.
        const WaveScrollMove m = WaveScroll(c.code, c.pos, 900, 10, c.thumb);
        EXPECT_EQ(m.pos, c.newPos) << int(c.code) << " at " << c.pos;
        EXPECT_EQ(m.by, c.by) << int(c.code) << " at " << c.pos;
        EXPECT_EQ(m.to, c.to) << int(c.code) << " at " << c.pos;
    }
}

TEST(WavePageRules, TimeBaseAndStoredSourcesAreReadToTheNearestValidValue) {
    // 0.3 ms over 0.1 ms is 2.9999...: the nearest whole number, not the truncated one.
    EXPECT_EQ(WaveSamplesPerDiv(0.3, 0.1), 3);
    // 0.01 over 0.125 is 0.08, which would round to 0. The result never drops below one sample per
    // division here, and a zero sample period also gives 1 instead of a division by zero.
    EXPECT_EQ(WaveSamplesPerDiv(0.01, 0.125), 1);
    EXPECT_EQ(WaveSamplesPerDiv(1.0, 0.0), 1);
    // The arguments are the stored position and the number of rows. A position past the end falls
    // back to row 0, and an empty list gives -1, which is Qt's index for no selection.
    EXPECT_EQ(WaveSourcePosition(5, 9), 5);
    EXPECT_EQ(WaveSourcePosition(12, 9), 0);
    EXPECT_EQ(WaveSourcePosition(0, 0), -1);
}

TEST(WavePageRules, AChoiceTakenByAnotherChannelIsRefusedButTheFirstRowIsFree) {
    // The first argument is the channel that has just changed, the second the rows chosen by all
    // three. An empty result means the choice stands.
    EXPECT_FALSE(WaveDuplicateRefusal(1, {3, 4, 5}));
    // Channels 0 and 1 share row 0 here. That row means no quantity, so sharing it is no conflict.
    EXPECT_FALSE(WaveDuplicateRefusal(1, {0, 0, 5}));
    const auto r = WaveDuplicateRefusal(1, {3, 3, 5});
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->text, "IDS_WaveView_38");
    EXPECT_STREQ(r->caption, "IDS_WaveView_39");
    // The message depends on the channel that changed: a clash on channel 1 gives text 38, one on
    // channel 2 gives text 40. Channel 2 clashes with channel 0 here, so channels need not be
    // neighbours to conflict.
    EXPECT_STREQ(WaveDuplicateRefusal(2, {3, 1, 3})->text, "IDS_WaveView_40");
    // Zooming in is available with just the first flag set, while the cursor is not. The readout
    // is refused when only the second flag is set, and opening a file needs neither.
    EXPECT_TRUE(WaveCommandEnabled(wave::kCmdZoomIn, true, false));
    EXPECT_FALSE(WaveCommandEnabled(wave::kCmdCursor, true, false));
    EXPECT_FALSE(WaveCommandEnabled(wave::kCmdReadout, false, true));
    EXPECT_TRUE(WaveCommandEnabled(wave::kCmdOpen, false, false));
}

// A channel table: row 0 no quantity, codes 1 to 8 after it.
constexpr const char* kTable = "Code\tName\tSigned\tScale\tKind\tMin\tMax\n"
                               "0\tNULL\t0\t1\t0\t0\t0\n"
                               "1\tPosCmd\t1\t1\t0\t0\t0\n"
                               "2\tPosFbk\t1\t1\t0\t0\t0\n"
                               "3\tPosErr\t1\t1\t0\t0\t0\n"
                               "4\tSpdCmd\t1\t1\t0\t0\t0\n"
                               "5\tSpdFbk\t1\t1\t0\t0\t0\n"
                               "6\tSpdErr\t1\t1\t0\t0\t0\n"
                               "7\tTrqCmd\t1\t1\t0\t0\t0\n"
                               "8\tTrqFbk\t1\t1\t0\t0\t0\n";

// Fills one trace with a sine of amplitude 800 that stays inside the range of -1000 to 1000.
// `phase` both shifts the curve and stretches its period, which is 2 * pi * (60 + 15 * phase)
// samples, about 377 for phase 0, so traces with different phases can be told apart.
void fill(CChannel& c, int count, const std::string& name, int phase) {
    // Appending adds to what is already there, so the trace is emptied first to end up with
    // exactly `count` samples.
    c.ResetSamples();
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(800 * std::sin(i / (60.0 + 15 * phase) + phase));
    c.AppendSamples(v);
    // The range spans 2000. Ten divisions make one division 200, the amount by which the trace
    // buttons are expected to shift a channel.
    c.SetRange(-1000, 1000);
    c.SetName(name);
    c.SetVisible(1);
}

// The page on a program folder with the delivered settings and a channel table, against the
// simulated drive.
class WavePage : public AcquisitionFixture {
protected:
    // The folder has to be filled before a test creates a view, because the page takes its
    // colours, period and channel table from there.
    void SetUp() override {
        AcquisitionFixture::SetUp();
        SetUpWaveProgram(program, kTable);
    }
    // `k` is the channel index from 0 to 2, the same index that Plot().Trace(k) takes for the
    // recorded trace.
    static CTipComboBox* source(CWaveView& view, int k) { return view.SourceCombo(k); }
    // The recording of three channels with compare traces, as the page shows one.
    static void showTraces(CWaveView& view, bool compare) {
        CVirtualScope& plot = view.Plot();
        const char* names[3] = {"SpdCmd", "SpdFbk", "TrqCmd"};
        // Recorded channels occupy traces 0 to 2 and their compare traces sit four places higher,
        // at 4 to 6. A compare trace gets phase k + 1 instead of k, so it does not lie on top of
        // the channel it belongs to.
        for (int k = 0; k < 3; ++k) {
            fill(plot.Trace(k), 1000, names[k], k);
            if (compare)
                fill(plot.Trace(k + 4), 1000, std::string(names[k]) + "'", k + 1);
        }
        plot.m_bCompare = compare ? 1 : 0;
        // At 100 samples per division the ten divisions of the plot hold all 1000 samples. A test
        // that needs something to scroll has to set a smaller value afterwards and call
        // UpdateScrollPage with it again.
        plot.SetSamplesPerDiv(100, 1);
        view.EnableDisplayControls(true);
        view.UpdateScrollPage(100);
        plot.update();
    }
};

TEST_F(WavePage, TheUnitLabelFollowsTheDrivesSamplingFrequencyReadOnce) {
    connect({});
    struct Case {
        long frequency; // -1: the drive does not answer
        std::string label;
        // The unit is the sampling period in milliseconds, 1000 / frequency: 4000 gives 0.25 and
        // 12000 gives 1/12. A frequency of 0 shows its own label and keeps the default of 0.125,
        // while a silent drive leaves both the label and the unit at their defaults.
        double unit;
    } cases[] = {
        {4000, "×250us", 0.25}, {8000, "×125us", 0.125}, {16000, "×62.5us", 0.0625},
        {0, "Unknow", 0.125},   {12000, "×83.3us", 1.0 / 12}, {-1, "×125us", 0.125},
    };
    for (const Case& c : cases) {
        // A silence fault is injected to last forever, so without this it would carry over into
        // the cases that follow.
        link->drive.clearFaults();
        if (c.frequency < 0)
            link->drive.injectFault(drivesim::Fault::silence().onRegister(0x010B), 0, drivesim::DriveSim::kForever);
        else
            link->drive.setReg(0x010B, static_cast<std::uint16_t>(c.frequency));
        // The log is emptied just before the page is created, so that the count below covers only
        // what this page asks.
        link->drive.clearRequests();
        CWaveView view(sys);
        view.OnInitialUpdate();
        EXPECT_EQ(view.GetDlgItemText(wave::kUnitLabel), c.label) << c.frequency;
        EXPECT_DOUBLE_EQ(view.m_dBaseUnit, c.unit) << c.frequency;
        // Counts the frames whose second byte is 0x03 and whose next two bytes are register
        // 0x010B, high byte first. The size check comes first so that a short frame is never
        // indexed past its end.
        int reads = 0;
        for (const auto& frame : askedOf(link->drive, sys.m_Port))
            reads += frame.size() >= 4 && frame[1] == 0x03 && frame[2] == 0x01 && frame[3] == 0x0B;
        // Exactly one read is expected for the silent drive too, so the page must not ask again
        // when no answer comes.
        EXPECT_EQ(reads, 1) << c.frequency;
        view.ClosePage();
    }
    link->drive.clearFaults();
    // Offline the label keeps the form's text and the unit its default.
    sys.m_bOnline = 0;
    CWaveView view(sys);
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetDlgItemText(wave::kUnitLabel), "×125us");
    EXPECT_DOUBLE_EQ(view.m_dBaseUnit, 0.125);
    view.ClosePage();
}

TEST_F(WavePage, PeriodSourcesAndColoursOutliveThePageAndTheScopesSectionsStay) {
    connect({});
    {
        // The first page lives in its own block, so it is closed and destroyed before the file is
        // checked and a second page reads the settings back.
        CWaveView view(sys);
        view.OnInitialUpdate();
        EXPECT_EQ(view.GetDlgItemText(wave::kPeriodEdit), "1");
        source(view, 0)->setCurrentIndex(2);
        source(view, 1)->setCurrentIndex(0);
        source(view, 2)->setCurrentIndex(5);
        qobject_cast<QLineEdit*>(view.GetDlgItem(wave::kPeriodEdit))->setText("7");
        // Control 1014 is the colour picker of the second channel: its value is looked for under
        // the key ch2 and, on the next page, in m_crCh2 and Trace(1).
        dynamic_cast<CColourPicker*>(view.GetDlgItem(1014))->SetColour(0x123456);
        dynamic_cast<CColourPicker*>(view.GetDlgItem(wave::kBackColour))->SetColour(0xFFFFFF);
        view.ClosePage();
    }
    const std::string ini = program.path() + "config/scope.ini";
    EXPECT_EQ(CIniFile(ini.c_str()).GetString("color", "ch2", ""), std::to_string(0x123456));
    // White is 0x00FFFFFF; the key is written as a signed decimal.
    EXPECT_EQ(CIniFile(ini.c_str()).GetString("color", "back", ""), "16777215");
    // These two sections belong to the scope, and the viewer writes to the same file. Their
    // delivered values must survive, even though the viewer's own period was changed to 7.
    EXPECT_EQ(CIniFile(ini.c_str()).GetString("NewScopeColor", "ch3", ""), "16776960");
    EXPECT_EQ(CIniFile(ini.c_str()).GetString("NewScopeChannel", "cyclecount", ""), "1");

    CWaveView view(sys);
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetDlgItemText(wave::kPeriodEdit), "7");
    EXPECT_EQ(source(view, 0)->currentIndex(), 2);
    EXPECT_EQ(source(view, 1)->currentIndex(), 0);
    EXPECT_EQ(source(view, 2)->currentIndex(), 5);
    EXPECT_EQ(view.m_crCh2, 0x123456u);
    // The colour is checked in both places, since the page keeps a copy of its own besides the one
    // the trace is drawn with.
    EXPECT_EQ(view.Plot().Trace(1).m_crColor, 0x123456u);
    EXPECT_EQ(view.Plot().m_crBack, 0xFFFFFFu);
    view.ClosePage();
    // A stored position past a shorter table selects the first row.
    program.write("config/Channel_E.set", "Code\tName\tSigned\tScale\tKind\tMin\tMax\n0\tNULL\t0\t1\t0\t0\t0\n"
                                          "1\tPosCmd\t1\t1\t0\t0\t0\n");
    // The third channel was stored at position 5, but the table now has only positions 0 and 1, so
    // the list must fall back to row 0.
    CWaveView shorter(sys);
    shorter.OnInitialUpdate();
    EXPECT_EQ(source(shorter, 2)->currentIndex(), 0);
    shorter.ClosePage();
}

// The delivered settings draw the three traces (and their scales, in the trace's colour) in
// distinct colours that stand out on the black plot.
TEST_F(WavePage, TheDeliveredColoursAreDistinctAndNotBlackOnTheBlackPlot) {
    const WaveColours delivered = LoadWaveColours(program.path());
    EXPECT_EQ(delivered.back, 0x000000u);
    // A set drops equal values, so a size of 3 proves that no two channels share a colour.
    const std::set<std::uint32_t> distinct(delivered.channel.begin(), delivered.channel.end());
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_FALSE(distinct.count(delivered.back));
    CWaveView view(sys);
    view.OnInitialUpdate();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(view.Plot().Trace(k).m_crColor, delivered.channel[std::size_t(k)]) << k;
    EXPECT_EQ(view.Plot().m_crBack, 0x000000u);
    view.ClosePage();

    // Entries that are empty or not colours draw, and are stored as, the delivered colours.
    program.write("config/scope.ini", "[color]\nch1=\nch2=green\nch3=-5\nback=\n");
    // All four entries of the rewritten file are unusable: two are empty, one is a word and one is
    // negative. The page must therefore replace each of them.
    CWaveView again(sys);
    again.OnInitialUpdate();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(again.Plot().Trace(k).m_crColor, delivered.channel[std::size_t(k)]) << k;
    again.ClosePage();
    const WaveColours stored = LoadWaveColours(program.path());
    EXPECT_EQ(stored.channel, delivered.channel);
    // The raw text is searched because LoadWaveColours alone proves too little: it could fall back
    // to the delivered colours while the bad entries were still in the file.
    EXPECT_NE(program.read("config/scope.ini").find("ch1=" + std::to_string(delivered.channel[0])), std::string::npos);
}

// A channel table that is missing, empty or damaged leaves the source lists empty: the page says
// why, once, as the scope pages do.
TEST_F(WavePage, AChannelTableThatCannotBeReadIsSaid) {
    const std::string path = program.path() + "config/Channel_E.set";
    struct Case {
        const char* what;
        const char* content; // null: no file
        std::string box;
    } cases[] = {
        {"missing", nullptr, FormatLangString("IDS_NewScopeView_134", path)},
        {"empty", "", FormatLangString("IDS_NewScopeView_134", path)},
        {"only its header", "Code\tName\tSigned\tScale\tKind\tMin\tMax\r\n",
         FormatLangString("IDS_NewScopeView_134", path)},
        {"damaged", "Code\tName\tSigned\tScale\tKind\tMin\tMax\r\n0\tNULL\t0\t1\t0\t0\t0\r\n1\tPosCmd\tx\r\n",
         FormatLangString("IDS_FileDamaged_1", path, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the table of the case before, so that the missing case really has no file.
        // Removing a file that is not there is not an error.
        std::filesystem::remove(path);
        if (c.content)
            program.write("config/Channel_E.set", c.content);
        // Texts of shown boxes pile up over the whole test, so each case checks that the number
        // grew by exactly one.
        const std::size_t before = boxTexts().size();
        CWaveView view(sys);
        view.OnInitialUpdate();
        EXPECT_EQ(source(view, 0)->count(), 0);
        // This has to stop the test when it fails, because back() on an empty list is undefined.
        ASSERT_EQ(boxTexts().size(), before + 1);
        EXPECT_EQ(boxTexts().back(), c.box);
        view.ClosePage();
    }
}

TEST_F(WavePage, AQuantityChosenTwiceIsRefusedAndPresetsChooseTheirRowsWithoutAsking) {
    connect({});
    CWaveView view(sys);
    view.OnInitialUpdate();
    source(view, 0)->setCurrentIndex(3);
    source(view, 1)->setCurrentIndex(3);
    // Channel 1 now holds the row that channel 0 already has. The refusal shows one box and puts
    // channel 1 back on row 0.
    view.OnSourceChanged(1);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{LoadLangString("IDS_WaveView_38")}));
    EXPECT_EQ(source(view, 1)->currentIndex(), 0);
    // Channel 1 is already on row 0 after the refusal, so this makes two channels share the first
    // row.
    source(view, 2)->setCurrentIndex(0);
    view.OnSourceChanged(2);
    EXPECT_EQ(boxTexts().size(), 1u) << "the first row may be chosen twice";

    struct Case {
        int button;
        std::array<const char*, 3> names;
    } cases[] = {
        {wave::kPresetPosition, {"PosCmd", "PosFbk", "PosErr"}},
        {wave::kPresetSpeed, {"SpdCmd", "SpdFbk", "SpdErr"}},
        {wave::kPresetTorque, {"TrqCmd", "TrqFbk", "SpdFbk"}},
    };
    // The torque preset puts SpdFbk in the third channel, while the speed preset before it left it
    // in the second. A quantity may thus move between channels from one preset to the next without
    // a refusal.
    for (const Case& c : cases) {
        qobject_cast<QPushButton*>(view.GetDlgItem(c.button))->click();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(source(view, k)->currentText().toStdString(), c.names[static_cast<std::size_t>(k)]) << c.button;
    }
    EXPECT_EQ(boxTexts().size(), 1u);
    view.ClosePage();
}

TEST_F(WavePage, EveryScrollCodeMovesTheBarAndThePlotTogether) {
    connect({});
    CWaveView view(sys);
    view.resize(1200, 700);
    view.OnInitialUpdate();
    showTraces(view, false);
    CVirtualScope& plot = view.Plot();
    // Ten samples per division show 100 of the 1000 samples at a time, which leaves a scroll limit
    // of 1000 - 100 = 900.
    view.Plot().SetSamplesPerDiv(10, 1);
    view.UpdateScrollPage(10);
    ASSERT_EQ(view.ScrollBar()->maximum(), 900);
    using C = WaveScrollCode;
    // Each pair is a code and the position expected after it. The steps build on each other from
    // 0, so their order matters: line right gives 10, page right 60, line left 50, and page left
    // stops at 0 instead of -0 or below.
    const std::pair<C, int> steps[] = {{C::LineRight, 10},  {C::PageRight, 60},     {C::LineLeft, 50},
                                       {C::PageLeft, 0},    {C::ThumbTrack, 850},   {C::PageRight, 900},
                                       {C::LineRight, 900}, {C::ThumbPosition, 30}, {C::EndScroll, 30}};
    for (const auto& [code, pos] : steps) {
        // The second argument only counts for the thumb codes, 850 while tracking and 30 at the
        // final position. The other codes must ignore it.
        view.OnHScroll(code, code == C::ThumbTrack ? 850 : 30);
        EXPECT_EQ(view.ScrollBar()->value(), pos) << int(code);
        // Bar and plot are checked after every step, so a plot that drifts from the bar shows up
        // at the code that caused it.
        EXPECT_EQ(plot.m_nStart, pos) << int(code);
        EXPECT_EQ(plot.m_nEnd, pos + 100) << int(code);
    }
    // The bar's own buttons go through the same rules.
    view.ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The last step left the bar at 30, and a page adds 50.
    EXPECT_EQ(plot.m_nStart, 80);
    view.ClosePage();
}

TEST_F(WavePage, TheToolbarCarriesElevenButtonsInTheirGroupsWithTheirTips) {
    CWaveFrame frame;
    // The expected order from left to right, where 0 stands for a separator: eleven buttons and
    // three separators.
    const int ids[] = {2000, 2001, 0, 2002, 2008, 0, 2003, 2004, 2005, 2006, 0, 2007, 1034, 1032};
    const QList<QAction*> actions = frame.ToolBar()->actions();
    // The loop indexes `actions` by position in `ids`, so a difference in length has to end the
    // test here.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(ids)));
    // Advances only for buttons, so the tip strings are numbered by place in the toolbar and not
    // by command id: 2008 is the fourth button and has tip 4.
    int tip = 0;
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        if (ids[i] == 0) {
            EXPECT_TRUE(actions[qsizetype(i)]->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(actions[qsizetype(i)], frame.ToolAction(ids[i])) << ids[i];
        EXPECT_EQ(actions[qsizetype(i)]->toolTip().toStdString(), LoadLangString("IDS_WaveFrame_" + std::to_string(++tip)));
        EXPECT_EQ(actions[qsizetype(i)]->isCheckable(), (ids[i] >= 2003 && ids[i] <= 2005) || ids[i] == 1032) << ids[i];
    }
}

TEST_F(WavePage, ZoomRightClickCursorAndTraceButtonsFollowThePagesRules) {
    connect({});
    CWaveFrame frame;
    CWaveView& view = *frame.View();
    frame.resize(1300, 800);
    frame.show();
    CVirtualScope& plot = view.Plot();
    // The toolbar is refreshed by hand before its enabled states are checked, here and after each
    // later change that affects them.
    frame.UpdateToolBarStates();
    EXPECT_FALSE(frame.ToolAction(wave::kCmdZoomIn)->isEnabled()) << "no data yet";
    showTraces(view, true);
    frame.UpdateToolBarStates();
    ASSERT_TRUE(frame.ToolAction(wave::kCmdZoomIn)->isEnabled());

    // A trace button shifts its channel one division, compare traces or not.
    const double lo = plot.Trace(0).m_dMin;
    qobject_cast<QPushButton*>(view.GetDlgItem(wave::Channel(0).up))->click();
    // The up button lowers the range by one division, from -1000 to -1200 at the bottom, which
    // draws the same samples higher. The down button must undo it exactly.
    EXPECT_DOUBLE_EQ(plot.Trace(0).m_dMin, lo - 200);
    qobject_cast<QPushButton*>(view.GetDlgItem(wave::Channel(0).down))->click();
    EXPECT_DOUBLE_EQ(plot.Trace(0).m_dMin, lo);

    frame.ToolAction(wave::kCmdCursor)->trigger();
    ASSERT_TRUE(view.CursorDialog() && view.CursorDialog()->isVisible());
    EXPECT_TRUE(frame.ToolAction(wave::kCmdCursor)->isChecked());

    frame.ToolAction(wave::kCmdZoomIn)->trigger();
    EXPECT_EQ(plot.m_bZoom, 1);
    EXPECT_TRUE(frame.ToolAction(wave::kCmdZoomIn)->isChecked());
    EXPECT_FALSE(view.GetDlgItem(wave::kTimeDiv)->isEnabled());
    EXPECT_FALSE(view.ScrollBar()->isEnabled());
    EXPECT_FALSE(view.CursorDialog()->isVisible()) << "hidden while zoomed";
    frame.UpdateToolBarStates();
    EXPECT_FALSE(frame.ToolAction(wave::kCmdCursor)->isEnabled());
    // Calls the handler directly, past the disabled button, to show that the view itself also
    // refuses the cursor dialog while zoomed.
    view.OnCursor();
    EXPECT_FALSE(view.CursorDialog()->isVisible()) << "no cursor dialog while zoomed";

    ASSERT_TRUE(plot.ZoomToRect({400, 100, 600, 300}));
    // Shows that the rectangle really narrowed the window. Without it, the checks after the right
    // click would pass even if the click did nothing.
    EXPECT_NE(plot.m_dZoomEnd, plot.m_nEnd);
    // A right click in zoom mode goes back to the whole window, still zoomed.
    view.SendMessage(WM_WAVE_PLOT_RCLICK);
    EXPECT_EQ(plot.m_bZoom, 1);
    EXPECT_EQ(plot.m_dZoomStart, plot.m_nStart);
    EXPECT_EQ(plot.m_dZoomEnd, plot.m_nEnd);

    // The zoom button again leaves zoom mode; the scales and the dialog come back.
    frame.ToolAction(wave::kCmdZoomIn)->trigger();
    EXPECT_EQ(plot.m_bZoom, 0);
    EXPECT_FALSE(frame.ToolAction(wave::kCmdZoomIn)->isChecked());
    EXPECT_TRUE(view.GetDlgItem(wave::kTimeDiv)->isEnabled());
    // Zooming only hid the dialog, so it returns without the cursor command being given again.
    EXPECT_TRUE(view.CursorDialog()->isVisible());
    // Outside zoom mode a right click changes nothing.
    view.SendMessage(WM_WAVE_PLOT_RCLICK);
    EXPECT_EQ(plot.m_bZoom, 0);

    // Triggering a disabled QAction does nothing, and the cursor button was disabled during the
    // zoom. It has to be refreshed before it can switch the cursor off.
    frame.UpdateToolBarStates();
    frame.ToolAction(wave::kCmdCursor)->trigger();
    EXPECT_FALSE(view.CursorDialog()->isVisible());
    EXPECT_FALSE(frame.ToolAction(wave::kCmdCursor)->isChecked());
    EXPECT_EQ(plot.m_nCursorType, 0);

    frame.ToolAction(wave::kCmdReadout)->trigger();
    EXPECT_EQ(plot.m_bShowReadout, 1);
    EXPECT_TRUE(frame.ToolAction(wave::kCmdReadout)->isChecked());
    frame.ToolAction(wave::kCmdCancelCompare)->trigger();
    EXPECT_EQ(plot.m_bCompare, 0);

    // The hide button toggles between its two texts.
    const int hide = wave::Channel(1).hide;
    qobject_cast<QPushButton*>(view.GetDlgItem(hide))->click();
    EXPECT_EQ(plot.Trace(1).m_bVisible, 0);
    // The button's text changes with the trace's state: text 104 while the channel is hidden, 105
    // once it is shown again.
    EXPECT_EQ(view.GetDlgItemText(hide), LoadLangString("IDS_WaveView_104"));
    qobject_cast<QPushButton*>(view.GetDlgItem(hide))->click();
    EXPECT_EQ(plot.Trace(1).m_bVisible, 1);
    EXPECT_EQ(view.GetDlgItemText(hide), LoadLangString("IDS_WaveView_105"));
    frame.close();
}

TEST_F(WavePage, TheFileCommandsSaveOpenAndCompareAndACancelledOpenKeepsTheTitle) {
    connect({});
    link->drive.setReg(0x010B, 8000);
    CWaveFrame frame;
    frame.setWindowTitle("wave");
    CWaveView& view = *frame.View();
    showTraces(view, false);
    // No file name has been queued for the scripted chooser, which makes it act as cancelled.
    // Title and samples must stay as they were.
    view.OnOpenWave(); // the chooser is cancelled
    EXPECT_EQ(frame.windowTitle().toStdString(), "wave");
    EXPECT_EQ(view.Plot().Trace(0).m_nCount, 1000);

    const std::string path = program.path() + "recording.csv";
    ui->answerFiles({path});
    view.OnSaveWave();
    ASSERT_TRUE(std::filesystem::exists(path));
    // The samples are copied before the trace is emptied, so the comparison after reopening cannot
    // be met by data that never left memory.
    const std::vector<double> saved(view.Plot().Trace(1).m_Data.begin(), view.Plot().Trace(1).m_Data.begin() + 1000);
    view.Plot().Trace(1).ResetSamples();
    ui->answerFiles({path});
    view.OnOpenWave();
    EXPECT_EQ(frame.windowTitle().toStdString(), path);
    ASSERT_EQ(view.Plot().Trace(1).m_nCount, 1000);
    EXPECT_EQ(view.Plot().Trace(1).m_strName, "SpdFbk");
    // Every 97th sample is compared, from 0 to 970. The tolerance of 1e-3 allows for digits lost
    // on the way through the file.
    for (int i = 0; i < 1000; i += 97)
        EXPECT_NEAR(view.Plot().Trace(1).m_Data[std::size_t(i)], saved[std::size_t(i)], 1e-3) << i;
    EXPECT_GT(view.TimeDivCombo()->count(), 0);
    EXPECT_TRUE(view.GetDlgItem(wave::kTimeDiv)->isEnabled());

    ui->answerFiles({path});
    view.OnCompareWave();
    EXPECT_EQ(view.Plot().m_bCompare, 1);
    // The compare file goes to the traces four places up, so trace 5 is the counterpart of channel
    // 1.
    EXPECT_EQ(view.Plot().Trace(5).m_nCount, 1000);
    EXPECT_TRUE(boxTexts().empty());

    // Extensions count in any case; a name the page cannot write is said, not dropped.
    const std::string upper = program.path() + "RECORDING.CSV";
    ui->answerFiles({upper});
    view.OnSaveWave();
    EXPECT_TRUE(std::filesystem::exists(upper));
    EXPECT_TRUE(boxTexts().empty());
    ui->answerFiles({program.path() + "recording.dat"});
    view.OnSaveWave();
    EXPECT_FALSE(std::filesystem::exists(program.path() + "recording.dat"));
    // The list holds this one text only, which also shows that none of the earlier saves and opens
    // put up a box.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{LoadLangString("IDS_NewScopeView_138")}));
    frame.close();
}

// A wave file of the scope opened in the viewer is refused in one box that says what it is.
TEST_F(WavePage, AScopesWaveFileIsRefusedInOneBoxThatSaysSo) {
    connect({});
    CWaveFrame frame;
    CWaveView& view = *frame.View();
    WaveDocument doc;
    doc.samplePeriodMs = 0.125;
    doc.tickMs = 0.125;
    doc.captureTime = 1700000000;
    // Six channels of one sample each, with `rows` matching, make a document that SaveWaveFile
    // accepts. The refusal then comes from opening the file in the viewer, not from a failed save.
    doc.names.assign(6, "x");
    doc.channels.assign(6, {1.0});
    doc.rows = 1;
    const std::string path = program.path() + "scope.csv";
    std::string error;
    ASSERT_TRUE(SaveWaveFile(path, doc, error)) << error;
    ui->answerFiles({path});
    view.OnOpenWave();
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{FormatLangString("IDS_WaveRecordingFile_2", path)}));
    frame.close();
}

// The page with traces and compare traces and its cursor dialog in each language: texts fit
// their widgets; the pictures go to the build folder for review.
TEST_F(WavePage, PageAndCursorDialogInTheThreeLanguages) {
    connect({});
    link->drive.setReg(0x010B, 8000);
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    const std::string dir = KESTRION_SCREENSHOT_DIR "/";
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        // The language is chosen before the frame is created, so that the frame and its view are
        // built with that language's texts.
        app.SelectLanguage(language);
        CWaveFrame frame;
        frame.resize(1300, 760);
        frame.setWindowTitle(QString::fromStdString(LoadLangString("IDS_MainFrm_9")));
        frame.show();
        CWaveView& view = *frame.View();
        const std::array<std::uint32_t, 3> colours = {0x0000FF, 0x00FF00, 0xFFFF00};
        for (int k = 0; k < 3; ++k)
            dynamic_cast<CColourPicker*>(view.GetDlgItem(wave::Channel(k).colour))->SetColour(colours[std::size_t(k)]);
        // Setting a picker's colour does not by itself tell the page, so the message a user's pick
        // would cause is sent once for all three.
        view.SendMessage(platform::ui::WM_COLOURPICKED);
        showTraces(view, true);
        for (int k = 4; k < 7; ++k)
            view.Plot().Trace(k).SetColor(0x808080);
        // The readout is switched on and placed by hand, as no mouse moves over the plot here.
        view.Plot().m_bShowReadout = 1;
        view.Plot().m_nReadoutX = 600;
        view.Plot().m_nReadoutY = 200;
        frame.UpdateToolBarStates();
        // Lets pending layout and paint events run, so that the picture and the text check see the
        // finished page.
        QApplication::processEvents();
        const std::string tag = std::string("_") + language;
        EXPECT_TRUE(platform::ui::renderToPng(&frame, dir + "wave_page" + tag + ".png")) << language;
        expectTextsFit(&view, language);
        // The dialog is opened only after the page has been rendered and checked.
        view.OnCursor();
        CScopeCursorDlg* dlg = view.CursorDialog();
        ASSERT_NE(dlg, nullptr);
        dlg->adjustSize();
        EXPECT_TRUE(platform::ui::renderToPng(dlg, dir + "wave_cursor" + tag + ".png")) << language;
        expectTextsFit(dlg, language);
        frame.close();
    }
}

} // namespace

// Opening the page a second time activates the first one.
TEST(WavePageOpening, TheSecondCommandActivatesTheOpenPage) {
    TempProgramDir program;
    // The language texts are copied into the temporary program folder before the app starts from
    // it and selects a language.
    std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", program.path() + "Language");
    ScopedScriptedUi ui;
    CVeltraneApp app;
    app.InitAppDir();
    app.SelectLanguage("ChineseS");
    app.m_SysParam.m_Config.SetPath("");
    app.m_SysParam.m_strDbFile = "KX520B_Params.mdb";
    app.m_SysParam.m_nDriveType = 255;
    app.m_pMainWnd = CreateMainFrame();
    CMainFrame* frame = MainFrame();
    ASSERT_NE(frame, nullptr);
    // Stops the status timer, so that its periodic work cannot run in the middle of the test.
    frame->KillTimer(CMainFrame::kStatusTimer);
    frame->OnCommand(kCmdWaveView);
    CWaveFrame* first = frame->m_pWaveFrame;
    ASSERT_NE(first, nullptr);
    // Counted after the first opening, so an unchanged number after the second command means that
    // no further window was added.
    const auto before = frame->MdiClient()->subWindowList().size();
    frame->OnCommand(kCmdWaveView);
    EXPECT_EQ(frame->m_pWaveFrame, first);
    EXPECT_EQ(frame->MdiClient()->subWindowList().size(), before);
    EXPECT_EQ(frame->MdiClient()->activeSubWindow(), first);
    // Destroys the main window while the app, the scripted interface and the program folder still
    // exist; those go at the end of the scope, in reverse order of declaration.
    app.m_pMainWnd.reset();
}
