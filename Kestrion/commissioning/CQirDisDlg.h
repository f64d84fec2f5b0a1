#pragma once

#include "StandIn.h"

// Stands in for the tool window "辨识功能(QIR)" until it is built; records the main frame's calls.
class CQirDisDlg : public StandInDialog {
public:
    static constexpr int IDD = 288;

    CQirDisDlg() : StandInDialog(IDD, "辨识功能(QIR)") {}

    void InitFromDrive() { record("InitFromDrive"); }
    void ShowDriveStatus() { record("ShowDriveStatus"); }
};
