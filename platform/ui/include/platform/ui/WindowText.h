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

} // namespace platform::ui
