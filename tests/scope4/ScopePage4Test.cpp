// The four-channel scope page: the rules it shares with the six-channel page as tables, and the
// page itself against the simulated drive, offscreen.

#include "ScopePage4Fixture.h"

#include "CColourPicker.h"
#include "CNewScopeContiPathDlg.h"
#include "CLogFile.h"
#include "CNewScopeFrame4.h"
#include "CNewScopeView.h"
#include "CNewScopeView4.h"
#include "CNewTrigerDlg4.h"
#include "LangText.h"
#include "ModalAnswer.h"
#include "SampleDecoding4.h"
#include "ScopeCatalogue4.h"
#include "ScopePageLogic.h"
#include "ScopePageState4.h"
#include "TriggerSetup4.h"
#include "ScopeSettings.h"
#include "TextFit.h"
#include "WaveFile.h"
#include "platform/IniProfile.h"
#include "platform/TextCodec.h"
#include "platform/ui/WindowText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

TEST(ScopePageRules4, ATimeEntryTakesTheNearestWholeSampleCount) {
    struct Case {
        double ms, period;
        int samples;
    } cases[] = {
        {0.7, 0.1, 7},        // a cut would give 6: 0.7 / 0.1 is 6.999…
        {0.3, 0.1, 3},        //
        {1.25, 0.125, 10},    //
        {0.01, 0.125, 1},     // less than one sample: one
        {0.0, 0.125, 1},      //
        {5.0, 0.0, 1},        // no period known
        {1e9, 0.125, 65535}, // held to the whole-record count
    };
    for (const Case& c : cases)
        EXPECT_EQ(SamplesPerDivision(c.ms, c.period), c.samples) << c.ms << " / " << c.period;
    // A window is ten divisions wide, so the whole-record entry of 65535 samples a division gives
    // a page of 655350.
    EXPECT_EQ(ScrollPageOf(kWholeRecordDivision), 655350);
}

