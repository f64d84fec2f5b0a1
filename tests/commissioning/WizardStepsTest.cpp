/*
 * Steps through the rotary wizard by clicking its real buttons, and checks pages, poll timers,
 * servo button and reconnection; the reconnection is also run on the direct-drive wizard. The
 * choices and the link state live in sys, which the tests set directly. A click on a step button
 * acts at once, while a new drive type, the run state and the return of the link are handled at a
 * status tick, and the search for a lost drive at a reconnect tick. Many tests call those two
 * handlers themselves, which fixes their order and needs no waiting.
 */
#include "WizardFixture.h"

#include "CAjustFivth.h"
#include "CAjustFourth.h"
#include "CAjustFourth2.h"
#include "CAjustMode.h"
#include "CAjustSecond.h"
#include "CAjustThird.h"
#include "CDebW1.h"
#include "CDebW2.h"
#include "CDebW3.h"
#include "LangText.h"
#include "CStateButton.h"

#include "platform/ui/WindowText.h"

#include <QPushButton>

using platform::MsgAnswer;

namespace {

constexpr int kNext = WizardSteps::IDC_NEXT;
constexpr int kPrev = WizardSteps::IDC_PREV;
// visiblePages looks only at the pages listed here, and returns them in this order. A new page has
// to be added, or it could stay visible beside another without a test noticing.
constexpr WizardPage kAllPages[] = {WizardPage::DebW1,   WizardPage::DebW2,  WizardPage::DebW3,
                                    WizardPage::Third,   WizardPage::Second, WizardPage::Mode,
                                    WizardPage::Fourth2, WizardPage::Fourth, WizardPage::Fivth};

// Goes through QAbstractButton::click, which does nothing on a disabled button. An id that is no
// button is passed over silently, so a wrong id shows up only in the checks that follow.
void click(CDebWizard& wizard, int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(wizard.GetDlgItem(id)))
        button->click();
}

// Relies on the step ids being consecutive, with a button for each. It collects every button that
// is down, so two at once are caught as well as none.
std::vector<int> checkedSteps(const CDebWizard& wizard) {
    std::vector<int> checked;
    for (int id = WizardSteps::IDC_STEP_TYPE; id <= WizardSteps::IDC_STEP_SAVE; ++id)
        if (wizard.StepButton(id)->GetCheck())
            checked.push_back(id);
    return checked;
}

// Page() may return null, which counts as not shown. Qt reports a child as visible only while its
// window is, so the wizard itself has to be open.
std::vector<WizardPage> visiblePages(const CDebWizard& wizard) {
    std::vector<WizardPage> shown;
    for (WizardPage page : kAllPages)
        if (QWidget* widget = wizard.Page(page); widget && widget->isVisible())
            shown.push_back(page);
    return shown;
}

// The choices stored before the wizard opens, the button ids clicked in order, and the step, page
// and checked buttons expected at the end. Drive type 1 is pulse and 2 is bus; tuning mode 1 is
// fixed and 2 adaptive; 0 means not chosen yet.
struct NavCase {
    const char* name;
    int driveType;
    int tuningMode;
    std::vector<int> clicks;
    int step;
    WizardPage page;
    std::vector<int> checked;
};

class WizardNavigation : public WizardFixture, public ::testing::WithParamInterface<NavCase> {};

} // namespace

TEST_P(WizardNavigation, ShowsTheStepPageAndButtonOfEachClick) {
    const NavCase& c = GetParam();
    sys.m_nDebW1Choice = c.driveType;
    sys.m_nAjustModeChoice = c.tuningMode;
    CDebWizard& w = open();
    for (int id : c.clicks)
        click(w, id);
    EXPECT_EQ(w.CurrentStep(), c.step);
    EXPECT_EQ(visiblePages(w), std::vector<WizardPage>{c.page});
    EXPECT_EQ(checkedSteps(w), c.checked);
}

