#pragma once

// A simulated servo drive on a pseudo-terminal: test infrastructure, not part of the program.
//
// The drive serves the master side of a pty; a client opens the slave side like a serial port.
// It answers Modbus RTU at its station and baud, reading the baud the client set on the slave.
// Parity and stop bits cannot be seen through a pty, so any format is accepted. Replies leave
// at the pace of a real line: the request's and the reply's wire time (11 bits a byte) and a
// turnaround, the reply's bytes released as they would arrive (or at once: Config::atOnce).

#include "drivesim/Sampling.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace drivesim {

inline constexpr int kRecordTimed = -1;

struct Config {
    std::string model = "KX520B"; // KX520A KX520B KX520D KX590A KX590B KX210A KX330B KX620B KX670B
    int axes = 6;                 // multi-axis models: 2 to 6
    int station = 1;
    int baud = 57600;
    double turnaroundMs = 1.0;
    int softResetMs = 3000; // silence after a soft reset
    int captureMs = 20;     // a single-shot capture reports ready after this time
    // A capture with a trigger (block word 4 not 0) waits for fireTrigger or this long
    // (DriveSim::kForever: only for fireTrigger) before its capture time starts.
    int triggerMs = 500;
    int capturePoints = 6144;        // points of a single shot of layout kinds 0 to 4
    int capturePointsKind10 = 12288; // points of layout kind 10
    // How a single shot's buffer is cut into channel regions: six for the six-channel scope,
    // four for the four-channel scope (which also asks for 4096 and 8192 points).
    CaptureRegions captureRegions = CaptureRegions::SixChannel;
    int sampleRate = 16000; // the sample-rate register: sampling ticks per second
    // A recording started at 0x6002 is ready this long (ms) after its start; kRecordTimed: after
    // recordTriggerMs plus the time of the points after the trigger (recordingMs).
    int recordMs = kRecordTimed;
    int recordTriggerMs = 100;
    // The sampling frequency at 0x010B (Hz); 0: the database's F0111, or 8000 without one.
    int frequency = 0;
    unsigned password = 0;          // the value the password register accepts
    bool writeLockSupported = true; // false: reading the write lock answers drive error 16
    std::string linkPath;           // when set, start() makes this symlink to the slave side
    // A model parameter database (the program's data/<model>_Params.mdb, see databaseFileOf);
    // empty: none. Its codes become parameter registers: their width, limits (compared signed
    // when Sign is set) and DefaultValue as the value the drive starts with, hidden in the
    // administrator's groups; its ObjParameter rows become objects with their default.
    std::string database;
    // A drive-side watchdog: a jog stops when no request arrived for this long (ms); 0 off.
    int watchdogMs = 0;
    // Identification: a run reports status 0 for this long, then 2 with these results (inertia
    // in hundredths, electrical angle in tenths of a degree, resistance in milliohm, inductance
    // in hundredths of a mH).
    int identifyMs = 1000;
    std::uint16_t identifiedInertia = 250;
    std::uint16_t identifiedAngle = 1234;
    std::uint16_t identifiedResistance = 1250;
    std::uint16_t identifiedInductance = 340;
    // Load-inertia identification: during a run between two positions, the identified ratio
    // (0x1807, hundredths) keeps its value for this many reads, then reads identifiedRatio
    // (0: it never changes, an identification that fails).
    int inertiaReads = 35;
    std::uint16_t identifiedRatio = 0;
    // A jog against a hard stop: while jogging, the load current climbs to stallAmps over stallMs
    // (0 amps: off).
    double stallAmps = 0;
    int stallMs = 1000;
    // Adaptive gain tuning (0x1400 = 1): while the axis runs, the progress (0x1408) rises by one
    // every tuningStepMs of running up to 10, each step changing the tuned parameters.
    int tuningStepMs = 200;
    // Stray frames, the drive answering on meanwhile (a reply leaves at its time, whatever is
    // still to be sent): every lateEvery-th reply leaves lateMs after its time, and every
    // twiceEvery-th reply is sent once more twiceGapMs after it (0: never).
    int lateEvery = 0;
    int lateMs = 0;
    int twiceEvery = 0;
    int twiceGapMs = 0;
    // With gaps listed here, a reply sent twice is sent again one of them after it (drawn with a
    // seed, else in turn), in place of twiceGapMs to twiceGapMaxMs.
    std::vector<int> twiceGapsMs;
    // With a seed other than 0 the stray frames are drawn instead: each reply is late with a
    // chance of 1 in lateEvery, by lateMs to lateMaxMs, and sent twice with a chance of 1 in
    // twiceEvery, twiceGapMs to twiceGapMaxMs after it; a maximum below its minimum is the
    // minimum. The same seed draws the same frames.
    unsigned straySeed = 0;
    int lateMaxMs = 0;
    int twiceGapMaxMs = 0;
    // More stray faults, struck like the late replies (every N-th reply, or with a chance of 1 in
    // N drawn from straySeed; 0: never):
    int notHeardEvery = 0; // the request is not heard: the drive neither acts on it nor answers
    int lostEvery = 0;     // the drive acts on the request, but its reply is lost on the line
    int garbledEvery = 0;  // the reply leaves in its time with one byte changed, so its CRC fails
    // One byte of line noise right before the reply, 0x00 and 0xFF in turn (an RS-485 adapter's
    // direction switch), counted as a garbled reply.
    int noiseByteEvery = 0;
    // The drive hears nothing for deafAfterWriteMs (to deafAfterWriteMaxMs, drawn) after each
    // write's echo, while it stores the value: the requests meanwhile are not heard.
    int deafAfterWriteMs = 0;
    int deafAfterWriteMaxMs = 0;
    // The reply is sent three times, each copy thriceGapMs (to thriceGapMaxMs) after the one before.
    int thriceEvery = 0;
    int thriceGapMs = 0;
    int thriceGapMaxMs = 0;
    // Reply times that vary, in place of turnaroundMs. With replyTimesMs given, each register
    // answers after one of them, always the same one, drawn for the register from replySeed;
    // else with replyMaxMs above replyMinMs each reply comes after a time drawn anew between them.
    std::vector<int> replyTimesMs;
    int replyMinMs = 0;
    int replyMaxMs = 0;
    unsigned replySeed = 0;
    // A reply time that drifts, in place of turnaroundMs: from turnaroundMs up to driftPeakMs and
    // back, in a straight line, over every driftPeriodMs from the drive's start (0: none); it
    // stops with the stray faults (stopStrays).
    int driftPeakMs = 0;
    int driftPeriodMs = 0;
    // A slow mode on top of any reply time: 1 request in slowEvery, drawn from replySeed, is
    // answered after slowMs to slowMaxMs instead, the drive answering the next requests meanwhile
    // (0: never). It is the drive's own pace, so it goes on after stopStrays.
    int slowEvery = 0;
    int slowMs = 0;
    int slowMaxMs = 0;
    // A half-duplex adapter with local echo in front of the drive: every byte the client sends
    // comes back to it at once, before the drive's reply, heard by the drive or not.
    bool echoRequests = false;
    // A device that hands bytes over at once, whatever the baud set: a drive's own USB port shown
    // as a serial port, a virtual serial pair, a serial gateway. Nothing is paced at the baud: the
    // reply leaves whole turnaroundMs after the request is in (set it to a fraction of a ms).
    bool atOnce = false;
    // A USB adapter that hands the bytes it heard to the host only every handOverMs (its latency
    // timer), from the drive's start: a frame may reach the host late, with the next, or in parts.
    int handOverMs = 0;
};