TEST(ScopePageRules4, TheScrollBarStepsATenthOrHalfTheWindow) {
    struct Case {
        // With d = 10 samples a division the window is 100 samples, so a line moves 10 and a page
        // 50. Targets are held between 0 and lim: a line left from 4 ends at 0, and a line right
        // from 895 ends at 900 and not 905.
        ScrollStep step;
        int pos, lim, d, target;
    } cases[] = {
        {ScrollStep::LineLeft, 50, 900, 10, 40},   {ScrollStep::LineLeft, 10, 900, 10, 0},
        {ScrollStep::LineLeft, 4, 900, 10, 0},     {ScrollStep::LineRight, 50, 900, 10, 60},
        {ScrollStep::LineRight, 895, 900, 10, 900}, {ScrollStep::PageLeft, 120, 900, 10, 70},
        {ScrollStep::PageLeft, 30, 900, 10, 0},    {ScrollStep::PageRight, 100, 900, 10, 150},
        // Exactly half a window before the end: to the end.
        {ScrollStep::PageRight, 850, 900, 10, 900}, {ScrollStep::PageRight, 900, 900, 10, 900},
        {ScrollStep::Other, 300, 900, 10, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(c.step, c.pos, c.lim, c.d), c.target)
            << static_cast<int>(c.step) << " from " << c.pos;
}

TEST(ScopePageRules4, FourSlotsShareTheSpareWidthAsSixGaps) {
    // 1366 - 20 - 120 - 4 × 140 - 204 - 104 = 358: gaps of 59, 4 left over before the last box.
    const ScopePageGeometry g = LayoutScopePage(4, 1366, 700, 16, 120, 140, 204, 104);
    // Each box starts one gap after the end of the one before: 10 + 120 + 59 = 189, then steps of
    // 140 + 59 = 199 up to 985. The last starts at 985 + 204 + 59 + 4 = 1252 and ends at 1356, ten
    // short of the page width.
    const std::array<int, 7> lefts = {10, 189, 388, 587, 786, 985, 1252};
    for (size_t k = 0; k < lefts.size(); ++k)
        EXPECT_EQ(g.boxLeft[k], lefts[k]) << k;
    EXPECT_EQ(g.plotRight, 1350);
    EXPECT_EQ(g.plotBottom, 550);
}

// The page on a program folder with the delivered catalogues, against the simulated drive.
class ScopePage4 : public ScopePage4Fixture {
protected:
    std::unique_ptr<CNewScopeView4> openView() { return openPage(); }
    static QComboBox* combo(CNewScopeView4& view, int id) { return view.Control<QComboBox>(id); }
    // k counts from 0, while SetSlotBitSelection counts slots from 1: k = 2 here is slot 3 there.
    static QComboBox* source(CNewScopeView4& view, int k) {
        return combo(view, CNewScopeView4::Slots()[size_t(k)].source);
    }
    static bool enabled(CNewScopeView4& view, int id) { return view.GetDlgItem(id)->isEnabled(); }
    // Gives null for a control of another class, and the callers use the result at once, so pass
    // ids of colour controls.
    static CColourPicker* picker(CNewScopeView4& view, int id) {
        return dynamic_cast<CColourPicker*>(view.GetDlgItem(id));
    }

    // A four-channel wave file of n samples 0.1 ms apart: channel 1 a ramp 0 .. n-1, channels 2-4
    // of codes 129, 130 and 131 a constant k.
    std::string writeWave(const std::string& name, int n = 1000) {
        WaveDocument doc;
        doc.words[0] = 0;
        // The shift binds before the |, so this is 0x8081: channel 1 in the high byte and channel
        // 2 in the low one. The next word holds 130 and 131 in the same way for channels 3 and 4.
        doc.words[2] = 128 << 8 | 129;
        doc.words[3] = 130 << 8 | 131;
        doc.samplePeriodMs = 0.1;
        doc.tickMs = 0.1;
        doc.captureTime = 1700000000;
        doc.names = {"a", "b", "c", "d"};
        doc.channels.assign(4, std::vector<double>(size_t(n)));
        for (int i = 0; i < n; ++i) {
            doc.channels[0][size_t(i)] = i;
            for (int k = 1; k < 4; ++k)
                doc.channels[size_t(k)][size_t(i)] = k;
        }
        // The digital words need as many rows as the channels. With n = 0 the file has its header
        // but no samples, which the refusal tests use.
        doc.di.assign(size_t(n), 0);
        doc.dout.assign(size_t(n), 0);
        doc.rows = n;
        const std::string path = program.path() + name;
        std::string error;
        // An ASSERT cannot stand in a function that returns a value, so a failed save is recorded
        // and the path is returned all the same.
        EXPECT_TRUE(SaveWaveFile(path, doc, error)) << error;
        return path;
    }
};

TEST_F(ScopePage4, TheSettingsFileRestoresColoursLayoutPeriodAndSelections) {
    // Has to be written before the page opens, since the page reads its settings then. Every value
    // differs from its neighbours, so a mix-up between channels shows.
    program.write("config/scope4.ini", "[NewScopeColor]\nch1=255\nch2=65280\nch3=16711680\nch4=65535\nback=8421504\n"
                                       "[NewScopeChannel]\ncyclecount=25\nmode=1\nch1sel=3\nch2sel=4\nch3sel=5\n"
                                       "ch4sel=6\n[NewScopePoints]\ncount=2000\n");
    auto view = openView();
    const std::array<std::uint32_t, 4> colours = {255, 65280, 16711680, 65535};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(picker(*view, CNewScopeView4::Slots()[size_t(k)].colour)->GetColour(),
                  colours[size_t(k)]);
        EXPECT_EQ(view->Plot4().m_Channel[size_t(k)].m_crColor, colours[size_t(k)]);
        // The stored selections are positions in the object list, not object codes: ch1sel=3
        // chooses entry 3.
        EXPECT_EQ(source(*view, k)->currentIndex(), 3 + k) << k;
    }
    EXPECT_EQ(view->Plot4().m_crBackground, 8421504u);
    EXPECT_EQ(combo(*view, CNewScopeView4::kLayoutListId)->currentIndex(), 1);
    EXPECT_EQ(view->GetDlgItemText(CNewScopeView4::kPeriodEditId), "25");
    EXPECT_EQ(scope4::g_nLayoutKind, 1);
    // The count in the file goes before the layout's default of 4096.
    EXPECT_EQ(scope4::g_nSingleShotPoints, 2000);
    view->ClosePage();
}

TEST_F(ScopePage4, EachLayoutEnablesItsChannelGroups) {
    auto view = openView();
    auto* layout = combo(*view, CNewScopeView4::kLayoutListId);
    for (int item = 0; item < 6; ++item) {
        layout->setCurrentIndex(item);
        // SlotInLayout takes the channel from 0, like Slots(), whereas scope4::ChannelInLayout
        // takes it from 1.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(enabled(*view, CNewScopeView4::Slots()[size_t(k)].source), SlotInLayout(item, k))
                << "layout " << item << " channel " << k + 1;
    }
    // The last item is kind 10 with the point count of the 32-bit layout.
    EXPECT_EQ(scope4::g_nLayoutKind, 10);
    EXPECT_EQ(scope4::g_nSingleShotPoints, 8192);
    // Choosing it again counts as a change: the trigger words go.
    scope4::g_TriggerWords4 = {1, 2, 3, 4, 5, 6, 7, 8};
    // Moving away and back makes item 5 current by real changes. The words are filled again
    // afterwards, so that what clears them is the signal below and not these moves.
    layout->setCurrentIndex(0);
    layout->setCurrentIndex(5);
    scope4::g_TriggerWords4 = {1, 2, 3, 4, 5, 6, 7, 8};
    // Setting the current entry once more would emit nothing. A combo box sends activated even
    // when the user picks the entry it already shows, so the test sends that signal itself.
    emit layout->activated(5);
    EXPECT_EQ(scope4::g_TriggerWords4, scope4::TriggerWords4{});
    view->ClosePage();
}

