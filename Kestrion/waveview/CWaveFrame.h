#pragma once

#include "ToolBarPageFrame.h"

#include <vector>

class CWaveView;

// The wave viewer page: an MDI page around its view with the "Scope Bar" toolbar (270). It tells
// the main frame when it goes.
class CWaveFrame : public ToolBarPageFrame {
public:
    static constexpr int kFrameResource = 363;
    static constexpr int kToolBarResource = 270;

    // The toolbar's buttons in order, 0 a separator.
    static const std::vector<ToolEntry>& ToolEntries();

    CWaveFrame();
    ~CWaveFrame() override;
    CWaveView* View() const { return m_view; }
    // Enables of the toolbar from the page's update rules.
    void UpdateToolBarStates() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CWaveView* m_view = nullptr;
};
