#pragma once

#include "MdiChildFrame.h"
#include "StandIn.h"

class CNewScopeView4;

// The frame of the four-channel oscilloscope page: an MDI page around its view that tells the main frame when
// it goes.
class CNewScopeFrame4 : public MdiChildFrame, public CallRecord {
public:
    static constexpr int kFrameResource = 363;

    CNewScopeFrame4();
    CNewScopeView4* View() const;
    void UpdateToolTips() { record("UpdateToolTips"); }
};
