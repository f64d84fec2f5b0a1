#pragma once

#include <string>

class CSysParam;

// The pages of the rotary commissioning wizard, in the order the wizard holds them.
enum class WizardPage { DebW1, DebW2, DebW3, Third, Second, Mode, Fourth2, Fourth, Fivth, None };

// What the wizard's step machine asks of its window.
class WizardFace {
public:
    virtual ~WizardFace() = default;
    // Makes the page on first use, places it over the placeholder, re-reads its units when
    // refresh is set, and shows it.
    virtual void showPage(WizardPage page, bool refresh) = 0;
    virtual void hidePage(WizardPage page) = 0;
    // Stops the poll timer of the jog page (timer 1) or the inertia page (timer 2).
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

// The seven steps of the rotary commissioning wizard without widgets: the guards, the hide
// table, navigation, the servo toggle, the two timers and Cancel.
class WizardSteps {
public:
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
    static constexpr int kSteps = 7;

    WizardSteps(CSysParam& sys, WizardFace& face) : m_sys(sys), m_face(face) {}

    int CurrentStep() const { return m_nCurStep; }
    bool Reconnecting() const { return m_bReconnect != 0; }
    // The page of a step for the current drive type and tuning mode (None when not chosen).
    WizardPage pageOf(int step) const;
    // The step button checked while a step is current.
    static int buttonOf(int step);

    void ShowStep(int step);
    void OnNext();
    void OnPrev();
    // A step button was clicked (its own toggle already happened).
    void OnStepButton(int buttonId);
    // The servo button was clicked (its own toggle already happened).
    void OnServoEnable();
    void OnStatusTimer();
    void OnReconnectTimer();
    // Everything of Cancel but the window's own timers and hiding.
    void OnCancel();

private:
    void HideCurrentPage();
    bool writeOnce(unsigned reg, unsigned long value);

    CSysParam& m_sys;
    WizardFace& m_face;
    int m_nCurStep = 0;
    int m_bReconnect = 0;
    bool m_inStatus = false;  // the status tick's box is open: its ticks do nothing
    bool m_searching = false; // a reconnection's modal search is open: its ticks do nothing
};
