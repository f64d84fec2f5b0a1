/*
 * Builds a row of two buttons, registers them with the host and connects each click to its
 * callback.
 */
#include "DialogButtons.h"

#include <QPushButton>

QDialogButtonBox* addDialogButtons(platform::ui::ControlHost& host, const char* first, const char* second,
                                   std::function<void()> onFirst, std::function<void()> onSecond) {
    // Made without a parent, so the caller has to put it in a layout for Qt to own it.
    auto* buttons = new QDialogButtonBox;
    // Roles only place the buttons; the box's own accepted and rejected signals stay unused.
    auto* one =
        host.AddControl(1, buttons->addButton(QString::fromUtf8(first), QDialogButtonBox::ActionRole));
    auto* two =
        host.AddControl(2, buttons->addButton(QString::fromUtf8(second), QDialogButtonBox::RejectRole));
    one->setDefault(true);
    QObject::connect(one, &QPushButton::clicked, std::move(onFirst));
    QObject::connect(two, &QPushButton::clicked, std::move(onSecond));
    return buttons;
}
