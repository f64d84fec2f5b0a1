#include "platform/ui/QuitOnSignal.h"

#include <QApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::ui {

namespace {

constexpr int kRepeatMs = 100;

volatile std::sig_atomic_t g_writeEnd = -1;
std::atomic<bool> g_claimed{false}; // one object at a time owns the handlers

void onSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: when the pipe is full a request is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitOnSignal::QuitOnSignal(std::initializer_list<int> signalNumbers) {
    bool expected = false;
    if (!g_claimed.compare_exchange_strong(expected, true))
        return; // another object handles the signals: this one stays inactive
    m_owner = true;
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default effect
    g_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::onPipeReadable);
    m_repeat.setInterval(kRepeatMs);
    connect(&m_repeat, &QTimer::timeout, this, &QuitOnSignal::closeAndQuit);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : signalNumbers) {
        struct sigaction previous {};
        if (::sigaction(number, &action, &previous) == 0)
            m_previous.emplace_back(number, previous);
    }
}

QuitOnSignal::~QuitOnSignal() {
    for (const auto& [number, previous] : m_previous)
        ::sigaction(number, &previous, nullptr);
    if (m_pipe[1] >= 0)
        g_writeEnd = -1;
    delete m_notifier;
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
    if (m_owner)
        g_claimed = false;
}

void QuitOnSignal::onPipeReadable() {
    char buffer[64];
    while (::read(m_pipe[0], buffer, sizeof buffer) > 0) {
    }
    m_requested = true;
    m_repeat.start();
    closeAndQuit();
}

void QuitOnSignal::closeAndQuit() {
    QApplication::closeAllWindows();
    // Ends the main loop once every window agreed to close; does nothing while start-up runs.
    QCoreApplication::quit();
}

} // namespace platform::ui
