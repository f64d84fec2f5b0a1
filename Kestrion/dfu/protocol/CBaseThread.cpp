/*
 * Runs a worker thread around a mutex, a condition variable, a stop flag and a word of event bits.
 * Begin starts the thread on Run, which waits and then hands control to OnEvent or Step with the
 * mutex released, until one of them returns 0 or a stop is seen. Stop joins the thread before it
 * reads the exit code, after which Begin can start a new one.
 */
#include "CBaseThread.h"

#include <bit>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Lowest priority for the calling thread only (Linux gives each thread its own nice value).
// Best effort: an unprivileged process may always lower its priority, and failure is harmless.
void lowerPriorityOfThisThread() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

} // namespace

CBaseThread::~CBaseThread() {
    Stop(nullptr);
}

int CBaseThread::Begin() {
    if (m_thread)
        return 0;
    {
        std::lock_guard lock(m_eventMutex);
        m_bStop = false;
    }
    try {
        // The thread object stays in m_thread after Run returns, so Begin refuses a second start
        // until Stop has joined it.
        m_thread = std::make_unique<std::thread>([this] {
            lowerPriorityOfThisThread();
            const uint32_t code = Run();
            std::lock_guard lock(m_eventMutex);
            m_nExitCode = code;
        });
    } catch (const std::exception&) {
        m_thread.reset();
        return 0;
    }
    return 1;
}

uint32_t CBaseThread::Run() {
    const int extra = GetEvents();
    if (extra > kMaxExtraEvents || extra < 0)
        return kExitTooManyEvents;
    std::unique_lock lock(m_eventMutex);
    // Events set before the thread started do not count; a stop asked for already does.
    m_nEvents = 0;
    // Two extra events give mask 3; none gives 0, so no event bit can end the wait.
    const uint32_t mask = (1u << extra) - 1;
    for (;;) {
        lock.unlock();
        const uint32_t timeout = GetTimeout();
        lock.lock();
        m_eventSet.wait_for(lock, std::chrono::milliseconds(timeout),
                            [&] { return m_bStop || (m_nEvents & mask) != 0; });
        if (m_bStop) {
            m_bStop = false; // auto-reset
            return kExitStopped;
        }
        if (const uint32_t set = m_nEvents & mask) {
            // The lowest index goes first: with bits 1 and 2 set, event 1 is handled now and bit 2
            // ends the next wait at once.
            const int index = std::countr_zero(set);
            m_nEvents &= ~(1u << index);
            lock.unlock();
            const int keep = OnEvent(index);
            lock.lock();
            if (!keep)
                return kExitStopped;
            continue;
        }
        lock.unlock();
        const int keep = Step();
        lock.lock();
        if (!keep)
            return kExitStepEnded;
    }
}

int CBaseThread::Stop(uint32_t* exitCode) {
    if (!m_thread)
        return 0;
    {
        std::lock_guard lock(m_eventMutex);
        m_bStop = true;
    }
    m_eventSet.notify_all();
    m_thread->join();
    m_thread.reset();
    std::lock_guard lock(m_eventMutex);
    // A worker that ended by itself has not consumed the flag.
    m_bStop = false;
    if (exitCode)
        *exitCode = m_nExitCode;
    return 1;
}

void CBaseThread::SetEvent(int index) {
    if (index < 0 || index >= kMaxExtraEvents)
        return;
    {
        std::lock_guard lock(m_eventMutex);
        m_nEvents |= 1u << index;
    }
    m_eventSet.notify_all();
}
