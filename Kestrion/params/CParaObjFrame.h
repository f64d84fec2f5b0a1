#pragma once

#include "ToolBarPageFrame.h"

class CParaObjView;

// The frame of the object dictionary page: an MDI page with its docking toolbar "Param Bar"
// above the view. The toolbar's commands go to the view; their enables follow the view's update
// rule. The frame tells the main frame when it goes (WM_OBJFRAME_CLOSED, sent while destroyed).
class CParaObjFrame : public ToolBarPageFrame {
public:
    static constexpr int kFrameResource = 361;
    static constexpr int kToolBarIconSize = 16;

    CParaObjFrame();
    ~CParaObjFrame() override;

    CParaObjView* View() const { return m_view; }
    CParaObjView* GetActiveView() const { return m_view; }

    int OnCreate();
    void UpdateToolBarStates() override;

protected:
    bool ToolBarStale() const override;

private:
    CParaObjView* m_view = nullptr;
    // The link state the toolbar was last enabled for: its rule reads nothing else, so the timer
    // applies it again only when that changed.
    int m_appliedOnline = -1;
};
