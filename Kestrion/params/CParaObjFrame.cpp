/*
 * Hosts the object dictionary view and its toolbar in an inner QMainWindow, passes toolbar
 * commands to the view as WM_COMMAND, and enables the actions by the view's rule for the current
 * link state.
 */
#include "CParaObjFrame.h"

#include "CParaObjView.h"
#include "CVeltraneApp.h"
#include "LangText.h"
#include "ParaObjLogic.h"
#include "ParaPageWidgets.h"
#include "WindowMessages.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>

using platform::ui::WPARAM;

CParaObjFrame::CParaObjFrame() : ToolBarPageFrame(WM_OBJFRAME_CLOSED, kFrameResource, objToolEntries()) {
    m_dock = new QMainWindow;
    // QMainWindow is a top-level window by default; the Widget flag embeds it in this frame while
    // it keeps its toolbar areas.
    m_dock->setWindowFlags(Qt::Widget);
    m_view = new CParaObjView;
    SetPageView(m_view);
    m_dock->setCentralWidget(m_view);
    setWidget(m_dock);
    OnCreate();
    m_view->OnInitialUpdate();
}

CParaObjFrame::~CParaObjFrame() = default;

int CParaObjFrame::OnCreate() {
    m_wndToolBar = buildPageToolBar(
        m_dock, objToolEntries(), kToolBarIconSize,
        [this](int id) { m_view->SendMessage(platform::ui::WM_COMMAND, WPARAM(id)); }, m_actions);
    StartToolBarUpdates();
    return 0;
}

void CParaObjFrame::UpdateToolBarStates() {
    m_appliedOnline = theApp().m_SysParam.m_bOnline;
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_view->OnUpdateReadWrite(id));
}

bool CParaObjFrame::ToolBarStale() const {
    return theApp().m_SysParam.m_bOnline != m_appliedOnline;
}
