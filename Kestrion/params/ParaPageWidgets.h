#pragma once

// What the parameter page and the object page do alike with their widgets: the style letter of
// config/Style.txt, the style colours on list and tree, placing the controls of a layout, the
// splitter drag, and the page toolbar.

#include "ParaPageLogic.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CSplitterControl;
class CStateButton;
class QAbstractItemView;
class QAction;
class QMainWindow;
class QToolBar;
class QTreeWidget;
class ReportList;
class QWidget;

// The first character of config/Style.txt in the program folder (made when missing), or empty.
std::string readStyleLetter();
// Paints list and tree in a style's colour with black text; false for a letter without colour.
bool applyStyleColours(const std::string& letter, QAbstractItemView* list, QAbstractItemView* tree);
// A page's group tree: one column, no header, lines at the root, no drag and drop, menus by the
// page.
void setUpPageTree(QTreeWidget* tree);
// A page's list: grid lines, tick boxes, full-row selection, menus by the page.
void setUpPageList(ReportList* list);
// Moves and shows the controls of a page.
void placePageControls(const ParaLayout& layout, CSplitterControl* splitter, QTreeWidget* tree, QWidget* list,
                       const std::vector<CStateButton*>& buttons);
// Tree and list follow the splitter bar; the new list/tree width ratio, or ratio when the tree
// has no width.
float followSplitter(QTreeWidget* tree, QAbstractItemView* list, int delta, float ratio);
// The page toolbar "Param Bar" in dock: each tool runs command(id); actions by id.
QToolBar* buildPageToolBar(QMainWindow* dock, const std::vector<ToolEntry>& entries, int iconSize,
                           const std::function<void(int)>& command, std::map<int, QAction*>& actions);
