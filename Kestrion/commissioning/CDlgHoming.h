#pragma once

#include "StandIn.h"

// Stands in for the tool window "回零" until it is built; records the main frame's calls.
class CDlgHoming : public StandInDialog {
public:
    static constexpr int IDD = 309;

    CDlgHoming() : StandInDialog(IDD, "回零") {}

    void ReadHomingParams() { record("ReadHomingParams"); }
};
