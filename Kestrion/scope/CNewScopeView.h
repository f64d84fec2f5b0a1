#pragma once

#include "StandIn.h"

// Stands in for the view of the six-channel oscilloscope page until it is built; records the main frame's
// calls.
class CNewScopeView : public StandInView {
public:
    CNewScopeView() : StandInView("CNewScopeView") {}

    void InitChannelControls() { record("InitChannelControls"); }
};
