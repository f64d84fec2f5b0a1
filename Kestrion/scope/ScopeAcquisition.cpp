/*
 * Turns a page's capture settings into register writes for the drive, then fetches the samples on
 * a worker thread as a single shot or as a stream. The Prepare functions check the settings and
 * build a PreparedCapture, reporting problems in message boxes. An engine's start writes that to
 * the drive and launches the worker, which fills the shared SampleSet and reports through
 * AcquisitionEvents. Shared flags in CSysParam and the owner key keep captures and streams of
 * different scopes apart. Clearing the run flag ends a worker, and wait joins it.
 */
#include "ScopeAcquisition.h"

#include "CSysParam.h"
#include "LangText.h"
#include "ScopeError.h"
#include "ScopeLink.h"
#include "ScopeSettings.h"

#include "platform/UserInterface.h"

#include <algorithm>

std::atomic<int> g_bSingleShotRun{0};
std::atomic<int> g_bStreamRun{0};

namespace {

constexpr unsigned long kControlStop = 2;
constexpr int kAttempts = 10;
constexpr long long kLargestPeriod = 9999;
// A larger count than the page offers (the default of the last layout) from a hand-edited
// settings file would overflow the byte count or start a capture that never ends.
constexpr int kLeastPoints = 64;
// What the bandwidth check assumes when the drive does not tell.
constexpr unsigned long kAssumedRate = 8000;
constexpr unsigned long kAssumedBaudIndex = 5;

// The title key of the page whose capture or stream runs (set by the engines with the run flags).
std::atomic<const char*> g_linkOwner{nullptr};

// An empty caption key gives an empty caption; it is not looked up as a language string.
void box(const std::string& text, const std::string& captionKey = {}) {
    platform::messageBox(text, captionKey.empty() ? std::string() : LoadLangString(captionKey));
}

// The checks both starts make first: the drive online, no capture or stream of any scope, a
// known layout. The layout kind, or -1 after a message.
int startKind(const CSysParam& sys, const CaptureSetup& setup, const char* offlineKey,
              const char* offlineCaptionKey) {
    // Another page's stream shows the link offline: that page is named first, not the link.
    if (sys.m_bScopeSampling.load() || sys.m_nStreamState.load()) {
        // Read once into a local, because a worker that ends can set the owner to null between the
        // test and the use.
        const char* owner = g_linkOwner.load();
        box(owner ? FormatLangString("IDS_NewScopeView_118", LoadLangString(owner))
                  : LoadLangString("IDS_NewScopeView_116"),
            "IDS_NewScopeView_117");
        return -1;
    }
    if (!sys.m_bOnline.load()) {
        box(LoadLangString(offlineKey), offlineCaptionKey);
        return -1;
    }
    const int kind = LayoutKindOfItem(setup.layoutItem);
    if (kind < 0)
        box(FormatLangString("IDS_NewScopeView_133", setup.layoutItem));
    return kind;
}

// The period rule of the period edit: 10000 and more become 9999 with a message; 0 is left to
// the caller.
unsigned limitPeriod(long long period) {
    // For example 12000 becomes 9999 with a message, while -3 becomes 0 without one.
    if (period >= 10000) {
        box(LoadLangString("IDS_NewScopeView_111"));
        return static_cast<unsigned>(kLargestPeriod);
    }
    return period < 0 ? 0u : static_cast<unsigned>(period);
}

// Slots from the given count upwards get a default record, so no old content stays in param. The
// first name without a record ends the fill: missing then holds that name, and param is only
// partly filled and must not be used.
bool fillSlots(const ChannelCatalogue& catalogue, const BitWordList& bitWords,
               const std::array<std::string, kScopeSlots>& names, int slots, SamplingThreadParam& param,
               std::string& missing) {
    for (int s = 0; s < kScopeSlots; ++s) {
        if (s >= slots) {
            param.slotInfo[s] = CChannelInfo();
            continue;
        }
        try {
            param.slotInfo[s] = SlotRecordFor(catalogue, bitWords, names[s], s >= 2);
        } catch (const ScopeArgumentError&) {
            missing = names[s];
            return false;
        }
    }
    return true;
}

} // namespace

