#pragma once

#include "StandIn.h"

// Stands in for the tool window "直驱调试向导" until it is built; records the main frame's calls.
class CLineServo : public StandInDialog {
public:
    static constexpr int IDD = 341;

    CLineServo() : StandInDialog(IDD, "直驱调试向导") {}

    void ShowDriveState() { record("ShowDriveState"); }
    void ShowCurrentStep() { record("ShowCurrentStep"); }
};
