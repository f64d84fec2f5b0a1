/*
 * Exercises the wizard's tuning mode, fixed rigidity, adaptive tuning and result pages against a
 * simulated drive. A test starts the drive, opens a wizard at a numbered step, presses the page's
 * controls or calls its handlers, then compares the logged register requests, message boxes and
 * widget states. Message box and file dialog answers are queued beforehand, because those dialogs
 * open inside the call under test. The request log is shared by a whole test, so it is cleared
 * just before the action whose traffic matters. Timers are often stopped and ticked by hand to
 * make completion happen at a known point.
 */
#include "WizardFixture.h"

#include "CAjustFivth.h"
#include "CAjustFourth.h"
#include "CAjustFourth2.h"
#include "CAjustMode.h"
#include "CLineServo.h"
#include "CMyListCtrl.h"
#include "CMyProgressCtrl.h"
#include "CStateButton.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <filesystem>
#include <fstream>
#include <sstream>

using platform::MsgAnswer;
using F2 = CAjustFourth2;
using F4 = CAjustFourth;
using TS = TuningSettings;

namespace {

// Binary mode keeps each \r\n as it stands on disk, which the byte-for-byte comparison of saved
// files relies on. A file that cannot be opened gives an empty string rather than an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes column 2, the value column, in row order, so two snapshots can be compared directly and an
// entry's index equals its row.
std::vector<std::string> valueTexts(const CMyListCtrl& list) {
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, 2));
    return texts;
}

class TuningTest : public WizardFixture {
protected:
    // The KX590B drive with its servo on; the adaptive tuning advances one step every stepMs of
    // running.
    void startRunning(bool linear = false, int stepMs = 100) {
        // The drive has to be started before the register write below, which goes to it. Tuning
        // ends at progress 10, so the default of 100 ms a step takes about one second; a test that
        // must stay in the middle of a tuning passes a much longer step.
        drivesim::Config c;
        c.model = "KX590B";
        c.database = std::string(KESTRION_DATA_DIR) + "/KX590B_Params.mdb";
        c.softResetMs = 300;
        c.tuningStepMs = stepMs;
        startDrive(c);
        sys.m_bLinearMotor = linear ? 1 : 0;
        sys.writeRegister(MotionGuard::kRegServo, 0x8081, 1);
        // Run state 2 lets the pages start a run; with 1 they refuse with a box, as the servo-off
        // test shows.
        sys.m_nRunState = 2;
    }
    // The rotary wizard on its tuning step with the given mode.
    WizardWindow& tuningStep(int mode) {
        // Both choices are in place before the wizard opens and before step 5 is shown, because
        // the mode decides which page appears there: 1 gives Fourth2, 2 gives Fourth.
        sys.m_nDebW1Choice = 1;
        sys.m_nAjustModeChoice = mode;
        CDebWizard& w = open();
        w.Steps().ShowStep(5);
        // Showing the step may itself talk to the drive. Clearing the log here means that a test
        // sees just the requests of its own actions.
        drive().clearRequests();
        return w;
    }
    CAjustFourth2& fixed() { return *tuningStep(1).Fourth2(); }
    CAjustFourth& adaptive() {
        CAjustFourth& p = *tuningStep(2).Fourth();
        return p;
    }
    // Fills the six motion fields as text, the way a user would. The defaults let a test name just
    // the travel limits; its expected writes then carry 100, 100, 50 and 300 for the remaining
    // four. Nothing is sent until a run or a tuning starts.
    static void enter(ToolPage& p, const char* min, const char* max, const char* acc = "100",
                      const char* dec = "100", const char* wait = "50", const char* speed = "300") {
        p.SetDlgItemText(TS::IDC_MIN, min);
        p.SetDlgItemText(TS::IDC_MAX, max);
        p.SetDlgItemText(TS::IDC_ACC, acc);
        p.SetDlgItemText(TS::IDC_DEC, dec);
        p.SetDlgItemText(TS::IDC_WAIT, wait);
        p.SetDlgItemText(TS::IDC_SPEED, speed);
    }
    // Starts an adaptive tuning from the page and ticks its timer by hand until the drive
    // reports the end (the completion's answers come from the script).
    void tuneToTheEnd(CAjustFourth& p) {
        p.TuneButton()->click();
        p.KillTimer(F4::kTuningTimer);
        ASSERT_TRUE(waitFor([&] { return progress() == 10; }));
        p.OnTimer(F4::kTuningTimer);
    }
    // The drive's tuning progress, the drive moved on to now.
    int progress() {
        // The simulated drive advances when motion() is called, so reading the register without it
        // could return the progress of an earlier moment and keep a waiting loop from ending.
        drive().motion();
        return drive().reg(F4::kRegProgress);
    }
    // The page arrives as a QWidget, while its controls are looked up through the ControlHost
    // base, hence the cross-cast. An id whose control is not a button is passed over silently, and
    // the caller's own expectations then fail.
    static void click(QWidget* window, int id) {
        if (auto* button = qobject_cast<QAbstractButton*>(
                static_cast<platform::ui::ControlHost*>(dynamic_cast<platform::ui::ControlHost*>(window))
                    ->GetDlgItem(id)))
            button->click();
    }
};

} // namespace

