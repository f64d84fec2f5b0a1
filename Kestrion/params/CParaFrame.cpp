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

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

CParaFrame::CParaFrame() : MdiChildFrame(WM_PARAFRAME_CLOSED, kFrameResource) {
    m_dock = new QMainWindow;
    m_dock->setWindowFlags(Qt::Widget);
    m_view = new CParaView;
    m_dock->setCentralWidget(m_view);
    setWidget(m_dock);
    OnCreate();
    m_view->OnInitialUpdate();
}

CParaFrame::~CParaFrame() = default;

int CParaFrame::OnCreate() {
    m_wndToolBar = buildPageToolBar(
        m_dock, paraToolEntries(), kToolBarIconSize,
        [this](int id) { m_view->SendMessage(platform::ui::WM_COMMAND, WPARAM(id)); }, m_actions);
    UpdateToolTips();
    UpdateToolBarStates();
    SetTimer(kUpdateTimer, kUpdatePeriodMs);
    return 0;
}

void CParaFrame::UpdateToolTips() {
    SetToolTips(m_actions, paraToolEntries());
}

void CParaFrame::UpdateToolBarStates() {
    m_appliedOnline = theApp().m_SysParam.m_bOnline;
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_view->OnUpdateReadWrite(id));
}

QAction* CParaFrame::ToolAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CParaFrame::OnTimer(int id) {
    if (id == kUpdateTimer && theApp().m_SysParam.m_bOnline != m_appliedOnline)
        UpdateToolBarStates();
}

LRESULT CParaFrame::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    return m_view->SendMessage(msg, wParam, lParam);
}
