#pragma once

#include "StandIn.h"

// Stands in for the tool window "JOG" until it is built; records the main frame's calls.
class CDlgRunJog : public StandInDialog {
public:
    static constexpr int IDD = 400;

    CDlgRunJog() : StandInDialog(IDD, "JOG") {}

    void ShowCurrentPage() {
        record("ShowCurrentPage");
        SetTimer(1, 500);
    }

    // Closing stops the timer, hides the tool and, when it is the main frame's, makes the frame
    // forget it: the next command builds a new one.
    void reject() override;
};