// ---- tuning mode ----

struct ModeCase {
    // Becomes the suffix of the generated test name, so it must be unique within the table and
    // contain just letters, digits or underscores, as GoogleTest requires. The other case tables
    // follow the same rule.
    const char* name;
    // Picks the wizard: true opens the one from openLine(), whose mode page is step 3, and false
    // the one from open(), where it is step 4.
    bool direct;
    int button;
    int mode;
    WizardPage page;
};

class TuningModeChoice : public TuningTest, public ::testing::WithParamInterface<ModeCase> {};

// The choice is handed over in two stages. The button stores the mode and raises m_bChoiceChanged;
// the next status tick consumes that flag, resets it to 0 and swaps the mode page for the matching
// tuning page. The tick is called by hand so that the state between the two stages can be checked.
TEST_P(TuningModeChoice, SetsTheModeSendsNothingAndTheWizardMovesOnAtItsNextTick) {
    const ModeCase& c = GetParam();
    startRunning();
    sys.m_nDebW1Choice = 1;
    WizardWindow* w = nullptr;
    if (c.direct) {
        w = &openLine();
        w->Steps().ShowStep(3);
    } else {
        w = &open();
        w->Steps().ShowStep(4);
    }
    ASSERT_NE(w->Mode(), nullptr);
    drive().clearRequests();
    click(w->Mode(), c.button);
    EXPECT_EQ(sys.m_nAjustModeChoice, c.mode);
    EXPECT_EQ(sys.m_bChoiceChanged, 1);
    EXPECT_TRUE(wire().empty()) << "nothing goes on the wire";
    drive().clearRequests();
    w->Steps().OnStatusTimer();
    EXPECT_EQ(sys.m_bChoiceChanged, 0);
    ASSERT_NE(w->Page(c.page), nullptr);
    EXPECT_TRUE(w->Page(c.page)->isVisible());
    EXPECT_FALSE(w->Mode()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TuningModeChoice,
    ::testing::Values(ModeCase{"RotaryFixed", false, CAjustMode::IDC_FIXED, 1, WizardPage::Fourth2},
                      ModeCase{"RotaryAdaptive", false, CAjustMode::IDC_ADAPTIVE, 2, WizardPage::Fourth},
                      ModeCase{"DirectFixed", true, CAjustMode::IDC_FIXED, 1, WizardPage::Fourth2},
                      ModeCase{"DirectAdaptive", true, CAjustMode::IDC_ADAPTIVE, 2, WizardPage::Fourth}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- fixed rigidity ----

TEST_F(TuningTest, TheFixedRigidityRefreshSelectsTheLevelAndPreparesTheDriveUnlessAReadFails) {
    startRunning();
    // The level is read at 0x0103, but a new selection is written to 0xE103, as the combo change
    // further down shows.
    drive().setReg(0x0103, 12);
    CAjustFourth2& p = fixed();
    p.RefreshUnits();
    EXPECT_EQ(p.Rigidity()->currentText().toStdString(), "12");
    // The order is part of the expectation: these three preparing writes follow the reads, so a
    // refresh that fails while reading leaves the drive as it was.
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write16(0xEC0F, 1), write16(0xEC14, 0), write16(0xE102, 1)}));
    EXPECT_EQ(p.GetDlgItemText(TS::IDC_ACC), "200");
    EXPECT_EQ(p.GetDlgItemText(TS::IDC_UNIT_MIN), "unit");
    EXPECT_EQ(p.GetDlgItemText(TS::IDC_UNIT_MAX), "unit");

    drive().clearRequests();
    // Index and level differ by one: index 4 is level 5. The handler is called explicitly after
    // the index is set, and exactly one write is expected, so setting the index in code must not
    // send a write as well.
    p.Rigidity()->setCurrentIndex(4);
    p.OnRigidityChange(4);
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0xE103, 5)});

    drive().clearRequests();
    drive().setUnreadable(0x0C19);
    // Register 0x0C1A comes after 0x0C19 in the refresh, so the absence of a request for it proves
    // that reading stopped at the failure instead of skipping one field.
    p.RefreshUnits();
    EXPECT_TRUE(writes().empty()) << "a failed read ends the refresh before its writes";
    EXPECT_EQ(count(read(0x0C1A)), 0);
}

