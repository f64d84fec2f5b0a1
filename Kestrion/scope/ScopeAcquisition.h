#pragma once

// The scope's acquisition without a window: the configuration writes, the start checks that
// turn the page's controls into slot records and words, and the single-shot and stream engines
// that own their worker threads. Workers report to an event sink; the page hands the events to
// its own thread with a blocking send, so the shared sample set is read only while the worker
// waits.

#include "SamplingProtocol.h"
#include "ScopeCatalogue.h"
#include "ScopeSettings.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CSysParam;

// Run flags of the six-channel scope's workers: a worker stops at its next check once its flag
// is 0.
extern std::atomic<int> g_bSingleShotRun;
extern std::atomic<int> g_bStreamRun;

// What a worker reports. Every call comes on the worker thread, which goes on only when the
// call returns; a receiver that hands the event to another thread must wait there until it was
// handled.
class AcquisitionEvents {
public:
    virtual ~AcquisitionEvents() = default;
    virtual void onBlockProgress(int blocks) = 0; // blocks uploaded so far, 1 .. N
    virtual void onCaptureDone() = 0;             // the sample set holds the decoded capture
    virtual void onStreamFrame(int good, int lost) = 0;
    // The worker ended on an error: the message's language key (formatted with the link
    // library's code) and the code. The receiver shows it and runs its stop path.
    virtual void onFailure(const std::string& textKey, unsigned long code) = 0;
};

// Sleeps in short slices while the run flag is set: clearing it ends the pause at once.
void PauseWhileRunning(std::chrono::milliseconds total, const std::atomic<int>& run);

// Called while a stop or a close waits for a worker: serves the events the worker may be
// blocked on (the page runs its event loop for one round). Empty when nothing needs serving.
using ServeEvents = std::function<void()>;

// What tells the scopes' acquisitions apart: the source slots, the extension words of the
// set-up block, the settings' point counts (the second is also the largest offered), the
// region table of a single shot, and whether a capture holds the parameter page's refresh.
struct AcquisitionFace {
    int slotCount; // not "slots": Qt keeps that word as a macro
    ConfigExtension extension;
    ScopeSettingsLayout settings;
    const CaptureTable& (*captureTable)();
    bool holdsRefresh;
};
const AcquisitionFace& SixChannelAcquisition();

// Writes the set-up block (the extension words first when the drive takes them by the scope's
// rule, then words 0-10, the last being the start) through the link routine. False after the
// message box of "IDS_NewScopeView_56"/"_57"; the words not yet written stay unwritten.
bool WriteSamplingConfig(CSysParam& sys, const ConfigBlock& block,
                         const ConfigExtension& extension = kSixChannelExtension);
// Writes the four stream words and the start. False after "IDS_NewScopeView_112"/"_113" (a
// word) or "_114"/"_115" (the start).
bool WriteStreamConfig(CSysParam& sys, const StreamWords& words);
// The status register a capture polls: the fixed one on single-axis drives, else the one of the
// register map at the time of the configuration write.
unsigned ScopeStatusRegisterFor(const CSysParam& sys);

// What the page's controls hold when a capture or a stream starts.
struct CaptureSetup {
    long long period = 0; // the period edit, as typed
    int layoutItem = 0;   // item of the layout list, 0-5
    std::array<std::string, kScopeSlots> sources;
    TriggerWords trigger{};
    int points = 0; // the settings' point count of the layout
    // The language key of the starting page's title: a start refused because this capture runs
    // names the page.
    const char* pageTitleKey = nullptr;
};

enum class StartCheck {
    Ready,
    Refused,   // a message was shown; nothing was written
    FixPeriod, // as Refused; the page puts the (corrected) period into its edit and focuses it
};

struct PreparedCapture {
    StartCheck check = StartCheck::Refused;
    SamplingThreadParam param;
    ConfigBlock block{}; // the single shot's block; for a stream words 0-3 as the page keeps them
    StreamWords stream{};
    unsigned period = 0; // the period in force (corrected when it was out of 1 .. 9999)
    int points = 0;      // the point count in force
    const char* pageTitleKey = nullptr; // as the set-up gave it
};

// The slot texts with the slots a layout leaves empty replaced by "NULL", among the first
// `slotCount` (a stream and the four-channel scope carry slots 1-4 only; the others stay as given).
std::array<std::string, kScopeSlots> ApplyNullRule(std::array<std::string, kScopeSlots> sources,
                                                   int layoutKind, int slotCount);
// Slot records of the first `slotCount` texts: slots 1 and 2 from the catalogue, 3-6 from the
// catalogue or the bit-word list; the slots past them empty. False when a name is in neither;
// missing then names it.
bool BuildSingleShotSlots(const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                          const std::array<std::string, kScopeSlots>& names, SamplingThreadParam& param,
                          std::string& missing, int slotCount = kScopeSlots);
// The stream's slot records: slots 1-4 as above, 5 and 6 empty.
bool BuildStreamSlots(const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                      const std::array<std::string, kScopeSlots>& names, SamplingThreadParam& param,
                      std::string& missing);

