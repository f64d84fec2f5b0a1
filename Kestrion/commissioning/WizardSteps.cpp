/*
 * Runs a commissioning wizard as a table-driven step machine. Buttons, Next, Previous and a newly
 * made choice all end in ShowStep, which applies the plan's guards, hides the old page and shows
 * the new one through the WizardFace. The choices and the link state live in CSysParam and are
 * read afresh on each use. The two timers work together through m_bReconnect: a lost link sets it,
 * and the first status tick back online clears it, re-reads the servo and tells the user.
 */
#include "WizardSteps.h"

#include "CSysParam.h"
#include "LangText.h"

#include "platform/UserInterface.h"

namespace {

// Sets a flag for the length of a scope.
class FlagScope {
public:
    // The destructor clears the flag on every way out, early returns included. It sets false
    // rather than the earlier value, so enter a scope only while the flag is false, as both timer
    // handlers check first.
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

const char* runStateText(int state) {
    switch (state) {
    case 0:
        return "noReady";
    case 1:
        return "Ready";
    case 2:
        return "Run";
    case 3:
        return "Error";
    default:
        return "Others";
    }
}

} // namespace

// Steps 4 and 5 share the tuning button: a click opens step 4, where the mode is chosen, and step
// 5 is reached by Next or Previous. The plan is static because WizardSteps keeps only a reference
// to it.
const WizardPlan& WizardSteps::rotaryPlan() {
    using C = WizardPlan::Choice;
    using P = WizardPage;
    constexpr P N = P::None;
    static const WizardPlan plan{
        {{C::None, {P::DebW1, N, N}, IDC_STEP_TYPE},
         {C::DriveType, {N, P::DebW2, P::DebW3}, IDC_STEP_PARAMETERS},
         {C::None, {P::Third, N, N}, IDC_STEP_TRIAL},
         {C::None, {P::Second, N, N}, IDC_STEP_INERTIA},
         {C::None, {P::Mode, N, N}, IDC_STEP_TUNING},
         {C::TuningMode, {N, P::Fourth2, P::Fourth}, IDC_STEP_TUNING},
         {C::None, {P::Fivth, N, N}, IDC_STEP_SAVE}},
        {{IDC_STEP_TYPE, 0},
         {IDC_STEP_PARAMETERS, 1},
         {IDC_STEP_TRIAL, 2},
         {IDC_STEP_INERTIA, 3},
         {IDC_STEP_TUNING, 4},
         {IDC_STEP_SAVE, 6}},
        6,
        {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {-1, -1, -1}},
        {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}},
        true,
        1,
        nullptr,
        nullptr,
    };
    return plan;
}

// Both tuning pages are steps of their own here, so the tables do the branching: from step 3, mode
// 2 goes to step 5, then to 6, and Previous from 4, 5 or 6 returns to 3. The sixth button entry is
// filler that the count of 5 keeps out of the search.
const WizardPlan& WizardSteps::directDrivePlan() {
    using C = WizardPlan::Choice;
    using P = WizardPage;
    constexpr P N = P::None;
    enum : int { kParams = 1884, kTrial = 1885, kInertia = 1782, kTuning = 1783, kSave = 1774 };
    static const WizardPlan plan{
        {{C::None, {P::First, N, N}, kParams},
         {C::None, {P::Third, N, N}, kTrial},
         {C::None, {P::Second, N, N}, kInertia},
         {C::None, {P::Mode, N, N}, kTuning},
         {C::None, {P::Fourth2, N, N}, kTuning},
         {C::None, {P::Fourth, N, N}, kTuning},
         {C::None, {P::Fivth, N, N}, kSave}},
        {{kParams, 0}, {kTrial, 1}, {kInertia, 2}, {kTuning, 3}, {kSave, 6}, {0, -1}},
        5,
        // Next from the tuning-mode step goes by the mode: none to the result, 1 fixed, 2 adaptive.
        {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {6, 4, 5}, {6, 6, 6}, {6, 6, 6}, {-1, -1, -1}},
        {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}},
        false,
        10,
        "IDS_RegisterAccess_2", // "写入数据错误"
        "JOG",
    };
    return plan;
}

