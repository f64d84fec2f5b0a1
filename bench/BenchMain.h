#pragma once

// Runs the benchmarks as Google Benchmark's own main does, and gives each benchmark's entry in the
// JSON output file (--benchmark_out) two more counters that tell whether other work on the machine
// may have slowed it:
// - busy_pct: the share of all cores' time the machine was busy (not idle, not waiting for I/O),
//   from /proc/stat;
// - others_pct: that share less what this process took (its threads: the simulated drives and the
//   workers of the benchmark among them), so what the machine's other work took.
// A benchmark whose timed iterations last a second or more takes both over them: over the stretch
// of their length that ends as its result comes (the machine sampled every 100 ms; the little the
// benchmark does after its loop falls in it too), so that a long set-up does not dilute a burst
// during the iterations. A shorter one takes them from the end of the benchmark before to the end
// of this one, its setting up and every run of it included. A share over a whole program's run
// would hide a burst during one benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace benchmain {

struct CpuSample {
    double busyTicks = 0;  // all cores' busy time since boot, in clock ticks
    double totalTicks = 0; // all cores' time since boot
    double ownSeconds = 0; // this process's CPU time
};

inline CpuSample sampleCpu() {
    CpuSample s;
    std::ifstream stat("/proc/stat");
    std::string cpu;
    stat >> cpu;
    // user nice system idle iowait irq softirq steal; guest time is already in user and nice.
    for (int field = 0; cpu == "cpu" && field < 8; ++field) {
        double ticks = 0;
        if (!(stat >> ticks))
            break;
        s.totalTicks += ticks;
        if (field != 3 && field != 4)
            s.busyTicks += ticks;
    }
    timespec own{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    s.ownSeconds = static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9;
    return s;
}

// A sample of the machine's and this process's CPU time, and when it was taken.
struct TimedSample {
    std::chrono::steady_clock::time_point at;
    CpuSample cpu;
};

inline TimedSample sampleNow() {
    return {std::chrono::steady_clock::now(), sampleCpu()};
}

// Adds the two counters to each benchmark's results and hands them on to the file's reporter.
class BusyReporter : public benchmark::BenchmarkReporter {
public:
    explicit BusyReporter(benchmark::BenchmarkReporter& to) : m_to(to) {}
    ~BusyReporter() override { stopSampling(); }

    bool ReportContext(const Context& context) override {
        m_to.SetOutputStream(&GetOutputStream());
        m_to.SetErrorStream(&GetErrorStream());
        m_last = sampleNow();
        m_sampler = std::thread([this] { sample(); });
        return m_to.ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        const TimedSample now = sampleNow();
        double timedSeconds = 0;
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                timedSeconds += run.real_accumulated_time;
        const TimedSample from = measuredFrom(now, timedSeconds);
        m_last = now;
        const double total = now.cpu.totalTicks - from.cpu.totalTicks;
        const double busy = now.cpu.busyTicks - from.cpu.busyTicks;
        const double own =
            (now.cpu.ownSeconds - from.cpu.ownSeconds) * static_cast<double>(sysconf(_SC_CLK_TCK));
        std::vector<Run> marked = runs;
        for (Run& run : marked) {
            run.counters["busy_pct"] = total > 0 ? 100 * busy / total : 0;
            run.counters["others_pct"] = total > 0 ? 100 * std::max(0.0, busy - own) / total : 0;
        }
        m_to.ReportRuns(marked);
    }

    void Finalize() override {
        stopSampling();
        m_to.Finalize();
    }

private:
    static constexpr double kLongSeconds = 1.0;
    static constexpr std::chrono::milliseconds kSampleEvery{100};

    // Samples the machine until stopped, keeping the samples since the last benchmark's end.
    void sample() {
        std::unique_lock lock(m_mutex);
        while (!m_stop.wait_for(lock, kSampleEvery, [this] { return m_stopping; })) {
            lock.unlock();
            const TimedSample s = sampleNow();
            lock.lock();
            m_samples.push_back(s);
        }
    }

    // Where the stretch a benchmark's shares are taken over starts: with timed iterations of a
    // second or more, the latest sample taken at least that long before `now` and after the last
    // benchmark's end; else that end.
    TimedSample measuredFrom(const TimedSample& now, double timedSeconds) {
        const auto start = now.at - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(timedSeconds));
        std::lock_guard lock(m_mutex);
        TimedSample from = m_last;
        if (timedSeconds >= kLongSeconds)
            for (const TimedSample& s : m_samples)
                if (s.at > m_last.at && s.at <= start)
                    from = s;
        m_samples.clear();
        return from;
    }

    void stopSampling() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_stop.notify_all();
        if (m_sampler.joinable())
            m_sampler.join();
    }

    benchmark::BenchmarkReporter& m_to;
    TimedSample m_last;
    std::thread m_sampler;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::vector<TimedSample> m_samples; // since the last benchmark's end
};

} // namespace benchmain

// In place of benchmark::Initialize, RunSpecifiedBenchmarks and Shutdown; returns main's status.
inline int runBenchmarks(int& argc, char** argv) {
    // The counters go to an output file written as JSON (its format unless told otherwise).
    bool out = false;
    bool json = true;
    for (int i = 1; i < argc; ++i) {
        out = out || std::strncmp(argv[i], "--benchmark_out=", 16) == 0;
        if (std::strncmp(argv[i], "--benchmark_out_format=", 23) == 0)
            json = std::strcmp(argv[i] + 23, "json") == 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (out && json) {
        benchmark::JSONReporter file;
        benchmain::BusyReporter busy(file);
        benchmark::RunSpecifiedBenchmarks(nullptr, &busy);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
