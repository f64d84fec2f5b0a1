#pragma once

#include "MdiChildFrame.h"

#include <map>

class ScopePageView;
class QAction;
class QMainWindow;
class QToolBar;

// A scope page's MDI frame: its view under the "Scope Bar" toolbar, whose enables and checks
// follow the view's update rules. It tells the main frame when it goes.
class ScopeFrame : public MdiChildFrame {
public:
    static constexpr int kFrameResource = 363;
    static constexpr int kUpdateTimer = 1;
    static constexpr int kUpdatePeriodMs = 250;

    // Takes the view; runs its initial update once the toolbar is there.
    explicit ScopeFrame(ScopePageView* view);
    ~ScopeFrame() override;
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
    ScopePageView* m_page = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    std::map<int, QAction*> m_actions;
};
