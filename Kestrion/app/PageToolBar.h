#pragma once

#include "ToolEntry.h"
#include "platform/ui/Window.h"

#include <functional>
#include <map>
#include <vector>

class QAction;
class QToolBar;

// Adds the buttons (icons ":/icons/<icon>.svg"); each sends WM_COMMAND with its id to target.
// Returns the actions by command.
std::map<int, QAction*> AddToolButtons(QToolBar* bar, const std::vector<ToolEntry>& entries,
                                       platform::ui::Window<QWidget>* target);
// The same with each button running command(id).
std::map<int, QAction*> AddToolButtons(QToolBar* bar, const std::vector<ToolEntry>& entries,
                                       const std::function<void(int)>& command);
// Sets each button's tooltip in the language in force.
void SetToolTips(const std::map<int, QAction*>& actions, const std::vector<ToolEntry>& entries);