// Sleeps in slices of at most 5 ms and looks at the run flag between them, so a stop is noticed
// within about one slice. The last slice is cut to the time left: 12 ms are slept as about 5, 5
// and 2. With the flag already 0 it returns at once.
void PauseWhileRunning(std::chrono::milliseconds total, const std::atomic<int>& run) {
    constexpr auto kSlice = std::chrono::milliseconds(5);
    const auto until = std::chrono::steady_clock::now() + total;
    while (run.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, until - now));
    }
}

const AcquisitionFace& SixChannelAcquisition() {
    static const AcquisitionFace face{kScopeSlots, kSixChannelExtension, kSixChannelSettings,
                                      &SixChannelCaptureTable, false};
    return face;
}

// The last write in the list starts the capture, so after a true return the drive is already
// sampling. Whatever must be in place by then has to be set before the call.
bool WriteSamplingConfig(CSysParam& sys, const ConfigBlock& block, const ConfigExtension& extension) {
    const WriteListResult r = WriteRegisterList(sys, SamplingConfigWritesFor(sys, block, extension), kAttempts);
    if (!r.ok) {
        box(FormatLangString("IDS_NewScopeView_56", static_cast<int>(r.error)), "IDS_NewScopeView_57");
        return false;
    }
    return true;
}

bool WriteStreamConfig(CSysParam& sys, const StreamWords& words) {
    const WriteListResult r = WriteRegisterList(sys, StreamConfigWritesFor(sys, words), kAttempts);
    if (r.ok)
        return true;
    // Entries 0-3 of the list are the stream words and entry 4 is the start, so the index of the
    // failed write chooses between the configuration message and the start message.
    if (r.failedAt < static_cast<std::size_t>(kStreamConfigWords))
        box(FormatLangString("IDS_NewScopeView_112", static_cast<int>(r.error)), "IDS_NewScopeView_113");
    else
        box(FormatLangString("IDS_NewScopeView_114", static_cast<int>(r.error)), "IDS_NewScopeView_115");
    return false;
}

unsigned ScopeStatusRegisterFor(const CSysParam& sys) {
    return sys.m_bMultiAxis.load() ? static_cast<unsigned>(sys.m_nRegScopeStatus.load())
                                   : kScopeStatusRegister;
}

// Sets to "NULL" the slots that a layout kind leaves unused; slot numbers here count from 1. Kind
// 1 empties slot 2, kind 2 the even slots, kinds 3 and 4 everything but slot 1, and other kinds
// change nothing. With a slotCount of 4, kind 2 empties slots 2 and 4 and leaves the sixth name as
// it was, since fillSlots ignores it.
std::array<std::string, kScopeSlots> ApplyNullRule(std::array<std::string, kScopeSlots> sources,
                                                   int layoutKind, int slotCount) {
    const int last = std::clamp(slotCount, 0, kScopeSlots); // slots past it carry nothing
    auto empty = [&](int slot) {
        if (slot <= last)
            sources[slot - 1] = "NULL";
    };
    switch (layoutKind) {
    case 1:
        empty(2);
        break;
    case 2:
        empty(2), empty(4), empty(6);
        break;
    case 3:
    case 4:
        for (int slot = 2; slot <= kScopeSlots; ++slot)
            empty(slot);
        break;
    default:
        break;
    }
    return sources;
}

bool BuildSingleShotSlots(const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                          const std::array<std::string, kScopeSlots>& names, SamplingThreadParam& param,
                          std::string& missing, int slotCount) {
    return fillSlots(catalogue, bitWords, names, slotCount, param, missing);
}

bool BuildStreamSlots(const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                      const std::array<std::string, kScopeSlots>& names, SamplingThreadParam& param,
                      std::string& missing) {
    // Four slots, because the stream words have room for slot codes 1-4 only.
    return fillSlots(catalogue, bitWords, names, 4, param, missing);
}

const char* ScopeLinkOwner() {
    return g_linkOwner.load();
}

