#pragma once

#include "DebParamPage.h"

// Step 1 of the rotary wizard for a pulse drive: the motor parameters and the control
// parameters, each in a list of their own.
class CDebW2 : public DebParamPage {
public:
    static constexpr int IDD = 395;
    static constexpr int IDC_MOTOR_LIST = 1941;
    static constexpr int IDC_CONTROL_LIST = 1942;
    enum { kMotor = 0, kControl = 1 };

    CDebW2(CSysParam& sys, QWidget* host);
};
