#pragma once

#include <string>

class CSysParam;

// The pages of the two commissioning wizards. Each wizard uses some of them.
enum class WizardPage { DebW1, DebW2, DebW3, First, Third, Second, Mode, Fourth2, Fourth, Fivth, None };

// What the wizard's step machine asks of its window.
class WizardFace {
public:
    virtual ~WizardFace() = default;
    // Makes the page on first use, places it over the placeholder, re-reads its units when
    // refresh is set (pages without units have nothing to re-read), and shows it.
    virtual void showPage(WizardPage page, bool refresh) = 0;
    virtual void hidePage(WizardPage page) = 0;
    // Stops the poll timer of a page that has one (the jog, inertia and identification pages).
    virtual void stopPageTimer(WizardPage page) = 0;
    virtual void refreshUnits(WizardPage page) = 0;
    // Starts the jog page's stroke record afresh, if the page exists.
    virtual void resetStrokeRange() = 0;
    virtual void setStepChecked(int buttonId, bool checked) = 0;
    virtual bool servoChecked() const = 0;
    // The servo button's check state, and its text when withText is set.
    virtual void setServo(bool checked, bool withText) = 0;
    virtual void setRunStateText(const std::string& text) = 0;
    virtual void* owner() = 0;
};

// What sets one wizard apart from the other: its steps, their pages and buttons, the way Next
// and Previous go, and the rules of the rotary wizard that the direct-drive one lacks.
struct WizardPlan {
    static constexpr int kSteps = 7;
    static constexpr int kNowhere = -1;

    // The page of a step: one page, or (with a choice) the page per choice 0, 1, 2 of the drive
    // type or of the tuning mode.
    enum class Choice { None, DriveType, TuningMode };
    struct Step {
        Choice choice;
        WizardPage pages[3];
        int button; // checked while the step is current
    };
    Step steps[kSteps];
    // The step each step button opens, by button id.
    struct StepButton {
        int id;
        int step;
    };
    StepButton stepButtons[6];
    int stepButtonCount;
    // Next and Previous from each step, per tuning mode 0, 1, 2 (kNowhere: nothing).
    int next[kSteps][3];
    int prev[kSteps][3];
    // Rotary: steps 1-4 need a drive type and 5-6 a tuning mode, the current step is not shown
    // again, and a drive-type choice also advances the wizard.
    bool guarded;
    // The servo switch: attempts, and the box after the last failed one (a language key, none
    // when null) with its caption.
    int servoAttempts;
    const char* servoFailKey;
    const char* servoFailCaption;
};

// The steps of a commissioning wizard without widgets: the guards, the hide table, navigation,
// the servo toggle, the two timers and Cancel, as the wizard's plan says.
class WizardSteps {
public:
    // The rotary wizard's controls.
    enum : int {
        IDC_STEP_TYPE = 1921,
        IDC_STEP_PARAMETERS = 1922,
        IDC_STEP_TRIAL = 1923,
        IDC_STEP_INERTIA = 1924,
        IDC_STEP_TUNING = 1925,
        IDC_STEP_SAVE = 1926,
        IDC_NEXT = 1927,
        IDC_PREV = 1928,
        IDC_PLACEHOLDER = 1929,
        IDC_SERVO = 1724,
        IDC_RUN_STATE = 1717,
    };
    static constexpr int kStatusTimer = 1;
    static constexpr int kStatusMs = 300;
    static constexpr int kReconnectTimer = 2;
    static constexpr int kReconnectMs = 4000;
    static constexpr unsigned kRegServo = 0x3D52;
    static constexpr unsigned long kServoOn = 0x8081;
    static constexpr unsigned kRegTuningRun = 0x1400;
    static constexpr int kSteps = WizardPlan::kSteps;

    // The plans of the rotary and of the direct-drive wizard.
    static const WizardPlan& rotaryPlan();
    static const WizardPlan& directDrivePlan();

    WizardSteps(CSysParam& sys, WizardFace& face, const WizardPlan& plan = rotaryPlan())
        : m_sys(sys), m_face(face), m_plan(plan) {}

    const WizardPlan& plan() const { return m_plan; }
    int CurrentStep() const { return m_nCurStep; }
    bool Reconnecting() const { return m_bReconnect != 0; }
    // The page of a step for the current drive type and tuning mode (None when not chosen).
    WizardPage pageOf(int step) const;
    // The step button checked while a step is current.
    int buttonOf(int step) const;

    void ShowStep(int step);
    // The run-state label from the last polled run state.
    void ShowDriveState();
    void OnNext();
    void OnPrev();
    // A step button was clicked (its own toggle already happened).
    void OnStepButton(int buttonId);
    // The servo button was clicked (its own toggle already happened).
    void OnServoEnable();
    void OnStatusTimer();
    void OnReconnectTimer();
    // Shows the drive's servo state on the servo button, as read from the drive.
    void refreshServo();
    // Everything of Cancel but the window's own timers and hiding.
    void OnCancel();

private:
    void HideCurrentPage();
    bool writeOnce(unsigned reg, unsigned long value);
    int mode() const;

    CSysParam& m_sys;
    WizardFace& m_face;
    const WizardPlan& m_plan;
    int m_nCurStep = 0;
    // The page shown for the current step: a tuning mode chosen in the other wizard meanwhile
    // does not change which page leaving the step hides.
    WizardPage m_shownPage = WizardPage::None;
    int m_bReconnect = 0;
    bool m_inStatus = false;  // the status tick's box is open: its ticks do nothing
    bool m_searching = false; // a reconnection's modal search is open: its ticks do nothing
};
