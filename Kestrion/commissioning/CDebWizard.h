#pragma once

#include "StandIn.h"

// Stands in for the tool window "旋转调试向导" until it is built; records the main frame's calls.
class CDebWizard : public StandInDialog {
public:
    static constexpr int IDD = 374;

    CDebWizard() : StandInDialog(IDD, "旋转调试向导") {}
};