// A stray fault the drive put on the line, in the order they were struck.
struct StrayEvent {
    enum Kind { Late, Repeat, NotHeard, Lost, Garbled };
    Kind kind = Late;
    long reply = 0; // the number of the reply (or unheard request) from the drive's start, from 1
    // When its frame has left, or when the reply was due for a request not heard or a reply lost.
    std::chrono::steady_clock::time_point at{};
};

// What an axis is doing, as a test peeks at it.
struct MotionState {
    double speedRpm = 0;
    double position = 0; // encoder counts
    bool jogging = false;
    bool running = false;
    bool servoOn = false;  // run state 2
    int watchdogTrips = 0; // jogs the watchdog ended
};

// One request as it reached the drive.
struct LoggedRequest {
    std::vector<std::uint8_t> frame;
    std::chrono::steady_clock::time_point arrived; // its last byte
    bool answered = false;
    bool clean = false; // answered as the drive itself answers it, by no fault rule
};

// One record of the fault history, as the history registers present it.
struct FaultRecord {
    std::uint16_t code = 0; // bits 12-15 axis number minus 1, bits 0-11 the fault code
    std::uint32_t value = 0;
    std::int16_t speed = 0;    // rpm
    std::uint16_t current = 0; // 0.01 A
    std::uint16_t voltage = 0; // 0.1 V
    std::uint16_t statusWord1 = 0;
    std::uint16_t statusWord2 = 0;
};

