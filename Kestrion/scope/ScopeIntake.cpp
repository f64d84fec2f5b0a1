/*
 * Carries decoded samples into the plot's traces and names the files written from them. RouteSlot
 * decides for both paths which trace a slot feeds: OnSingleShotData appends a whole capture at
 * once, while StreamIntake::onFrame appends frame by frame and rolls over to a new window when the
 * current one is full. The stream keeps no position of its own; how full the window is comes from
 * the traces themselves, so emptying them elsewhere also restarts the window.
 */
#include "ScopeIntake.h"

#include <algorithm>
#include <filesystem>

namespace {

// Later slots take no part in a stream, so index 2 is the only one that can feed DI and index 3
// the only one that can feed DO.
constexpr int kStreamedSlots = 4;

CDIDOChannel& bitTrace(ScopeTraces& traces, TraceTarget target) {
    return target == TraceTarget::DI ? traces.di : traces.dout;
}

const std::vector<std::uint32_t>& bitSource(const SampleSet& samples, TraceTarget target) {
    return target == TraceTarget::DI ? samples.diWords : samples.doWords;
}

void showBits(CDIDOChannel& trace, const SlotShow& slot) {
    trace.SetBits(slot.bits, slot.bitNames, slot.bitColors);
}

// One slot's pending values of a stream frame: s × lost copies of the trace's last value, then
// the frame's first s values.
template <class T, class Source>
std::vector<T> frameValues(const std::vector<T>& data, int count, const Source& source, int s, int good,
                           int lost) {
    // With s = 16, lost = 2 and good = 1 the result is 32 held values and then 16 samples, 48 in
    // all. An empty trace holds 0, and a source shorter than s gives only what it has.
    std::vector<T> pending;
    if (lost > 0)
        pending.assign(static_cast<std::size_t>(s) * static_cast<std::size_t>(lost),
                       count > 0 ? data[static_cast<std::size_t>(count - 1)] : T{});
    if (good == 1) {
        const std::size_t n = std::min(source.size(), static_cast<std::size_t>(s));
        for (std::size_t i = 0; i < n; ++i)
            pending.push_back(static_cast<T>(source[i]));
    }
    return pending;
}

} // namespace

int ScopeTraces::maxSampleCount() const {
    // Compare records are left out, so they take no room from a running stream.
    int most = std::max(di.GetCount(), dout.GetCount());
    for (const CChannel& c : live)
        most = std::max(most, c.m_nCount);
    return most;
}

void ScopeTraces::resetAll() {
    for (CChannel& c : live)
        c.ResetSamples();
    for (CChannel& c : cmp)
        c.ResetSamples();
    di.ResetSamples();
    dout.ResetSamples();
    cmpDi.ResetSamples();
    cmpDo.ResetSamples();
}

TraceTarget RouteSlot(int slot, int code) {
    if (code == kCodeNone)
        return TraceTarget::None;
    // Tested before the parity, so slot indices 0 and 1 cannot reach a bit trace: code 5 is Live
    // at index 1, DI at 2 and DO at 3.
    if (slot < 2 || code >= kFirstAnalogueCode)
        return TraceTarget::Live;
    return slot % 2 == 0 ? TraceTarget::DI : TraceTarget::DO;
}

int SingleShotSamplesPerTrace(int points, int layoutKind, int channels) {
    // Integer division rounds down to whole thousands before the factor applies: 10000 points over
    // 6 channels give 1666, then 1000, and 2000 for kind 4. Fewer than 1000 points per channel
    // give 0.
    int n = std::max(points, 0) / std::max(channels, 1) / 1000 * 1000;
    if (layoutKind == 3)
        n *= 4;
    else if (layoutKind == 4)
        n *= 2;
    return std::min(n, CChannel::kCapacity);
}

void OnSingleShotData(ScopeTraces& traces, const SampleSet& samples, const SlotShows& slots, int points,
                      int layoutKind, int channels) {
    const int n = SingleShotSamplesPerTrace(points, layoutKind, channels);
    for (int s = 0; s < kScopeSlots; ++s) {
        const SlotShow& slot = slots[static_cast<std::size_t>(s)];
        const TraceTarget target = RouteSlot(s, slot.code);
        if (target == TraceTarget::None)
            continue;
        if (target == TraceTarget::Live) {
            CChannel& trace = traces.live[static_cast<std::size_t>(s)];
            trace.AppendVector(samples.channels[static_cast<std::size_t>(s)], n);
            trace.SetName(slot.text);
            trace.SetColor(slot.color);
            trace.AutoScale();
        } else {
            CDIDOChannel& trace = bitTrace(traces, target);
            trace.AppendVector(bitSource(samples, target), n);
            showBits(trace, slot);
        }
    }
}

StreamIntake::StreamIntake(int layoutKind)
    : m_samplesPerFrame(layoutKind == 3   ? 64
                        : layoutKind == 4 ? 32
                                          : 16) {}