// Indexes the three columns of next and prev, so a value outside 0 to 2 is taken as 0, no mode
// chosen.
int WizardSteps::mode() const {
    const int m = m_sys.m_nAjustModeChoice;
    return m >= 0 && m <= 2 ? m : 0;
}

int WizardSteps::buttonOf(int step) const {
    return step >= 0 && step < kSteps ? m_plan.steps[step].button : 0;
}

// Steps without a choice use column 0. In the rotary plan step 1 gives DebW2 for drive type 1,
// DebW3 for 2, and None for 0 or a value out of range.
WizardPage WizardSteps::pageOf(int step) const {
    if (step < 0 || step >= kSteps)
        return WizardPage::None;
    const WizardPlan::Step& s = m_plan.steps[step];
    int choice = 0;
    if (s.choice == WizardPlan::Choice::DriveType)
        choice = m_sys.m_nDebW1Choice;
    else if (s.choice == WizardPlan::Choice::TuningMode)
        choice = m_sys.m_nAjustModeChoice;
    return choice >= 0 && choice <= 2 ? s.pages[choice] : WizardPage::None;
}

// The guards come before the hiding, so a refused step leaves the current page on screen.
void WizardSteps::ShowStep(int step) {
    if (step < 0 || step >= kSteps)
        return;
    const int button = buttonOf(step);
    if (m_plan.guarded) {
        // Steps 1-4 need a drive type, 5 and 6 a tuning mode; a refused click is undone.
        if (step >= 1 && step <= 4 && m_sys.m_nDebW1Choice == 0) {
            m_face.setStepChecked(button, false);
            return;
        }
        if (step >= 5 && m_sys.m_nAjustModeChoice == 0) {
            // Step 5 has no click to undo: it shares its button with step 4, which must stay
            // checked when Next is refused there.
            if (step == 6)
                m_face.setStepChecked(button, false);
            return;
        }
        if (step != 0 && step == m_nCurStep) {
            // Clicking the current step's button has toggled it off, so it is checked again.
            if (step != 5)
                m_face.setStepChecked(button, true);
            return;
        }
        // Step 0 may be shown while it is already current, which is how the first page appears:
        // m_nCurStep starts at 0 with no page shown.
        if (step != 0 || m_nCurStep != 0)
            HideCurrentPage();
    } else if (step != m_nCurStep) {
        HideCurrentPage();
    }
    const WizardPage page = pageOf(step);
    if (page == WizardPage::None)
        return;
    m_face.showPage(page, true);
    m_shownPage = page;
    m_nCurStep = step;
    // Checked last, after the old step's button was unchecked: going from step 4 to 5 both are the
    // same button, which must end up checked.
    m_face.setStepChecked(button, true);
}

// Call this before m_nCurStep changes, since the button to uncheck is looked up from it. The
// page's timer is stopped too, so a hidden page does not go on polling.
void WizardSteps::HideCurrentPage() {
    if (m_shownPage != WizardPage::None) {
        m_face.hidePage(m_shownPage);
        m_face.stopPageTimer(m_shownPage);
    }
    m_shownPage = WizardPage::None;
    m_face.setStepChecked(buttonOf(m_nCurStep), false);
}

void WizardSteps::OnNext() {
    const int to = m_plan.next[m_nCurStep][mode()];
    if (to != WizardPlan::kNowhere)
        ShowStep(to);
}

void WizardSteps::OnPrev() {
    const int to = m_plan.prev[m_nCurStep][mode()];
    if (to != WizardPlan::kNowhere)
        ShowStep(to);
}

void WizardSteps::OnStepButton(int buttonId) {
    for (int i = 0; i < m_plan.stepButtonCount; ++i)
        if (m_plan.stepButtons[i].id == buttonId)
            ShowStep(m_plan.stepButtons[i].step);
}

bool WizardSteps::writeOnce(unsigned reg, unsigned long value) {
    return static_cast<bool>(m_sys.writeRegister(reg, value, 1));
}

