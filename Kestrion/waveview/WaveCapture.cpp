/*
 * Turns the page's chosen channels and period into a set-up for the drive, starts the recording
 * and fetches it on a worker thread. The same job serves both halves: its codes go into the set-up
 * bytes, and its rows later tell how long a block is and how its words are spread over the
 * buffers. One point counter runs through the blocks, so they must arrive in order.
 * g_WaveCaptureRun joins the threads: stop() clears it, and the worker tests it before each block
 * and each attempt.
 */
#include "WaveCapture.h"

#include "CSysParam.h"
#include "platform/NumberField.h"

#include <algorithm>

// One flag for the whole program: with two WaveCapture objects, stopping one would stop the other.
std::atomic<int> g_WaveCaptureRun{0};

int WaveCaptureJob::recordedChannels() const {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const CChannelInfo& r) { return r.m_nCode != 0; }));
}

int CheckWavePeriodText(const std::string& text, unsigned* value) {
    // A sign, space or decimal point gives 1, so "-5" is a wrong character while "0" and "256" are
    // out of range. An empty text passes this test and fails in the parse below.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    // Digits only: the whole text is the number (empty or too large for any type is out of range).
    unsigned period = 0;
    if (platform::parseNumber(text, period) != platform::NumberError::None || period < 1 ||
        period > static_cast<unsigned>(kWaveMaxPeriod))
        return 2;
    if (value)
        *value = period;
    return 0;
}

std::optional<WaveCaptureJob> WaveCaptureJobOf(const ChannelCatalogue& table,
                                               const std::array<std::string, kWaveChannels>& names) {
    WaveCaptureJob job;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int row = FindCatalogueEntry(table, names[k]);
        if (row < 0)
            return std::nullopt;
        // The row is copied, so the worker does not depend on the page's table while it fetches.
        job.rows[k] = table[static_cast<std::size_t>(row)];
    }
    return job;
}

WaveCaptureSetup BuildWaveCaptureSetup(unsigned period, const WaveCaptureJob& job, const WaveTriggerBlock& trigger) {
    WaveCaptureSetup setup{};
    // Period 10 with codes 1, 2 and 3 begins the set-up with 10, 20, 1, 2, 3. The mask would turn
    // 256 into 0, so the period has to be checked before.
    setup[0] = static_cast<std::uint8_t>(period & 0xFF);
    setup[1] = static_cast<std::uint8_t>(wave::kRecordBlockPoints);
    for (std::size_t k = 0; k < job.rows.size(); ++k)
        setup[2 + k] = static_cast<std::uint8_t>(job.rows[k].m_nCode & 0xFF);
    // The trigger block takes the place from byte 5 to the end and can hold at most 10 bytes.
    std::copy(trigger.begin(), trigger.end(), setup.begin() + 5);
    return setup;
}

bool DecodeWaveBlock(const WaveCaptureJob& job, const std::uint8_t* bytes, int length, int& point,
                     std::array<WaveBuffer, kWaveChannels>& buffers) {
    const int channels = job.recordedChannels();
    // A block of another length belongs to another channel set: taking it would shift every
    // later point.
    if (channels == 0 || length != channels * wave::kRecordBlockBytesPerChannel)
        return false;
    // The inner loop moves i on by one word per recorded channel. As the length is a whole number
    // of points, the last word read ends exactly at the block's end.
    for (int i = 0; i < length && point < kWavePoints;) {
        for (std::size_t c = 0; c < job.rows.size(); ++c) {
            const CChannelInfo& row = job.rows[c];
            // An unrecorded channel has no word in the block, so i stays where it is. With codes
            // 4, 0 and 7 the two words of a point go to buffers 0 and 2.
            if (row.m_nCode == 0)
                continue;
            const auto word = static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]); // high byte first
            i += 2;
            // The bytes FF 38 make 65336 in an unsigned row and -200 in a signed one.
            const float raw = row.m_bSigned ? static_cast<float>(static_cast<std::int16_t>(word)) : static_cast<float>(word);
            // The product in single precision, as the drive's scale is: 3 × 0.1f shows 0.30000001.
            const float value = raw * row.m_fScale;
            buffers[c][static_cast<std::size_t>(point)] = static_cast<double>(value);
        }
        ++point;
    }
    return true;
}

std::optional<WaveMessageKeys> WaveCaptureErrorKeys(unsigned long code) {
    struct Entry {
        unsigned long code;
        WaveMessageKeys keys;
    };
    static constexpr Entry kMessages[] = {
        {2, {"IDS_WaveView_64", "IDS_WaveView_65"}},
        {4, {"IDS_WaveView_66", "IDS_WaveView_67"}},
        {6, {"IDS_WaveView_68", "IDS_WaveView_69"}},
        {8, {"IDS_WaveView_70", "IDS_WaveView_71"}},
        {16, {"IDS_WaveView_72", "IDS_WaveView_73"}},
        {32, {"IDS_WaveView_74", "IDS_WaveView_75"}},
        {64, {"IDS_WaveView_76", "IDS_WaveView_77"}},
        {96, {"IDS_WaveView_78", "IDS_WaveView_79"}},
        {128, {"IDS_WaveView_80", "IDS_WaveView_81"}},
        {ERR_NO_REPLY, {"IDS_WaveView_58", "IDS_WaveView_59"}},
        {ERR_WRITE_FAILED, {"IDS_WaveView_60", "IDS_WaveView_61"}},
        {ERR_CRC, {"IDS_WaveView_62", "IDS_WaveView_63"}},
        {wave::kRecordBadLength, {"IDS_WaveView_82", "IDS_WaveView_83"}},
    };
    // Codes are compared whole, not bit by bit: 96 finds its own entry, not those of 32 and 64.
    for (const Entry& e : kMessages)
        if (e.code == code)
            return e.keys;
    return std::nullopt;
}