TEST_F(TuningTest, TheFixedRigidityPageTakesTheFocusAwayFromTheWizardsButtonsOnItsFirstShow) {
    startRunning();
    CLineServo& w = openLine();
    // Qt reports a focus widget just for the active window, so without this call the final check
    // could see a null pointer whatever the page did.
    QApplication::setActiveWindow(&w);
    w.Steps().ShowStep(3);
    auto* choice = static_cast<QAbstractButton*>(w.Mode()->GetDlgItem(CAjustMode::IDC_FIXED));
    choice->setFocus();
    choice->click();
    w.Steps().OnStatusTimer();
    ASSERT_NE(w.Fourth2(), nullptr);
    // Neither a field with its caret nor a wizard button that a space bar would press.
    EXPECT_EQ(QApplication::focusWidget(), w.Fourth2()->GetDlgItem(TS::IDC_UNIT_MIN));
}

TEST_F(TuningTest, TheFixedRigidityRunIsRefusedWhileTheServoIsOff) {
    startRunning();
    CAjustFourth2& p = fixed();
    // Changed after the page is open, so the refusal has to come from the state at the moment of
    // the press. The button must also fall back to unchecked, or the next press would count as a
    // stop.
    sys.m_nRunState = 1;
    p.RunButton()->click();
    EXPECT_EQ(boxes(), std::vector<std::string>{"伺服未使能!"});
    EXPECT_EQ(p.RunButton()->GetCheck(), 0);
    EXPECT_EQ(p.RunButton()->text().toStdString(), "开始运行");
    EXPECT_TRUE(writes().empty());
}

TEST_F(TuningTest, TheFixedRigidityRunWritesItsSettingsThenCyclesUntilStopped) {
    startRunning();
    CAjustFourth2& p = fixed();
    enter(p, "-3000", "3000", "100", "120", "0", "300");
    p.RunButton()->click();
    // The upper limit goes out before the lower one, each as 32 bits; -3000 in two's complement is
    // 0xFFFFF448. The start command 0x1205 has to be last, so that the axis cannot move on
    // settings left from an earlier run.
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write32(0xEC15, 3000), write32(0xEC1B, 0xFFFFF448),
                                        write16(0xEC18, 100), write16(0xEC19, 120), write16(0xEC1A, 0),
                                        write16(0xEC17, 300), write16(0xEC13, 2), write16(0x3D53, 0x1205)}));
    EXPECT_EQ(p.RunButton()->text().toStdString(), "停止");
    // Back and forth: the axis comes near both ends, more than once.
    for (int turn = 0; turn < 2; ++turn) {
        // The position is sampled while the axis moves, so an exact end could be missed between
        // two samples. Coming within 100 of each 3000 limit is enough, and the second turn tells
        // cycling apart from a single stroke.
        EXPECT_TRUE(waitFor([&] { return drive().motion().position > 2900; }));
        EXPECT_TRUE(waitFor([&] { return drive().motion().position < -2900; }));
    }
    drive().clearRequests();
    p.RunButton()->click();
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0x3D53, 0x1206)});
    EXPECT_EQ(p.RunButton()->text().toStdString(), "开始运行");
}

TEST_F(TuningTest, AFailedSettingStartsNoFixedRigidityRunAndAFailedStopKeepsItShownRunning) {
    startRunning();
    CAjustFourth2& p = fixed();
    enter(p, "-3000", "3000");
    // Acceleration is the third setting, so limits are already written when the refusal comes. The
    // page must abandon the rest, report the refusal in one box and replace the entered 100 with
    // the 200 that the drive still holds.
    drive().injectFault(drivesim::Fault::exception(3).onRegister(0xEC18), 0, 10);
    p.RunButton()->click();
    const auto w = writes();
    EXPECT_EQ(std::count(w.begin(), w.end(), write16(0x3D53, 0x1205)), 0) << "no start";
    EXPECT_EQ(count(write16(0xEC19, 100)), 0) << "the settings stop at the failed one";
    EXPECT_EQ(count(write16(0xEC18, 100)), 1) << "a refused setting is sent once";
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"驱动器拒绝了 加速时间 = 100（异常 3，非法数据值：超出驱动器的限值）。"
                                       "驱动器当前值为 200。"});
    EXPECT_EQ(p.GetDlgItemText(TuningSettings::IDC_ACC), "200") << "the field shows what the drive holds";
    EXPECT_EQ(p.RunButton()->GetCheck(), 0);
    EXPECT_EQ(p.RunButton()->text().toStdString(), "开始运行");

    p.RunButton()->click();
    ASSERT_EQ(p.RunButton()->GetCheck(), 1);
    // A lost reply does not tell whether the axis stopped. The button therefore stays checked,
    // which makes the next press another stop attempt, and the motion guard keeps recording the
    // run as owed a stop.
    drive().injectFault(drivesim::Fault::silence(), 0, 10);
    p.RunButton()->click();
    EXPECT_EQ(p.RunButton()->GetCheck(), 1) << "the stop failed: the axis may still run";
    EXPECT_EQ(p.RunButton()->text().toStdString(), "停止");
    EXPECT_TRUE(sys.m_motionGuard.owes(MotionGuard::Run));
}

