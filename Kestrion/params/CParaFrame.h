#pragma once

#include "MdiChildFrame.h"
#include "StandIn.h"

class CParaView;

// The frame of the parameter page: an MDI page around its view that tells the main frame when it goes.
class CParaFrame : public MdiChildFrame, public CallRecord {
public:
    static constexpr int kFrameResource = 359;

    CParaFrame();
    CParaView* View() const;
};
