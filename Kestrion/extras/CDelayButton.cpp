/*
 * Disables the button on each click and enables it again from a one-off timer, then tells the
 * parent window.
 */
#include "CDelayButton.h"

#include "WindowMessages.h"

CDelayButton::CDelayButton(QWidget* parent) : Window(parent) {
    connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

CDelayButton::~CDelayButton() = default;

void CDelayButton::OnClicked() {
    setEnabled(false);
    SetTimer(kTimerId, kDelayMs);
}

void CDelayButton::OnTimer(int id) {
    if (id != kTimerId)
        return;
    // Stopped at the first tick, so one click gives one message; the button is enabled before the
    // parent hears of it.
    KillTimer(kTimerId);
    setEnabled(true);
    if (platform::ui::WindowBase* parent = platform::ui::parentWindowOf(this))
        parent->SendMessage(WM_DELAYBUTTON_READY);
}
