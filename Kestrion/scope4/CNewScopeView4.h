#pragma once

#include "StandIn.h"

// Stands in for the view of the four-channel oscilloscope page until it is built; records the main frame's
// calls.
class CNewScopeView4 : public StandInView {
public:
    CNewScopeView4() : StandInView("CNewScopeView4") {}

    void InitChannelControls() { record("InitChannelControls"); }
};