TEST_F(ScopePage4, PresetsChooseObjectsByCodeAndChannelThreeFourTakeTheirBitButtons) {
    auto view = openView();
    // A second catalogue from the same files turns codes into names, so the expected texts follow
    // the delivered lists and the language in force.
    scope4::ScopeCatalogue4 catalogue;
    ASSERT_TRUE(catalogue.LoadChannelCatalogue(sys));
    auto name = [&](int code) { return QString::fromStdString(catalogue.GetCatalogueName(code)); };
    combo(*view, CNewScopeView4::kLayoutListId)->setCurrentIndex(1);
    // Entry 2 serves as a mark: a preset that wrote to a channel outside the layout would move it.
    source(*view, 1)->setCurrentIndex(2);
    view->OnCommand(kCmdPresetPosition);
    EXPECT_EQ(source(*view, 0)->currentText(), name(130));
    EXPECT_EQ(source(*view, 1)->currentIndex(), 2) << "channel 2 is off in layout 1";
    EXPECT_EQ(source(*view, 2)->currentText(), name(128));
    EXPECT_EQ(source(*view, 3)->currentText(), name(129));

    combo(*view, CNewScopeView4::kLayoutListId)->setCurrentIndex(0);
    // Starts channel 4 away from its first entry, so that the fall to entry 0 can be seen.
    source(*view, 3)->setCurrentIndex(5);
    view->OnCommand(kCmdPresetTorque);
    EXPECT_EQ(source(*view, 0)->currentText(), name(134));
    EXPECT_EQ(source(*view, 3)->currentIndex(), 0) << "torque in layout 0 takes channel 4's first entry";

    // "DI" on channel 3: its button reads DI and is on, the analogue controls are off; a bit word
    // reads "bit"; an analogue object gives the controls back.
    const auto& ch3 = CNewScopeView4::Slots()[2];
    source(*view, 2)->setCurrentIndex(source(*view, 2)->findText("DI"));
    EXPECT_EQ(view->GetDlgItemText(ch3.bits), "DI");
    EXPECT_TRUE(enabled(*view, ch3.bits));
    EXPECT_FALSE(enabled(*view, ch3.colour));
    // The bit words stand at the end of the list, after the catalogue entries, so the last entry
    // is one of them.
    source(*view, 2)->setCurrentIndex(source(*view, 2)->count() - 1);
    EXPECT_EQ(view->GetDlgItemText(ch3.bits), "bit");
    EXPECT_TRUE(enabled(*view, ch3.bits));
    source(*view, 2)->setCurrentIndex(source(*view, 2)->findText(name(131)));
    EXPECT_FALSE(enabled(*view, ch3.bits));
    EXPECT_TRUE(enabled(*view, ch3.colour));
    view->ClosePage();
}

// The scale controls (Auto, value list, shift buttons, time base) have nothing to scale before a
// record is shown: off when the page opens, whatever the sources chosen meanwhile, and on for the
// analogue channels once a wave file is opened.
TEST_F(ScopePage4, TheScaleControlsWaitForTheFirstRecord) {
    auto view = openView();
    combo(*view, CNewScopeView4::kLayoutListId)->setCurrentIndex(0);
    // The four controls of a channel that need a record. The colour control is left out: it
    // follows the chosen object even when no record is shown.
    auto scaleIds = [](int k) {
        const auto& ids = CNewScopeView4::Slots()[size_t(k)];
        return std::array<int, 4>{ids.autoScale, ids.value, ids.down, ids.up};
    };
    EXPECT_FALSE(enabled(*view, CNewScopeView4::kTimeDivListId));
    // The time list is not left empty: it shows the whole record, which the plot shows.
    EXPECT_EQ(combo(*view, CNewScopeView4::kTimeDivListId)->currentText().toStdString(),
              LoadLangString("IDS_NewScopeView_98"));
    for (int k = 0; k < 4; ++k)
        for (int id : scaleIds(k))
            EXPECT_FALSE(enabled(*view, id)) << "channel " << k + 1 << " control " << id;
    // An analogue object on channel 3 before any record: still nothing to scale.
    scope4::ScopeCatalogue4 catalogue;
    ASSERT_TRUE(catalogue.LoadChannelCatalogue(sys));
    // Choosing "DI" first makes the step to object 131 a real change even if the page opened with
    // it, so the enabling runs for an analogue object before any record.
    source(*view, 2)->setCurrentIndex(source(*view, 2)->findText("DI"));
    source(*view, 2)->setCurrentIndex(source(*view, 2)->findText(QString::fromStdString(catalogue.GetCatalogueName(131))));
    EXPECT_TRUE(enabled(*view, CNewScopeView4::Slots()[2].colour));
    for (int id : scaleIds(2))
        EXPECT_FALSE(enabled(*view, id)) << id;

    // The answer has to be laid ready before the command, which asks for the file.
    ui->answerFiles({writeWave("first.csv")});
    view->OnCommand(kCmdScopeOpen);
    ASSERT_EQ(view->Plot4().m_Channel[0].m_nCount, 1000);
    EXPECT_TRUE(enabled(*view, CNewScopeView4::kTimeDivListId));
    for (int k = 0; k < 4; ++k) {
        // The colour control is enabled just for analogue channels of the layout, so it serves as
        // the measure for the four scale controls.
        const bool analogue = enabled(*view, CNewScopeView4::Slots()[size_t(k)].colour);
        for (int id : scaleIds(k))
            EXPECT_EQ(enabled(*view, id), analogue) << "channel " << k + 1 << " control " << id;
    }
    // The comparison above would also hold if everything were off, so one control is required to
    // be on.
    EXPECT_TRUE(enabled(*view, scaleIds(0)[0]));
    view->ClosePage();
}

