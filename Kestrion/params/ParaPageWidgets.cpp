/*
 * Sets up, colours and places the tree, list, splitter bar and buttons of a page, with the layout
 * and colours that ParaPageLogic computes. The functions keep nothing between calls and work on
 * the widgets they are handed. A splitter drag goes in a circle: followSplitter moves both
 * neighbours and returns their new ratio, the page lays itself out again with it, and
 * placePageControls sets the final positions.
 */
#include "ParaPageWidgets.h"

#include "PageToolBar.h"

#include "CSplitterControl.h"
#include "CStateButton.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ReportList.h"

#include "platform/TextCodec.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>

std::string readStyleLetter() {
    const std::filesystem::path dir = CSysParam::GetAppDir() + "config/";
    std::error_code ec;
    // This overload reports failure through ec and does not throw; a folder that already exists is
    // no error.
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return {};
    std::string bytes;
    if (platform::readFileBytes((dir / "Style.txt").string(), bytes) && !bytes.empty())
        return bytes.substr(0, 1);
    return {};
}

bool applyStyleColours(const std::string& letter, QAbstractItemView* list, QAbstractItemView* tree) {
    const std::optional<platform::ui::COLORREF> colour = styleColour(letter);
    // All checks come before the first change, so list and tree are coloured together or not at
    // all. ParaPageView stores the letter only on true.
    if (!colour || !list || !tree)
        return false;
    for (QAbstractItemView* control : {list, tree}) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, platform::ui::toQColor(*colour));
        palette.setColor(QPalette::Text, Qt::black);
        control->setPalette(palette);
    }
    list->viewport()->update();
    return true;
}

void setUpPageTree(QTreeWidget* tree) {
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setRootIsDecorated(true);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Makes Qt emit customContextMenuRequested, the signal from which ParaPageView opens the
    // tree's menu.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
}

void setUpPageList(ReportList* list) {
    list->SetGridLines(true);
    list->SetCheckBoxes(true);
    list->SetFullRowSelect(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
}

void placePageControls(const ParaLayout& layout, CSplitterControl* splitter, QTreeWidget* tree, QWidget* list,
                       const std::vector<CStateButton*>& buttons) {
    splitter->setGeometry(layout.splitter);
    splitter->SetRange(layout.splitterBelow, layout.splitterAbove);
    tree->setGeometry(layout.tree);
    list->setGeometry(layout.list);
    // Places go by index, so buttons must be added in the layout's order; with fewer than six, the
    // last places stay empty.
    for (size_t i = 0; i < buttons.size() && i < layout.buttons.size(); ++i)
        buttons[i]->setGeometry(layout.buttons[i]);
    // Qt keeps children hidden that are created after their parent was shown, so they are shown
    // explicitly.
    for (QWidget* control : {static_cast<QWidget*>(splitter), static_cast<QWidget*>(tree), list})
        control->show();
    for (CStateButton* button : buttons)
        button->show();
}

float followSplitter(QTreeWidget* tree, QAbstractItemView* list, int delta, float ratio) {
    CSplitterControl::MoveHorizontalEdge(tree, delta, 1);
    CSplitterControl::MoveHorizontalEdge(list, -delta, 2); // its left edge follows the bar
    // With viewports 250 and 650 wide the ratio becomes 650 / 250 = 2.6. The width test avoids a
    // division by zero.
    const int treeWidth = tree->viewport()->width();
    return treeWidth > 0 ? float(list->viewport()->width()) / float(treeWidth) : ratio;
}

QToolBar* buildPageToolBar(QMainWindow* dock, const std::vector<ToolEntry>& entries, int iconSize,
                           const std::function<void(int)>& command, std::map<int, QAction*>& actions) {
    auto* bar = new QToolBar(dock);
    bar->setWindowTitle("Param Bar");
    // QMainWindow identifies toolbars by object name when it saves and restores its state.
    bar->setObjectName("Param Bar");
    bar->setIconSize(QSize(iconSize, iconSize));
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setMovable(true);
    actions = AddToolButtons(bar, entries, command);
    dock->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}
