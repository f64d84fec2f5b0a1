#pragma once

#include <QObject>

class QComboBox;

namespace platform::ui {

// The width a combo box's drop-down list needs to show its widest entry whole (the entries, the
// list's frame and, when the list scrolls, its scroll bar); never less than the box itself.
int comboPopupWidth(const QComboBox* combo);

// Widens the drop-down list of every combo box of the application to its widest entry just
// before the list opens (by mouse or key), so that entries cut in a narrow box can be read whole
// when choosing. The boxes keep their size. Installed once on the application object.
class ComboPopupFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform::ui
