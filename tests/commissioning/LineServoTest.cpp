/*
 * Tests the direct-drive setup wizard: which page and step button each click leads to, how its
 * servo button follows the drive, and what happens when it is closed, reopened or reconnected.
 * Navigation, servo and reconnection cases are tables run through one parameterised test each, so
 * a new case is usually a new row. The tuning choice lives in `sys` and is shared with the rotary
 * wizard, so it must be set before a step that depends on it is entered. Register reads are
 * counted after clearing the log, which shows whether a page was really refreshed and not merely
 * made visible.
 */
#include "WizardFixture.h"

#include "CAjustFirst.h"
#include "CAjustFivth.h"
#include "CAjustFourth.h"
#include "CAjustFourth2.h"
#include "CAjustMode.h"
#include "CAjustSecond.h"
#include "CAjustThird.h"
#include "CLineServo.h"
#include "CStateButton.h"

#include "TextFit.h"
#include "platform/ui/WindowText.h"

#include <QImage>
#include <QPainter>
#include <filesystem>

namespace {

using L = CLineServo;
constexpr int kNext = L::IDC_NEXT;
constexpr int kPrev = L::IDC_PREV;
// Listed in step order, so the position in the array is the step number: First is 0, Mode is 3 and
// Fivth is 6. Keep that order, as it is also the order in which visiblePages() reports.
constexpr WizardPage kLinePages[] = {WizardPage::First, WizardPage::Third,   WizardPage::Second,
                                     WizardPage::Mode,  WizardPage::Fourth2, WizardPage::Fourth,
                                     WizardPage::Fivth};
// Five buttons serve seven steps, so a button does not identify a step by itself.
constexpr int kStepButtons[] = {L::IDC_STEP_PARAMETERS, L::IDC_STEP_TRIAL, L::IDC_STEP_INERTIA,
                                L::IDC_STEP_TUNING, L::IDC_STEP_SAVE};

class LineServoTest : public WizardFixture {
protected:
    // An id that is missing or is no button is passed over silently. A wrong id in a test
    // therefore shows up later, as a step that did not change.
    void click(int id) {
        if (auto* button = qobject_cast<QAbstractButton*>(line->GetDlgItem(id)))
            button->click();
    }
    // Returns a list, not the first match, so that a page left showing under another one makes the
    // comparison fail. A page that has not been made yet is null and is skipped.
    std::vector<WizardPage> visiblePages() const {
        std::vector<WizardPage> shown;
        for (WizardPage page : kLinePages)
            if (QWidget* widget = line->Page(page); widget && widget->isVisible())
                shown.push_back(page);
        return shown;
    }
    std::vector<int> checkedSteps() const {
        std::vector<int> checked;
        for (int id : kStepButtons)
            if (line->StepButton(id)->GetCheck())
                checked.push_back(id);
        return checked;
    }
};

// One row of the navigation table: the tuning mode set before opening, the buttons clicked in
// order, and the step and page that must result.
struct NavCase {
    const char* name;
    int tuningMode;
    std::vector<int> clicks;
    int step;
    WizardPage page;
};

class LineServoNavigation : public LineServoTest, public ::testing::WithParamInterface<NavCase> {};

} // namespace

TEST_F(LineServoTest, TheFirstOpenMakesTheIdentificationPageAndLoadsThePhaseFindingMode) {
    startKx590();
    line = std::make_unique<CLineServo>(sys, nullptr);
    line->Create(nullptr);
    // Pages are made when they are first shown, so callers have to expect null from First() until
    // the wizard has been opened.
    EXPECT_EQ(line->First(), nullptr) << "creating the window shows no page";
    openLine();
    ASSERT_NE(line->First(), nullptr);
    EXPECT_EQ(visiblePages(), std::vector<WizardPage>{WizardPage::First});
    EXPECT_EQ(checkedSteps(), std::vector<int>{L::IDC_STEP_PARAMETERS});
    EXPECT_EQ(count(read(CAjustFirst::kRegPhaseMode)), 1);
    EXPECT_EQ(line->windowTitle().toStdString(), "直驱调试向导");
}

TEST_P(LineServoNavigation, GoesWhereTheStepTableSays) {
    const NavCase& c = GetParam();
    // Set before the window opens, because Next on the mode step (3) branches on it: 0 leads to
    // step 6, 1 to step 4 and 2 to step 5.
    sys.m_nAjustModeChoice = c.tuningMode;
    openLine();
    for (int id : c.clicks)
        click(id);
    EXPECT_EQ(line->CurrentStep(), c.step);
    EXPECT_EQ(visiblePages(), std::vector<WizardPage>{c.page});
    // The expected button is looked up in the plan for the resulting step, and it must be the only
    // one checked.
    EXPECT_EQ(checkedSteps(), std::vector<int>{WizardSteps::directDrivePlan().steps[c.step].button});
}