// A count below 64, which would not fill one 128-byte block at two bytes a point, is replaced by
// defaultCount, and that value is not capped. Larger counts are capped: with a largest of 4096,
// 5000 gives 4096.
int CapturePoints(int configured, int defaultCount, int largest) {
    return configured < kLeastPoints ? defaultCount : std::min(configured, largest);
}

// Only builds the capture and sends nothing to the drive; SingleShotEngine::start does that. The
// result may be started only when check is Ready. FixPeriod means that the period has to be
// corrected first, and the other early returns leave check at its initial value.
PreparedCapture PrepareSingleShot(CSysParam& sys, const CaptureSetup& setup,
                                  const ChannelCatalogue& catalogue, const BitWordList& bitWords,
                                  int defaultPoints, const AcquisitionFace& face) {
    PreparedCapture out;
    const int kind = startKind(sys, setup, "IDS_NewScopeView_46", "IDS_NewScopeView_47");
    if (kind < 0)
        return out;
    if (setup.period <= 0) {
        box(LoadLangString("IDS_NewScopeView_48"), "IDS_NewScopeView_49");
        out.check = StartCheck::FixPeriod;
        return out;
    }
    out.period = limitPeriod(setup.period);
    out.points = CapturePoints(setup.points, defaultPoints, face.settings.defaultCount2);
    std::string missing;
    if (!BuildSingleShotSlots(catalogue, bitWords, ApplyNullRule(setup.sources, kind, face.slotCount), out.param,
                              missing, face.slotCount)) {
        box(FormatLangString("IDS_NewScopeView_130", missing));
        return out;
    }
    out.param.kind = kind;
    // Needs the slot records filled in above, as the slot codes are taken from them.
    out.block = BuildSamplingConfigBlock(kind, out.period, SlotCodesOf(out.param), setup.trigger);
    out.pageTitleKey = setup.pageTitleKey;
    out.check = StartCheck::Ready;
    return out;
}

PreparedCapture PrepareStream(CSysParam& sys, const CaptureSetup& setup, const ChannelCatalogue& catalogue,
                              const BitWordList& bitWords, ZeroStreamPeriod zeroPeriod) {
    PreparedCapture out;
    const int kind = startKind(sys, setup, "IDS_NewScopeView_59", "IDS_NewScopeView_60");
    if (kind < 0)
        return out;
    if (setup.layoutItem == kLayoutCount - 1) { // 32-bit channels have no stream form
        box(LoadLangString("IDS_NewScopeView_132"), "IDS_NewScopeView_62");
        return out;
    }
    // A period of 0 or 1 gets no further than the line-speed check below: the least period is
    // never under 4, so either one ends there as FixPeriod.
    if (setup.period <= 0 && zeroPeriod == ZeroStreamPeriod::RaiseToOne) {
        box(LoadLangString("IDS_NewScopeView_110"));
        out.period = 1;
    } else {
        out.period = limitPeriod(setup.period);
    }

    // One read each; what cannot be read keeps its assumed value.
    auto readOnce = [&sys](int reg, unsigned long assumed) {
        unsigned long value = 0;
        // Just one attempt, so a drive that does not answer delays the start by a single failed
        // read for each value.
        return sys.readRegister(static_cast<unsigned>(reg), value, 1) ? value : assumed;
    };
    const unsigned long rate = readOnce(sys.m_nRegSampleRate.load(), kAssumedRate);
    const unsigned long baudIndex = readOnce(sys.m_nRegBaudIndex.load(), kAssumedBaudIndex);
    const int baud = BaudOfIndex(static_cast<long>(baudIndex));
    // Must come before the period check: MinStreamPeriod returns -1 for such a speed, which as an
    // unsigned number would exceed any period and be handed back as the least one.
    if (baud <= 0) {
        box(FormatLangString("IDS_NewScopeView_131", static_cast<int>(baudIndex)), "IDS_NewScopeView_62");
        return out;
    }
    // For example, a rate of 8000 with 32 samples per frame at 115200 bit/s gives 8000 × 1551 / 32
    // / 115200 + 4 = 7.37, so 7 is the least period.
    const int least = MinStreamPeriod(setup.layoutItem, static_cast<unsigned>(rate & 0xFFFF), baud);
    if (out.period < static_cast<unsigned>(least)) {
        box(FormatLangString("IDS_NewScopeView_61", least), "IDS_NewScopeView_62");
        // The least period goes back in the result, so the caller can offer it as the correction.
        out.period = static_cast<unsigned>(least);
        out.check = StartCheck::FixPeriod;
        return out;
    }

    std::string missing;
    if (!BuildStreamSlots(catalogue, bitWords, ApplyNullRule(setup.sources, kind, 4), out.param,
                          missing)) {
        box(FormatLangString("IDS_NewScopeView_130", missing));
        return out;
    }
    // Layout kinds 0-4 become stream kinds 5-9; kind 10 was turned away above with the last layout
    // item.
    out.param.kind = kind + 5;
    const SlotCodes codes = SlotCodesOf(out.param);
    // The block gets the layout kind, while the stream words get the stream kind. Only words 0-3
    // are filled here, and StreamEngine::start sends out.stream, not this block.
    out.block[0] = static_cast<std::uint16_t>(kind);
    out.block[1] = static_cast<std::uint16_t>(out.period);
    // The odd slot goes in the high byte: codes 0x12 and 0x05 give 0x1205.
    out.block[2] = static_cast<std::uint16_t>(codes[0] << 8 | codes[1]);
    out.block[3] = static_cast<std::uint16_t>(codes[2] << 8 | codes[3]);
    out.stream = BuildStreamWords(out.param.kind, out.period, codes);
    out.pageTitleKey = setup.pageTitleKey;
    out.check = StartCheck::Ready;
    return out;
}

