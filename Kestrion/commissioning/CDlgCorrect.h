#pragma once

#include "StandIn.h"

// Stands in for the tool window "精度补偿" until it is built; records the main frame's calls.
class CDlgCorrect : public StandInDialog {
public:
    static constexpr int IDD = 305;

    CDlgCorrect() : StandInDialog(IDD, "精度补偿") {}

    void InitFromDrive() {
        record("InitFromDrive");
        SetTimer(6, 500);
    }
};
