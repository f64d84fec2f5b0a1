/*
 * Turns each way an in-place editor can end into a message posted to its parent window. Enter and
 * the focus loss that follows can both post, so the receiver must cope with a repeat.
 */
#include "CMyEdit.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {

void postToParent(const QWidget* editor, unsigned msg, platform::ui::WPARAM wParam) {
    if (platform::ui::WindowBase* parent = platform::ui::parentWindowOf(editor))
        parent->PostMessage(msg, wParam, 0);
}

} // namespace

CMyEdit::CMyEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CMyEdit::keyPressEvent(QKeyEvent* event) {
    // Enter stops here, so QLineEdit emits no returnPressed for it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        postToParent(this, WM_EDIT_DONE, 0);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CMyEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    postToParent(this, WM_EDIT_DONE, 0);
}

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent) {
    // activated also fires when the user picks the entry already shown, but not for
    // setCurrentIndex calls.
    connect(this, &QComboBox::activated, this, [this] { postToParent(this, WM_COMBO_DONE, 1); });
}

void CMyComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening its own list moves the focus into the list; that is not leaving the combo.
    if (event->reason() != Qt::PopupFocusReason && !view()->isVisible())
        postToParent(this, WM_COMBO_DONE, 0);
}