// --- WorkerThread ------------------------------------------------------------------------

WorkerThread::~WorkerThread() {
    wait({});
}

// A finished thread must be joined first, since assigning to a joinable std::thread terminates the
// program. If the earlier body still runs, this join blocks without serving events, so the engines
// call wait beforehand.
void WorkerThread::start(std::function<void()> body) {
    if (m_thread.joinable())
        m_thread.join();
    // Cleared before the thread exists; afterwards it could overwrite the true set by a body that
    // ends quickly.
    m_done = false;
    m_thread = std::thread([this, body = std::move(body)] {
        body();
        // Setting the flag under the mutex keeps the notification from falling between the
        // waiter's test and its sleep.
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_ended.notify_all();
    });
}

// Calls serve on the waiting thread about every 2 ms, without holding the mutex, until the body
// has ended. It must not be called from the body itself: m_done is set only after the body
// returns, so the wait would never end.
void WorkerThread::wait(const ServeEvents& serve) {
    constexpr auto kServeInterval = std::chrono::milliseconds(2);
    while (!m_done.load()) {
        if (serve)
            serve();
        std::unique_lock lock(m_mutex);
        m_ended.wait_for(lock, kServeInterval, [this] { return m_done.load(); });
    }
    if (m_thread.joinable())
        m_thread.join();
}

// --- SingleShotEngine ----------------------------------------------------------------------

SingleShotEngine::SingleShotEngine(CSysParam& sys, AcquisitionEvents& events, SampleSet& samples,
                                   std::atomic<int>& run, const AcquisitionFace& face)
    : m_sys(sys), m_events(events), m_samples(samples), m_run(run), m_face(face) {}

SingleShotEngine::~SingleShotEngine() {
    if (m_worker.running())
        stop();
    else
        wait();
}

// Claims the link before writing the configuration, because the last of those writes starts the
// capture. The wait does not clear the run flag, so a capture still in progress is waited out, not
// cut short. The title key is kept as a pointer and must stay valid while the capture runs.
bool SingleShotEngine::start(const PreparedCapture& capture, const ServeEvents& serve) {
    wait(serve); // a capture that is still ending
    g_linkOwner = capture.pageTitleKey;
    m_sys.m_bScopeSampling = 1;
    m_owned = true;
    const unsigned statusRegister = ScopeStatusRegisterFor(m_sys);
    if (!WriteSamplingConfig(m_sys, capture.block, m_face.extension)) {
        // No worker runs yet; this wait gives the claim back through release, since m_owned is
        // already set.
        wait(serve);
        return false;
    }
    if (m_face.holdsRefresh) {
        m_sys.m_bRefreshStopped = 1;
        m_refreshHeld = true;
    }
    // Set before the worker starts, which would otherwise see 0 and leave at once.
    m_run = 1;
    m_worker.start([this, param = capture.param, points = capture.points, statusRegister] {
        run(param, points, statusRegister);
        release(); // every way out of the capture
    });
    return true;
}