void WizardSteps::OnServoEnable() {
    // The click has already toggled the button, so its state is the one the user asks for, and !on
    // is the one to go back to.
    const bool on = m_face.servoChecked();
    // A failed write leaves the button as the drive still is.
    if (m_sys.writeRegister(kRegServo, on ? kServoOn : 0, m_plan.servoAttempts)) {
        m_face.setServo(on, true);
        return;
    }
    m_face.setServo(!on, true);
    if (m_plan.servoFailKey)
        platform::messageBox(LoadLangString(m_plan.servoFailKey), m_plan.servoFailCaption,
                             platform::MsgButtons::Ok, platform::MsgIcon::None, m_face.owner());
}

void WizardSteps::refreshServo() {
    // The drive may have come back with its servo off (or on): the button shows what it reads.
    unsigned long value = 0;
    // A failed read shows the servo as off, and so does any value other than exactly kServoOn.
    m_face.setServo(m_sys.readRegister(kRegServo, value) && value == kServoOn, true);
}

void WizardSteps::ShowDriveState() {
    m_face.setRunStateText(runStateText(m_sys.m_nRunState));
}

void WizardSteps::OnStatusTimer() {
    // The announcement's box runs the event loop: its ticks must not announce again or advance.
    if (m_inStatus)
        return;
    FlagScope busy(m_inStatus);
    if (m_sys.m_bOnline) {
        ShowDriveState();
        const bool chosen = m_sys.m_nAjustModeChoice != 0 || (m_plan.guarded && m_sys.m_nDebW1Choice != 0);
        if (m_sys.m_bChoiceChanged == 1 && chosen) {
            // Cleared before moving on, so one choice advances one time. In the direct-drive
            // wizard, choosing mode 1 on step 3 leads to step 4. A change flagged while nothing is
            // chosen stays pending.
            m_sys.m_bChoiceChanged = 0;
            OnNext();
        }
        if (m_bReconnect == 1) {
            // Cleared before the box opens, so one reconnection is announced once.
            m_bReconnect = 0;
            refreshServo();
            platform::messageBox(LoadLangString("IDS_DebWizard_1"), LoadLangString("IDS_RegisterAccess_3"),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Information, m_face.owner());
            // The inertia and tuning pages read their units again; the jog page starts afresh.
            const WizardPage page = m_shownPage;
            if (page == WizardPage::Second || page == WizardPage::Fourth2 || page == WizardPage::Fourth)
                m_face.refreshUnits(page);
        }
        // Asked again because the link can drop while the box is open; the tick then goes on as an
        // offline one.
        if (m_sys.m_bOnline)
            return;
    }
    // During a soft reset the reconnect timer does not search, so the return of the link is
    // prepared for here: the next online tick announces it.
    if (m_sys.m_softResetPending == 1) {
        m_bReconnect = 1;
        m_face.resetStrokeRange();
    }
}

void WizardSteps::OnReconnectTimer() {
    // The modal search runs the event loop: a tick inside it must not start a second one. A port
    // the user closed stays closed.
    if (m_searching || m_sys.m_bOnline || m_sys.m_softResetPending || m_sys.m_bPortClosedByUser)
        return;
    FlagScope busy(m_searching);
    // Set before the search, as the link may come back at any point from here on. Status ticks are
    // held off by a different flag and can still run during the search.
    m_bReconnect = 1;
    m_face.setServo(false, false);
    m_sys.RunPortSearchSilent();
    m_sys.ReopenPort();
    m_face.resetStrokeRange();
}

// The servo is switched off only with the link up, but its button is cleared either way. The
// current step and page are kept; only the page's polling stops.
void WizardSteps::OnCancel() {
    if (m_sys.m_bOnline)
        writeOnce(kRegServo, 0);
    m_face.setServo(false, true);
    // Ends an adaptive tuning run that may be going on, link up or not.
    writeOnce(kRegTuningRun, 0);
    m_face.stopPageTimer(m_shownPage);
    m_face.resetStrokeRange();
}
