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

using platform::ui::LPARAM;
using platform::ui::LRESULT;
using platform::ui::WPARAM;

CParaObjFrame::CParaObjFrame() : MdiChildFrame(WM_OBJFRAME_CLOSED, kFrameResource) {
    m_dock = new QMainWindow;
    m_dock->setWindowFlags(Qt::Widget);
    m_view = new CParaObjView;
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
    for (const ToolEntry& entry : objToolEntries())
        if (QAction* action = ToolAction(entry.id))
            action->setToolTip(QString::fromStdString(LoadLangString(entry.tip)));
    UpdateToolBarStates();
    SetTimer(kUpdateTimer, kUpdatePeriodMs);
    return 0;
}

void CParaObjFrame::UpdateToolBarStates() {
    m_appliedOnline = theApp().m_SysParam.m_bOnline;
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_view->OnUpdateReadWrite(id));
}

QAction* CParaObjFrame::ToolAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CParaObjFrame::OnTimer(int id) {
    if (id == kUpdateTimer && theApp().m_SysParam.m_bOnline != m_appliedOnline)
        UpdateToolBarStates();
}

LRESULT CParaObjFrame::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    return m_view->SendMessage(msg, wParam, lParam);
}
