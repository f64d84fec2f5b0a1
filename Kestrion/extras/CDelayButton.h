#pragma once

#include "platform/ui/Window.h"

#include <QPushButton>

// A push button that blocks repeated clicks: a click disables it for 600 ms (timer 1); when it
// comes back it sends WM_DELAYBUTTON_READY to the window it sits in.
class CDelayButton : public platform::ui::Window<QPushButton> {
public:
    static constexpr int kTimerId = 1;
    static constexpr int kDelayMs = 600;

    explicit CDelayButton(QWidget* parent = nullptr);
    ~CDelayButton() override;

    void OnClicked();
    void OnTimer(int id) override;
};
