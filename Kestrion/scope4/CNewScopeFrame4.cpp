/*
 * Creates the view first, so that ScopeFrame and m_view share one object.
 */
#include "CNewScopeFrame4.h"

#include "CNewScopeView4.h"
#include "CVeltraneApp.h"

CNewScopeFrame4::CNewScopeFrame4() : CNewScopeFrame4(new CNewScopeView4(theApp().m_SysParam)) {}

CNewScopeFrame4::CNewScopeFrame4(CNewScopeView4* view) : ScopeFrame(view), m_view(view) {}
