#pragma once

#include "MdiChildFrame.h"

#include <map>

class CParaObjView;
class QAction;
class QMainWindow;
class QToolBar;

// The frame of the object dictionary page: an MDI page with its docking toolbar "Param Bar"
// above the view. The toolbar's commands go to the view; their enables follow the view's update
// rule. The frame tells the main frame when it goes (WM_OBJFRAME_CLOSED, sent while destroyed).
class CParaObjFrame : public MdiChildFrame {
public:
    static constexpr int kFrameResource = 361;
    static constexpr int kToolBarIconSize = 16;
    static constexpr int kUpdateTimer = 1;
    static constexpr int kUpdatePeriodMs = 250;

    CParaObjFrame();
    ~CParaObjFrame() override;

    CParaObjView* View() const { return m_view; }
    CParaObjView* GetActiveView() const { return m_view; }

    int OnCreate();
    void UpdateToolBarStates();
    QToolBar* ToolBar() const { return m_wndToolBar; }
    QAction* ToolAction(int id) const;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    void OnTimer(int id) override;

private:
    QMainWindow* m_dock = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    CParaObjView* m_view = nullptr;
    std::map<int, QAction*> m_actions;
    // The link state the toolbar was last enabled for: its rule reads nothing else, so the timer
    // applies it again only when that changed.
    int m_appliedOnline = -1;
};