struct ScaleCase {
    const char* name;
    std::uint16_t scale; // 0x002A
    bool unreadable;
    // An empty list means that the run must be refused with one box and no write at all.
    std::vector<WireRequest> positions; // written, or none at all
};

class LinearConversion : public TuningTest, public ::testing::WithParamInterface<ScaleCase> {};

// The limits are entered in millimetres and have to be converted with the scale read from 0x002A.
// A zero or unreadable scale allows no conversion, so the refusal has to come before the first
// write, not halfway through the settings.
TEST_P(LinearConversion, MillimetresBecomeCountsOrTheRunIsRefused) {
    const ScaleCase& c = GetParam();
    startRunning(true);
    drive().setReg(0x002A, c.scale);
    if (c.unreadable)
        drive().setUnreadable(0x002A);
    CAjustFourth2& p = fixed();
    enter(p, "-50", "100");
    p.RunButton()->click();
    auto w = writes();
    if (c.positions.empty()) {
        EXPECT_TRUE(w.empty());
        EXPECT_EQ(boxes().size(), 1u);
        EXPECT_EQ(p.RunButton()->GetCheck(), 0);
    } else {
        // Guards the iterator range below: with fewer than two writes, begin() + 2 would lie past
        // the end.
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(std::vector<WireRequest>(w.begin(), w.begin() + 2), c.positions);
        EXPECT_EQ(w.back(), write16(0x3D53, 0x1205));
    }
}

// With a scale of 50 one millimetre is 2000 counts: 100 mm becomes 200000, and -50 mm becomes
// -100000, which is 0xFFFE7960 in two's complement. The unreadable case has a usable value in the
// register, so its refusal can come just from the failed read.
INSTANTIATE_TEST_SUITE_P(Table, LinearConversion,
                         ::testing::Values(ScaleCase{"HalfMicronScale",
                                                     50,
                                                     false,
                                                     {write32(0xEC15, 200000), write32(0xEC1B, 0xFFFE7960)}},
                                           ScaleCase{"ZeroScale", 0, false, {}},
                                           ScaleCase{"UnreadableScale", 100, true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TuningTest, LinearUnitsShowMillimetres) {
    startRunning(true);
    drive().setReg(0x002A, 50);
    CAjustFourth2& p = fixed();
    // Runs the conversion in the opposite direction: the drive holds 200000 counts and, at 2000
    // counts per millimetre, the field must show 100.
    sys.writeDoubleRegister(0x0C15, 200000, 1);
    p.RefreshUnits();
    EXPECT_EQ(p.GetDlgItemText(TS::IDC_MAX), "100");
    EXPECT_EQ(p.GetDlgItemText(TS::IDC_UNIT_MAX), "mm");
    EXPECT_EQ(p.GetDlgItemText(TS::IDC_UNIT_SPEED), "mm/s");
}

TEST_F(TuningTest, ClosingTheWizardDuringAFixedRigidityRunStopsTheAxis) {
    startRunning();
    CAjustFourth2& p = fixed();
    enter(p, "-3000", "3000");
    p.RunButton()->click();
    ASSERT_TRUE(waitFor([&] { return drive().motion().running; }));
    // The stop has to be sent during close() itself, since the running flag is checked straight
    // afterwards. The speed is waited for separately because the axis still needs time to slow
    // down.
    wizard->close();
    EXPECT_FALSE(drive().motion().running);
    EXPECT_TRUE(waitFor([&] { return drive().motion().speedRpm == 0; }));
}

// ---- adaptive tuning ----

TEST_F(TuningTest, AnAdaptiveTuningWritesItsSettingsRunsToTheEndAndKeepsTheTunedValuesOnYes) {
    startRunning();
    CAjustFourth& p = adaptive();
    enter(p, "-3000", "3000");
    ui->answerBoxes({MsgAnswer::Yes});
    p.TuneButton()->click();
    // The tuning flag at 0x1400 is set after the six settings and before the start command, so the
    // drive already knows that it is tuning when motion begins.
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write32(0x0C15, 3000), write32(0x0C1B, 0xFFFFF448),
                                        write16(0x0C18, 100), write16(0x0C19, 100), write16(0x0C1A, 50),
                                        write16(0x0C17, 300), write16(0x1400, 1), write16(0x3D53, 0x1205)}));
    EXPECT_TRUE(p.IsTimerRunning(F4::kTuningTimer));
    EXPECT_FALSE(p.GetDlgItem(F4::IDC_MOTION)->isEnabled());
    p.KillTimer(F4::kTuningTimer);
    // The bar follows the drive's progress.
    ASSERT_TRUE(waitFor([&] { return progress() >= 1; }));
    p.OnTimer(F4::kTuningTimer);
    EXPECT_GE(p.Progress()->GetPos(), 1);
    EXPECT_LT(p.Progress()->GetPos(), 10);
    EXPECT_TRUE(boxes().empty()) << "no box while tuning";
    EXPECT_NE(p.GetDlgItemText(F4::IDC_SETTLING), "");
    ASSERT_TRUE(waitFor([&] { return progress() == 10; }));
    drive().clearRequests();
    p.OnTimer(F4::kTuningTimer);

    EXPECT_EQ(boxes(), (std::vector<std::string>{"调谐完成,是否将调谐值下载到参数?", "写入成功!"}));
    EXPECT_FALSE(p.IsTimerRunning(F4::kTuningTimer));
    EXPECT_EQ(p.TuneButton()->GetCheck(), 0);
    EXPECT_EQ(p.TuneButton()->text().toStdString(), "启动调谐");
    EXPECT_TRUE(p.GetDlgItem(F4::IDC_MOTION)->isEnabled());
    EXPECT_EQ(p.Progress()->GetPos(), 0);
    EXPECT_FALSE(drive().motion().running);
    auto w = writes();
    // The ten writes are three closing ones, which stop the axis, clear the tuning flag and set
    // 0xE102 to 0, plus one for each of the seven listed parameters. The check also keeps the
    // range of three below within bounds.
    ASSERT_GE(w.size(), 10u);
    EXPECT_EQ(std::vector<WireRequest>(w.begin(), w.begin() + 3),
              (std::vector<WireRequest>{write16(0x3D53, 0x1206), write16(0x1400, 0), write16(0xE102, 0)}));
    // The list holds the tuned values and all seven rows are written back as parameters.
    EXPECT_EQ(p.List()->GetItemText(3, 2), std::to_string(drive().reg(0x0200)));
    EXPECT_EQ(w.size(), 10u);
    for (const CDBPARAMETER& record : p.Params())
        EXPECT_EQ(count(write16(record.Address, drive().reg(record.Address))), 1) << record.NUM;
}

