// How fast a firmware image reaches a DFU device, against the simulated device:
//  (a) with no device time and no bus time: what the host spends per data block (CPU time and
//      control transfers);
//  (b) with full-speed bus timing and the device busy for its bwPollTimeout of 0, 5 or 10 ms:
//      kB/s (= bytes per millisecond), against the device-limited floor (bus time of DNLOAD and the two
//      GETSTATUS of a block, plus the busy wait the host must honour, 5 and 10 ms stretched to 30
//      and 40) and against the full-speed bus ceiling of 1216 bytes per 1 ms frame;
//  (c) erase and download of a 1 MiB image over the twelve-sector map with the simulator's
//      sample timing (40 ms a sector, 20 ms a block).
//
//   build/bench/dfu_upgrade_bench --benchmark_counters_tabular=true

#include "BenchMain.h"
#include "CDFUThread.h"
#include "CUsbDevicesManager.h"
#include "DfuFiles.h"
#include "DfuModules.h"
#include "DfuOperations.h"
#include "dfusim/DfuSim.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

constexpr uint32_t kBase = 0x08000000;
constexpr uint16_t kTransferSize = 2048;
const char kMainMemory[] = "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg";
constexpr double kBusCeilingBytesPerMs = 1216;

struct Bench {
    explicit Bench(dfusim::DeviceDescription desc) {
        theUsbDeviceModule.m_pManager->SetDriver(sim);
        desc.alternates = {kMainMemory};
        desc.transferSize = kTransferSize;
        device = sim->plug(desc);
        sim->flushHotplug();
        path = device->interfaces().at(0).path;
    }
    ~Bench() {
        if (image)
            DfuImageDestroy(&image);
    }
    CImage* makeImage(size_t size) {
        if (image)
            DfuImageDestroy(&image);
        DfuImageCreate(&image, 0);
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        DfuImageObject(image)->appendElement(kBase, std::move(bytes));
        return image;
    }
    DfuOperationRecord record(uint32_t operation, CImage* what) const {
        DfuOperationRecord r;
        r.operation = operation;
        r.image = what;
        std::strncpy(r.path, path.c_str(), sizeof r.path - 1);
        return r;
    }
    // Launches and polls as the dialog does (but every millisecond) until the end.
    void run(DfuOperationRecord r) {
        CDownloadThread* op = nullptr;
        if (DfuLaunchOperation(&r, &op) != kDfuSuccess)
            throw std::runtime_error("launch refused");
        DfuOperationRecord now;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            DfuGetOperationStatus(op, &now);
        } while (now.percent != 100 && now.errorCode == kDfuSuccess);
        DfuStopOperation(op, &now);
        if (now.errorCode != kDfuSuccess)
            throw std::runtime_error("operation failed");
    }

    std::shared_ptr<dfusim::SimDriver> sim = std::make_shared<dfusim::SimDriver>();
    std::shared_ptr<dfusim::SimDevice> device;
    std::string path;
    CImage* image = nullptr;
};

// Full-speed frames of one control transfer with this data stage (as the simulator counts them).
double busMs(size_t bytes) {
    const size_t packets = (bytes + 63) / 64;
    return 1.0 + double((packets + 18) / 19);
}

// (a) The host's own cost per block: the worker's steps run on this thread, nothing waits.
void BM_HostCostPerBlock(benchmark::State& state) {
    dfusim::DeviceDescription desc;
    desc.eraseMs = desc.programMs = desc.commandMs = 0;
    Bench bench(desc);
    CImage* image = bench.makeImage(512 * kTransferSize);
    size_t transfers = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        bench.device->clearLog();
        DfuOperationRecord r = bench.record(kDfuOperationDownload, image);
        CDownloadThread thread(r);
        while (thread.RunStep()) {
        }
        thread.Stop(nullptr);
        blocks += 512;
        for (const auto& e : bench.device->log())
            if (!(e.request == kDfuDnload && e.value == 0))
                ++transfers;
    }
    state.counters["transfers/block"] = double(transfers) / double(blocks);
    // Seconds per block, shown by the library with a unit prefix (u for microseconds).
    state.counters["s/block"] =
        benchmark::Counter(double(blocks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostCostPerBlock)->Unit(benchmark::kMillisecond);

// (b) Throughput with bus timing and a device busy for its poll time-out after each block.
void BM_DownloadThroughput(benchmark::State& state) {
    const uint32_t poll = uint32_t(state.range(0));
    dfusim::DeviceDescription desc;
    desc.timeScale = 1;
    desc.programMs = poll;
    desc.commandMs = 0;
    Bench bench(desc);
    constexpr size_t kBlocks = 32;
    CImage* image = bench.makeImage(kBlocks * kTransferSize);
    for (auto _ : state)
        bench.run(bench.record(kDfuOperationDownload, image));
    const double wait = poll == 5 ? 30 : poll == 10 ? 40 : poll;
    const double floorMsPerBlock = busMs(kTransferSize) + 2 * busMs(6) + wait;
    state.counters["floor kB/s"] = kTransferSize / floorMsPerBlock;
    state.counters["ceiling kB/s"] = kBusCeilingBytesPerMs;
    state.counters["kB/s"] = benchmark::Counter(double(kBlocks * kTransferSize) / 1000.0,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DownloadThroughput)->Arg(0)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// (c) Erase then download of 1 MiB over the whole twelve-sector map, with the sample timing.
void BM_EraseAndDownload1MiB(benchmark::State& state) {
    dfusim::DeviceDescription desc;
    desc.timeScale = 1;
    Bench bench(desc);
    CImage* source = bench.makeImage(1 << 20);
    MappingRecord* mapping = nullptr;
    int count = 0;
    if (DfuCreateMapping(bench.path.c_str(), &mapping, &count) != kDfuSuccess)
        throw std::runtime_error("no mapping");
    for (auto _ : state) {
        CImage* erase = nullptr;
        CImage* download = nullptr;
        DfuImageDuplicate(source, &erase);
        DfuImageDuplicate(source, &download);
        DfuImageFilter(erase, &mapping[0], kDfuOperationErase, 0);
        DfuImageFilter(download, &mapping[0], kDfuOperationDownload, 0);
        bench.run(bench.record(kDfuOperationErase, erase));
        bench.run(bench.record(kDfuOperationDownload, download));
        DfuImageDestroy(&erase);
        DfuImageDestroy(&download);
    }
    DfuDestroyMapping(&mapping);
    state.counters["kB/s"] =
        benchmark::Counter(double(1 << 20) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EraseAndDownload1MiB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
