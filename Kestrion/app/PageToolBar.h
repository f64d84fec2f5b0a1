#pragma once

#include "ToolEntry.h"
#include "platform/ui/Window.h"

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMainWindow;
class QMdiSubWindow;
class QToolBar;
class QWidget;

// Adds the buttons (icons ":/icons/<icon>.svg"); each sends WM_COMMAND with its id to target.
// Returns the actions by command.
std::map<int, QAction*> AddToolButtons(QToolBar* bar, const std::vector<ToolEntry>& entries,
                                       platform::ui::Window<QWidget>* target);
// The same with each button running command(id).
std::map<int, QAction*> AddToolButtons(QToolBar* bar, const std::vector<ToolEntry>& entries,
                                       const std::function<void(int)>& command);
// Sets each button's tooltip in the language in force.
void SetToolTips(const std::map<int, QAction*>& actions, const std::vector<ToolEntry>& entries);

// A scope-style page: a dock inside frame holding view, scrolled when the page is smaller than
// it, with an empty "Scope Bar" toolbar at its top. Returns the toolbar; dock receives the dock.
QToolBar* SetUpScopeBarPage(QMdiSubWindow* frame, QWidget* view, QMainWindow*& dock);
