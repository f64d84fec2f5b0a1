#include "CParaObjFrame.h"

#include "CParaObjView.h"
#include "WindowMessages.h"

CParaObjFrame::CParaObjFrame() : MdiChildFrame(WM_OBJFRAME_CLOSED, kFrameResource) {
    setWidget(new CParaObjView);
}

CParaObjView* CParaObjFrame::View() const {
    return static_cast<CParaObjView*>(widget());
}
