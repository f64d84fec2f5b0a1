#pragma once

#include "ToolBarPageFrame.h"

class CParaView;

// The frame of the parameter page: an MDI page with its own docking toolbar "Param Bar" above the
// view. The toolbar's commands go to the view; their enables follow the view's update rule. The
// frame tells the main frame when it goes (WM_PARAFRAME_CLOSED, sent while it is destroyed).
class CParaFrame : public ToolBarPageFrame {
public:
    static constexpr int kFrameResource = 359;
    static constexpr int kToolBarIconSize = 16;

    CParaFrame();
    ~CParaFrame() override;

    CParaView* View() const { return m_view; }
    CParaView* GetActiveView() const { return m_view; }

    // Builds the toolbar; 0, or -1 when it could not be made.
    int OnCreate();
    // Enables the toolbar's commands by the view's update rule.
    void UpdateToolBarStates() override;

protected:
    bool ToolBarStale() const override;

private:
    CParaView* m_view = nullptr;
    // The link state the toolbar was last enabled for: its rule reads nothing else, so the timer
    // applies it again only when that changed.
    int m_appliedOnline = -1;
};