TEST_F(ScopePage4, ThePeriodEditKeepsOneToNineThousandNineHundredNinetyNine) {
    auto view = openView();
    struct Case {
        const char* typed;
        const char* shown;
        const char* key;
    } cases[] = {{"0", "1", "IDS_NewScopeView_110"}, {"10000", "9999", "IDS_NewScopeView_111"}, {"9999", "9999", nullptr}};
    // One value below the range, one above it and the upper bound itself. A null key means that no
    // box may appear.
    for (const Case& c : cases) {
        // The list of box texts grows over the test, so the count before the entry is the base for
        // telling whether this one brought a box.
        const size_t boxes = ui->boxTexts().size();
        view->SetDlgItemText(CNewScopeView4::kPeriodEditId, c.typed);
        // Setting the text moves no focus, so the handler that corrects the entry is called
        // directly.
        view->OnPeriodKillFocus();
        EXPECT_EQ(view->GetDlgItemText(CNewScopeView4::kPeriodEditId), c.shown) << c.typed;
        ASSERT_EQ(ui->boxTexts().size(), boxes + (c.key ? 1 : 0)) << c.typed;
        if (c.key) {
            EXPECT_EQ(ui->boxTexts().back(), LoadLangString(c.key));
        }
    }
    view->ClosePage();
}

TEST_F(ScopePage4, AWaveFileDrivesAutoScaleRangeTimeBaseAndScrollBar) {
    auto view = openView();
    ASSERT_TRUE(view->ParseWaveFile(writeWave("four.csv")));
    CVScope4& plot = view->Plot4();
    ASSERT_EQ(plot.m_Channel[0].m_nCount, 1000);
    EXPECT_DOUBLE_EQ(plot.m_Channel[0].m_Data[999], 999.0);

    // Auto: the range fits the samples and the value box shows a tenth of it.
    const auto& ch1 = CNewScopeView4::Slots()[0];
    // Starts from a span of 20000, far wider than the ramp of 0 to 999, so that fitting the range
    // has to shrink it.
    plot.m_Channel[0].AssignRange(-10000, 10000);
    view->OnCommand(ch1.autoScale);
    const auto [lo, hi] = plot.m_Channel[0].GetRange();
    EXPECT_LT(hi - lo, 20000.0);
    // Ten divisions make up the range, hence the tenth. The comparison is by start of text, which
    // allows more to follow the three decimals.
    EXPECT_TRUE(combo(*view, ch1.value)->currentText().startsWith(QString::asprintf("%.3f", (hi - lo) / 10)));
    // Value per division: ten divisions of the value chosen.
    auto* value = combo(*view, ch1.value);
    value->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, the signal of a choice by the user, so it is sent
    // by hand.
    emit value->activated(0);
    EXPECT_NEAR(plot.m_Channel[0].GetRange().second - plot.m_Channel[0].GetRange().first,
                10 * value->itemText(0).toDouble(), 1e-6);
    // Range up: one tenth of the span a click, also while the reference is shown.
    for (int shown : {0, 1}) {
        plot.m_bShowRef = shown;
        const auto before = plot.m_Channel[0].GetRange();
        view->OnCommand(ch1.up);
        // The distance moved is compared without its sign, so this checks the size of the step and
        // not its direction.
        const auto after = plot.m_Channel[0].GetRange();
        EXPECT_NEAR(std::fabs(after.first - before.first), (before.second - before.first) / 10, 1e-6)
            << "reference shown " << shown;
    }
    plot.m_bShowRef = 0;

    // Time base: 0.7 ms at 0.1 ms a sample is 7 samples a division; the whole record is 65535.
    auto* timeDiv = combo(*view, CNewScopeView4::kTimeDivListId);
    timeDiv->setCurrentIndex(timeDiv->findText("0.7000"));
    // findText gives -1 for a missing text and entry 0 is the whole record, so anything not above
    // 0 would make the following numbers meaningless.
    ASSERT_GT(timeDiv->currentIndex(), 0);
    emit timeDiv->activated(timeDiv->currentIndex());
    EXPECT_EQ(plot.m_nViewEnd - plot.m_nViewStart, 70);
    auto* bar = view->Control<QScrollBar>(CNewScopeView4::kScrollBarId);
    EXPECT_EQ(bar->pageStep(), 70);
    // The furthest start still shows a full window: 1000 samples less 70 is 930.
    EXPECT_EQ(bar->maximum(), 930);
    // Scroll codes: a line is a tenth of the window (7), a page half of it (35).
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(plot.m_nViewStart, 7);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(plot.m_nViewStart, 42);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(plot.m_nViewStart, 0);
    // 895 is exactly half a window before the end, so a page step lands on 930, the last start.
    bar->setValue(930 - 35);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(plot.m_nViewStart, 930) << "half a window before the end goes to the end";
    timeDiv->setCurrentIndex(0);
    emit timeDiv->activated(0);
    EXPECT_EQ(plot.m_nViewStart, 0);
    EXPECT_EQ(plot.m_nViewEnd, 1000);
    // The view ends at the 1000 samples there are, yet the bar's page stays at ten divisions of
    // 65535.
    EXPECT_EQ(bar->pageStep(), 655350);
    view->ClosePage();
}

