#include "ScopeFrame.h"

#include "PageToolBar.h"
#include "ScopePageView.h"
#include "WindowMessages.h"

#include <QAction>
#include <QCloseEvent>
#include <QToolBar>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

ScopeFrame::ScopeFrame(ScopePageView* view) : MdiChildFrame(WM_SCOPEFRAME_CLOSED, kFrameResource), m_page(view) {
    m_wndToolBar = SetUpScopeBarPage(this, m_page, m_dock);
    m_actions = AddToolButtons(m_wndToolBar, ScopeToolEntries(), m_page);
    UpdateToolTips();
    m_page->OnInitialUpdate();
    UpdateToolBarStates();
    SetTimer(kUpdateTimer, kUpdatePeriodMs);
}

ScopeFrame::~ScopeFrame() = default;

void ScopeFrame::UpdateToolTips() {
    SetToolTips(m_actions, ScopeToolEntries());
}

void ScopeFrame::UpdateToolBarStates() {
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_page->IsCommandEnabled(id));
    if (QAction* readout = ToolAction(kCmdScopeReadout))
        readout->setChecked(m_page->Plot().m_bReadout != 0);
    if (QAction* zoom = ToolAction(kCmdScopeZoom))
        zoom->setChecked(m_page->Plot().m_bZoomMode != 0);
}

QAction* ScopeFrame::ToolAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void ScopeFrame::OnTimer(int id) {
    if (id == kUpdateTimer)
        UpdateToolBarStates();
}

void ScopeFrame::closeEvent(QCloseEvent* event) {
    // What runs ends, and its worker is joined, before the page goes.
    m_page->ClosePage();
    MdiChildFrame::closeEvent(event);
}

LRESULT ScopeFrame::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    return m_page->SendMessage(msg, wParam, lParam);
}
