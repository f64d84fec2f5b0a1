#include "CNewScopeFrame.h"

#include "CNewScopeView.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "PageToolBar.h"
#include "WindowMessages.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QMainWindow>
#include <QScrollArea>
#include <QToolBar>

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

CNewScopeFrame::CNewScopeFrame() : MdiChildFrame(WM_SCOPEFRAME_CLOSED, kFrameResource) {
    m_dock = new QMainWindow;
    m_dock->setWindowFlags(Qt::Widget);
    m_view = new CNewScopeView(theApp().m_SysParam);
    // The form scrolls when the page is smaller than it, and fills the page otherwise.
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(m_view);
    m_dock->setCentralWidget(scroller);
    setWidget(m_dock);

    m_wndToolBar = new QToolBar(m_dock);
    m_wndToolBar->setWindowTitle("Scope Bar");
    m_wndToolBar->setObjectName("Scope Bar");
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_actions = AddToolButtons(m_wndToolBar, ScopeToolEntries(), m_view);
    m_dock->addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    UpdateToolTips();
    m_view->OnInitialUpdate();
    UpdateToolBarStates();
    SetTimer(kUpdateTimer, kUpdatePeriodMs);
}

CNewScopeFrame::~CNewScopeFrame() = default;

void CNewScopeFrame::UpdateToolTips() {
    SetToolTips(m_actions, ScopeToolEntries());
}

void CNewScopeFrame::UpdateToolBarStates() {
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_view->IsCommandEnabled(id));
    if (QAction* readout = ToolAction(kCmdScopeReadout))
        readout->setChecked(m_view->Plot().m_bReadout != 0);
    if (QAction* zoom = ToolAction(kCmdScopeZoom))
        zoom->setChecked(m_view->Plot().m_bZoomMode != 0);
}

QAction* CNewScopeFrame::ToolAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CNewScopeFrame::OnTimer(int id) {
    if (id == kUpdateTimer)
        UpdateToolBarStates();
}

void CNewScopeFrame::closeEvent(QCloseEvent* event) {
    // The capture ends and its worker is joined before the page goes.
    m_view->ClosePage();
    MdiChildFrame::closeEvent(event);
}

LRESULT CNewScopeFrame::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    return m_view->SendMessage(msg, wParam, lParam);
}
