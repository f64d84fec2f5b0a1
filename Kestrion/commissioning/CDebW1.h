#pragma once

#include "ToolWindow.h"

class CSysParam;
class QPushButton;

// Step 0 of the rotary wizard: the drive type. Each picture button sets the type and asks the
// wizard to go on; nothing else.
class CDebW1 : public ToolPage {
public:
    static constexpr int IDD = 376;
    static constexpr int IDC_PULSE = 1930;
    static constexpr int IDC_BUS = 1931;

    CDebW1(CSysParam& sys, QWidget* host);

    void OnPulseType();
    void OnBusType();

private:
    CSysParam& m_sys;
};
