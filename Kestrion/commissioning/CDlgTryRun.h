#pragma once

#include "StandIn.h"

// Stands in for the tool window "精度补偿试运行" until it is built; records the main frame's calls.
class CDlgTryRun : public StandInDialog {
public:
    static constexpr int IDD = 307;

    CDlgTryRun() : StandInDialog(IDD, "精度补偿试运行") {}

    void InitFromDrive() {
        record("InitFromDrive");
        SetTimer(1, 500);
    }

    // Closing stops the timer, hides the tool and, when it is the main frame's, makes the frame
    // forget it: the next command builds a new one.
    void reject() override;
};
