#include "CParaFrame.h"

#include "CParaView.h"
#include "WindowMessages.h"

CParaFrame::CParaFrame() : MdiChildFrame(WM_PARAFRAME_CLOSED, kFrameResource) {
    setWidget(new CParaView);
}

CParaView* CParaFrame::View() const {
    return static_cast<CParaView*>(widget());
}