TEST_F(ScopePage4, ARefusedFileChangesNothing) {
    auto view = openView();
    ASSERT_TRUE(view->ParseWaveFile(writeWave("good.csv")));
    // The state of the shown file is noted before the refusals. The layout, period and first
    // source are compared with it after each one.
    const std::string period = view->GetDlgItemText(CNewScopeView4::kPeriodEditId);
    const int layout = combo(*view, CNewScopeView4::kLayoutListId)->currentIndex();
    const int entry = source(*view, 0)->currentIndex();
    // No samples (a quiet refusal) and a header that is not a wave file's.
    const std::string empty = writeWave("empty.csv", 0);
    program.write("bad.csv", "not a wave file\n");
    for (const std::string& path : {empty, program.path() + "bad.csv"}) {
        combo(*view, CNewScopeView4::kLayoutListId)->setCurrentIndex(3);
        combo(*view, CNewScopeView4::kLayoutListId)->setCurrentIndex(layout);
        // Filled after the layout moves, because a layout change clears the words. A refused file
        // that touched the layout would therefore show here as well.
        scope4::g_TriggerWords4 = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_FALSE(view->ParseWaveFile(path)) << path;
        // The 1000 samples of good.csv have to stay: a file is checked in full before the plot
        // gives up what it shows.
        EXPECT_EQ(view->Plot4().m_Channel[0].m_nCount, 1000) << path;
        EXPECT_EQ(view->GetDlgItemText(CNewScopeView4::kPeriodEditId), period) << path;
        EXPECT_EQ(combo(*view, CNewScopeView4::kLayoutListId)->currentIndex(), layout) << path;
        EXPECT_EQ(source(*view, 0)->currentIndex(), entry) << path;
        EXPECT_EQ(scope4::g_TriggerWords4[0], 9) << path;
    }
    view->ClosePage();
}

