#include "WizardSteps.h"

#include "CSysParam.h"
#include "LangText.h"

#include "platform/UserInterface.h"

namespace {

// Sets a flag for the length of a scope.
class FlagScope {
public:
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

int WizardSteps::buttonOf(int step) {
    static constexpr int kButtons[kSteps] = {IDC_STEP_TYPE,    IDC_STEP_PARAMETERS, IDC_STEP_TRIAL,
                                             IDC_STEP_INERTIA, IDC_STEP_TUNING,     IDC_STEP_TUNING,
                                             IDC_STEP_SAVE};
    return step >= 0 && step < kSteps ? kButtons[step] : 0;
}

WizardPage WizardSteps::pageOf(int step) const {
    const int type = m_sys.m_nDebW1Choice;
    const int mode = m_sys.m_nAjustModeChoice;
    switch (step) {
    case 0:
        return WizardPage::DebW1;
    case 1:
        return type == 1 ? WizardPage::DebW2 : type == 2 ? WizardPage::DebW3 : WizardPage::None;
    case 2:
        return WizardPage::Third;
    case 3:
        return WizardPage::Second;
    case 4:
        return WizardPage::Mode;
    case 5:
        return mode == 1 ? WizardPage::Fourth2 : mode == 2 ? WizardPage::Fourth : WizardPage::None;
    case 6:
        return WizardPage::Fivth;
    default:
        return WizardPage::None;
    }
}

void WizardSteps::ShowStep(int step) {
    if (step < 0 || step >= kSteps)
        return;
    const int button = buttonOf(step);
    // Steps 1-4 need a drive type, 5 and 6 a tuning mode; a refused click is undone.
    if (step >= 1 && step <= 4 && m_sys.m_nDebW1Choice == 0) {
        m_face.setStepChecked(button, false);
        return;
    }
    if (step >= 5 && m_sys.m_nAjustModeChoice == 0) {
        if (step == 6)
            m_face.setStepChecked(button, false);
        return;
    }
    if (step != 0 && step == m_nCurStep) {
        if (step != 5)
            m_face.setStepChecked(button, true);
        return;
    }
    if (step != 0 || m_nCurStep != 0)
        HideCurrentPage();
    const WizardPage page = pageOf(step);
    if (page == WizardPage::None)
        return;
    m_face.showPage(page, step == 2 || step == 3 || step == 5);
    m_nCurStep = step;
    m_face.setStepChecked(button, true);
}

void WizardSteps::HideCurrentPage() {
    const WizardPage page = pageOf(m_nCurStep);
    if (page != WizardPage::None)
        m_face.hidePage(page);
    if (page == WizardPage::Third || page == WizardPage::Second)
        m_face.stopPageTimer(page);
    m_face.setStepChecked(buttonOf(m_nCurStep), false);
}

void WizardSteps::OnNext() {
    if (m_nCurStep < kSteps - 1)
        ShowStep(m_nCurStep + 1);
}

void WizardSteps::OnPrev() {
    if (m_nCurStep > 0)
        ShowStep(m_nCurStep - 1);
}

void WizardSteps::OnStepButton(int buttonId) {
    static constexpr int kStepOfButton[] = {0, 1, 2, 3, 4, 6};
    const int index = buttonId - IDC_STEP_TYPE;
    if (index >= 0 && index < 6)
        ShowStep(kStepOfButton[index]);
}

bool WizardSteps::writeOnce(unsigned reg, unsigned long value) {
    return static_cast<bool>(m_sys.writeRegister(reg, value, 1));
}

void WizardSteps::OnServoEnable() {
    const bool on = m_face.servoChecked();
    // One attempt; a failed write leaves the button as the drive still is.
    if (writeOnce(kRegServo, on ? kServoOn : 0))
        m_face.setServo(on, true);
    else
        m_face.setServo(!on, true);
}

void WizardSteps::OnStatusTimer() {
    // The announcement's box runs the event loop: its ticks must not announce again or advance.
    if (m_inStatus)
        return;
    FlagScope busy(m_inStatus);
    if (m_sys.m_bOnline) {
        m_face.setRunStateText(runStateText(m_sys.m_nRunState));
        if (m_sys.m_bChoiceChanged == 1 && (m_sys.m_nDebW1Choice != 0 || m_sys.m_nAjustModeChoice != 0)) {
            m_sys.m_bChoiceChanged = 0;
            OnNext();
        }
        if (m_bReconnect == 1) {
            m_bReconnect = 0;
            platform::messageBox(LoadLangString("IDS_DebWizard_1"), LoadLangString("IDS_RegisterAccess_3"),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Information, m_face.owner());
            if (m_nCurStep == 3 || m_nCurStep == 5)
                m_face.refreshUnits(pageOf(m_nCurStep));
        }
        if (m_sys.m_bOnline)
            return;
    }
    if (m_sys.m_softResetPending == 1) {
        m_bReconnect = 1;
        m_face.resetStrokeRange();
    }
}

void WizardSteps::OnReconnectTimer() {
    // The modal search runs the event loop: a tick inside it must not start a second one.
    if (m_searching || m_sys.m_bOnline || m_sys.m_softResetPending)
        return;
    FlagScope busy(m_searching);
    m_bReconnect = 1;
    m_face.setServo(false, false);
    m_sys.RunPortSearchSilent();
    m_sys.ReopenPort();
    m_face.resetStrokeRange();
}

void WizardSteps::OnCancel() {
    if (m_sys.m_bOnline)
        writeOnce(kRegServo, 0);
    m_face.setServo(false, true);
    // Ends an adaptive tuning run that may be going on, link up or not.
    writeOnce(kRegTuningRun, 0);
    if (m_nCurStep == 2)
        m_face.stopPageTimer(WizardPage::Third);
    else if (m_nCurStep == 3)
        m_face.stopPageTimer(WizardPage::Second);
    m_face.resetStrokeRange();
}
