#pragma once

#include "WizardStandInPage.h"

// The wizard's jog and stroke-range page, until it is built.
class CAjustThird : public WizardStandInPage {
public:
    static constexpr int IDD = 348;
    static constexpr int kPollTimer = 1;
    CAjustThird(CSysParam& sys, QWidget* host) : WizardStandInPage(IDD, kPollTimer, sys, host) {}

    // The next jog records the stroke afresh.
    void ResetStrokeRange() {
        m_nStrokeMax = INT_MIN;
        m_nStrokeMin = INT_MAX;
    }
    int m_nStrokeMax = INT_MIN;
    int m_nStrokeMin = INT_MAX;
};