// A fault applied to the reply of a request.
struct Fault {
    enum Kind {
        Silence,
        BadCrc,
        Exception,
        DriveError,
        Truncate,
        Split,
        Late,
        WrongStation,
        StrayByte,
        Reply
    };
    Kind kind = Silence;
    int code = 0;    // Exception, DriveError: the code sent instead of the reply
    int bytes = 0;   // Truncate: bytes of the reply sent; Split, Reply: bytes of the first piece
    int delayMs = 0; // Split, Reply: pause before the rest; Late: extra delay before the reply
    std::vector<std::uint8_t> frame; // Reply: sent instead of the reply, with a CRC appended
                                     // when appendCrc is set
    bool appendCrc = true;
    int period = 1;        // applied to every period-th request the rule sees, from its first
    int onlyRegister = -1; // when set, the rule sees only requests for this register
    int onlyFunction = -1; // when set, the rule sees only requests with this function code
    // Besides: a stray frame (a CRC appended) sent strayMs after the request, whatever becomes of
    // its reply; the drive answers on meanwhile.
    std::vector<std::uint8_t> strayFrame;
    int strayMs = 0;

    // The same fault for every n-th request the rule sees only; the others are answered normally
    // and count as skipped (late replies sprinkled among good ones: late(150).every(3)).
    Fault every(int n) const {
        Fault f = *this;
        f.period = n > 0 ? n : 1;
        return f;
    }

    // The same fault for sampled-data block requests (function 0x7B) only.
    Fault onBlockRequests() const { return onFunction(0x7B); }

    // The same fault for requests that address reg only (functions 0x03, 0x06, 0x10, 0x73,
    // 0x76): other requests are answered normally and count neither as skipped nor as taken.
    Fault onRegister(unsigned reg) const {
        Fault f = *this;
        f.onlyRegister = static_cast<int>(reg & 0xFFFF);
        return f;
    }

    // The same fault for requests with this function code only, e.g. onRegister(0xEC11).onFunction(0x06)
    // for the writes to 0xEC11.
    Fault onFunction(int code) const {
        Fault f = *this;
        f.onlyFunction = code & 0xFF;
        return f;
    }

    static Fault silence() { return make(Silence); }
    static Fault badCrc() { return make(BadCrc); }
    static Fault exception(int code) { return make(Exception, code); }
    static Fault driveError(int code) { return make(DriveError, code); } // 0x7B requests: the 10-byte form
    static Fault truncate(int bytes) { return make(Truncate, 0, bytes); }
    static Fault split(int firstBytes, int gapMs) { return make(Split, 0, firstBytes, gapMs); }
    static Fault late(int delayMs) { return make(Late, 0, 0, delayMs); }
    static Fault wrongStation() { return make(WrongStation); }
    static Fault strayByte() { return make(StrayByte); } // one byte of line noise before the reply
    static Fault reply(std::vector<std::uint8_t> frame, bool appendCrc = true) {
        Fault f = make(Reply);
        f.frame = std::move(frame);
        f.appendCrc = appendCrc;
        return f;
    }
    // The same fault with a stray frame meeting the request: another request's reply, say, sent
    // ms after the request's last byte (late(900).withStray(zeroReply, 64): the reply 0.9 s late,
    // an equal-looking frame at +64 ms).
    Fault withStray(std::vector<std::uint8_t> frame, int ms) const {
        Fault f = *this;
        f.strayFrame = std::move(frame);
        f.strayMs = ms;
        return f;
    }
    // A reply fault's frame sent in two pieces, gapMs apart.
    Fault inPieces(int firstBytes, int gapMs) const {
        Fault f = *this;
        f.bytes = firstBytes;
        f.delayMs = gapMs;
        return f;
    }

private:
    static Fault make(Kind kind, int code = 0, int bytes = 0, int delayMs = 0) {
        Fault f;
        f.kind = kind;
        f.code = code;
        f.bytes = bytes;
        f.delayMs = delayMs;
        return f;
    }
};

// A fault of the sampling stream, applied to frames counted from the stream's start (0).
struct StreamFault {
    enum Kind {
        CorruptPayload,   // one payload byte changed after the byte sum was made
        Drop,             // `count` frames lost on the line (their time passes, nothing is sent)
        Garbage,          // `count` bytes of noise before the frame
        WrongStation,     // the frame carries another station's address
        PatternInPayload, // the frame's payload holds the sync pattern
        Burst,            // `count` frames back to back at line speed, whatever the period
    };
    Kind kind = CorruptPayload;
    long frame = 0;
    int count = 1;
};

class DriveModel;

inline constexpr long kRingAuto = -1;

class DriveSim {
public:
    static constexpr int kForever = -1;

    explicit DriveSim(Config config = {});
    ~DriveSim();
    DriveSim(const DriveSim&) = delete;
    DriveSim& operator=(const DriveSim&) = delete;

