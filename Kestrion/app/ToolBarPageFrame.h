#pragma once

#include "MdiChildFrame.h"
#include "ToolEntry.h"

#include <map>
#include <vector>

class QAction;
class QMainWindow;
class QToolBar;

// A page whose view sits under its own toolbar in a dock: the frame keeps the toolbar's actions
// by command, their tips, and brings their enables up to date on a timer by the view's rule.
class ToolBarPageFrame : public MdiChildFrame {
public:
    static constexpr int kUpdateTimer = 1;
    // How often the toolbar's enables are brought up to date, as the desktop does when idle.
    static constexpr int kUpdatePeriodMs = 250;

    QToolBar* ToolBar() const { return m_wndToolBar; }
    QAction* ToolAction(int id) const;
    // The toolbar's tips in the language in force.
    void UpdateToolTips();
    // Enables (and checks) of the toolbar from the view's update rule.
    virtual void UpdateToolBarStates() = 0;

protected:
    ToolBarPageFrame(unsigned closingMessage, int frameResource, const std::vector<ToolEntry>& entries);
    // Once the toolbar is built: its tips, its states, and the timer that keeps them current.
    void StartToolBarUpdates();
    // Whether the timer applies the update rule again; a frame whose rule reads only what it
    // can watch says so here.
    virtual bool ToolBarStale() const { return true; }
    void OnTimer(int id) override;

    QMainWindow* m_dock = nullptr; // holds the toolbar and the view
    QToolBar* m_wndToolBar = nullptr;
    std::map<int, QAction*> m_actions;

private:
    const std::vector<ToolEntry>& m_entries;
};
