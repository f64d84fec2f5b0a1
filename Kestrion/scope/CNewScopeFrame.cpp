#include "CNewScopeFrame.h"

#include "CNewScopeView.h"
#include "WindowMessages.h"

CNewScopeFrame::CNewScopeFrame() : MdiChildFrame(WM_SCOPEFRAME_CLOSED, kFrameResource) {
    setWidget(new CNewScopeView);
}

CNewScopeView* CNewScopeFrame::View() const {
    return static_cast<CNewScopeView*>(widget());
}
