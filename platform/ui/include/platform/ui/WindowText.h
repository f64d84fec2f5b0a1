#pragma once

#include <QWidget>
#include <string>

namespace platform::ui {

// The text a control shows, whatever its kind: a label's or button's text, a group box's
// title, an edit's content, a combo box's current text, a top-level window's caption.
std::string windowText(const QWidget* w);
void setWindowText(QWidget* w, const std::string& text);

// Saves a picture of the window as it would appear on screen (works offscreen too).
bool renderToPng(QWidget* w, const std::string& path);
// The same with a title bar drawn above it, the title cut as a window manager cuts it.
bool renderWithTitleBarToPng(QWidget* w, const std::string& path);

// The width a top-level window needs for its whole title to show in a title bar, beside the
// bar's icon and buttons.
int titleWidthNeeded(const QWidget* window);
// Raises the window's minimum width to that (a message box's too).
void fitTitle(QWidget* window);

} // namespace platform::ui
