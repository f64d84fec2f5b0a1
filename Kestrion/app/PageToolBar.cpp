/*
 * Builds toolbar buttons from ToolEntry tables and the docked page that carries such a bar. The
 * map AddToolButtons returns links command ids to actions, and SetToolTips uses it to set the
 * texts again without rebuilding the bar.
 */
#include "PageToolBar.h"

#include "LangText.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QToolBar>

std::map<int, QAction*> AddToolButtons(QToolBar* bar, const std::vector<ToolEntry>& entries,
                                       platform::ui::Window<QWidget>* target) {
    // The lambda keeps the bare pointer, so target must live as long as the buttons can be
    // triggered.
    return AddToolButtons(bar, entries, [target](int id) {
        target->SendMessage(platform::ui::WM_COMMAND, platform::ui::WPARAM(id));
    });
}

std::map<int, QAction*> AddToolButtons(QToolBar* bar, const std::vector<ToolEntry>& entries,
                                       const std::function<void(int)>& command) {
    std::map<int, QAction*> actions;
    for (const ToolEntry& entry : entries) {
        if (entry.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = bar->addAction(QIcon(QString(":/icons/%1.svg").arg(entry.icon)), QString());
        action->setCheckable(entry.check);
        const int id = entry.id;
        // Each connection owns a copy of command, so the caller's function may be a temporary;
        // with bar as context, the connection ends with the bar.
        QObject::connect(action, &QAction::triggered, bar, [command, id] { command(id); });
        actions[id] = action;
    }
    return actions;
}

void SetToolTips(const std::map<int, QAction*>& actions, const std::vector<ToolEntry>& entries) {
    for (const ToolEntry& entry : entries) {
        const auto it = actions.find(entry.id);
        if (it != actions.end())
            it->second->setToolTip(
                QString::fromStdString(entry.literal ? std::string(entry.tip) : LoadLangString(entry.tip)));
    }
}

QToolBar* SetUpScopeBarPage(QMdiSubWindow* frame, QWidget* view, QMainWindow*& dock) {
    dock = new QMainWindow;
    // A QMainWindow is a top-level window by default; this flag lets it sit inside the frame.
    dock->setWindowFlags(Qt::Widget);
    // The form scrolls when the page is smaller than it, and fills the page otherwise.
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(view);
    dock->setCentralWidget(scroller);
    // From here the frame's widget() is the dock, so an MdiChildFrame reaches view only through
    // SetPageView.
    frame->setWidget(dock);

    auto* bar = new QToolBar(dock);
    bar->setWindowTitle("Scope Bar");
    bar->setObjectName("Scope Bar");
    bar->setIconSize(QSize(16, 16));
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    dock->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}
