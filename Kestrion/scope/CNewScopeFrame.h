#pragma once

#include "MdiChildFrame.h"
#include "StandIn.h"

class CNewScopeView;

// The frame of the six-channel oscilloscope page: an MDI page around its view that tells the main frame when
// it goes.
class CNewScopeFrame : public MdiChildFrame, public CallRecord {
public:
    static constexpr int kFrameResource = 363;

    CNewScopeFrame();
    CNewScopeView* View() const;
    void UpdateToolTips() { record("UpdateToolTips"); }
};
