#pragma once

#include "MdiChildFrame.h"

#include <map>

class CParaView;
class QAction;
class QMainWindow;
class QToolBar;

// The frame of the parameter page: an MDI page with its own docking toolbar "Param Bar" above the
// view. The toolbar's commands go to the view; their enables follow the view's update rule. The
// frame tells the main frame when it goes (WM_PARAFRAME_CLOSED, sent while it is destroyed).
class CParaFrame : public MdiChildFrame {
public:
    static constexpr int kFrameResource = 359;
    static constexpr int kToolBarIconSize = 16;
    // How often the toolbar's enables are brought up to date, as the desktop does when idle.
    static constexpr int kUpdateTimer = 1;
    static constexpr int kUpdatePeriodMs = 250;

    CParaFrame();
    ~CParaFrame() override;

    CParaView* View() const { return m_view; }
    CParaView* GetActiveView() const { return m_view; }

    // Builds the toolbar; 0, or -1 when it could not be made.
    int OnCreate();
    // The toolbar's tips in the active language.
    void UpdateToolTips();
    // Enables the toolbar's commands by the view's update rule.
    void UpdateToolBarStates();

    QToolBar* ToolBar() const { return m_wndToolBar; }
    QAction* ToolAction(int id) const;

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    void OnTimer(int id) override;

private:
    QMainWindow* m_dock = nullptr; // holds the toolbar and the view
    QToolBar* m_wndToolBar = nullptr;
    CParaView* m_view = nullptr;
    std::map<int, QAction*> m_actions;
    // The link state the toolbar was last enabled for: its rule reads nothing else, so the timer
    // applies it again only when that changed.
    int m_appliedOnline = -1;
};
