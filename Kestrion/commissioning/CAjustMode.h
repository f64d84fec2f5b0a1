#pragma once

#include "ToolWindow.h"

class CSysParam;

// The tuning-mode step of both commissioning wizards: each button sets the tuning mode and asks
// the wizard to go on to its tuning page. Nothing goes to the drive.
class CAjustMode : public ToolPage {
public:
    static constexpr int IDD = 370;
    static constexpr int IDC_FIXED = 1177;
    static constexpr int IDC_ADAPTIVE = 1178;

    CAjustMode(CSysParam& sys, QWidget* host);

    void OnFixedRigidity();
    void OnAdaptive();

private:
    void choose(int mode);

    CSysParam& m_sys;
};