void SingleShotEngine::release() {
    m_sys.m_bScopeSampling = 0;
    g_linkOwner = nullptr;
    // Only the stop this capture set: one the parameter page set itself afterwards stays.
    if (m_refreshHeld.exchange(false))
        m_sys.m_bRefreshStopped = 0;
}

// The flag is cleared first so that the worker leaves its pauses and loops, then the drive is told
// to stop, and only then is the worker joined.
void SingleShotEngine::stop(const ServeEvents& serve) {
    if (!m_owned)
        return; // nothing of this scope runs; another scope's capture is not ours to end
    m_run = 0;
    m_sys.writeRegister(static_cast<unsigned>(m_sys.m_nRegScopeControl.load()), kControlStop, kAttempts);
    wait(serve);
}

void SingleShotEngine::wait(const ServeEvents& serve) {
    m_worker.wait(serve);
    if (m_owned)
        release();
    m_owned = false;
}

// Runs on the worker thread in three stages: poll the status until the capture is ready, upload
// the blocks, then read the two ring positions and decode. A stop or a failed read ends it without
// onCaptureDone, and nothing is decoded.
void SingleShotEngine::run(SamplingThreadParam param, int points, unsigned statusRegister) {
    constexpr auto kStatusPause = std::chrono::milliseconds(10);
    constexpr auto kBlockPause = std::chrono::milliseconds(2);
    while (m_run.load()) {
        unsigned long status = 0; // a failed read counts as 0 and is read again at once
        m_sys.readRegister(statusRegister, status, 1);
        if (status == kCaptureReady)
            break;
        if (status == kCaptureRunning)
            PauseWhileRunning(kStatusPause, m_run);
    }
    // Cleared before the run flag is tested, so a stopped capture leaves an empty sample set and
    // not the previous samples.
    m_samples.clear();
    if (!m_run.load())
        return;

    // Two bytes per point, in whole blocks only: 1000 points are 2000 bytes, which gives 15 blocks
    // or 1920 bytes, and the remaining 80 bytes are not fetched.
    const int blocks = 2 * std::max(points, 0) / kSampleBlockBytes;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(static_cast<std::size_t>(blocks) * kSampleBlockBytes);
    for (int k = 0; k < blocks; ++k) {
        PauseWhileRunning(kBlockPause, m_run);
        unsigned char block[kSampleBlockBytes] = {};
        const LinkResult r =
            m_sys.RetryLinkCall(kAttempts, [&](CModbusRTU& m, CSeriesPort& p, unsigned char station, int) {
                return m.SingleSampling128(p, station, static_cast<unsigned short>(k), block);
            });
        if (!r) {
            m_events.onFailure("IDS_NewScopeView_53", r.error);
            return;
        }
        buffer.insert(buffer.end(), block, block + kSampleBlockBytes);
        m_events.onBlockProgress(k + 1);
        if (!m_run.load())
            return;
    }

    unsigned long first = 0;
    unsigned long second = 0;
    LinkResult r = m_sys.readRegister(static_cast<unsigned>(m_sys.m_nRegScopePos1.load()), first, kAttempts);
    if (!r) {
        m_events.onFailure("IDS_NewScopeView_54", r.error);
        return;
    }
    r = m_sys.readRegister(static_cast<unsigned>(m_sys.m_nRegScopePos2.load()), second, kAttempts);
    if (!r) {
        m_events.onFailure("IDS_NewScopeView_55", r.error);
        return;
    }
    // The second position is passed before the first. The ring's rotation depends on the sign of
    // their difference, so exchanging them would start the samples at the wrong place.
    DecodeSingleShot(m_face.captureTable(), param.kind, param, buffer.data(), buffer.size(),
                     static_cast<long>(second), static_cast<long>(first), m_samples);
    m_events.onCaptureDone();
}