// A file the page cannot show is refused in one box that names the reason: a recording of the wave
// viewer as such, a file of another shape as no wave file, a wave file of no samples as nothing
// to show.
TEST_F(ScopePage4, AnOpenedFileThatCannotBeShownIsRefusedInOneBoxThatSaysWhy) {
    auto view = openView();
    const std::string recording = program.path() + "recording.csv";
    // A file with the header of a wave viewer recording: well formed, but not a wave file of the
    // scope, so its box differs from that of other.csv and names the path.
    program.write("recording.csv", "Recording time,2024 -05 -06  07:08:09\r\nParameters,0\r\n"
                                   "Base unit,0.1250ms\r\nTime per point,0.3750ms\r\nPoints,1\r\n"
                                   "Speed,\t,\t,\r\n1.000,\t0.000,\t0.000\r\n");
    program.write("other.csv", "not a wave file\n");
    // The last path is not written by the test at all, and it gets the same box as a wave file
    // without samples.
    const struct {
        std::string path;
        std::string box;
    } cases[] = {
        {recording, FormatLangString("IDS_WaveFile_5", recording)},
        {program.path() + "other.csv", LoadLangString("IDS_NewScopeView_92")},
        {writeWave("empty.csv", 0), LoadLangString("IDS_NewScopeView_35")},
        {program.path() + "other.txt", LoadLangString("IDS_NewScopeView_35")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = ui->boxTexts().size();
        ui->answerFiles({c.path});
        view->OnOpenWave();
        // Exactly one box more: a reader that reported the reason itself, with the page adding its
        // own box, would fail here.
        ASSERT_EQ(ui->boxTexts().size(), before + 1);
        EXPECT_EQ(ui->boxTexts().back(), c.box);
    }
    view->ClosePage();
}

// A save writes every header line in the language in force, the four names shown under the label
// of that language's names line, without a text that does not fit; the file opens again.
TEST_F(ScopePage4, ASaveWritesItsHeaderInTheLanguageInForce) {
    // The log is switched on because a text that does not fit is reported there; the end of the
    // test searches it for such a line.
    theSysLog.Init("Kestrion_Sys.log");
    theSysLog.SetEnabled(1);
    const std::string wave = writeWave("shown.csv", 20);
    // The part before the first comma. A line without a comma comes back whole, since substr then
    // runs to its end.
    const auto label = [](const std::string& line) { return line.substr(0, line.find(',')); };
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        SCOPED_TRACE(language);
        // The language is chosen before the page is made and before the expected labels are
        // loaded, so both come from the same one.
        app.SelectLanguage(language);
        auto view = openView();
        ASSERT_TRUE(view->ParseWaveFile(wave));
        const std::string saved = program.path() + "saved_" + language + ".csv";
        ui->answerFiles({saved});
        view->OnExportWave();
        const std::vector<std::string> lines = platform::splitLines(readWholeFile(saved));
        // Seven header lines, the rows line and the names line make 9, followed by the 20 samples.
        // Whatever is above 29 is parameter rows.
        ASSERT_GE(lines.size(), 9u + 20);
        const char* keys[] = {"IDS_NewScopeView_80", "IDS_NewScopeView_81", "IDS_NewScopeView_82",
                              "IDS_NewScopeView_83", "IDS_NewScopeView_84", "IDS_NewScopeView_85",
                              "IDS_NewScopeView_87"};
        for (size_t i = 0; i < std::size(keys); ++i)
            EXPECT_EQ(label(lines[i]), label(LoadLangString(keys[i]))) << "line " << i + 1;
        // Without parameter rows this is index 7, the eighth line; each parameter row moves it
        // down by one.
        const size_t rowsLine = 7 + (lines.size() - 9 - 20); // after the parameter rows
        EXPECT_EQ(label(lines[rowsLine]), label(LoadLangString("IDS_NewScopeView_88")));
        // The names line starts with its label, and the four names are those the plot shows, so
        // the file agrees with the page and not with the file it was read from.
        std::string names = label(LoadLangString("IDS_NewScopeView_89"));
        for (int k = 0; k < 4; ++k)
            names += "," + view->Plot().m_Traces.live[size_t(k)].GetName();
        EXPECT_EQ(lines[rowsLine + 1], names);
        EXPECT_TRUE(view->ParseWaveFile(saved));
        view->ClosePage();
    }
    // The log is process-wide, so it is switched off again before the check.
    theSysLog.SetEnabled(0);
    EXPECT_EQ(program.read("Kestrion_Sys.log").find("does not fit"), std::string::npos)
        << program.read("Kestrion_Sys.log");
}

// Save with nothing shown says so and writes no file, on both scope pages.
TEST_F(ScopePage4, SaveWithNothingShownSaysSoAndWritesNoFile) {
    // Both pages are driven through their common base, so one loop covers the six-channel and the
    // four-channel page.
    std::vector<std::unique_ptr<ScopePageView>> pages;
    pages.push_back(std::make_unique<CNewScopeView>(sys));
    pages.push_back(std::make_unique<CNewScopeView4>(sys));
    for (auto& page : pages) {
        SCOPED_TRACE(page->SlotCount());
        page->OnInitialUpdate();
        // The slot count in the name keeps the targets apart, so a file written by one page cannot
        // be taken for the other's.
        const std::string target = program.path() + "empty" + std::to_string(page->SlotCount()) + ".csv";
        // A file name is laid ready, so a save that went ahead would have somewhere to write and
        // the file would give it away.
        ui->answerFiles({target});
        const size_t boxes = ui->boxTexts().size();
        page->OnExportWave();
        EXPECT_FALSE(std::filesystem::exists(target));
        ASSERT_EQ(ui->boxTexts().size(), boxes + 1);
        EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_WaveFile_4"));
        page->ClosePage();
    }
}

