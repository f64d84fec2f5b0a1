#pragma once

#include "platform/ui/Window.h"

#include <QDialogButtonBox>
#include <functional>

// The row of two buttons under the scope's dialogs: the first (id 1, the default button) runs
// onFirst, the second (id 2) onSecond. Both are registered with the dialog for its language.
QDialogButtonBox* addDialogButtons(platform::ui::ControlHost& host, const char* first, const char* second,
                                   std::function<void()> onFirst, std::function<void()> onSecond);
