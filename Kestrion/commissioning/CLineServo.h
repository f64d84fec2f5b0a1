#pragma once

#include "WizardWindow.h"

// The direct-drive commissioning wizard "直驱调试向导": motor parameters and identification,
// jog, load inertia, tuning mode, tuning and result, each a page over the placeholder 1000. It
// has no entry conditions and shows the current page again whenever its step is shown. The main
// frame makes it once; each open runs ShowDriveState, shows it, runs ShowCurrentStep and starts
// timers 1 and 2.
class CLineServo : public WizardWindow {
public:
    static constexpr int IDD = 341;
    enum : int {
        IDC_STEP_PARAMETERS = 1884,
        IDC_STEP_TRIAL = 1885,
        IDC_STEP_INERTIA = 1782,
        IDC_STEP_TUNING = 1783,
        IDC_STEP_SAVE = 1774,
        IDC_NEXT = 1883,
        IDC_PREV = 1882,
        IDC_PLACEHOLDER = 1000,
    };

    explicit CLineServo(QWidget* parent = nullptr);
    CLineServo(CSysParam& sys, QWidget* parent);

    // The run-state label from the last polled state, link up or not.
    void ShowDriveState();
    // Makes, places, refreshes and shows the page of the current step.
    void ShowCurrentStep();
};
