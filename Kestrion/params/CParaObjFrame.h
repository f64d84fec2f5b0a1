#pragma once

#include "MdiChildFrame.h"
#include "StandIn.h"

class CParaObjView;

// The frame of the object dictionary page: an MDI page around its view that tells the main frame when it
// goes.
class CParaObjFrame : public MdiChildFrame, public CallRecord {
public:
    static constexpr int kFrameResource = 361;

    CParaObjFrame();
    CParaObjView* View() const;
};
