// How fast firmware files are read: a .dfu file opened and its target read, Intel HEX and
// S-record files loaded, each of a 1 MiB image, and a HEX file whose 32768 records come highest
// address first (joined by Compact). Each is set against a plain read of the same file.
//
//   build/bench/dfu_files_bench --benchmark_counters_tabular=true

#include "BenchMain.h"
#include "DfuFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The low 16 bits are zero, so a record's 16-bit offset equals the low half of its offset in the
// image.
constexpr uint32_t kBase = 0x08000000;
constexpr size_t kImageSize = 1 << 20;
// Divides both the image size and 64 KiB: the descending loop ends exactly at 0, no record crosses
// a 64 KiB boundary, and 1 MiB / 32 gives 32768 records.
constexpr size_t kRecordSize = 32;

// The values index kNames and are also the benchmark arguments, so they must stay consecutive from
// 0 and in the order of the names.
enum FileCase { kDfu, kHex, kS19, kHexDescending };
const char* const kNames[] = {"image.dfu", "image.hex", "image.s19", "descending.hex"};

// Builds one Intel HEX line, its checksum being the two's complement of the sum of all bytes
// before it. Type 4 with data 08 0F sums to 02+00+00+04+08+0F = 1D, so the line is
// ":02000004080FE3". The size has a two-digit field and must not exceed 255.
std::string hexRecord(uint8_t type, uint16_t offset, const uint8_t* data, size_t size) {
    std::string line = ":";
    char field[16];
    unsigned sum = unsigned(size) + (offset >> 8) + (offset & 0xFF) + type;
    std::snprintf(field, sizeof field, "%02X%04X%02X", unsigned(size), offset, type);
    line += field;
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(field, sizeof field, "%02X", data[i]);
        line += field;
        sum += data[i];
    }
    // The outer mask matters when the low byte of the sum is 0: 0x100 would otherwise print as
    // three digits.
    std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + field;
}

// The files, made once per run in a temporary folder.
class Files {
public:
    Files() {
        // The process id keeps runs going on at the same time out of each other's folders.
        m_dir = fs::temp_directory_path() / ("kestrion-dfu-bench-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // A fixed seed gives the same image in every run, so timings compare.
        std::mt19937 gen(7);
        std::vector<uint8_t> data(kImageSize);
        for (uint8_t& b : data)
            b = uint8_t(gen());

        CImage* image = nullptr;
        CDFUFile* file = nullptr;
        if (DfuImageCreate(&image, 0) != kDfuSuccess ||
            DfuImageSetElement(image, 0, 1, {kBase, uint32_t(data.size()), data.data()}) != kDfuSuccess ||
            DfuFileCreate(path(kDfu).c_str(), &file, 0x0483, 0xDF11, 0x2200) != kDfuSuccess ||
            DfuFileAppendImage(file, image) != kDfuSuccess || DfuFileClose(file) != kDfuSuccess ||
            DfuImageSaveFile(path(kHex).c_str(), image) != kDfuSuccess ||
            DfuImageSaveFile(path(kS19).c_str(), image) != kDfuSuccess)
            throw std::runtime_error("the benchmark files could not be written");
        DfuImageDestroy(&image);

        std::string text;
        // No 16-bit upper half can equal this, so the first data record is preceded by an address
        // record.
        uint32_t block = UINT32_MAX;
        // The step down comes first in the body, so the unsigned counter stops at 0 without
        // wrapping.
        for (size_t at = kImageSize; at > 0;) {
            at -= kRecordSize;
            const uint32_t address = kBase + uint32_t(at);
            // A type 4 record sets the upper half for the data records after it and is needed at
            // each 64 KiB change, 16 times here. The first address, 0x080FFFE0, gives block 0x080F
            // and offset FFE0.
            if (address >> 16 != block) {
                block = address >> 16;
                const uint8_t upper[2] = {uint8_t(block >> 8), uint8_t(block)};
                text += hexRecord(4, 0, upper, 2);
            }
            text += hexRecord(0, uint16_t(address), data.data() + at, kRecordSize);
        }
        text += ":00000001FF\n";
        std::FILE* f = std::fopen(path(kHexDescending).c_str(), "wb");
        // The close is checked too, since buffered bytes may fail only when flushed.
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
            throw std::runtime_error("the descending HEX file could not be written");
    }
    ~Files() { fs::remove_all(m_dir); }
    std::string path(int which) const { return (m_dir / kNames[which]).string(); }

private:
    fs::path m_dir;
};

// The files are made on the first call and removed at normal program exit.
const Files& files() {
    static Files f;
    return f;
}

// The file layer's reading of one file; false when it fails.
bool load(int which, const std::string& path) {
    CImage* image = nullptr;
    DfuResult r;
    if (which == kDfu) {
        CDFUFile* file = nullptr;
        r = DfuFileOpen(path.c_str(), &file, nullptr, nullptr, nullptr, nullptr);
        if (r != kDfuSuccess)
            return false;
        // The read's result decides the outcome; that of the close is ignored.
        r = DfuFileReadImage(file, 0, &image);
        DfuFileClose(file);
    } else {
        r = DfuImageCreateFromFile(path.c_str(), &image, 0);
    }
    // A short image counts as a failure, but the contents are not compared.
    const bool whole = r == kDfuSuccess && DfuImageGetSize(image) == kImageSize;
    DfuImageDestroy(&image);
    return whole;
}

void BM_Load(benchmark::State& state) {
    const int which = int(state.range(0));
    // Fetched before the loop, so making the files is never timed.
    const std::string path = files().path(which);
    for (auto _ : state) {
        if (!load(which, path)) {
            state.SkipWithError("the file did not load whole");
            break;
        }
    }
    // Counts file bytes, not image bytes, to match BM_PlainRead. The descending file has 76
    // characters per 32 data bytes, about 2.49 MB for the 1 MiB image.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
    state.SetLabel(kNames[which]);
}

// The floor: the whole file in one read into a buffer of its size.
bool plainRead(const std::string& path, std::vector<char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.resize(size_t(fs::file_size(path)));
    const bool whole = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    return whole;
}

void BM_PlainRead(benchmark::State& state) {
    const std::string path = files().path(int(state.range(0)));
    // Kept across iterations, so only the first read pays for allocating the buffer.
    std::vector<char> bytes;
    for (auto _ : state) {
        if (!plainRead(path, bytes)) {
            state.SkipWithError("the file could not be read");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
    state.SetLabel(kNames[state.range(0)]);
}

// Both ends of the range are included, giving one run per file.
BENCHMARK(BM_Load)->DenseRange(kDfu, kHexDescending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->DenseRange(kDfu, kHexDescending)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
