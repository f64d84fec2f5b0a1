#pragma once

// Whether the texts of a window fit their widgets: every label, button, check box, radio button,
// group-box title and list heading shown under a root widget (with lists, also the entry each
// drop-down list shows), its text measured by the widget's own font against the room the widget
// (and its style) leaves for it.

#include <string>
#include <vector>

class QWidget;

// One line per text that does not fit, naming the widget (class, object name or control id, its
// text), the language and the width or height missing; empty when everything fits.
std::vector<std::string> clippedTexts(QWidget* root, const std::string& language, bool lists = false);

// Fails the running test with every line of clippedTexts.
void expectTextsFit(QWidget* root, const std::string& language, bool lists = false);
