/*
 * Wires a scope page into its toolbar frame: the constructor builds the bar and its actions, and
 * UpdateToolBarStates then copies the page's command states and plot flags onto them.
 */
#include "ScopeFrame.h"

#include "PageToolBar.h"
#include "ScopePageView.h"
#include "WindowMessages.h"

#include <QAction>
#include <QCloseEvent>

ScopeFrame::ScopeFrame(ScopePageView* view)
    : ToolBarPageFrame(WM_SCOPEFRAME_CLOSED, kFrameResource, ScopeToolEntries()), m_page(view) {
    m_wndToolBar = SetUpScopeBarPage(this, m_page, m_dock);
    SetPageView(m_page);
    m_actions = AddToolButtons(m_wndToolBar, ScopeToolEntries(), m_page);
    m_page->OnInitialUpdate();
    // Started last, because an update reads m_page and walks m_actions, both of which are set by
    // now.
    StartToolBarUpdates();
}

ScopeFrame::~ScopeFrame() = default;

void ScopeFrame::UpdateToolBarStates() {
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_page->IsCommandEnabled(id));
    if (QAction* readout = ToolAction(kCmdScopeReadout))
        readout->setChecked(m_page->Plot().m_bReadout != 0);
    if (QAction* zoom = ToolAction(kCmdScopeZoom))
        zoom->setChecked(m_page->Plot().m_bZoomMode != 0);
}

void ScopeFrame::closeEvent(QCloseEvent* event) {
    // What runs ends, and its worker is joined, before the page goes.
    m_page->ClosePage();
    MdiChildFrame::closeEvent(event);
}