// Going back is not the reverse of going on: from 4, 5 and 6 Previous leads to the mode step 3. At
// the two ends the wizard stays where it is, at 0 and at 6.
INSTANTIATE_TEST_SUITE_P(
    Table, LineServoNavigation,
    ::testing::Values(
        NavCase{"NextWalksOn", 0, {kNext, kNext}, 2, WizardPage::Second},
        NavCase{"PreviousOnTheFirst", 0, {kPrev}, 0, WizardPage::First},
        NavCase{"NextOnTheLast", 0, {L::IDC_STEP_SAVE, kNext}, 6, WizardPage::Fivth},
        NavCase{"TuningWithoutAMode", 0, {L::IDC_STEP_TUNING, kNext}, 6, WizardPage::Fivth},
        NavCase{"FixedRigidity", 1, {L::IDC_STEP_TUNING, kNext}, 4, WizardPage::Fourth2},
        NavCase{"Adaptive", 2, {L::IDC_STEP_TUNING, kNext}, 5, WizardPage::Fourth},
        NavCase{"BackFromFixed", 1, {L::IDC_STEP_TUNING, kNext, kPrev}, 3, WizardPage::Mode},
        NavCase{"BackFromAdaptive", 2, {L::IDC_STEP_TUNING, kNext, kPrev}, 3, WizardPage::Mode},
        NavCase{"BackFromTheResult", 0, {L::IDC_STEP_SAVE, kPrev}, 3, WizardPage::Mode},
        NavCase{"ResultBeforeAnyTuning", 0, {L::IDC_STEP_SAVE}, 6, WizardPage::Fivth},
        NavCase{"TuningButtonOnATuningPage",
                2,
                {L::IDC_STEP_TUNING, kNext, L::IDC_STEP_TUNING},
                3,
                WizardPage::Mode},
        NavCase{"ResultNextFromTuning", 1, {L::IDC_STEP_TUNING, kNext, kNext}, 6, WizardPage::Fivth}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineServoTest, TheTrialButtonOnItsOwnStepRefreshesTheJogPageAgain) {
    startKx590();
    openLine();
    click(L::IDC_STEP_TRIAL);
    ASSERT_NE(line->Third(), nullptr);
    EXPECT_EQ(count(read(CAjustThird::kRegJogSpeed)), 1);
    // The timer is stopped by hand, so that finding it running afterwards proves the second click
    // started it. Without this it would still be running from the first.
    line->Third()->KillTimer(CAjustThird::kPollTimer);
    click(L::IDC_STEP_TRIAL);
    EXPECT_EQ(count(read(CAjustThird::kRegJogSpeed)), 2);
    EXPECT_TRUE(line->Third()->IsTimerRunning(CAjustThird::kPollTimer));
    EXPECT_EQ(checkedSteps(), std::vector<int>{L::IDC_STEP_TRIAL});
}

TEST_F(LineServoTest, LeavingOrCancellingTheIdentificationStepStopsItsTimer) {
    openLine();
    // No identification run is started here; the timer is set by hand to stand for one, first
    // before closing and then before moving on.
    line->First()->SetTimer(CAjustFirst::kTimerId, 300);
    line->close();
    EXPECT_FALSE(line->First()->IsTimerRunning(CAjustFirst::kTimerId));
    EXPECT_FALSE(line->isVisible());
    // Closing only hid the window and its page, so the same page can be given its timer again
    // after reopening.
    openLine();
    line->First()->SetTimer(CAjustFirst::kTimerId, 300);
    click(kNext);
    EXPECT_FALSE(line->First()->IsTimerRunning(CAjustFirst::kTimerId));
}

// One row of the servo table: the state before the click, how many requests go unanswered, and the
// state and boxes that must follow.
struct ServoCase {
    const char* name;
    bool wasOn;
    int failures;
    bool on;
    std::vector<std::string> boxes;
};

class LineServoToggle : public LineServoTest, public ::testing::WithParamInterface<ServoCase> {};

TEST_P(LineServoToggle, RetriesTenTimesAndKeepsTheButtonAsTheDriveIs) {
    const ServoCase& c = GetParam();
    startKx590();
    openLine();
    // The servo is switched on while the drive still answers. The fault is injected afterwards, so
    // it hits just the click under test.
    if (c.wasOn)
        click(WizardSteps::IDC_SERVO);
    ASSERT_EQ(line->ServoButton()->GetCheck(), c.wasOn ? 1 : 0);
    // The limit is ten attempts: with 9 silent requests the tenth gets through and no box appears,
    // with 10 the click fails.
    drive().injectFault(drivesim::Fault::silence(), 0, c.failures);
    click(WizardSteps::IDC_SERVO);
    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_EQ(line->ServoButton()->GetCheck(), c.on ? 1 : 0);
    EXPECT_EQ(line->ServoButton()->text().toStdString(), c.on ? "伺服ON" : "伺服OFF");
    // The button has to agree with the register and not with the click: after a failed switch-off
    // both still say on, 0x8081.
    EXPECT_EQ(drive().reg(0x3D52), c.on ? 0x8081 : 0);
    if (!c.boxes.empty()) {
        EXPECT_EQ(ui->calls().back().caption, "JOG");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineServoToggle,
                         ::testing::Values(ServoCase{"OnAtTheTenthAttempt", false, 9, true, {}},
                                           ServoCase{"OnFailsTenTimes", false, 10, false, {"写入数据错误"}},
                                           ServoCase{"OffFailsTenTimes", true, 10, true, {"写入数据错误"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the reconnection table: how to reach a page, and a register whose reads tell whether
// that page was refreshed.
struct ReconnectCase {
    const char* name;
    int mode;
    std::vector<int> clicks;
    unsigned refreshRead; // a register the page's refresh reads
    int reads;            // how often it is read after the reconnection
};

class LineServoReconnect : public LineServoTest, public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(LineServoReconnect, AnnouncesTheLinkOnceAndRefreshesTheInertiaAndTuningPages) {
    const ReconnectCase& c = GetParam();
    startKx590();
    sys.m_nAjustModeChoice = c.mode;
    openLine();
    for (int id : c.clicks)
        click(id);
    // A soft reset drops the link; the drive is found again.
    sys.m_bOnline = 0;
    sys.m_softResetPending = 1;
    // This tick sees the link down with a soft reset pending, which is what lets a later tick
    // recognise the link as restored.
    line->Steps().OnStatusTimer();
    sys.m_softResetPending = 0;
    sys.m_bOnline = 1;
    // Opening the page has already read its registers, so the log is cleared to count the reads of
    // the reconnection alone.
    drive().clearRequests();
    line->Steps().OnStatusTimer();
    // A second tick with the link up must neither repeat the box nor read the page again.
    line->Steps().OnStatusTimer();
    EXPECT_EQ(boxes(), std::vector<std::string>{"自动重连成功!"});
    EXPECT_EQ(count(read(c.refreshRead)), c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineServoReconnect,
    ::testing::Values(
        ReconnectCase{"Inertia", 0, {L::IDC_STEP_INERTIA}, CAjustSecond::kRegSpeed, 1},
        ReconnectCase{"FixedRigidity", 1, {L::IDC_STEP_TUNING, kNext}, CAjustFourth2::kRegRigidity, 1},
        ReconnectCase{"Adaptive", 2, {L::IDC_STEP_TUNING, kNext}, CAjustFourth::kRegPriority, 1},
        // The jog page is not read again: only the stroke record starts afresh.
        ReconnectCase{"Jog", 0, {L::IDC_STEP_TRIAL}, CAjustThird::kRegJogSpeed, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineServoTest, ReopeningAfterCancelOnTheJogStepShowsTheJogPageRefreshed) {
    startKx590();
    sys.m_nRunState = 2;
    openLine();
    click(L::IDC_STEP_TRIAL);
    line->close();
    EXPECT_FALSE(line->Third()->IsTimerRunning(CAjustThird::kPollTimer));
    // The state changes while the window is hidden, so the text checked below must come from the
    // reopening and not from the earlier showing.
    sys.m_nRunState = 3;
    drive().clearRequests();
    openLine();
    EXPECT_EQ(visiblePages(), std::vector<WizardPage>{WizardPage::Third});
    EXPECT_TRUE(line->Third()->IsTimerRunning(CAjustThird::kPollTimer));
    EXPECT_EQ(count(read(CAjustThird::kRegJogSpeed)), 1);
    EXPECT_EQ(line->GetDlgItemText(WizardSteps::IDC_RUN_STATE), "Error");
    sys.m_bOnline = 0;
    sys.m_nRunState = 1;
    // The state text follows the last known run state and does not depend on the link, so state 1
    // still reads as ready here.
    line->ShowDriveState();
    EXPECT_EQ(line->GetDlgItemText(WizardSteps::IDC_RUN_STATE), "Ready") << "with the link down too";
}

TEST_F(LineServoTest, AModeChosenInTheOtherWizardStillLetsTheShownTuningPageBeHidden) {
    sys.m_nDebW1Choice = 1;
    sys.m_nAjustModeChoice = 1;
    CDebWizard& rotary = open();
    // With mode 1, step 5 of the rotary wizard shows the fixed-rigidity page. The other wizard
    // then changes the shared choice to adaptive behind its back.
    rotary.Steps().ShowStep(5);
    ASSERT_TRUE(rotary.Fourth2()->isVisible());
    openLine();
    line->Steps().ShowStep(3);
    click(L::IDC_STEP_TUNING);
    static_cast<QAbstractButton*>(line->Mode()->GetDlgItem(CAjustMode::IDC_ADAPTIVE))->click();
    // Leaving step 5 must hide the page that is really showing. Working it out from the present
    // choice would pick the adaptive page and leave this one visible.
    rotary.Steps().ShowStep(6);
    EXPECT_FALSE(rotary.Fourth2()->isVisible()) << "no page left showing under the next one";
    EXPECT_TRUE(rotary.Fivth()->isVisible());
}

// Every step of both wizards, with rotary and with linear-motor units, in the three languages:
// one picture per step and one sheet per wizard, language and units, for review.
TEST_F(LineServoTest, Screenshots) {
    namespace fs = std::filesystem;
    drivesim::Config c;
    c.model = "KX590B";
    c.database = std::string(KESTRION_DATA_DIR) + "/KX590B_Params.mdb";
    startDrive(c);
    const std::string dir = std::string(KESTRION_SCREENSHOT_DIR) + "/wizards";
    fs::create_directories(dir);
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        app.SelectLanguage(language);
        for (const bool linear : {false, true}) {
            sys.m_bLinearMotor = linear ? 1 : 0;
            // The register holds hundredths, so 50 means a factor of 0.5. It must not be 0 with
            // linear units, where positions are divided by it.
            drive().setReg(0x002A, linear ? 50 : 100);
            for (const bool direct : {false, true}) {
                sys.m_nDebW1Choice = 1;
                sys.m_nAjustModeChoice = 0;
                // Both wizards are destroyed so that the one opened next is built with the
                // language and units just chosen.
                line.reset();
                wizard.reset();
                WizardWindow* w = nullptr;
                if (direct) {
                    w = &openLine();
                } else {
                    w = &open();
                }
                const std::string base = dir + "/" + (direct ? "direct-" : "rotary-") + language +
                                         (linear ? "-linear" : "-rotary");
                // Two columns and four rows hold the eight pictures of the rotary wizard. The
                // direct one has seven, so its last cell stays white.
                QImage sheet(2 * w->width(), 4 * w->height(), QImage::Format_RGB32);
                sheet.fill(Qt::white);
                // Steps with the tuning mode each needs; the rotary wizard shows both tuning pages on 5.
                const std::vector<std::pair<int, int>> shots =
                    direct ? std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0},
                                                              {4, 1}, {5, 2}, {6, 2}}
                           : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0},
                                                              {4, 0}, {5, 1}, {5, 2}, {6, 2}};
                for (size_t i = 0; i < shots.size(); ++i) {
                    const auto [step, mode] = shots[i];
                    sys.m_nAjustModeChoice = mode;
                    if (step == 5)
                        w->Steps().ShowStep(direct ? 3 : 4); // tuning pages come after the mode choice
                    w->Steps().ShowStep(step);
                    // The adaptive page's list is read explicitly, so that the picture shows it
                    // filled.
                    if (auto* fourth = w->Fourth(); fourth && fourth->isVisible())
                        fourth->OnReadList();
                    EXPECT_TRUE(platform::ui::renderToPng(w, base + "-" + std::to_string(i) + ".png"));
                    expectTextsFit(w, language);
                    QPainter painter(&sheet);
                    // Cells fill row by row: picture 5 goes to column 1 (5 % 2) and row 2 (5 / 2).
                    painter.drawPixmap(static_cast<int>(i % 2) * w->width(),
                                       static_cast<int>(i / 2) * w->height(), w->grab());
                }
                EXPECT_TRUE(sheet.save(QString::fromStdString(base + "-sheet.png")));
            }
        }
    }
    line.reset();
    wizard.reset();
}