    // Opens the pty and starts serving it. False with a reason for an unknown model, a parameter
    // database that cannot be read or is not one, or a pty that cannot be had.
    bool start(std::string* error = nullptr);
    void stop();
    const std::string& slavePath() const { return m_slavePath; }
    const Config& config() const { return m_config; }
    int typeCode() const;

    // Drive state, for a known model before or after start(). Unknown holding registers read 0
    // and keep what is written.
    std::uint16_t reg(unsigned address) const;
    void setReg(unsigned address, std::uint16_t value);
    void setReg32(unsigned address, std::uint32_t value); // low word at address
    // A parameter register with limits, compared signed when min is negative: writes outside
    // them answer exception 3. A hidden one answers exception 2 until the access code was
    // written.
    void defineParameter(unsigned address, int width, long long min, long long max, long long value,
                         bool hidden = false);
    void defineObject(unsigned index, unsigned subIndex, int width, std::uint32_t value);
    std::uint32_t object(unsigned index, unsigned subIndex) const;
    int currentAxis() const;
    void raiseFault(int code, int axis = 0); // sets the fault registers and adds a history record
    void setRunState(int state, int axis = 0);
    // The next identification run of an axis (the current one when -1) reports failure (status
    // 1); storeIdentification makes an axis report its values stored (status 3).
    void failNextIdentification(int axis = -1);
    void storeIdentification(int axis = -1);
    void setFaultHistory(int axis, std::vector<FaultRecord> records); // most recent first
    void setWriteLock(bool locked);
    void setCaptureData(std::vector<std::uint8_t> bytes); // single-shot blocks and stream payloads
    // The recorded blocks, ready at once. Without them a recording holds, for point p of a
    // channel of code c, sampleValue(c, p, 16) high byte first.
    void setRecordingData(std::vector<std::uint8_t> bytes);
    std::vector<std::uint8_t> recordingSetup() const; // the last raw write to 0x6000
    void startStream(int intervalMs = 0);             // 137-byte frames, back to back when the interval is 0
    void stopStream();
    bool streaming() const;

    // Sampling. Writing 1 to the control register starts what the configuration block holds: a
    // single shot (kinds 0-4, 10) builds its buffer from the block (captureBuffer) and reports
    // status 1 until ready, then 2; a stream (kinds 5-9, 15) sends frames of that layout, one per
    // s × period / rate seconds. Writing 2 aborts a capture and stops a stream after its frame.
    void fireTrigger(); // a capture waiting for its trigger takes it now
    // The second ring position a capture reports (kRingAuto: a quarter of the ring past the
    // first); any value, in or out of the ring.
    void setSecondRingPosition(long position);
    // Reading the register answers exception 2 (an unreadable sample rate or baud index).
    void setUnreadable(unsigned address, bool unreadable = true);
    void setStreamSequenceStart(std::uint8_t sequence); // the next stream's first sequence byte
    void injectStreamFault(const StreamFault& fault);   // for every stream until cleared
    void clearStreamFaults();

    // Faults: the rule applies to `times` requests (kForever: all) after the next
    // `afterRequests` ones were answered normally. Rules are taken in the order given.
    void injectFault(const Fault& fault, int afterRequests = 0, int times = 1);
    void clearFaults();

    // The stray faults struck so far, and the time the last of them is over (a time_point of 0
    // when none was struck). stopStrays strikes none from now on; frames already due still go.
    std::vector<StrayEvent> strayEvents() const;
    std::chrono::steady_clock::time_point lastStrayAt() const;
    void stopStrays();

    // The longest the drive paused between two bytes of one reply since clearPauses, in ms (a
    // split reply's own pause counts too). A thread held up on a busy machine pauses a reply that
    // a drive sends back to back: a test whose shape needs that can tell it did not get it.
    double longestPauseMs() const;
    void clearPauses();

    // Traffic: every frame with a good CRC that reached the drive, in order (the last few
    // thousand).
    std::vector<std::vector<std::uint8_t>> requests() const;
    void clearRequests();

    // The same with each request's arrival time and whether it was answered.
    std::vector<LoggedRequest> requestLog() const;
    // How many of the requests in requestLog() the drive is done with: answered to the last byte
    // of the reply, or left unanswered. A client that retries waits for this to catch up, so that
    // no late reply to an earlier try can pass for the answer to the next request.
    std::size_t requestsHandled() const;

