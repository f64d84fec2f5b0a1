#pragma once

#include "MdiChildFrame.h"
#include "ToolEntry.h"

#include <map>
#include <vector>

class CWaveView;
class QAction;
class QMainWindow;
class QToolBar;

// The wave viewer page: an MDI page around its view with the "Scope Bar" toolbar (270). It tells
// the main frame when it goes.
class CWaveFrame : public MdiChildFrame {
public:
    static constexpr int kFrameResource = 363;
    static constexpr int kToolBarResource = 270;
    static constexpr int kUpdateTimer = 1;
    static constexpr int kUpdatePeriodMs = 250;

    // The toolbar's buttons in order, 0 a separator.
    static const std::vector<ToolEntry>& ToolEntries();

    CWaveFrame();
    ~CWaveFrame() override;
    CWaveView* View() const { return m_view; }
    // Tooltips of the toolbar in the language in force.
    void SetToolTips();
    // Enables of the toolbar from the page's update rules.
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
    CWaveView* m_view = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    std::map<int, QAction*> m_actions;
};
