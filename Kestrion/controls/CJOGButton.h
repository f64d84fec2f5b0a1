#pragma once

#include "CStateButton.h"

// A push button for press-and-hold actions such as jogging a motor. It tells the window it sits
// in the moment it is pressed and the moment it is released: WM_COMMAND, sent at once, with its
// control id in the low word and 0x201 (pressed) or 0x202 (released) in the high word, lParam 0.
// A click inside reaches the host between the two, as the button's clicked(). It draws like a
// CStateButton but has no hover highlight and no check toggling.
//
// A press always ends with one 0x202, also when the release never reaches the button (a message
// box took the mouse, the window was deactivated, the button was hidden or disabled): a host
// that started a motion on 0x201 is always told to stop it.
class CJOGButton : public CStateButton {
public:
    static constexpr unsigned kNotifyPressed = 0x201;
    static constexpr unsigned kNotifyReleased = 0x202;

    explicit CJOGButton(QWidget* parent = nullptr);
    ~CJOGButton() override;

    // Ends a press that is still held, with its one release, as if the button had been let go.
    void EndPress() { endPress(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void notify(unsigned code);
    // Sends the release of a press that ended without one.
    void endPress();

    bool m_pressOpen = false; // 0x201 was sent and its 0x202 not yet
};
