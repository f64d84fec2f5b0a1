#pragma once

#include "StandIn.h"

// Stands in for the view of the wave viewer page until it is built; records the main frame's calls.
class CWaveView : public StandInView {
public:
    CWaveView() : StandInView("CWaveView") {}

    void FillChannelCombos() { record("FillChannelCombos"); }
};
