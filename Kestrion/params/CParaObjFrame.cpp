#include "CParaObjFrame.h"

#include "CParaObjView.h"
#include "LangText.h"
#include "ParaObjLogic.h"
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
    m_wndToolBar = new QToolBar(m_dock);
    m_wndToolBar->setWindowTitle("Param Bar");
    m_wndToolBar->setObjectName("Param Bar");
    m_wndToolBar->setIconSize(QSize(kToolBarIconSize, kToolBarIconSize));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->setMovable(true);
    for (const ToolEntry& entry : objToolEntries()) {
        if (entry.id == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action =
            m_wndToolBar->addAction(QIcon(QString(":/icons/%1.svg").arg(entry.icon)), QString());
        action->setToolTip(QString::fromStdString(LoadLangString(entry.tip)));
        const int id = entry.id;
        QObject::connect(action, &QAction::triggered, m_view,
                         [this, id] { m_view->SendMessage(platform::ui::WM_COMMAND, WPARAM(id)); });
        m_actions[id] = action;
    }
    m_dock->addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    UpdateToolBarStates();
    SetTimer(kUpdateTimer, kUpdatePeriodMs);
    return 0;
}

void CParaObjFrame::UpdateToolBarStates() {
    for (const auto& [id, action] : m_actions)
        action->setEnabled(m_view->OnUpdateReadWrite(id));
}

QAction* CParaObjFrame::ToolAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CParaObjFrame::OnTimer(int id) {
    if (id == kUpdateTimer)
        UpdateToolBarStates();
}

LRESULT CParaObjFrame::OnMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    return m_view->SendMessage(msg, wParam, lParam);
}
