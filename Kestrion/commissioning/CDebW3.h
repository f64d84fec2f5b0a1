#pragma once

#include "DebParamPage.h"

// Step 1 of the rotary wizard for a bus drive: the motor parameters with their limits.
class CDebW3 : public DebParamPage {
public:
    static constexpr int IDD = 235;
    static constexpr int IDC_LIST = 1941;

    CDebW3(CSysParam& sys, QWidget* host);
};
