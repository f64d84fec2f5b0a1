#pragma once

#include "platform/ui/WindowText.h"
#include "platform/ui/WindowThread.h"

#include <QBasicTimer>
#include <QDialog>
#include <QTimerEvent>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::ui {

// Private window messages are numbered from here, as they always were.
constexpr unsigned WM_USER = 0x0400;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A control reports to the window it sits in with these.
constexpr unsigned WM_NOTIFY = 0x004E;
constexpr unsigned WM_COMMAND = 0x0111;
// The head of every WM_NOTIFY record: the control that sends it, its id and what happened.
struct NMHDR {
    QWidget* hwndFrom = nullptr;
    unsigned idFrom = 0;
    unsigned code = 0;
};
// The colour picker tells its parent that a colour was chosen.
constexpr unsigned WM_COLOURPICKED = WM_USER + 2000;

constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
    return WPARAM((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
constexpr unsigned LOWORD(WPARAM w) { return unsigned(w & 0xFFFFu); }
constexpr unsigned HIWORD(WPARAM w) { return unsigned((w >> 16) & 0xFFFFu); }

// A dialog window shows which of its controls has the focus from the moment it opens, not only
// after the first Tab: the user sees what Enter, Space and Escape will act on. Showing a window
// forgets this, so it is said as the window is shown.
inline void showFocusAtOnce(QWidget* window) {
    if (window && window->isWindow())
        window->setAttribute(Qt::WA_KeyboardFocusChange);
}

// Any window of the program, as a control sees the window it sits in: it can send or post a
// message to it without knowing its type.
class WindowBase {
public:
    virtual ~WindowBase() = default;
    virtual LRESULT SendMessage(unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0) = 0;
    virtual void PostMessage(unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0) = 0;
};

// The nearest window above a control that takes messages, or nullptr.
WindowBase* parentWindowOf(const QWidget* control);

// The id under which the nearest dialog or view above a control registered it, or 0.
int dlgCtrlIdOf(const QWidget* control);

// The controls of a dialog or form view, registered under their numeric ids in template order.
class ControlHost {
public:
    virtual ~ControlHost() = default;

    template <class W> W* AddControl(int id, W* control) {
        m_controls.emplace_back(id, control);
        return control;
    }
    QWidget* GetDlgItem(int id) const {
        for (const auto& [cid, w] : m_controls)
            if (cid == id)
                return w;
        return nullptr;
    }
    template <class W> W* Control(int id) const { return qobject_cast<W*>(GetDlgItem(id)); }
    const std::vector<std::pair<int, QWidget*>>& Controls() const { return m_controls; }

    std::string GetDlgItemText(int id) const { return windowText(GetDlgItem(id)); }
    void SetDlgItemText(int id, const std::string& text) { setWindowText(GetDlgItem(id), text); }
    void ShowDlgItem(int id, bool show) {
        if (QWidget* w = GetDlgItem(id))
            w->setVisible(show);
    }
    void EnableDlgItem(int id, bool enable) {
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(enable);
    }

private:
    std::vector<std::pair<int, QWidget*>> m_controls;
};

// What every dialog, form view and frame of the program expects of its window:
// - controls registered under their numeric ids, in template order, with helpers to find,
//   show, hide, enable and get or set the text of a control by id;
// - numbered timers (SetTimer replaces a running timer of the same id; OnTimer receives the
//   id); other windows may start and stop them; they fire inside modal loops too;
// - private messages: SendMessage runs OnMessage at once on the window's thread (a worker
//   waits for it), PostMessage queues it.
template <class Base> class Window : public Base, public ControlHost, public WindowBase {
public:
    using Base::Base;

    // Timers -----------------------------------------------------------------------------
    void SetTimer(int id, int ms) {
        runOnThreadOf(this, [&] { m_timers[id].start(ms, this); });
    }
    void KillTimer(int id) {
        runOnThreadOf(this, [&] { m_timers.erase(id); });
    }
    // Asked from any thread; the timers themselves live on the window's thread.
    bool IsTimerRunning(int id) const {
        bool running = false;
        runOnThreadOf(const_cast<Window*>(this), [&] {
            auto it = m_timers.find(id);
            running = it != m_timers.end() && it->second.isActive();
        });
        return running;
    }

    // Messages ---------------------------------------------------------------------------
    LRESULT SendMessage(unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0) override {
        LRESULT result = 0;
        runOnThreadOf(this, [&] { result = OnMessage(msg, wParam, lParam); });
        return result;
    }
    void PostMessage(unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0) override {
        postToThreadOf(this, [this, msg, wParam, lParam] { OnMessage(msg, wParam, lParam); });
    }

protected:
    virtual void OnTimer(int /*id*/) {}
    virtual LRESULT OnMessage(unsigned /*msg*/, WPARAM, LPARAM) { return 0; }

    void showEvent(QShowEvent* event) override {
        if constexpr (std::is_base_of_v<QDialog, Base>)
            showFocusAtOnce(this);
        Base::showEvent(event);
    }

    void timerEvent(QTimerEvent* event) override {
        for (auto& [id, timer] : m_timers) {
            if (timer.timerId() == event->timerId()) {
                OnTimer(id);
                return;
            }
        }
        Base::timerEvent(event);
    }

private:
    std::map<int, QBasicTimer> m_timers;
};

} // namespace platform::ui
