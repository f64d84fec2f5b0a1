/*
 * Creates the six-channel view and gives the same pointer to the base frame and View().
 */
#include "CNewScopeFrame.h"

#include "CNewScopeView.h"
#include "CVeltraneApp.h"

CNewScopeFrame::CNewScopeFrame() : CNewScopeFrame(new CNewScopeView(theApp().m_SysParam)) {}

CNewScopeFrame::CNewScopeFrame(CNewScopeView* view) : ScopeFrame(view), m_view(view) {}
