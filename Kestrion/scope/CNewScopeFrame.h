#pragma once

#include "MdiChildFrame.h"

#include <map>

class CNewScopeView;
class QAction;
class QMainWindow;
class QToolBar;

// The six-channel oscilloscope page: an MDI page around its view with the "Scope Bar" toolbar.
// It tells the main frame when it goes.
class CNewScopeFrame : public MdiChildFrame {
public:
    static constexpr int kFrameResource = 363;
    static constexpr int kUpdateTimer = 1;
    static constexpr int kUpdatePeriodMs = 250;

    CNewScopeFrame();
    ~CNewScopeFrame() override;
    CNewScopeView* View() const { return m_view; }
    // Tooltips of the toolbar in the language in force.
    void UpdateToolTips();
    // Enables and checks of the toolbar from the page's update rules.
    void UpdateToolBarStates();
    QAction* ToolAction(int id) const;
    QToolBar* ToolBar() const { return m_wndToolBar; }

protected:
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;
    void OnTimer(int id) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QMainWindow* m_dock = nullptr;
    CNewScopeView* m_view = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    std::map<int, QAction*> m_actions;
};