TEST_F(TuningTest, ADeclinedTuningInAStandardRigidityModeWritesTheLevelAnewAndLeavesTheList) {
    startRunning();
    CAjustFourth& p = adaptive();
    enter(p, "-3000", "3000");
    ui->answerBoxes({MsgAnswer::No});
    p.TuneButton()->click();
    p.KillTimer(F4::kTuningTimer);
    ASSERT_TRUE(waitFor([&] { return progress() == 10; }));
    // Answering No has two outcomes, chosen by register 0x0102. With 2 the rigidity level is sent
    // again as level + 1 and then level, and no parameter row is restored; with 0 the starting
    // values are written back, as the next test covers.
    drive().setReg(0x0102, 2);
    const std::uint16_t level = drive().reg(0x0103);
    drive().clearRequests();
    p.OnTimer(F4::kTuningTimer);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x3D53, 0x1206), write16(0x1400, 0),
                                                  write16(0xE103, level + 1u), write16(0xE103, level)}))
        << "no parameter is written";
    EXPECT_EQ(p.List()->GetItemText(3, 2), std::to_string(drive().reg(0x0200)))
        << "the tuned values stay shown";
}

TEST_F(TuningTest, ADeclinedManualTuningPutsBackTheValuesFromItsStartEvenAfterAStopPress) {
    startRunning();
    CAjustFourth& p = adaptive();
    p.OnReadList();
    // The snapshot must be taken before the start, because timer ticks overwrite the list with
    // live values during the tuning.
    const auto start = valueTexts(*p.List());
    enter(p, "-3000", "3000");
    p.TuneButton()->click();
    p.KillTimer(F4::kTuningTimer);
    ASSERT_TRUE(waitFor([&] { return progress() >= 3; }));
    p.OnTimer(F4::kTuningTimer);
    ASSERT_NE(valueTexts(*p.List()), start) << "the live values moved";
    // A stop press must not discard or replace the remembered starting values: the end is reported
    // after it, and declining still has to restore the list as it was before the tuning began.
    p.TuneButton()->click(); // stop
    EXPECT_EQ(p.TuneButton()->text().toStdString(), "启动调谐");
    p.KillTimer(F4::kTuningTimer);

    // The drive reports the end later.
    drive().setReg(F4::kRegProgress, 10);
    drive().setReg(0x0102, 0);
    ui->answerBoxes({MsgAnswer::No});
    drive().clearRequests();
    p.OnTimer(F4::kTuningTimer);
    EXPECT_EQ(valueTexts(*p.List()), start);
    std::vector<WireRequest> expected{write16(0x3D53, 0x1206), write16(0x1400, 0)};
    // The record's offset within Params() is its row and therefore its index in the snapshot. The
    // number is parsed from the leading digits, so an option text of the form 2-description would
    // count as 2.
    for (const CDBPARAMETER& record : p.Params())
        expected.push_back(write16(record.Address, std::stoul(start[&record - p.Params().data()])));
    EXPECT_EQ(writes(), expected);
    const auto texts = boxes();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "写入成功!"), 0) << "quiet";
}

struct GainCase {
    const char* name;
    bool up;
    std::array<std::uint16_t, 3> before;
    std::array<unsigned long, 3> after;
    std::string message;
};

