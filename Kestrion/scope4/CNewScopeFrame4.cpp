#include "CNewScopeFrame4.h"

#include "CNewScopeView4.h"
#include "WindowMessages.h"

CNewScopeFrame4::CNewScopeFrame4() : MdiChildFrame(WM_SCOPEFRAME_CLOSED, kFrameResource) {
    setWidget(new CNewScopeView4);
}

CNewScopeView4* CNewScopeFrame4::View() const {
    return static_cast<CNewScopeView4*>(widget());
}
