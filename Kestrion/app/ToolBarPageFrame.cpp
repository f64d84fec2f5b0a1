/*
 * Keeps a page toolbar's tips and enables current: StartToolBarUpdates applies both once and
 * starts the timer, whose ticks renew only the enables, and only while ToolBarStale agrees.
 */
#include "ToolBarPageFrame.h"

#include "PageToolBar.h"

// The entries are held by reference, so the vector must outlive the frame.
ToolBarPageFrame::ToolBarPageFrame(unsigned closingMessage, int frameResource, const std::vector<ToolEntry>& entries)
    : MdiChildFrame(closingMessage, frameResource), m_entries(entries) {}

QAction* ToolBarPageFrame::ToolAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void ToolBarPageFrame::UpdateToolTips() {
    SetToolTips(m_actions, m_entries);
}

void ToolBarPageFrame::StartToolBarUpdates() {
    UpdateToolTips();
    UpdateToolBarStates();
    SetTimer(kUpdateTimer, kUpdatePeriodMs);
}

void ToolBarPageFrame::OnTimer(int id) {
    if (id == kUpdateTimer && ToolBarStale())
        UpdateToolBarStates();
}