class GainStep : public TuningTest, public ::testing::WithParamInterface<GainCase> {};

// One press scales all three gains and moves the slider by one, where 10 stands for 100%. Register
// 0x0102 is set to 0 ahead of the gains, and the list is read again afterwards, so it shows what
// the drive now holds.
TEST_P(GainStep, ChangesTheThreeLoopGainsByATenthWithinTheirLimits) {
    const GainCase& c = GetParam();
    startRunning();
    CAjustFourth& p = adaptive();
    for (int i = 0; i < 3; ++i)
        drive().setReg(F4::kRegGains[i], c.before[i]);
    drive().clearRequests();
    c.up ? p.OnGainUp() : p.OnGainDown();
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x0102, 0), write16(0x0200, c.after[0]),
                                                  write16(0x0201, c.after[1]), write16(0x0202, c.after[2])}));
    EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
    EXPECT_EQ(p.Slider()->value(), c.up ? 11 : 9);
    EXPECT_EQ(p.GetDlgItemText(F4::IDC_SLIDER_TEXT), c.up ? "110%" : "90%");
    EXPECT_EQ(p.List()->GetItemText(3, 2), std::to_string(c.after[0])) << "the list is read again";
}

// Fractions are cut off, not rounded: 205 gives 225 from 225.5 going up and 184 from 184.5 going
// down. In the last case 19000 would give 20900 and 50000 would give 55000; each is held at its
// maximum and named in the message, while 205 still gets its full step.
INSTANTIATE_TEST_SUITE_P(
    Table, GainStep,
    ::testing::Values(GainCase{"Up", true, {1000, 205, 33}, {1100, 225, 36}, "增益上调10%!"},
                      GainCase{"Down", false, {1000, 205, 33}, {900, 184, 29}, "增益下调10%!"},
                      GainCase{"UpToTheMaximum",
                               true,
                               {19000, 205, 50000},
                               {20000, 225, 51200},
                               "增益上调10%!\nF0200 已限为最大值 20000\nF0202 已限为最大值 51200"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TuningTest, TheFineTuningSliderStopsAtTwentyAndAtOne) {
    startRunning();
    CAjustFourth& p = adaptive();
    // Ten steps of a tenth from 100 stay below 300, far from the 20000 and 51200 maxima, so in
    // this test it is the slider's own range that ends the adjustment.
    drive().setReg(0x0200, 100);
    drive().setReg(0x0201, 100);
    drive().setReg(0x0202, 100);
    for (int i = 0; i < 10; ++i)
        p.OnGainUp();
    EXPECT_EQ(p.Slider()->value(), 20);
    drive().clearRequests();
    const size_t shown = boxes().size();
    // At the end of the range a press does nothing at all: no request, not even a read, and no
    // box. The same holds at 1 below.
    p.OnGainUp();
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(boxes().size(), shown);
    p.RefreshUnits();
    EXPECT_EQ(p.Slider()->value(), 10) << "every show starts at 100%";
    EXPECT_EQ(p.GetDlgItemText(F4::IDC_SLIDER_TEXT), "100%");
    // From 10, nine presses reach 1, the lowest position, so the gains cannot be stepped down to
    // 0%.
    for (int i = 0; i < 9; ++i)
        p.OnGainDown();
    EXPECT_EQ(p.Slider()->value(), 1);
    drive().clearRequests();
    p.OnGainDown();
    EXPECT_TRUE(wire().empty());
}

TEST_F(TuningTest, ThePriorityComboWritesItsEntry) {
    startRunning();
    drive().setReg(F4::kRegPriority, 1);
    CAjustFourth& p = adaptive();
    p.RefreshUnits();
    auto* combo = p.Control<QComboBox>(F4::IDC_PRIORITY);
    EXPECT_EQ(combo->currentText().toStdString(), "平衡性优先");
    drive().clearRequests();
    // The entry's index is the register value itself, without the offset of one that the rigidity
    // level has. As there, the handler is called by hand and must produce a single write.
    combo->setCurrentIndex(2);
    p.OnPriorityChange(2);
    EXPECT_EQ(combo->currentText().toStdString(), "高响应优先");
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0x1407, 2)});
}

TEST_F(TuningTest, ARowTheTimerCannotReadShowsNoBox) {
    startRunning();
    CAjustFourth& p = adaptive();
    enter(p, "-3000", "3000");
    p.TuneButton()->click();
    p.KillTimer(F4::kTuningTimer);
    drive().setUnreadable(0x0201);
    // A tick repeats unattended, so a box for each failed read would pile up over the page.
    // Instead the tick ends quietly at the failed row, before it reaches the settling register,
    // and the next one starts afresh.
    for (int i = 0; i < 3; ++i)
        p.OnTimer(F4::kTuningTimer);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(count(read(F4::kRegSettling)), 0) << "the failed row ended the tick";
}

