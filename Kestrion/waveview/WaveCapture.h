#pragma once

// The drive's own recording without a window: the set-up the PC writes before the start, the
// start, and the fetch of the recorded blocks on a worker thread into g_WaveBuffers. The worker
// reports to an event sink; the page hands the events to its own thread with a blocking send,
// so the buffers are read only while the worker waits.

#include "ScopeAcquisition.h"
#include "ScopeCatalogue.h"
#include "WavePageLogic.h"
#include "WaveTraces.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class CSysParam;

namespace wave {

// The drive's recording registers.
constexpr unsigned kRegRecordSetup = 0x6000; // the set-up, one raw write
constexpr unsigned kRegRecordBlock = 0x6001; // a block of the recording, by its index
constexpr unsigned kRegRecordStart = 0x6002; // 1 starts the recording
constexpr unsigned kRegRecordDone = 0x6003;  // 1: the PC has fetched the recording
constexpr int kRecordBlockPoints = 20;
constexpr int kRecordBlocks = kWavePoints / kRecordBlockPoints;
constexpr int kRecordBlockBytesPerChannel = 2 * kRecordBlockPoints; // one 16-bit word a point
constexpr int kRecordBlockMaxBytes = kWaveChannels * kRecordBlockBytesPerChannel;
constexpr int kRecordAttempts = 10;
// The drive has the block not ready yet: asked again after a pause, not counted as a failure.
constexpr unsigned long kRecordNotReady = 256;
// The end code of a fetch whose blocks kept coming with a length the recording does not have.
constexpr unsigned long kRecordBadLength = 8192;

} // namespace wave

// 1 while a fetch may go on; the page clears it to stop the fetch.
extern std::atomic<int> g_WaveCaptureRun;

// The 15 bytes written to the set-up register: period (1-255), points a block (20), the codes
// of channels 1-3, and the trigger block.
using WaveCaptureSetup = std::array<std::uint8_t, 15>;

// The channel-table rows of channels 1-3 a recording fetches; a row whose code is 0 is not
// recorded.
struct WaveCaptureJob {
    std::array<CChannelInfo, kWaveChannels> rows{};
    int recordedChannels() const;
};

// The period edit's text: 0 valid, 1 not digits only, 2 outside 1-255 (an empty text too).
// value gets the period when valid.
int CheckWavePeriodText(const std::string& text, unsigned* value = nullptr);

// The rows of the three source names (the first row of that name); nothing when a name is not
// in the table.
std::optional<WaveCaptureJob> WaveCaptureJobOf(const ChannelCatalogue& table,
                                               const std::array<std::string, kWaveChannels>& names);

WaveCaptureSetup BuildWaveCaptureSetup(unsigned period, const WaveCaptureJob& job, const WaveTriggerBlock& trigger);

// Decodes one block into the buffers from point `point` on: per point one big-endian word of
// each recorded channel in channel order, signed or not as its row says, times its scale in
// single precision. False, with nothing stored, when the length is not 40 bytes per recorded
// channel. Never writes past the buffers' last point.
bool DecodeWaveBlock(const WaveCaptureJob& job, const std::uint8_t* bytes, int length, int& point,
                     std::array<WaveBuffer, kWaveChannels>& buffers = g_WaveBuffers);

// The message keys of a fetch's end code; nothing for a code without a message.
struct WaveMessageKeys {
    const char* text;
    const char* caption;
};
std::optional<WaveMessageKeys> WaveCaptureErrorKeys(unsigned long code);

// Writes the set-up and then the start, each tried up to 10 times.
struct WaveStartResult {
    enum Step { Started, SetupFailed, StartFailed };
    Step step = Started;
    unsigned long error = 0; // the link's code of the last failed attempt
};
WaveStartResult WriteWaveCaptureStart(CSysParam& sys, const WaveCaptureSetup& setup);

// What the fetch reports, on its worker thread, which goes on only when the call returns.
class WaveCaptureEvents {
public:
    virtual ~WaveCaptureEvents() = default;
    virtual void onCaptureProgress(int blocks) = 0; // blocks done (fetched or skipped), 1 .. 50
    virtual void onCaptureEnd(unsigned long code) = 0; // 0: complete or stopped; else the failure
};

// The fetch: clears the buffers, fetches blocks 0-49 while g_WaveCaptureRun is set (a block the
// drive has not ready is asked again every 60 ms, other failures and wrong lengths are counted
// to 10), tells the drive the fetch is over and reports the end. A failure ends it at once with
// its code, the end register left unwritten.
class WaveCapture {
public:
    static constexpr auto kNotReadyPause = std::chrono::milliseconds(50 + 10);

    WaveCapture(CSysParam& sys, WaveCaptureEvents& events);
    ~WaveCapture();

    // Sets the run flag and starts the worker; a worker still ending is waited for first.
    void start(const WaveCaptureJob& job, const ServeEvents& serve = {});
    // Clears the run flag: the worker skips the blocks left, writes the end and reports it.
    void stop();
    // Returns when the worker has ended, serving its events meanwhile.
    void wait(const ServeEvents& serve);
    bool running() const { return m_worker.running(); }

private:
    void run(const WaveCaptureJob& job);
    // 0 when the block was decoded or left on a stop; else the end code.
    unsigned long fetchBlock(const WaveCaptureJob& job, int block, int& point);

    CSysParam& m_sys;
    WaveCaptureEvents& m_events;
    WorkerThread m_worker;
};
