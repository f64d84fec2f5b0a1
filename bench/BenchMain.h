#pragma once

// Runs the benchmarks as Google Benchmark's own main does, and gives each benchmark's entry in the
// JSON output file (--benchmark_out) two more counters that tell whether other work on the machine
// may have slowed it, over the time from the end of the benchmark before to the end of this one
// (its setting up and every run of it included):
// - busy_pct: the share of all cores' time the machine was busy (not idle, not waiting for I/O),
//   from /proc/stat;
// - others_pct: that share less what this process took (its threads: the simulated drives and the
//   workers of the benchmark among them), so what the machine's other work took.
// A share over a whole program's run would hide a burst during one benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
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

// Adds the two counters to each benchmark's results and hands them on to the file's reporter.
class BusyReporter : public benchmark::BenchmarkReporter {
public:
    explicit BusyReporter(benchmark::BenchmarkReporter& to) : m_to(to) {}

    bool ReportContext(const Context& context) override {
        m_to.SetOutputStream(&GetOutputStream());
        m_to.SetErrorStream(&GetErrorStream());
        m_last = sampleCpu();
        return m_to.ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        const CpuSample now = sampleCpu();
        const double total = now.totalTicks - m_last.totalTicks;
        const double busy = now.busyTicks - m_last.busyTicks;
        const double own = (now.ownSeconds - m_last.ownSeconds) * static_cast<double>(sysconf(_SC_CLK_TCK));
        m_last = now;
        std::vector<Run> marked = runs;
        for (Run& run : marked) {
            run.counters["busy_pct"] = total > 0 ? 100 * busy / total : 0;
            run.counters["others_pct"] = total > 0 ? 100 * std::max(0.0, busy - own) / total : 0;
        }
        m_to.ReportRuns(marked);
    }

    void Finalize() override { m_to.Finalize(); }

private:
    benchmark::BenchmarkReporter& m_to;
    CpuSample m_last;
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