// The point count of a capture: a count below 64 from the settings takes the default, one above
// the largest the page offers (12288 on the six-channel page) is held to it.
int CapturePoints(int configured, int defaultCount, int largest = kSixChannelSettings.defaultCount2);

// The title key of the page whose single shot or stream holds the link, null when none does.
const char* ScopeLinkOwner();

// The checks and words of a single-shot start: online, another capture or stream of any scope,
// the layout, the period (0 refused, 10000 and more become 9999), the slot records. Messages
// are shown here; nothing is written to the drive.
PreparedCapture PrepareSingleShot(CSysParam& sys, const CaptureSetup& setup,
                                  const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                                  int defaultPoints, const AcquisitionFace& face = SixChannelAcquisition());
// What a stream start does with a period of 0 or less: the six-channel page raises it to 1 with
// a message and goes on; the four-channel page lets the bandwidth check refuse it, with the
// line's minimum for its edit.
enum class ZeroStreamPeriod { RaiseToOne, BelowMinimum };

// The checks and words of a stream start: online, another capture or stream, layout 5 refused, the period rule,
// the bandwidth check against the drive's rate and baud index (an index outside 0-6 refused with
// a message naming it), the slot records.
PreparedCapture PrepareStream(CSysParam& sys, const CaptureSetup& setup, const ChannelCatalogue& catalogue,
                              const BitWordList& bitWords,
                              ZeroStreamPeriod zeroPeriod = ZeroStreamPeriod::RaiseToOne);

// A worker thread and the wait for it that keeps serving its events.
class WorkerThread {
public:
    ~WorkerThread();
    void start(std::function<void()> body);
    bool running() const { return !m_done.load(); }
    // Returns when the body has ended, calling serve between short waits.
    void wait(const ServeEvents& serve);

private:
    std::thread m_thread;
    std::atomic<bool> m_done{true};
    std::mutex m_mutex;
    std::condition_variable m_ended;
};

// The single-shot capture: waits for the drive's buffer, uploads it block by block, reads the
// two ring positions and decodes into the sample set by the face's region table. The capture
// flag (and, where the face says so, the stopped parameter refresh) is held from the start
// until every way out of the capture.
class SingleShotEngine {
public:
    SingleShotEngine(CSysParam& sys, AcquisitionEvents& events, SampleSet& samples = g_ScopeSamples,
                     std::atomic<int>& run = g_bSingleShotRun,
                     const AcquisitionFace& face = SixChannelAcquisition());
    ~SingleShotEngine();

    // Sets the capture flag, writes the block and starts the worker; waits first for a worker
    // still ending. False (flags cleared) when the write failed.
    bool start(const PreparedCapture& capture, const ServeEvents& serve = {});
    // Clears the run flag, writes the stop, waits for the worker and clears the capture flag.
    // Nothing when this engine runs no capture.
    void stop(const ServeEvents& serve = {});
    // Waits for the worker and clears the capture flag. Never from inside an event handler:
    // the worker ends only after the handler returned.
    void wait(const ServeEvents& serve = {});
    bool running() const { return m_worker.running(); }

private:
    void run(SamplingThreadParam param, int points, unsigned statusRegister);
    void release();

    CSysParam& m_sys;
    AcquisitionEvents& m_events;
    SampleSet& m_samples;
    std::atomic<int>& m_run;
    const AcquisitionFace& m_face;
    WorkerThread m_worker;
    bool m_owned = false; // this engine set the capture flag and has not cleared it yet
    std::atomic<bool> m_refreshHeld{false}; // this capture stopped the parameter refresh
};

// The continuous stream: drains the port, cuts frames, decodes and reports each.
class StreamEngine {
public:
    static constexpr auto kPauseAfterData = std::chrono::milliseconds(40);
    static constexpr auto kPauseWhenEmpty = std::chrono::milliseconds(3);

    StreamEngine(CSysParam& sys, AcquisitionEvents& events, SampleSet& samples = g_ScopeSamples,
                 StreamDecoderState& state = g_ScopeStreamState, std::atomic<int>& run = g_bStreamRun);
    ~StreamEngine();

    // Writes the stream words and the start, suspends the poll and starts the worker. False when
    // the write failed (nothing else changed).
    bool start(const PreparedCapture& capture, const ServeEvents& serve = {});
    // Ends the worker and waits for it (its last frames are served meanwhile), then resumes the
    // poll. The page writes its file after this and then calls sendStop.
    void stop(const ServeEvents& serve = {});
    // Writes the stop to the control register (up to 10 attempts, failure not reported); the
    // link state is shown at once (a drive that took the stop is online).
    void sendStop();
    bool streaming() const { return m_active; }
    bool workerRunning() const { return m_worker.running(); }

private:
    void run(SamplingThreadParam param);

    CSysParam& m_sys;
    AcquisitionEvents& m_events;
    SampleSet& m_samples;
    StreamDecoderState& m_state;
    std::atomic<int>& m_run;
    WorkerThread m_worker;
    bool m_active = false;
};
