#pragma once

// How decoded samples reach the plot's records: the routing of a slot to its trace, the
// single-shot hand-over and the stream intake with its hold-fill and 60000-sample window, and
// the names of the files a capture writes.

#include "CChannel.h"
#include "CDIDOChannel.h"
#include "SamplingProtocol.h"

#include <array>
#include <bitset>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The records a plot holds: six live traces, the DI and DO traces and their compare twins.
struct ScopeTraces {
    std::array<CChannel, kScopeSlots> live;
    CDIDOChannel di;
    CDIDOChannel dout;
    std::array<CChannel, kScopeSlots> cmp;
    CDIDOChannel cmpDi;
    CDIDOChannel cmpDo;

    // The longest live, DI or DO trace.
    int maxSampleCount() const;
    // Empties the live, DI and DO traces and the compare records.
    void resetAll();
};

// How the page shows one slot: its text, the object code of that text (catalogue first, then
// the bit-word list; 0 when in neither), its colour, and the bits traced when it feeds the DI
// or DO trace.
struct SlotShow {
    std::string text;
    int code = 0;
    std::uint32_t color = 0;
    std::bitset<16> bits;
    std::vector<std::string> bitNames;
    std::vector<std::uint32_t> bitColors;
};
using SlotShows = std::array<SlotShow, kScopeSlots>;

enum class TraceTarget { None, Live, DI, DO };
// Where slot (0-5) with that code goes: 0 nowhere; slots 1 and 2 always a live trace; slots 3-6
// a live trace from code 128 up, else DI (3 and 5) or DO (4 and 6).
TraceTarget RouteSlot(int slot, int code);

// Samples per trace of a capture of P points shared by c channels: (P / c / 1000) × 1000, × 4
// for kind 3, × 2 for kind 4; never more than a trace holds.
int SingleShotSamplesPerTrace(int points, int layoutKind, int channels = kScopeSlots);

// Moves a decoded capture of that many channels into the emptied traces; analogue traces are
// named, coloured and scaled.
void OnSingleShotData(ScopeTraces& traces, const SampleSet& samples, const SlotShows& slots, int points,
                      int layoutKind, int channels = kScopeSlots);

// The stream's side of the plot: takes each frame the worker reports.
class StreamIntake {
public:
    static constexpr int kWindow = 60000; // samples a trace holds during a stream
    // Writes the full window to the file of that moment; returns whether it was written.
    using SaveWindow = std::function<bool()>;

    // The layout kind decides the samples per frame: 64 for kind 3, 32 for kind 4, 16 otherwise.
    explicit StreamIntake(int layoutKind);
    int samplesPerFrame() const { return m_samplesPerFrame; }

    // Adds s × lost held values and, for a good frame, its samples to each streamed slot (1-4);
    // when the window is full saves it, empties the traces and starts them with the samples
    // that did not fit. True when a roll-over happened.
    bool onFrame(ScopeTraces& traces, const SampleSet& samples, const SlotShows& slots, int good, int lost,
                 const SaveWindow& save);

private:
    int m_samplesPerFrame;
};

// "<folder>/<time as %Y_%m%d_%H-%M-%S>.csv", local time.
std::string StreamFileName(const std::string& folder, std::time_t when);
// "<folder>/<time as %04d-%02d-%02d-%02d-%02d-%02d>.csv", local time.
std::string AutoSaveFileName(const std::string& folder, std::time_t when);
// The path itself when no file has it, else the first free of "<stem>_1<ext>", "<stem>_2<ext>", …
std::string UniqueFileName(const std::string& path);
