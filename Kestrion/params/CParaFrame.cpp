/*
 * Hosts the parameter view and its toolbar in an inner QMainWindow, passes toolbar commands to the
 * view as WM_COMMAND, and enables the actions by asking the view, noting the link state it applied
 * so that a stale bar can be told from a current one.
 */
#include "CParaFrame.h"

#include "PageToolBar.h"

#include "CParaView.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "ParaPageLogic.h"
#include "ParaPageWidgets.h"
#include "WindowMessages.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>

using platform::ui::WPARAM;

CParaFrame::CParaFrame() : ToolBarPageFrame(WM_PARAFRAME_CLOSED, kFrameResource, paraToolEntries()) {
    m_dock = new QMainWindow;
    m_dock->setWindowFlags(Qt::Widget);
    m_view = new CParaView;
    SetPageView(m_view);
    m_dock->setCentralWidget(m_view);
    setWidget(m_dock);
    // The toolbar is docked in m_dock and its callback uses m_view, so both are set up first.
    OnCreate();
    m_view->OnInitialUpdate();
}

CParaFrame::~CParaFrame() = default;

int CParaFrame::OnCreate() {
    m_wndToolBar = buildPageToolBar(
        m_dock, paraToolEntries(), kToolBarIconSize,
        [this](int id) { m_view->SendMessage(platform::ui::WM_COMMAND, WPARAM(id)); }, m_actions);
    StartToolBarUpdates();
    return 0;
}

void CParaFrame::UpdateToolBarStates() {
    m_appliedOnline = theApp().m_SysParam.m_bOnline;
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_view->OnUpdateReadWrite(id));
}

bool CParaFrame::ToolBarStale() const {
    return theApp().m_SysParam.m_bOnline != m_appliedOnline;
}