TEST_F(ScopePage4, TheToolbarFollowsTheStreamDataOnlineAndAxisFlags) {
    // With a drive connected the online condition is met, so the cases below depend on the stream
    // and data flags alone.
    connect(driveConfig());
    CNewScopeFrame4 frame;
    CNewScopeView4& view = *frame.View();
    ASSERT_EQ(frame.ToolBar()->actions().size(), qsizetype(ScopeToolEntries().size()));
    EXPECT_EQ(frame.ToolBar()->windowTitle(), "Scope Bar");
    struct Case {
        int stream, data;
        // A running stream turns off opening, the cursor, the object list and the single shot,
        // while readout and previous stay on. The cursor also needs data: it is on just for stream
        // 0 with data 1.
        int cmd;
        bool on;
    } cases[] = {
        {0, 0, kCmdScopeOpen, true},     {1, 0, kCmdScopeOpen, false},   {0, 0, kCmdScopeCursor, false},
        {0, 1, kCmdScopeCursor, true},   {1, 1, kCmdScopeCursor, false}, {1, 1, kCmdScopeReadout, true},
        {1, 0, kCmdScopePrevious, true}, {0, 0, kCmdScopeObjects, true}, {1, 0, kCmdScopeObjects, false},
        {1, 0, kCmdScopeSingleShot, false},
    };
    for (const Case& c : cases) {
        // The flags are set directly, without starting a stream, so the toolbar has to be told to
        // look at them again.
        scope4::g_bStreamRun = c.stream;
        view.m_bWaveShown = c.data;
        frame.UpdateToolBarStates();
        EXPECT_EQ(frame.ToolAction(c.cmd)->isEnabled(), c.on) << c.cmd << " stream " << c.stream;
    }
    // The flag is process-wide and would make later pages believe that a stream runs. With it at 0
    // the object command is on in the table, so the multi-axis flag alone turns it off below.
    scope4::g_bStreamRun = 0;
    sys.m_bMultiAxis = 1;
    frame.UpdateToolBarStates();
    EXPECT_FALSE(frame.ToolAction(kCmdScopeObjects)->isEnabled());
    sys.m_bMultiAxis = 0;
    view.ClosePage();
}

TEST_F(ScopePage4, ClosingWritesTheSettingsAndBitsAndTheNextPageRestoresThem) {
    connect(driveConfig());
    {
        auto view = openView();
        combo(*view, CNewScopeView4::kLayoutListId)->setCurrentIndex(2);
        source(*view, 0)->setCurrentIndex(6);
        // Layout 2 has channels 1 and 3, so channel 3 can take "DI". The object is chosen before
        // the bits because these are stored under its code.
        source(*view, 2)->setCurrentIndex(source(*view, 2)->findText("DI"));
        view->SetSlotBitSelection(3, 0b101);
        view->SetDlgItemText(CNewScopeView4::kPeriodEditId, "40");
        picker(*view, CNewScopeView4::Slots()[1].colour)->SetColour(0x123456);
        // Drops the requests made so far, so that the check after closing sees just what closing
        // itself sends.
        link->drive.clearRequests();
        view->ClosePage();
        EXPECT_TRUE(writtenRegisters().empty())
            << "a page that runs nothing leaves the drive's sampling (maybe the other scope's) alone";
    }
    // Read from the file and not from the page, which shows that closing has written the values.
    const ScopeSettings stored = LoadScopeSettings(program.path(), kFourChannelSettings);
    EXPECT_EQ(stored.mode, 2);
    EXPECT_EQ(stored.cycleCount, 40);
    EXPECT_EQ(stored.channelSel[0], 6);
    EXPECT_EQ(stored.channelColors[1], 0x123456u);
    // DI is code 1, and 0b101 is written with sixteen digits, the highest bit first.
    EXPECT_NE(program.read(kBitSelectionFile).find("1\t0000000000000101"), std::string::npos);
    EXPECT_EQ(LoadScopeSettings(program.path(), kSixChannelSettings).mode, 0) << "the six-channel file is apart";

    // Emptied so that the selection found after the next opening can have come from the file
    // alone.
    scope4::g_ScopeBitSelection4.clear();
    auto view = openView();
    EXPECT_EQ(combo(*view, CNewScopeView4::kLayoutListId)->currentIndex(), 2);
    EXPECT_EQ(source(*view, 0)->currentIndex(), 6);
    EXPECT_EQ(view->GetDlgItemText(CNewScopeView4::kPeriodEditId), "40");
    EXPECT_EQ(picker(*view, CNewScopeView4::Slots()[1].colour)->GetColour(), 0x123456u);
    EXPECT_EQ(scope4::GetBitSelection4(kCodeDI), std::bitset<16>(0b101));
    view->ClosePage();
}