// Seven steps share six buttons: steps 4 and 5 both light 1925, and clicking it on step 5 goes
// back to 4. Without a drive type every jump stays on step 0, and without a tuning mode neither
// Next on step 4 nor the jump to 1926 moves on. The mode also picks the page of step 5: Fourth2
// for fixed, Fourth for adaptive.
INSTANTIATE_TEST_SUITE_P(
    Table, WizardNavigation,
    ::testing::Values(NavCase{"Fresh", 0, 0, {}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"ParametersBeforeAType", 0, 0, {1922}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"TrialBeforeAType", 0, 0, {1923}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"InertiaBeforeAType", 0, 0, {1924}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"TuningBeforeAType", 0, 0, {1925}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"SaveBeforeAMode", 1, 0, {1926}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"NextBeforeAType", 0, 0, {kNext}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"TheCurrentStepAgain", 1, 0, {1923, 1923}, 2, WizardPage::Third, {1923}},
                      NavCase{"TheFirstStepAgain", 0, 0, {1921}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"PreviousOnTheFirst", 1, 0, {kPrev}, 0, WizardPage::DebW1, {1921}},
                      NavCase{"NextOnTheLast", 1, 1, {1926, kNext}, 6, WizardPage::Fivth, {1926}},
                      NavCase{"PulseParameters", 1, 0, {kNext}, 1, WizardPage::DebW2, {1922}},
                      NavCase{"BusParameters", 2, 0, {1922}, 1, WizardPage::DebW3, {1922}},
                      NavCase{"TuningMode", 1, 2, {1925}, 4, WizardPage::Mode, {1925}},
                      NavCase{"AdaptiveTuning", 1, 2, {1925, kNext}, 5, WizardPage::Fourth, {1925}},
                      NavCase{"FixedTuning", 1, 1, {1926, kPrev}, 5, WizardPage::Fourth2, {1925}},
                      NavCase{"TuningButtonOnTuning", 1, 2, {1925, kNext, 1925}, 4, WizardPage::Mode, {1925}},
                      NavCase{"NextOnFourWithoutAMode", 1, 0, {1925, kNext}, 4, WizardPage::Mode, {1925}},
                      NavCase{"JumpAnywhere", 2, 0, {1924, 1922, 1923}, 2, WizardPage::Third, {1923}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WizardFixture, ADriveTypeChoiceShowsItsParameterPageAtTheNextTick) {
    sys.m_bOnline = 1;
    CDebWizard& w = open();
    qobject_cast<QPushButton*>(w.DebW1()->GetDlgItem(CDebW1::IDC_BUS))->click();
    EXPECT_EQ(sys.m_nDebW1Choice, 2);
    EXPECT_EQ(w.CurrentStep(), 0) << "the wizard moves on its tick";
    w.Steps().OnStatusTimer();
    EXPECT_EQ(w.CurrentStep(), 1);
    EXPECT_EQ(visiblePages(w), std::vector<WizardPage>{WizardPage::DebW3});
    // The tick clears the flag once it has moved on. Left set, it would pull the user back to the
    // parameter page at a later tick.
    EXPECT_EQ(sys.m_bChoiceChanged, 0);

    click(w, kPrev);
    qobject_cast<QPushButton*>(w.DebW1()->GetDlgItem(CDebW1::IDC_PULSE))->click();
    w.Steps().OnStatusTimer();
    EXPECT_EQ(w.CurrentStep(), 1);
    EXPECT_EQ(visiblePages(w), std::vector<WizardPage>{WizardPage::DebW2});
    // The bus page still exists after the change to pulse and is only hidden, so the pointer is
    // checked before it is used.
    ASSERT_NE(w.DebW3(), nullptr);
    EXPECT_FALSE(w.DebW3()->isVisible());
}

TEST_F(WizardFixture, AChoiceWaitsWhileTheLinkIsDown) {
    CDebWizard& w = open();
    sys.m_nDebW1Choice = 1;
    sys.m_bChoiceChanged = 1;
    // An offline tick leaves the pending choice in place, and the same choice is taken at the
    // first tick with the link up.
    w.Steps().OnStatusTimer();
    EXPECT_EQ(w.CurrentStep(), 0);
    sys.m_bOnline = 1;
    sys.m_nRunState = 2;
    w.Steps().OnStatusTimer();
    EXPECT_EQ(w.CurrentStep(), 1);
    EXPECT_EQ(w.GetDlgItemText(WizardSteps::IDC_RUN_STATE), "Run");
}

TEST_F(WizardFixture, TheTrialAndInertiaPagesPollOnlyWhileTheirStepIsShown) {
    sys.m_nDebW1Choice = 1;
    // Fixed mode makes the Fourth2 page the one reached at step 5 below. The read counts run from
    // the start of the drive and are not cleared in between, so the second visit to the trial step
    // is expected to bring the total to 2.
    sys.m_nAjustModeChoice = 1;
    startKx590();
    CDebWizard& w = open();
    click(w, 1923);
    ASSERT_NE(w.Third(), nullptr);
    EXPECT_TRUE(w.Third()->IsTimerRunning(CAjustThird::kPollTimer));
    EXPECT_EQ(count(read(CAjustThird::kRegJogSpeed)), 1);
    click(w, kNext);
    EXPECT_FALSE(w.Third()->IsTimerRunning(CAjustThird::kPollTimer));
    EXPECT_TRUE(w.Second()->IsTimerRunning(CAjustSecond::kPollTimer));
    click(w, kNext);
    EXPECT_FALSE(w.Second()->IsTimerRunning(CAjustSecond::kPollTimer));
    click(w, kNext);
    EXPECT_EQ(count(read(CAjustFourth2::kRegRigidity)), 1) << "the fixed-rigidity page read its units";
    click(w, 1923);
    EXPECT_EQ(count(read(CAjustThird::kRegJogSpeed)), 2) << "entering the step again re-reads the units";
    EXPECT_TRUE(w.Third()->IsTimerRunning(CAjustThird::kPollTimer));
}

TEST_F(WizardFixture, CancelOnlineSwitchesTheServoOffAndEndsATuningRun) {
    startKx590();
    CDebWizard& w = open();
    drive().clearRequests();
    w.close();
    // The servo-off write goes out before the one that ends the tuning run.
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x3D52, 0), write16(0x1400, 0)}));
    EXPECT_FALSE(w.isVisible());

    // The simulated drive still runs; only the flag says offline. Closing then leaves out the
    // servo write but still sends the other one. The window was merely hidden by the first close,
    // so it can be shown again.
    sys.m_bOnline = 0;
    w.show();
    drive().clearRequests();
    w.close();
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x1400, 0)}));
}