    // Motion: the axis (the current one when -1) moved on to now; a load current in A that adds
    // to the current the axis draws.
    MotionState motion(int axis = -1) const;
    void setLoadCurrent(double amps, int axis = -1);
    // Puts the axis (the current one when -1) at a position, standing.
    void placeAxis(double counts, int axis = -1);

    // One line per request and reply, for the command's --verbose.
    void setTrace(bool on) { m_trace = on; }

private:
    using Clock = std::chrono::steady_clock;
    struct Rule {
        Fault fault;
        int skip;
        int times;
        long seen = 0; // requests the rule saw after its skip, for Fault::every
    };

    void serve();
    void takeFrames(Clock::time_point lastByte, bool lineIdle);
    void answer(const std::vector<std::uint8_t>& frame, Clock::time_point lastByte);
    bool pickFault(const std::vector<std::uint8_t>& frame, Fault& fault);
    void transmit(const std::vector<std::uint8_t>& bytes, Clock::time_point firstDue, std::size_t splitAt = 0,
                  int gapMs = 0);
    void sendStreamFrame();
    // Sends the scheduled replies that are due, in the order of their time.
    void sendScheduled();
    // When a reply struck by a stray option of 1 in every is due: minMs (to maxMs when drawn)
    // after `after`; nothing when this reply is not struck.
    std::optional<Clock::time_point> strayAt(int every, int minMs, int maxMs, Clock::time_point after);
    bool struck(int every, long reply);
    int drawMs(int minMs, int maxMs);
    int twiceGapMs();
    // Writes bytes to the client at once (those nobody reads are lost).
    void writeLine(const std::uint8_t* bytes, std::size_t n);
    bool straysConfigured() const;
    // Whether replies wait in m_scheduled for their time while the drive answers on.
    bool answersOn() const;
    double replyTimeMs(int reg);
    void recordStray(StrayEvent::Kind kind, Clock::time_point at, std::size_t bytes = 0);
    bool sleepUntil(Clock::time_point when);
    void wake();
    double byteMs() const;     // a byte's time on this line: 0 on a device that answers at once
    double lineByteMs() const; // a byte's time at the baud

    Config m_config;
    std::unique_ptr<DriveModel> m_model;
    std::string m_databaseError; // why the configured parameter database was not taken
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Rule> m_rules;
    std::vector<std::vector<std::uint8_t>> m_requests;
    std::vector<LoggedRequest> m_log;
    std::vector<std::uint8_t> m_rx;
    bool m_stopping = false;
    std::atomic<bool> m_trace{false};
    Clock::time_point m_silentUntil{};
    Clock::time_point m_deafUntil{}; // storing a write (serve thread only)
    long m_noiseBytes = 0;           // noise bytes sent (serve thread only)
    Clock::time_point m_nextStreamFrame{};
    bool m_wasStreaming = false; // serve thread only
    // Replies waiting for their time when the drive sends stray frames, and the replies counted
    // for them (serve thread only).
    std::multimap<Clock::time_point, std::vector<std::uint8_t>> m_scheduled;
    long m_replies = 0;
    std::uint64_t m_strayDraw = 0; // the state of the seeded draws (serve thread only)
    std::uint64_t m_replyDraw = 0; // ... of the reply times drawn per reply (serve thread only)
    std::atomic<bool> m_straysStopped{false};
    Clock::time_point m_startedAt = Clock::now(); // the drive's start, for a drifting reply time
    std::vector<StrayEvent> m_strays;
    std::size_t m_handled = 0;
    std::atomic<long long> m_longestPauseUs{0};

    int m_master = -1;
    int m_slaveHold = -1; // keeps the slave side alive between clients
    int m_wakeFd = -1;
    std::string m_slavePath;
    std::thread m_thread;
};

// How long after its start a recording with this set-up (the bytes written to 0x6000) is ready,
// in ms, at the sampling frequency f (Hz): the configured time, or the trigger delay plus
// (1 - pre-trigger / 100) x 1000 points x period x 1000 / f.
double recordingMs(const Config& config, const std::vector<std::uint8_t>& setup, unsigned frequency);

// Register contents as drives hold them: runs of 1 to maxRun equal values, about zeroPercent in
// 100 of the runs 0 and the others a value of their own, drawn from seed.
std::vector<std::uint16_t> driveLikeValues(int count, int zeroPercent, int maxRun, unsigned seed);

// The type code a model reports at 0x3D06, or -1 for an unknown model or axis count.
int typeCodeOf(const std::string& model, int axes);

// The file name of a model's parameter database, e.g. KX520B_Params.mdb, or KX620B4_Params.mdb
// for a KX620B with four axes; empty for an unknown model or axis count.
std::string databaseFileOf(const std::string& model, int axes);

} // namespace drivesim