TEST_F(ScopePage4, AMissingStreamFolderIsScopeDataAndTheFolderDialogWritesTheScopeFile) {
    // The folder named here does not exist, which makes the page fall back to ScopeData and create
    // it.
    program.write("config/scope4.ini", "[NewScopeFilePath]\npath=" + program.path() + "nowhere\n");
    // The colour 42 is a witness: it has to survive when the folder dialog writes its path into
    // this file.
    program.write("config/scope.ini", "[NewScopeColor]\nch1=42\n[NewScopeFilePath]\npath=c:\\\n");
    auto view = openView();
    EXPECT_EQ(view->StreamFolder(), program.path() + "ScopeData");
    EXPECT_TRUE(std::filesystem::is_directory(program.path() + "ScopeData"));

    const std::string folder = program.path() + "streams";
    std::filesystem::create_directories(folder);
    // Set up before the command, because the dialog blocks inside OnCommand until something closes
    // it.
    whenModal([this, &folder](QWidget* w) {
        auto* dlg = dynamic_cast<CNewScopeContiPathDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetDlgItemText(CNewScopeContiPathDlg::kPathEdit), program.path() + "ScopeData")
            << "the folder this page's streams go to";
        dlg->SetDlgItemText(CNewScopeContiPathDlg::kPathEdit, folder);
        dlg->OnOK();
        // Makes sure that the dialog ends, so that OnCommand returns.
        dlg->reject();
    });
    view->OnCommand(kCmdScopeStreamFolder);
    EXPECT_EQ(view->StreamFolder(), folder);
    // The dialog stores the folder in the six-channel settings file, although it was opened from
    // this page.
    EXPECT_EQ(LoadScopeSettings(program.path(), kSixChannelSettings).streamFolder, folder);
    EXPECT_EQ(LoadScopeSettings(program.path(), kSixChannelSettings).channelColors[0], 42u)
        << "the other sections stay";
    view->ClosePage();
    // Checked after closing, since closing writes the page's settings: neither the fallback folder
    // nor the chosen one may replace the entry.
    EXPECT_EQ(platform::iniGetString(ScopeSettingsPath(program.path(), kFourChannelSettings), "NewScopeFilePath",
                                      "path", "", 1024),
              program.path() + "nowhere")
        << "the page's own file keeps its folder";
}

// The trigger command opens the four-channel dialog; Cancel leaves the trigger words.
TEST_F(ScopePage4, TheTriggerCommandOpensTheFourChannelDialogAndCancelKeepsTheWords) {
    auto view = openView();
    // Words unlike the cleared state, so that a dialog that reset or rebuilt them would be noticed
    // after Cancel.
    scope4::g_TriggerWords4 = {0x0102, 5, 0, 0, 0, 300, 0, 0};
    bool opened = false;
    whenModal([&opened](QWidget* w) {
        // The class is noted and not asserted, and the dialog is rejected whatever it is, so a
        // wrong one fails the test without leaving it blocked.
        opened = dynamic_cast<CNewTrigerDlg4*>(w) != nullptr;
        static_cast<QDialog*>(w)->reject();
    });
    view->OnCommand(kCmdScopeTrigger);
    EXPECT_TRUE(opened);
    // The inner parentheses keep the commas of the braces from being read as further macro
    // arguments.
    EXPECT_EQ(scope4::g_TriggerWords4, (scope4::TriggerWords4{0x0102, 5, 0, 0, 0, 300, 0, 0}));
    view->ClosePage();
}

// The whole page with a wave file's traces in each language: its texts fit, the picture is saved
// for review.
TEST_F(ScopePage4, ThePageWithAWaveFileInEachLanguage) {
    const std::string wave = writeWave("shown.csv");
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        auto frame = openFrame(language);
        CNewScopeView4& view = *frame->View();
        for (int k = 0; k < 4; ++k)
            picker(view, CNewScopeView4::Slots()[size_t(k)].colour)
                ->SetColour(std::array<std::uint32_t, 4>{0x00FFFF, 0x00FF00, 0xFF00FF, 0xFFFF00}[size_t(k)]);
        // The pickers were set from code, so the message of a picked colour is sent by hand to
        // make the page take the four colours over.
        view.SendMessage(platform::ui::WM_COLOURPICKED);
        ASSERT_TRUE(view.ParseWaveFile(wave)) << language;
        // Lets pending layout and paint events run, so that the picture shows the page with its
        // traces.
        QCoreApplication::processEvents();
        EXPECT_EQ(frame->ToolAction(kCmdScopeOpen)->toolTip().toStdString(), LoadLangString("IDS_NewScopeFrame_1"));
        // Does nothing if the folder exists, so the second and third language pass here too.
        std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
        EXPECT_TRUE(platform::ui::renderToPng(frame.get(), std::string(KESTRION_SCREENSHOT_DIR) + "/scope4_page_" +
                                                               language + ".png"));
        expectTextsFit(frame.get(), language, true);
        view.ClosePage();
    }
}

} // namespace
