#pragma once

#include <QObject>
#include <QTimer>
#include <csignal>
#include <initializer_list>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace platform::ui {

// Lets the end of a desktop session (SIGTERM) or an interrupt (SIGINT) leave the program through
// its normal shut-down instead of killing it. The handler only writes one byte to a pipe; the
// user-interface thread, watching the pipe, then closes the windows as a user would and asks the
// main loop to quit. It repeats that every 100 ms until the program is gone, so a dialog that
// takes a moment to close (a search stopping its worker) or a question that comes up later is
// closed as well. Start-up code that runs before the main loop checks quitRequested() instead
// of entering it. One object at a time: a second one made meanwhile is inactive (isActive() is
// false) and changes nothing. It puts the previous handlers back when destroyed.
class QuitOnSignal : public QObject {
public:
    explicit QuitOnSignal(std::initializer_list<int> signalNumbers = {SIGTERM, SIGINT});
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    bool quitRequested() const { return m_requested; }
    // False when another object already handled the signals, or no pipe could be made.
    bool isActive() const { return m_notifier != nullptr; }

private:
    void onPipeReadable();
    void closeAndQuit();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_repeat;
    std::vector<std::pair<int, struct sigaction>> m_previous;
    bool m_requested = false;
    bool m_owner = false;
};

} // namespace platform::ui
