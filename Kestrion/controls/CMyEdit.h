#pragma once

#include "platform/ui/Window.h"

#include <QComboBox>
#include <QLineEdit>

// Messages of the in-place editors to the list they sit in. Both are posted.
constexpr unsigned WM_EDIT_DONE = platform::ui::WM_USER + 100;  // the edit box closed (Enter or focus lost)
constexpr unsigned WM_COMBO_DONE = platform::ui::WM_USER + 101; // wParam 1 picked, 0 focus lost
constexpr int kListEditId = 2000;
constexpr int kListComboId = 2001;

// The in-place edit box of a parameter list. Enter and the loss of the focus end the edit;
// Escape does not cancel it.
class CMyEdit : public QLineEdit {
public:
    explicit CMyEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The in-place drop-down list of a parameter list: a pick, or the focus leaving without one,
// ends it.
class CMyComboBox : public QComboBox {
public:
    explicit CMyComboBox(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