// Starting and stopping treat failures in opposite ways. One refused setting prevents both the
// tuning flag and the start command, whereas a stop still sends 0x1206 and releases the button
// even when clearing the flag is refused.
TEST_F(TuningTest, AStopAlwaysGoesOutAndAStartNeedsEverySetting) {
    startRunning();
    CAjustFourth& p = adaptive();
    enter(p, "-3000", "3000");
    drive().injectFault(drivesim::Fault::exception(3).onRegister(0x0C18), 0, 10);
    p.TuneButton()->click();
    EXPECT_EQ(count(write16(0x1400, 1)), 0);
    EXPECT_EQ(count(write16(0x3D53, 0x1205)), 0);
    EXPECT_EQ(p.TuneButton()->GetCheck(), 0);
    EXPECT_EQ(p.TuneButton()->text().toStdString(), "启动调谐");
    EXPECT_FALSE(p.IsTimerRunning(F4::kTuningTimer));

    p.TuneButton()->click();
    ASSERT_EQ(p.TuneButton()->GetCheck(), 1);
    drive().clearRequests();
    drive().injectFault(drivesim::Fault::exception(3).onRegister(0x1400), 0, 10);
    p.TuneButton()->click();
    EXPECT_EQ(count(write16(0x3D53, 0x1206)), 1) << "the stop does not wait on the tuning flag";
    EXPECT_EQ(p.TuneButton()->GetCheck(), 0);
}

// Sends the same six settings as a tuning but leaves 0x1400 alone and starts no polling timer.
// While the axis moves, the tune and gain buttons are disabled; the stop enables them again.
TEST_F(TuningTest, TheMotionOnlyStartRunsWithoutTuningAndLocksTheOtherButtons) {
    startRunning();
    CAjustFourth& p = adaptive();
    enter(p, "-3000", "3000");
    p.MotionButton()->click();
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write32(0x0C15, 3000), write32(0x0C1B, 0xFFFFF448),
                                        write16(0x0C18, 100), write16(0x0C19, 100), write16(0x0C1A, 50),
                                        write16(0x0C17, 300), write16(0x3D53, 0x1205)}));
    EXPECT_EQ(p.MotionButton()->text().toStdString(), "停止");
    for (int id : {F4::IDC_TUNE, F4::IDC_GAIN_UP, F4::IDC_GAIN_DOWN})
        EXPECT_FALSE(p.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_FALSE(p.IsTimerRunning(F4::kTuningTimer));
    EXPECT_TRUE(waitFor([&] { return drive().motion().running; }));
    drive().clearRequests();
    p.MotionButton()->click();
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0x3D53, 0x1206)});
    EXPECT_EQ(p.MotionButton()->text().toStdString(), "启动");
    for (int id : {F4::IDC_TUNE, F4::IDC_GAIN_UP, F4::IDC_GAIN_DOWN})
        EXPECT_TRUE(p.GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(TuningTest, TheHiddenAdaptivePageKeepsPollingAndTheWizardsCancelEndsTheTuning) {
    // At one step a minute the tuning cannot finish during the test, so what ends it must be the
    // closing of the wizard.
    startRunning(false, 60000);
    CAjustFourth& p = adaptive();
    enter(p, "-3000", "3000");
    p.TuneButton()->click();
    ASSERT_TRUE(p.IsTimerRunning(F4::kTuningTimer));
    wizard->Steps().ShowStep(4);
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(p.IsTimerRunning(F4::kTuningTimer));
    drive().clearRequests();
    // Two reads after the log was cleared show a timer that keeps firing, not one last tick left
    // over from before the page was hidden.
    EXPECT_TRUE(waitFor([&] { return count(read(F4::kRegProgress)) >= 2; })) << "it goes on polling";
    wizard->close();
    EXPECT_EQ(drive().reg(F4::kRegTuning), 0);
    EXPECT_FALSE(drive().motion().running);
}

// ---- result page ----

struct SaveCase {
    const char* name;
    bool linear;
    // Number of rows expected in the result list, and so in the file; a linear motor has fewer
    // than a rotary one.
    size_t rows;
};

class ResultSave : public TuningTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ResultSave, ReadsAndSavesEveryRowByteForByte) {
    const SaveCase& c = GetParam();
    startRunning(c.linear);
    sys.m_strRecipePath = program.path();
    // A distinctive value planted in the drive; finding it in the file proves that the save read
    // the drive and did not fall back on values from the database.
    drive().setReg(0x0200, 555);
    drive().setReg(0x0102, 2);
    CDebWizard& w = open();
    sys.m_nAjustModeChoice = 1;
    w.Steps().ShowStep(6);
    CAjustFivth& p = *w.Fivth();
    EXPECT_FALSE(p.List()->isVisible());
    const std::string path = program.path() + "saved.txt";
    ui->answerFiles({path});
    click(&p, CAjustFivth::IDC_SAVE);
    // The format is a first line with the database's file name, then one line per row with column
    // 0, a comma and column 2, each ended by \r\n. The list stays hidden on this page but still
    // supplies the text.
    std::string expected = "KX590B_Params.mdb\r\n";
    for (int row = 0; row < p.List()->GetItemCount(); ++row)
        expected += p.List()->GetItemText(row, 0) + "," + p.List()->GetItemText(row, 2) + "\r\n";
    EXPECT_EQ(p.List()->GetItemCount(), static_cast<int>(c.rows));
    EXPECT_EQ(readFile(path), expected);
    EXPECT_NE(expected.find("F0200,555\r\n"), std::string::npos) << "read from the drive";
    EXPECT_NE(expected.find("F0102,2-定位刚性模式\r\n"), std::string::npos)
        << "an option saves its description";
    const auto texts = boxes();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "文件保存成功"), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ResultSave,
                         ::testing::Values(SaveCase{"Rotary", false, 26}, SaveCase{"LinearMotor", true, 22}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TuningTest, ACancelledResultSaveChangesNoFolder) {
    startRunning();
    sys.m_strRecipePath = program.path();
    CDebWizard& w = open();
    sys.m_nAjustModeChoice = 1;
    w.Steps().ShowStep(6);
    ui->answerFiles({""});
    w.Fivth()->OnSaveParams();
    EXPECT_EQ(sys.m_strRecipePath, program.path());
}