// --- StreamEngine --------------------------------------------------------------------------

StreamEngine::StreamEngine(CSysParam& sys, AcquisitionEvents& events, SampleSet& samples,
                           StreamDecoderState& state, std::atomic<int>& run)
    : m_sys(sys), m_events(events), m_samples(samples), m_state(state), m_run(run) {}

// m_active stays set when the worker ends by itself after a failure, so the flags are still put
// back and the drive is still told to stop.
StreamEngine::~StreamEngine() {
    if (m_active) {
        stop();
        sendStop();
    }
}

// Any stream of this engine must be stopped first, as the wait does not clear its run flag. The
// shared flags are set only after the writes succeed, so a failed start leaves them untouched.
bool StreamEngine::start(const PreparedCapture& capture, const ServeEvents& serve) {
    m_worker.wait(serve);
    if (!WriteStreamConfig(m_sys, capture.stream))
        return false;
    m_active = true;
    g_linkOwner = capture.pageTitleKey;
    m_sys.m_nStreamState = 2;
    m_sys.m_bPollSuspended = 1;
    m_run = 1;
    m_worker.start([this, param = capture.param] { run(param); });
    return true;
}

// Ends the worker and gives the link back, but sends nothing to the drive; sendStop does that and
// belongs after this call. The flags are reset only after the join, when the worker no longer
// reads the port.
void StreamEngine::stop(const ServeEvents& serve) {
    if (!m_active)
        return; // another scope's stream is not ours to end
    m_run = 0;
    m_worker.wait(serve);
    m_sys.m_bPollSuspended = 0;
    m_sys.m_nStreamState = 0;
    g_linkOwner = nullptr;
    m_active = false;
}

void StreamEngine::sendStop() {
    const LinkResult taken =
        m_sys.writeRegister(static_cast<unsigned>(m_sys.m_nRegScopeControl.load()), kControlStop, kAttempts);
    m_sys.StreamEnded(static_cast<bool>(taken));
}

void StreamEngine::run(SamplingThreadParam param) {
    StreamFrameExtractor extractor(m_sys.m_nStation.load());
    // Forgets the sequence of an earlier stream, so the first good frame reports no loss.
    m_state.start();
    std::vector<unsigned char> read(StreamFrameExtractor::kReadSize);
    while (m_run.load()) {
        unsigned long n = 0;
        {
            // The lock is held for the read alone, so decoding and the pauses do not keep others
            // from the port.
            std::lock_guard lock(m_sys.m_Lock);
            n = m_sys.m_Modbus.ContinuousSampling(m_sys.m_Port, m_sys.m_nStation.load(), read.data(),
                                                  static_cast<int>(read.size()));
        }
        if (n == 0) {
            bool lost = false;
            {
                std::lock_guard lock(m_sys.m_Lock);
                lost = m_sys.m_Port.QueryBuffer() < 0;
            }
            if (lost) { // the port vanished (an adapter pulled): nothing more will come
                m_events.onFailure("IDS_NewScopeView_53", ERR_NO_REPLY);
                return;
            }
            PauseWhileRunning(kPauseWhenEmpty, m_run);
            continue;
        }
        // Fits as long as the loop below has drained the buffer: at most 136 bytes of an
        // unfinished frame remain, and with a full read of 4110 that makes 4246 of 4384.
        if (!extractor.push(read.data(), n)) {
            m_events.onFailure("IDS_NewScopeView_79", 0);
            return;
        }
        while (const std::uint8_t* frame = extractor.nextFrame()) {
            int lost = 0;
            // A good frame replaces the samples of the one before, so the handler must take them
            // during onStreamFrame. A bad frame leaves the previous samples in place, so they must
            // not be taken again when good is 0. Sequence 13 after 10 gives a lost count of 2, or
            // 1 if a bad frame was reported in between.
            const int good = DecodeStreamFrame(frame, param, lost, m_samples, m_state);
            m_events.onStreamFrame(good, lost);
        }
        PauseWhileRunning(kPauseAfterData, m_run);
    }
}
