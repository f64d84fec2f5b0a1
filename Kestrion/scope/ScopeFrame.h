#pragma once

#include "ToolBarPageFrame.h"

class ScopePageView;

// A scope page's MDI frame: its view under the "Scope Bar" toolbar, whose enables and checks
// follow the view's update rules. It tells the main frame when it goes.
class ScopeFrame : public ToolBarPageFrame {
public:
    static constexpr int kFrameResource = 363;

    // Takes the view; runs its initial update once the toolbar is there.
    explicit ScopeFrame(ScopePageView* view);
    ~ScopeFrame() override;
    void UpdateToolBarStates() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ScopePageView* m_page = nullptr;
};