TEST_F(WizardFixture, TheServoButtonFollowsTheDrive) {
    startKx590();
    CDebWizard& w = open();
    click(w, WizardSteps::IDC_SERVO);
    EXPECT_EQ(drive().reg(0x3D52), 0x8081);
    EXPECT_EQ(w.ServoButton()->GetCheck(), 1);
    EXPECT_EQ(w.ServoButton()->text().toStdString(), "伺服ON");

    // The drive answers nothing from here on, so the click's write must fail; the button may
    // change only after a write that succeeded.
    drive().injectFault(drivesim::Fault::silence(), 0, drivesim::DriveSim::kForever);
    drive().clearRequests();
    click(w, WizardSteps::IDC_SERVO);
    EXPECT_EQ(wire().size(), 1u) << "one attempt";
    EXPECT_EQ(w.ServoButton()->GetCheck(), 1) << "the failed write leaves the servo shown on";
    EXPECT_EQ(w.ServoButton()->text().toStdString(), "伺服ON");
}

TEST_F(WizardFixture, AReconnectionShowsTheServoStateTheDriveHasNow) {
    startKx590();
    CDebWizard& w = open();
    click(w, WizardSteps::IDC_SERVO);
    ASSERT_EQ(w.ServoButton()->GetCheck(), 1);
    // The link goes; the drive comes back with its servo off.
    sys.m_portSearch = [](CSysParam& s, bool) { s.m_bOnline = 1; };
    sys.m_bOnline = 0;
    // Changed in the drive itself, so the wizard can learn of it only by reading the register
    // again after the reconnection.
    drive().setReg(0x3D52, 0);
    w.Steps().OnReconnectTimer();
    w.Steps().OnStatusTimer();
    EXPECT_EQ(w.ServoButton()->GetCheck(), 0);
    EXPECT_EQ(w.ServoButton()->text().toStdString(), LoadLangString("IDS_DebWizard_3"));
}

// ---- reconnection ----

namespace {
// Counts the searches and how many are running at once. A maxDepth above 1 means that a timer
// started a search inside another one's event loop.
struct SearchProbe {
    int searches = 0;
    int depth = 0;
    int maxDepth = 0;
};
} // namespace

