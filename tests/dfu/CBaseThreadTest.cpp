// The worker loop: its exit codes, its events and a stop that does not wait out the time-out.
#include "CBaseThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

class Worker : public CBaseThread {
public:
    ~Worker() override { Stop(nullptr); }
    int Step() override {
        if (++steps < stepsBeforeEnd)
            return 1;
        lastStep.set_value();
        return 0;
    }
    int GetEvents() override { return events; }
    int OnEvent(int index) override {
        seen.set_value(index);
        return keepOnEvent;
    }
    uint32_t GetTimeout() override {
        if (!waiting.exchange(true))
            started.set_value(); // events are cleared by now
        return timeout;
    }

    std::atomic<int> steps{0};
    int stepsBeforeEnd = 1 << 30;
    int events = 0;
    int keepOnEvent = 0;
    uint32_t timeout = 0;
    std::promise<int> seen;
    std::promise<void> lastStep;
    std::promise<void> started;
    std::atomic<bool> waiting{false};
};

uint32_t exitCodeOf(Worker& worker) {
    uint32_t code = 99;
    EXPECT_EQ(worker.Stop(&code), 1);
    return code;
}

TEST(CBaseThreadTest, EndsWithTwoWhenAStepSaysSo) {
    Worker worker;
    worker.stepsBeforeEnd = 3;
    auto ended = worker.lastStep.get_future();
    ASSERT_EQ(worker.Begin(), 1);
    EXPECT_EQ(worker.Begin(), 0); // one worker at a time
    ended.wait();
    EXPECT_EQ(exitCodeOf(worker), CBaseThread::kExitStepEnded);
    EXPECT_EQ(worker.steps, 3);
    EXPECT_EQ(worker.Stop(nullptr), 0);
}

// A worker in a long wait ends at the stop; without the wake-up this test would not end.
TEST(CBaseThreadTest, StopWakesAWaitingWorker) {
    Worker worker;
    worker.timeout = 3600 * 1000;
    ASSERT_EQ(worker.Begin(), 1);
    EXPECT_EQ(exitCodeOf(worker), CBaseThread::kExitStopped);
    EXPECT_EQ(worker.steps, 0);
}

TEST(CBaseThreadTest, AnExtraEventCallsOnEventWithItsIndex) {
    Worker worker;
    worker.timeout = 3600 * 1000;
    worker.events = 3;
    auto seen = worker.seen.get_future();
    auto started = worker.started.get_future();
    ASSERT_EQ(worker.Begin(), 1);
    started.wait();
    worker.SetEvent(2);
    EXPECT_EQ(seen.get(), 2);
    EXPECT_EQ(exitCodeOf(worker), CBaseThread::kExitStopped); // OnEvent said 0
}

TEST(CBaseThreadTest, TenEventsEndTheWorkerAtOnce) {
    Worker worker;
    worker.events = 10;
    ASSERT_EQ(worker.Begin(), 1);
    EXPECT_EQ(exitCodeOf(worker), CBaseThread::kExitTooManyEvents);
    EXPECT_EQ(worker.steps, 0);
}

} // namespace
