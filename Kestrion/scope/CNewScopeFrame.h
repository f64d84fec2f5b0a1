#pragma once

#include "ScopeFrame.h"

class CNewScopeView;

// The six-channel oscilloscope page: an MDI page around its view with the "Scope Bar" toolbar.
class CNewScopeFrame : public ScopeFrame {
public:
    CNewScopeFrame();
    CNewScopeView* View() const { return m_view; }

private:
    explicit CNewScopeFrame(CNewScopeView* view);
    CNewScopeView* m_view;
};