WaveStartResult WriteWaveCaptureStart(CSysParam& sys, const WaveCaptureSetup& setup) {
    WaveStartResult result;
    WaveCaptureSetup bytes = setup; // the link takes the bytes unconst
    const LinkResult written =
        sys.RetryLinkCall(wave::kRecordAttempts, [&](CModbusRTU& m, CSeriesPort& p, unsigned char station, int) {
            return m.DumpSpecialData(p, station, wave::kRegRecordSetup, bytes.data(), static_cast<int>(bytes.size()));
        });
    // Without an accepted set-up the start is not sent, or the drive would record with settings
    // other than the page's.
    if (!written) {
        result.step = WaveStartResult::SetupFailed;
        result.error = written.error;
        return result;
    }
    const LinkResult started = sys.writeRegister(wave::kRegRecordStart, 1, wave::kRecordAttempts);
    if (!started) {
        result.step = WaveStartResult::StartFailed;
        result.error = started.error;
    }
    return result;
}

WaveCapture::WaveCapture(CSysParam& sys, WaveCaptureEvents& events) : m_sys(sys), m_events(events) {}

WaveCapture::~WaveCapture() {
    // The worker uses this object's members, so it has to end before they are destroyed.
    stop();
    m_worker.wait({});
}

void WaveCapture::start(const WaveCaptureJob& job, const ServeEvents& serve) {
    // The wait comes before the flag is set: a worker still ending reads the same flag, and would
    // take up fetching again or clear it for the new one.
    m_worker.wait(serve);
    g_WaveCaptureRun = 1;
    m_worker.start([this, job] { run(job); });
}

// Returns at once. An attempt already under way is finished, and a block it brings is still
// decoded.
void WaveCapture::stop() {
    g_WaveCaptureRun = 0;
}

// Does not stop the fetch: without stop() before it, this lasts until the recording is complete or
// fails.
void WaveCapture::wait(const ServeEvents& serve) {
    m_worker.wait(serve);
}

void WaveCapture::run(const WaveCaptureJob& job) {
    // Cleared before the first block, so that a recording stopped early does not end in points of
    // the one before.
    ClearWaveBuffers();
    int point = 0;
    for (int block = 0; block < wave::kRecordBlocks; ++block) {
        if (g_WaveCaptureRun.load()) {
            // 0 means a stop as well as a decoded block, so after a stop the loop runs on to the
            // last block and only reports progress.
            if (const unsigned long code = fetchBlock(job, block, point)) {
                g_WaveCaptureRun = 0; // the fetch is over
                m_events.onCaptureEnd(code);
                return;
            }
        }
        m_events.onCaptureProgress(block + 1);
    }
    // The drive is told also after a stop; it gets no say in the end report.
    m_sys.writeRegister(wave::kRegRecordDone, 1, wave::kRecordAttempts);
    g_WaveCaptureRun = 0;
    m_events.onCaptureEnd(0);
}

unsigned long WaveCapture::fetchBlock(const WaveCaptureJob& job, int block, int& point) {
    // Counted anew for each block, link errors and undecodable replies together: nine link errors
    // and then one wrong length end the fetch with kRecordBadLength.
    int failures = 0;
    while (g_WaveCaptureRun.load()) {
        std::array<std::uint8_t, wave::kRecordBlockMaxBytes> bytes{};
        int length = 0;
        // One attempt: the fetch and its error code under one hold of the link lock.
        const LinkResult r = m_sys.RetryLinkCall(1, [&](CModbusRTU& m, CSeriesPort& p, unsigned char station, int) {
            return m.AggrSpecialData(p, station, wave::kRegRecordBlock, block, bytes.data(), length);
        });
        if (r) {
            if (length >= 0 && length <= static_cast<int>(bytes.size()) &&
                DecodeWaveBlock(job, bytes.data(), length, point))
                return 0;
            if (++failures >= wave::kRecordAttempts)
                return wave::kRecordBadLength;
            continue;
        }
        // An error code of 0 cannot be handed back, since the caller would take it for success, so
        // it is retried like "not ready". Neither is counted, and only a stop ends the waiting if
        // the drive never has the block.
        if (r.error == 0 || r.error == wave::kRecordNotReady) {
            PauseWhileRunning(kNotReadyPause, g_WaveCaptureRun);
            continue;
        }
        if (++failures >= wave::kRecordAttempts)
            return r.error;
    }
    return 0;
}