// Both wizards: the direct-drive one shares the reconnection with the rotary one.
class WizardReconnection : public WizardFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(WizardReconnection, ADeadLinkIsSearchedAgainNeverNestedAndItsReturnAnnouncedOnce) {
    // The scripted interface is taken out first so that the holding one can forward to it. Its log
    // is what boxes() reads, so held boxes are still recorded.
    auto previous = platform::setUserInterface(nullptr);
    auto held = std::make_shared<HeldBoxUi>(previous);
    platform::setUserInterface(held);
    SearchProbe probe;
    sys.m_portSearch = [&](CSysParam& s, bool silent) {
        EXPECT_TRUE(silent);
        ++probe.searches;
        probe.maxDepth = std::max(probe.maxDepth, ++probe.depth);
        spin(150); // the modal search's own loop: the wizard's timers tick meanwhile
        if (probe.searches == 3)
            s.m_bOnline = 1; // the drive answers
        --probe.depth;
    };
    WizardWindow& w = GetParam() ? static_cast<WizardWindow&>(openLine()) : open();
    w.SetTimer(WizardSteps::kStatusTimer, 10);
    w.SetTimer(WizardSteps::kReconnectTimer, 20);
    // A box of another window held open meanwhile.
    platform::messageBox("held", "test");
    EXPECT_TRUE(waitFor([&] { return probe.searches >= 3 && !w.Steps().Reconnecting(); }));
    // Longer than the 200 ms for which the announcement box is held, so a fourth search or a
    // second announcement would have time to happen.
    spin(300);
    // The wait above is an EXPECT, so the scripted interface is put back even when it fails.
    platform::setUserInterface(previous);
    EXPECT_EQ(probe.searches, 3);
    EXPECT_EQ(probe.maxDepth, 1);
    const auto texts = boxes();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "自动重连成功!"), 1);
}

INSTANTIATE_TEST_SUITE_P(BothWizards, WizardReconnection, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DirectDrive" : "Rotary"; });

TEST_F(WizardFixture, APendingSoftResetStartsNoSearchAndIsAnnouncedOnceBack) {
    SearchProbe probe;
    sys.m_portSearch = [&](CSysParam&, bool) { ++probe.searches; };
    sys.m_softResetPending = 1;
    CDebWizard& w = open();
    // Three rounds of both ticks: the wizard counts as reconnecting while the reset is pending,
    // yet it leaves the port alone.
    for (int i = 0; i < 3; ++i) {
        w.Steps().OnReconnectTimer();
        w.Steps().OnStatusTimer();
    }
    EXPECT_EQ(probe.searches, 0);
    EXPECT_TRUE(w.Steps().Reconnecting());
    sys.m_softResetPending = 0;
    sys.m_bOnline = 1;
    w.Steps().OnStatusTimer();
    // A second tick with the link up must not announce the return again.
    w.Steps().OnStatusTimer();
    EXPECT_EQ(boxes(), std::vector<std::string>{"自动重连成功!"});
}

TEST_F(WizardFixture, APortTheUserClosedIsNotSearchedAgainUntilItIsOpened) {
    SearchProbe probe;
    sys.m_portSearch = [&](CSysParam&, bool) { ++probe.searches; };
    CDebWizard& w = open();
    sys.m_bOnline = 0;
    sys.m_bPortClosedByUser = 1;
    w.Steps().OnReconnectTimer();
    EXPECT_EQ(probe.searches, 0);
    // Nothing else changes between the two ticks, so it is the reopening that lifts the block.
    sys.ReopenPort(); // the user connects again: a later loss of the drive is searched for
    w.Steps().OnReconnectTimer();
    EXPECT_EQ(probe.searches, 1);
}

// Steps 0 and 1 (both parameter pages, after a read) in the three languages, for review.
TEST_F(WizardFixture, Screenshots) {
    startKx590();
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        // The language is chosen before open() builds a new wizard, so its texts are made in that
        // language.
        app.SelectLanguage(language);
        sys.m_nRunState = 1;
        for (int type : {1, 2}) {
            sys.m_nDebW1Choice = 0;
            CDebWizard& w = open();
            w.Steps().OnStatusTimer();
            const std::string base = std::string(KESTRION_SCREENSHOT_DIR) + "/wizard-" + language;
            // Step 0 looks the same in both rounds and is drawn once, which gives three pictures
            // for each language.
            if (type == 1) {
                EXPECT_TRUE(platform::ui::renderToPng(&w, base + "-step0.png"));
            }
            sys.m_nDebW1Choice = type;
            click(w, kNext);
            auto* page =
                static_cast<DebParamPage*>(w.Page(type == 1 ? WizardPage::DebW2 : WizardPage::DebW3));
            page->OnRead();
            EXPECT_TRUE(platform::ui::renderToPng(&w, base + (type == 1 ? "-pulse.png" : "-bus.png")));
        }
    }
}
