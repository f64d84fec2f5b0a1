#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// A worker that waits for its stop event or one of its extra events, with the time-out the
// object gives at that moment, and takes a step after every time-out. Events are auto-reset flags
// under one mutex; a stop wakes the wait at once.
class CBaseThread {
public:
    // Exit codes of Run.
    static constexpr uint32_t kExitTooManyEvents = 0;
    static constexpr uint32_t kExitStopped = 1;
    static constexpr uint32_t kExitStepEnded = 2;
    static constexpr int kMaxExtraEvents = 9;

    CBaseThread() = default;
    CBaseThread(const CBaseThread&) = delete;
    CBaseThread& operator=(const CBaseThread&) = delete;
    // Stops a thread still running: a derived class must stop its own thread in its destructor,
    // while its Step can still run.
    virtual ~CBaseThread();

    // Starts the worker at the lowest priority; 0 when one exists or it could not be started.
    virtual int Begin();
    // The worker's loop; returns the exit code.
    virtual uint32_t Run();
    // Sets the stop event and waits for the worker to end; 0 when no worker exists. Never call it
    // from the worker itself.
    virtual int Stop(uint32_t* exitCode);
    // One step after a time-out; 0 ends the worker.
    virtual int Step() = 0;
    // How many extra events the worker waits for (10 or more end it at once).
    virtual int GetEvents() { return 0; }
    // An extra event was set; 0 ends the worker.
    virtual int OnEvent(int /*index*/) { return 1; }
    // Milliseconds to wait before the next step.
    virtual uint32_t GetTimeout() { return 0; }

    // Sets extra event index (0 to GetEvents() - 1).
    void SetEvent(int index);
    bool IsRunning() const { return m_thread != nullptr; }

private:
    std::unique_ptr<std::thread> m_thread;
    std::mutex m_eventMutex;
    std::condition_variable m_eventSet;
    bool m_bStop = false;
    uint32_t m_nEvents = 0; // bit i: extra event i
    uint32_t m_nExitCode = 0;
};