// A save whose read does not get every row from the drive in this pass writes no file (neither
// the database's values nor those of an earlier read) and says why in one box.
struct NotSavedCase {
    const char* name;
    enum Kind { Offline, OtherModel, FirstRowSilent, LastRowSilent } kind;
};

class ResultNotSaved : public TuningTest, public ::testing::WithParamInterface<NotSavedCase> {};

TEST_P(ResultNotSaved, WritesNoFileAndSaysWhy) {
    const NotSavedCase& c = GetParam();
    startRunning();
    sys.m_strRecipePath = program.path();
    CDebWizard& w = open();
    sys.m_nAjustModeChoice = 1;
    w.Steps().ShowStep(6);
    CAjustFivth& p = *w.Fivth();
    ASSERT_FALSE(p.m_Params.empty());
    // Leaves a complete set of good values in the page, so a save that reused them after a failed
    // read would write a file and be caught.
    p.ReadParams(); // an earlier read that worked
    std::string reason;
    switch (c.kind) {
    case NotSavedCase::Offline:
        sys.m_bOnline = 0;
        reason = "未连接驱动器";
        break;
    case NotSavedCase::OtherModel:
        sys.m_nDriveType = 0x02; // a KX520B, with the KX590B database kept
        sys.m_nConnection = 1;
        reason = sys.ForeignDatabaseText();
        ASSERT_FALSE(reason.empty());
        break;
    case NotSavedCase::FirstRowSilent:
    case NotSavedCase::LastRowSilent: {
        // Failing at the first row and at the last covers both ends of the pass: even when every
        // other row was read, a single gap must prevent the file. The silence lasts forever so
        // that repeated requests cannot get through.
        const CDBPARAMETER& r = c.kind == NotSavedCase::FirstRowSilent ? p.m_Params.front() : p.m_Params.back();
        drive().injectFault(drivesim::Fault::silence().onRegister(unsigned(r.Address)), 0,
                            drivesim::DriveSim::kForever);
        reason = r.NUM + "(" + r.Name + ")读取失败";
        break;
    }
    }
    drive().clearRequests();
    // Earlier actions may have shown boxes already, so the single new one is checked relative to
    // this count.
    const size_t before = boxes().size();
    const std::string path = program.path() + "tuned.txt";
    // A file name is queued although none should be asked for; if the save did open the dialog, it
    // would get a usable path and the existence check would expose the file.
    ui->answerFiles({path});
    p.OnSaveParams();
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto calls = ui->calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.kind == "save"; }), 0)
        << "no file is offered";
    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), before + 1) << ::testing::PrintToString(shown);
    EXPECT_NE(shown.back().find(reason), std::string::npos) << shown.back();
    EXPECT_NE(shown.back().find("未保存文件"), std::string::npos) << shown.back();
    // Being offline or holding another model's database is known before any communication, so
    // these two cases must be refused without a single request. The silent rows can be discovered
    // just by asking the drive.
    if (c.kind == NotSavedCase::Offline || c.kind == NotSavedCase::OtherModel) {
        EXPECT_TRUE(wire().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ResultNotSaved,
                         ::testing::Values(NotSavedCase{"Offline", NotSavedCase::Offline},
                                           NotSavedCase{"OtherModelsDatabase", NotSavedCase::OtherModel},
                                           NotSavedCase{"FirstRowUnread", NotSavedCase::FirstRowSilent},
                                           NotSavedCase{"CablePulledBeforeTheLastRow", NotSavedCase::LastRowSilent}),
                         [](const auto& info) { return std::string(info.param.name); });
