#pragma once

#include "MdiChildFrame.h"
#include "StandIn.h"

class CWaveView;

// The frame of the wave viewer page: an MDI page around its view that tells the main frame when it goes.
class CWaveFrame : public MdiChildFrame, public CallRecord {
public:
    static constexpr int kFrameResource = 363;

    CWaveFrame();
    CWaveView* View() const;
    void SetToolTips() { record("SetToolTips"); }
};