bool StreamIntake::onFrame(ScopeTraces& traces, const SampleSet& samples, const SlotShows& slots, int good,
                           int lost, const SaveWindow& save) {
    const int s = m_samplesPerFrame;
    const long total = static_cast<long>(s) * (good + lost);
    // Taken once, before anything is appended, so the slots of this frame are all split by the
    // same limit, set by the longest trace.
    const int room = kWindow - traces.maxSampleCount();

    std::array<std::vector<double>, kStreamedSlots> liveLeft;
    std::array<std::vector<int>, kStreamedSlots> bitsLeft;
    for (int slot = 0; slot < kStreamedSlots; ++slot) {
        const SlotShow& show = slots[static_cast<std::size_t>(slot)];
        const TraceTarget target = RouteSlot(slot, show.code);
        if (target == TraceTarget::None)
            continue;
        if (target == TraceTarget::Live) {
            CChannel& trace = traces.live[static_cast<std::size_t>(slot)];
            std::vector<double> pending =
                frameValues(trace.m_Data, trace.m_nCount, samples.channels[static_cast<std::size_t>(slot)], s,
                            good, lost);
            // A negative room has to become 0 before the cast, which would turn it into a huge
            // size and let everything through.
            const std::size_t fits = std::min(pending.size(), static_cast<std::size_t>(std::max(room, 0)));
            trace.AppendBuffer(pending.data(), static_cast<int>(fits));
            liveLeft[static_cast<std::size_t>(slot)].assign(
                pending.begin() + static_cast<std::ptrdiff_t>(fits), pending.end());
            trace.SetName(show.text);
            trace.SetColor(show.color);
        } else {
            CDIDOChannel& trace = bitTrace(traces, target);
            std::vector<int> pending =
                frameValues(trace.m_Data, trace.GetCount(), bitSource(samples, target), s, good, lost);
            const std::size_t fits = std::min(pending.size(), static_cast<std::size_t>(std::max(room, 0)));
            trace.AppendBuffer(pending.data(), static_cast<int>(fits));
            bitsLeft[static_cast<std::size_t>(slot)].assign(
                pending.begin() + static_cast<std::ptrdiff_t>(fits), pending.end());
            showBits(trace, show);
        }
    }
    // An exact fit does not roll over yet; the next frame that brings values finds no room and
    // does. With s = 16, 59990 samples held and one good frame, 10 values complete the window and
    // the other 6 open the next.
    if (room >= total)
        return false;

    // Has to run after the appends above and before the reset below, while the traces hold the
    // full window. An empty callback is skipped, since calling one throws.
    if (save)
        save();
    // The traces restart with what did not fit, each at most one window; names and colours stay.
    traces.resetAll();
    for (int slot = 0; slot < kStreamedSlots; ++slot) {
        const SlotShow& show = slots[static_cast<std::size_t>(slot)];
        const TraceTarget target = RouteSlot(slot, show.code);
        const auto& live = liveLeft[static_cast<std::size_t>(slot)];
        const auto& bits = bitsLeft[static_cast<std::size_t>(slot)];
        if (target == TraceTarget::Live)
            traces.live[static_cast<std::size_t>(slot)].AppendBuffer(
                live.data(), static_cast<int>(std::min<std::size_t>(live.size(), kWindow)));
        else if (target == TraceTarget::DI || target == TraceTarget::DO) {
            CDIDOChannel& trace = bitTrace(traces, target);
            trace.AppendBuffer(bits.data(), static_cast<int>(std::min<std::size_t>(bits.size(), kWindow)));
            showBits(trace, show);
        }
    }
    return true;
}

std::string StreamFileName(const std::string& folder, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[64];
    std::strftime(name, sizeof name, "%Y_%m%d_%H-%M-%S", &local);
    return folder + "/" + name + ".csv";
}

std::string AutoSaveFileName(const std::string& folder, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[64];
    // The tm structure counts years from 1900 and months from 0.
    std::snprintf(name, sizeof name, "%04d-%02d-%02d-%02d-%02d-%02d.csv", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return folder + "/" + name;
}

// Only looks and creates nothing, so a second call before the file is written returns the same
// name. When run.csv and run_1.csv exist, the result is run_2.csv.
std::string UniqueFileName(const std::string& path) {
    namespace fs = std::filesystem;
    // With an error code passed, exists does not throw; a path that cannot be checked counts as
    // free.
    std::error_code ec;
    if (!fs::exists(path, ec))
        return path;
    const fs::path p(path);
    const std::string stem = (p.parent_path() / p.stem()).string();
    const std::string ext = p.extension().string();
    for (int n = 1;; ++n) {
        const std::string candidate = stem + "_" + std::to_string(n) + ext;
        if (!fs::exists(candidate, ec))
            return candidate;
    }
}
