#pragma once

#include "ScopeFrame.h"

class CNewScopeView4;

// The four-channel oscilloscope page: an MDI page around its view with the "Scope Bar" toolbar
// (the same commands, icons and rules as the six-channel page).
class CNewScopeFrame4 : public ScopeFrame {
public:
    CNewScopeFrame4();
    CNewScopeView4* View() const { return m_view; }

private:
    explicit CNewScopeFrame4(CNewScopeView4* view);
    CNewScopeView4* m_view;
};
