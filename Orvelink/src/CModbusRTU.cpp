#include "Orvelink.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr int kBufferSize = 100;
constexpr int kMultiBufferSize = 255;
constexpr int kRegisterWindowMs = 100;
constexpr int kSamplingWindowMs = 200;
// Extra time on top of a reply's own wire time, for the drive's turnaround and the host.
constexpr int kWindowMarginMs = 20;

constexpr unsigned char kReadHolding = 0x03;
constexpr unsigned char kWriteSingle = 0x06;
constexpr unsigned char kWriteMultiple = 0x10;
constexpr unsigned char kReadAxis = 0x73;
constexpr unsigned char kWriteAxis = 0x76;
constexpr unsigned char kReadObject = 0xA3;
constexpr unsigned char kObjectException = 0x23; // 0xA3 with bit 7 cleared
constexpr unsigned char kWriteObject = 0xA6;
constexpr unsigned char kSampling = 0x7B;
constexpr unsigned char kSamplingBlock = 0xAD;
constexpr unsigned char kSamplingError = 0xFB;
constexpr int kObjectReplyMax = 9;
constexpr int kSampleReplyLength = 137;
constexpr int kSampleErrorLength = 10;
constexpr int kSampleDataLength = 128;
constexpr int kMaxRawBytes = 94;
constexpr int kBlockWaitMs = 2000;
constexpr int kBlockPollMs = 5;
constexpr int kBlockIdleMs = 30;     // a reply that stops growing this long has ended
constexpr milliseconds kBurstGap{5}; // bytes this far apart belong to different frames
constexpr int kBlockReplyMax = 126;
constexpr int kRawWritePauseMs = 32; // after the wire time of a raw write, before its reply is read
constexpr int kBlockPauseMs = 30;    // after the wire time of a block request, before polling
constexpr int kLowWordFirst = 1;     // the word order that puts the low word first

constexpr std::array<std::uint16_t, 256> kCrcTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}();

void appendCrc(unsigned char* frame, int length) {
    const unsigned short crc = CModbusRTU::CalcCrc16(frame, length);
    frame[length] = static_cast<unsigned char>(crc & 0xFF);
    frame[length + 1] = static_cast<unsigned char>(crc >> 8);
}

void putWord(unsigned char* at, unsigned long word) {
    at[0] = static_cast<unsigned char>((word >> 8) & 0xFF);
    at[1] = static_cast<unsigned char>(word & 0xFF);
}

unsigned long word(const unsigned char* at) {
    return static_cast<unsigned long>(at[0]) << 8 | at[1];
}

// A 32-bit value in two registers; word order not 0 puts the low word first.
void putValue32(unsigned char* at, unsigned long value, int wordOrder) {
    const unsigned long high = (value >> 16) & 0xFFFF;
    const unsigned long low = value & 0xFFFF;
    putWord(at, wordOrder != 0 ? low : high);
    putWord(at + 2, wordOrder != 0 ? high : low);
}

unsigned long value32(const unsigned char* at, int wordOrder) {
    return wordOrder != 0 ? word(at + 2) << 16 | word(at) : word(at) << 16 | word(at + 2);
}

// Station, function and register: the first four bytes of every register request.
void putHead(unsigned char* request, unsigned char station, unsigned char function, unsigned int reg) {
    request[0] = station;
    request[1] = function;
    putWord(request + 2, reg);
}

// The 8-byte request of most functions: the head, one more word (count, value, sub-index, block) and CRC.
void putRequest(unsigned char* request, unsigned char station, unsigned char function, unsigned int reg,
                unsigned long field) {
    putHead(request, station, function, reg);
    putWord(request + 4, field);
    appendCrc(request, 6);
}

bool isDriveError(const unsigned char* reply) {
    return reply[2] == 0x80 && reply[3] == 0x01;
}

unsigned long driveErrorCode(const unsigned char* reply) {
    return word(reply + 4);
}

// Sleeps in ppoll on the device until bytes arrive or the deadline passes.
void waitForInput(CSeriesPort& port, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return;
    const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                           static_cast<long>(left.count() % 1000000000)};
    pollfd p{port.m_hComm, POLLIN, 0};
    if (::ppoll(&p, 1, &timeout, nullptr) > 0 && !(p.revents & POLLIN))
        std::this_thread::sleep_for(milliseconds(1)); // a hung-up line: do not spin
}

// When a frame's first byte was seen queued, and how many bytes were then (more: it began sooner).
struct Seen {
    Clock::time_point at{};
    int queued = 0;
};

// Waits until count bytes are queued or the deadline, false if the port failed; sets an unset firstSeen.
bool waitForBytes(CSeriesPort& port, int count, Clock::time_point deadline, Seen* firstSeen = nullptr) {
    for (;;) {
        const int queued = port.QueryBuffer();
        if (queued < 0)
            return false;
        if (queued > 0 && firstSeen && firstSeen->at == Clock::time_point{})
            *firstSeen = {Clock::now(), queued};
        if (queued >= count || Clock::now() >= deadline)
            return true;
        waitForInput(port, deadline);
    }
}

// How long the frame that starts with these bytes is, or fallback while that cannot be told yet.
using FrameLength = int (*)(const unsigned char* reply, int length, int fallback);

// A drive error frame answering a one-register read is 8 bytes, one more than the value reply.
int singleReadLength(const unsigned char* reply, int length, int fallback) {
    return length >= 4 && isDriveError(reply) ? 8 : fallback;
}

// An object reply is 7 or 9 bytes by its byte count; its exception form is 5.
int objectReplyLength(const unsigned char* reply, int length, int fallback) {
    return length >= 2 && reply[1] == kObjectException ? 5 : length >= 3 ? 5 + reply[2] : fallback;
}

constexpr int kExceptionLength = 5; // station, function | 0x80, code, CRC

// Whether the bytes are exactly an exception reply to the request (station, function | 0x80, CRC).
bool isExceptionReply(const unsigned char* reply, int length, const unsigned char* request) {
    return length == kExceptionLength && reply[0] == request[0] && reply[1] == (request[1] | 0x80) &&
           CModbusRTU::CheckCrc(reply, length);
}

// The gap that ends a frame: 3.5 characters of 11 bits.
microseconds frameGap(const CSeriesPort& port) {
    return microseconds(port.m_nBaud > 0 ? 38500000LL / port.m_nBaud : 2000);
}

// How long length bytes take on the line: 11 bits each.
microseconds wireTime(const CSeriesPort& port, int length) {
    return microseconds(port.m_nBaud > 0 ? 11000000LL * length / port.m_nBaud : 0);
}

// When a frame's first byte came: one seen arriving behind queued bytes began their wire time sooner.
Clock::time_point firstByteAt(const CSeriesPort& port, const Seen& seen, int length) {
    return seen.queued < length ? seen.at - wireTime(port, std::max(seen.queued - 1, 0)) : seen.at;
}

unsigned short frameCrc(const unsigned char* frame, int length) {
    return static_cast<unsigned short>(frame[length - 2] | frame[length - 1] << 8);
}

bool isWriteFunction(unsigned char f) {
    return f == kWriteSingle || f == kWriteMultiple || f == kWriteAxis;
}

bool namesRequest(const unsigned char* header, unsigned char station, unsigned char function) {
    const unsigned char f = header[1];
    return header[0] == station &&
           (f == function || f == (function | 0x80) || (function == kReadObject && f == kObjectException));
}

// An even-length reply (a write's echo, a drive error frame) may be read one byte late.
bool answersRequest(const unsigned char* reply, int length, unsigned char station, unsigned char function) {
    return namesRequest(reply, station, function) ||
           (length % 2 == 0 && namesRequest(reply + 1, station, function));
}

bool isAnswer(const unsigned char* reply, int length, const unsigned char* request) {
    return CModbusRTU::CheckCrc(reply, length) && answersRequest(reply, length, request[0], request[1]);
}

struct Exchange {
    unsigned char* request;
    int requestLength;
    bool quarterDelay; // sleep a quarter of the frame delay before waiting
    int waitBytes;     // the wait ends when this many bytes are queued
    int replyBytes;    // the longest reply expected, for the window
    int windowMs;      // the fixed window
    FrameLength frameLength = nullptr;
};

// Collects one reply until the deadline, and on until a frame that began is whole.
int collect(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity,
            Clock::time_point deadline, Seen* firstSeen) {
    // A refusal is shorter than the reply: once its bytes are in, the window is not waited out.
    bool alive = waitForBytes(port, std::min(x.waitBytes, kExceptionLength), deadline, firstSeen);
    // A one-register write's echo is read alone: a stream it started stays queued for its reader.
    const bool oneWrite = x.requestLength == 8 && isWriteFunction(x.request[1]);
    const int firstRead = oneWrite ? std::min(capacity, x.waitBytes) : capacity;
    int n = port.ReadData(reply, firstRead);
    if (isExceptionReply(reply, n, x.request))
        return n;
    if (n > 0 && n < x.waitBytes)
        deadline = std::max(deadline, Clock::now() + wireTime(port, x.waitBytes - n) + kBurstGap);
    if (n < x.waitBytes && alive) {
        alive = waitForBytes(port, x.waitBytes - n, deadline);
        n += port.ReadData(reply + n, firstRead - n);
    }
    // Such an echo may come behind a stream's tail the write stopped: read on for it.
    if (oneWrite && alive && n >= x.waitBytes && !CModbusRTU::CheckCrc(reply, n)) {
        while (n < capacity && waitForBytes(port, 1, Clock::now() + kBurstGap) && port.QueryBuffer() > 0)
            n += port.ReadData(reply + n, capacity - n);
        return n;
    }
    if (!x.frameLength)
        return n;
    bool oneMore = false;
    for (;;) {
        int whole = std::min(x.frameLength(reply, n, x.waitBytes), capacity);
        // A whole frame whose CRC fails may be one byte late: its last byte gets a burst gap.
        if (n >= whole && !oneMore && n % 2 == 1 && n < capacity && alive &&
            !CModbusRTU::CheckCrc(reply, n)) {
            oneMore = true;
            deadline = std::min(deadline, Clock::now() + kBurstGap);
            whole = n + 1;
        }
        // A whole frame read with the start of the next: the next is put back, a frame of its own.
        if (n > whole && CModbusRTU::CheckCrc(reply, whole) && !CModbusRTU::CheckCrc(reply, n)) {
            port.UnreadData(reply + whole, n - whole);
            return whole;
        }
        if (n >= whole || !alive || Clock::now() >= deadline)
            return n;
        alive = waitForBytes(port, whole - n, deadline);
        n += port.ReadData(reply + n, capacity - n);
    }
}

bool isBlockReplyLength(int n) {
    return n == 5 || n == 8 || n == 46 || n == 86 || n == 126;
}

// --- The line between requests ------------------------------------------------------------
// A Modbus reply names no request: a reply sent late or twice passes every check of a later request asking as
// many bytes, and a read's reply names no register. So every frame heard belongs to one request, and one that
// two requests could own is taken by neither. A frame answering the request is doubtful (see doubtful) while
// another request's reply is owed, or when it repeats a frame heard within kAgainLimitMs other than this
// request's own reply since the last write to its registers (for a write: an identical write's echo). The
// drive's reply times (the shortest and latest of its last replies, send to first byte; a host sees a frame
// late, never early) then give each frame one of four outcomes:
// 1. Taken at once: one not doubtful and not early; a doubtful one that no second frame followed while it was
//    listened past; an early one alone on a quiet line (a drive answering sooner).
// 2. Dropped as early (before the request crossed the line, or sooner than the shortest time by over the
//    spread; a write's echo only when doubtful): the reply still waited for, twice at most. One left alone
//    fails the request, owing no reply; three in a row alone before it crossed have the times learnt anew.
// 3. Refused once: kept as its reply and the request sent again, which takes the same bytes (a register
//    answered later) or its own reply. Refused are a doubtful frame after the longest time, its margin and a
//    host's slack; a read's doubtful frame on guard, while a reply is owed, or a one-register read back
//    giving the value the write replaced; a write's doubtful echo on guard. Sent again at once when nothing
//    of it can be in flight, else once the line is quiet. One not given back was a stray.
// 4. Listened past: a doubtful frame, to the longest time and its margin, and a frame's gap and a host's
//    slack past its end (where it ended before the longest time, or on a line that showed a stray). A second
//    frame refuses both, kept. A steady drive's equal replies pay nothing.
// Between requests:
// - Owed replies: a request unanswered by a drive heard lately owes its reply for kLateLimitMs. Before
//   another request to the station the line is waited quiet until it came or cannot come; one heard meanwhile
//   is the retry's, then not sent (a write is confirmed by its own echo only). Late replies within
//   kLateWindowMaxMs have every reply waited that long for a while (not one behind an answered retry). Once
//   kLostToTrust owed replies in a row never came (no frame unasked since), a retry's reply leaves none owed.
// - Strays: every frame between requests but an owed reply, and whole frames beside a write's echo, put the
//   line on guard for a while (see warn), and so does its drive's slow mode. A stream's tail is no stray.
// - Noise: bytes too few for any reply (an RS-485 adapter's direction switch) put it on no guard; a reply
//   spoilt by noise ahead of it is asked again at once.
// - A drive that sends every reply twice (see countCopy): its copy is no stray (refused where it meets the
//   next request, it still counts), however late a host or adapter handed it over (see copiesLastFrame); it
//   is waited for and dropped before the next request.
// - An adapter's local echo: the request's copy ahead of the reply is dropped (see dropLocalEcho).
// - A device that answers at once (a drive's USB port, a virtual pair, a gateway) answers before the request
//   crossed the line, as its reply times show; a write's copy alone is its echo.
// What the line cannot show: a doubtful frame within the reply times on a line off guard while the own reply
// is missing or held back past them, from a drive whose replies all came within kListenMarginMs of the
// latest. A repeat equal to the own reply changes nothing.

using Line = CSeriesPort::LineState;

constexpr int kLateLimitMs = 2500;          // later than this no reply is waited for
constexpr int kAgainLimitMs = kLateLimitMs; // a frame heard may come again this long
constexpr int kSettleLimitMs = 3000;  // a line that never goes quiet (a running stream) is not waited out
constexpr milliseconds kWary{4000};   // a stray frame keeps the line on guard this long at least
constexpr int kWaryPauses = 3;        // ... and this many of its longest recent pauses between strays,
constexpr int kWaryPauseMax = 32;     // ... each counted up to this many requests
constexpr int kStreamTailMs = 1000;   // a stream's bytes may still come this long after its last drain
constexpr int kListenMarginMs = 20;   // the most the spread of reply times adds to the longest
constexpr int kEarlyFloorUs = 1000;   // early: this much too soon (or usual/8, or the spread)
constexpr int kHostSlackUs = 200;     // a host's delay in reading bytes that came on time
constexpr int kLateWindowMaxMs = 400; // late replies within this have every reply waited so long,
constexpr milliseconds kLateWindowKeep{30000}; // ... for this long after the last
constexpr int kMinReplySamples = 3;            // replies seen before a station's reply times are trusted
constexpr int kLatestRank = 3;                 // the longest reply time but two is the latest
constexpr std::size_t kTakenLimit = 4096;      // replies kept at most, whatever the pace
constexpr int kEchoDoubts = 3;                 // writes that show a line echoes nothing, in a row
constexpr int kEarlyAloneToRelearn = 3;        // requests that show a line is not timed by the wire
constexpr int kLostToTrust = 2;                // owed replies lost in a row: a drive answers nothing late
constexpr int kCopiesToTrust = 4;              // requests in a row whose frames came twice: a twice-sender
constexpr int kCopyMisses = 3;                 // ... until this many in a row came alone
constexpr int kCopiesApart = 16;               // requests between copies that make them no one drive's habit

int usBetween(Clock::time_point from, Clock::time_point to) {
    const auto us = std::chrono::duration_cast<microseconds>(to - from).count();
    return static_cast<int>(std::clamp<long long>(us, 0, 1000LL * kLateLimitMs));
}

// A sign of strays: on guard kWary, and for kWaryPauses times the longest recent stray pause in requests.
void warn(Line& line, Clock::time_point at) {
    Line::Guard& g = line.guard;
    if (g.lastStrayAt == Clock::time_point{} || line.sends - g.straySend > kCopiesApart) {
        line.guardBeforeBurst = g;
        line.burstFrom = line.sends;
    }
    if (g.lastStrayAt != Clock::time_point{} && at - g.lastStrayAt >= milliseconds(kRegisterWindowMs)) {
        const int pause = static_cast<int>(std::min<long long>(line.sends - g.straySend, kWaryPauseMax));
        g.strayRequests = std::max(pause, g.strayRequests - g.strayRequests / 8);
    }
    g.lastStrayAt = std::max(g.lastStrayAt, at);
    g.straySend = line.sends;
}

bool onGuard(const Line& line, Clock::time_point at) {
    return (line.guard.lastStrayAt != Clock::time_point{} && at < line.guard.lastStrayAt + kWary) ||
           line.sends - line.guard.straySend < kWaryPauses * line.guard.strayRequests;
}

// The station's reply times in us (-1 while too few): usual, the shortest (a busy host only delays);
// latest, the longest but one in eight (two at most: a host held up now and then); longest.
struct ReplySpan {
    int usual = -1, latest = -1, longest = -1;
};
ReplySpan replyTimesOf(const Line& line, unsigned char station) {
    const Line::ReplyTimes& t = line.replyTimes[station];
    if (t.count < kMinReplySamples)
        return {};
    std::array<int, Line::kReplySamples> us = t.us;
    const auto end = us.begin() + t.count;
    std::sort(us.begin(), end, std::greater<>());
    return {*(end - 1), us[static_cast<size_t>(std::clamp(t.count / 8, 1, kLatestRank) - 1)], us[0]};
}

void noteReplyTime(Line& line, unsigned char station, int us) {
    Line::ReplyTimes& t = line.replyTimes[station];
    t.us[static_cast<size_t>(t.next)] = us;
    t.next = (t.next + 1) % Line::kReplySamples;
    t.count = std::min(t.count + 1, Line::kReplySamples);
}

// Keeps a frame heard as the reply to request (the last one when not given), to know its repeats by.
void noteTaken(Line& line, const unsigned char* frame, int length, Clock::time_point at,
               const std::array<unsigned char, 16>* request = nullptr) {
    while (!line.taken.empty() &&
           (at - line.taken.front().at > milliseconds(kAgainLimitMs) || line.taken.size() >= kTakenLimit))
        line.taken.pop_front();
    line.taken.push_back(
        {at, length, frameCrc(frame, length), request ? *request : line.lastRequest, line.sends});
}

// The latest frame heard before `at` that this one repeats (CRC, length), to `request` if given.
const Line::Taken* repeated(const Line& line, const unsigned char* frame, int length, Clock::time_point at,
                            const std::array<unsigned char, 16>* request = nullptr) {
    const unsigned short crc = frameCrc(frame, length);
    const Line::Taken* found = nullptr;
    for (const Line::Taken& t : line.taken)
        if (t.length == length && t.crc == crc && t.at < at && at - t.at <= milliseconds(kAgainLimitMs) &&
            (!request || t.request == *request) && (!found || t.at > found->at))
            found = &t;
    return found;
}

bool isRetry(const Line& line) {
    return line.lastLength == line.failedLength && line.lastRequest == line.failedRequest;
}

// How long after a frame its copy may come: kListenMarginMs, or a twice-sender's copies' gap twice (a copy
// read with its frame seems to come at once) where longer: a host held up sees a copy late.
Clock::duration copyTime(const Line& line) {
    const Clock::duration margin = milliseconds(kListenMarginMs);
    return line.copyRun < kCopiesToTrust
               ? margin
               : std::max<Clock::duration>(2 * line.copyGap + microseconds(kEarlyFloorUs), margin);
}

// Counts, once per request `exchange`, the copy come `gap` after a frame heard at `at`.
void countCopy(Line& line, long long exchange, Clock::time_point at, Clock::duration gap) {
    if (exchange <= line.copiedExchange)
        return;
    const auto us = std::chrono::duration_cast<microseconds>(gap);
    line.copyRun = exchange == line.copiedExchange + 1 ? line.copyRun + 1 : 1;
    // Its copies were no strays: the guard goes back to before the run, or the burst right ahead of it.
    Line::Guard& before = line.guardBeforeCopies;
    if (line.copiedExchange == 0 || exchange - line.copiedExchange > kCopiesApart)
        before = exchange - line.burstFrom <= 2 ? line.guardBeforeBurst : line.guard;
    else if (line.copyRun == kCopiesToTrust)
        line.guard = before;
    line.copyGap = line.copyRun == 1 ? us : std::max(us, (3 * line.copyGap + us) / 4);
    line.copiedAt = at;
    line.copiedExchange = exchange;
    line.copyMisses = 0;
}

// Whether a frame heard at `at`, repeating `earlier`, is a copy (counted): of the last frame heard, or for a
// twice-sender of a frame of the last two requests, however late a busy host saw it.
bool copiesLastFrame(Line& line, const Line::Taken* earlier, Clock::time_point at) {
    if (!earlier || at <= earlier->at)
        return false;
    const bool timed = earlier == &line.taken.back() && at - earlier->at <= copyTime(line);
    if (!timed && (line.copyRun < kCopiesToTrust || line.sends - earlier->exchange > 1))
        return false;
    // A copy seen late says nothing of the drive's gap.
    countCopy(line, earlier->exchange, earlier->at, timed ? at - earlier->at : Clock::duration(line.copyGap));
    return true;
}

// Judges and keeps a frame the request does not take: an owed reply (unless it repeats another request's) or
// a stray. True when no sign of strays: the unanswered request's own reply in the late window, or a copy.
bool strayFrame(Line& line, const unsigned char* frame, int length, Clock::time_point at) {
    const Line::Taken* earlier = repeated(line, frame, length, at);
    const bool owedHere =
        line.owed > 0 && (!earlier || repeated(line, frame, length, at, &line.failedRequest));
    if (!owedHere && copiesLastFrame(line, earlier, at) && line.copyRun >= kCopiesToTrust)
        return true;
    // Any other frame may be a late reply: the drive may still answer.
    line.lostReplies = 0;
    if (!owedHere) {
        warn(line, at);
        if (!earlier)
            noteTaken(line, frame, length, at);
        return false;
    }
    noteTaken(line, frame, length, at, &line.failedRequest);
    const int lateMs = static_cast<int>(std::chrono::duration_cast<milliseconds>(at - line.owedSend).count());
    if (lateMs <= kLateWindowMaxMs && !line.owedAnswered) {
        line.lateReplyMs =
            at - line.lateReplyAt > kLateWindowKeep ? lateMs : std::max(line.lateReplyMs, lateMs);
        line.lateReplyAt = at;
    }
    const bool itsOwn =
        isWriteFunction(line.failedRequest[1])
            ? length == 8 && line.failedLength >= 8 && std::memcmp(frame, line.failedRequest.data(), 6) == 0
            : !line.owedOthers && line.failedLength >= 2 &&
                  answersRequest(frame, length, line.failedRequest[0], line.failedRequest[1]);
    if (!earlier && itsOwn && length <= static_cast<int>(line.lateReply.size())) {
        std::memcpy(line.lateReply.data(), frame, static_cast<size_t>(length));
        line.lateLength = length;
    }
    if (--line.owed == 0)
        line.owedOthers = false;
    return itsOwn && lateMs <= kLateWindowMaxMs;
}

bool isNoise(int length) {
    return length < kExceptionLength;
}

// Drops what came while no reply is waited for, judging every whole frame in it.
int dropStale(CSeriesPort& port, Clock::time_point now) {
    Line& line = port.m_line;
    unsigned char chunk[256];
    int dropped = 0;
    bool stray = false;
    const bool streamTail = now - line.streamAt <= milliseconds(kStreamTailMs);
    const auto partEnd = now + wireTime(port, static_cast<int>(line.heard.size())) + kBurstGap;
    for (;;) {
        int n = port.ReadData(chunk, sizeof chunk);
        if (n <= 0 && line.heardLength > 0 && dropped > 0 && Clock::now() < partEnd) {
            waitForInput(port, std::min(partEnd, Clock::now() + kBurstGap));
            n = port.ReadData(chunk, sizeof chunk);
        }
        if (n <= 0)
            break;
        if (dropped == 0 && now - line.lastByte > kBurstGap)
            line.heardFrom = line.heardLength; // a frame starts, or the bytes before go on
        dropped += n;
        if (streamTail || line.heardLength + n > static_cast<int>(line.heard.size()))
            line.heardLength = line.heardFrom = 0;
        for (int i = 0; i < n && !streamTail; ++i) {
            line.heard[static_cast<size_t>(line.heardLength++)] = chunk[i];
            for (const int from : {0, line.heardFrom}) {
                const int length = line.heardLength - from;
                if (length >= 4 && CModbusRTU::CheckCrc(line.heard.data() + from, length)) {
                    stray = !strayFrame(line, line.heard.data() + from, length, now) || stray;
                    line.heardLength = line.heardFrom = 0;
                    break;
                }
            }
        }
    }
    if (dropped > 0) {
        port.m_dwDiscarded += static_cast<unsigned long>(dropped);
        line.lastByte = now;
        if ((stray || !isNoise(line.heardLength - line.heardFrom)) && !streamTail)
            warn(line, now);
    }
    return dropped;
}

// Whether an owed reply may still come and answer another request (or any, if another's is owed).
bool replyOwed(Line& line, bool another, Clock::time_point now) {
    if (line.owed > 0 && now - line.owedSend > milliseconds(kLateLimitMs)) {
        line.owed = 0;
        line.owedOthers = false;
        ++line.lostReplies;
    }
    return line.owed > 0 && (another || line.owedOthers);
}

// Drops input until the line was quiet a reply window and no owed reply can come, or the retry's came.
void settle(CSeriesPort& port, bool another) {
    Line& line = port.m_line;
    const auto start = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        dropStale(port, now);
        if (!another && line.lateLength > 0)
            break;
        auto until = std::max({line.lastByte, line.failedAt}) + milliseconds(kRegisterWindowMs);
        if (replyOwed(line, another, now))
            until = std::max(until, line.owedSend + milliseconds(kLateLimitMs));
        if (now >= until || now - start >= milliseconds(kSettleLimitMs) || port.m_hComm < 0)
            break;
        waitForInput(port, std::min(until, start + milliseconds(kSettleLimitMs)));
    }
    line.unsettled = false;
}

// Waits for a twice-sender's copy of the last frame for dropStale to drop: when it began, or now.
Clock::time_point awaitCopy(CSeriesPort& port) {
    Line& line = port.m_line;
    if (line.copyRun < kCopiesToTrust || line.taken.empty() || line.copiedAt == line.taken.back().at ||
        line.owed > 0)
        return Clock::now();
    Seen seen;
    waitForBytes(port, 1, line.taken.back().at + copyTime(line), &seen);
    if (seen.at == Clock::time_point{}) {
        if (++line.copyMisses >= kCopyMisses)
            line.copyRun = 0;
        return Clock::now();
    }
    const int length = line.taken.back().length;
    waitForBytes(port, length, seen.at + wireTime(port, length) + kBurstGap);
    // Came after that frame, however late a busy host saw the frame.
    return std::max(firstByteAt(port, seen, length), line.taken.back().at + microseconds(1));
}

enum class Sent { Failed, Sent, Confirmed };

// Sends a request once the line is quiet; Confirmed, unsent, for a retry whose late reply came.
Sent sendRequest(CSeriesPort& port, unsigned char* request, int length) {
    Line& line = port.m_line;
    dropStale(port, awaitCopy(port));
    // Another station's reply names its station: the port search's probes wait for none.
    const bool sameStation = line.failedLength == 0 || request[0] == line.failedRequest[0];
    const int kept = std::min(length, static_cast<int>(line.lastRequest.size()));
    const bool another = kept != line.failedLength ||
                         std::memcmp(request, line.failedRequest.data(), static_cast<size_t>(kept)) != 0;
    if (sameStation && (line.unsettled || replyOwed(line, another, Clock::now())))
        settle(port, another);
    if (!another && line.lateLength > 0)
        return Sent::Confirmed; // exchange takes line.lateReply
    line.lateLength = 0;
    // Timed before the write: a thread held up after it must not make a reply look early.
    const auto sendAt = Clock::now();
    if (port.WriteData(request, length) != length)
        return Sent::Failed;
    line.lastSend = sendAt;
    ++line.sends;
    line.ownHeard = false;
    line.retryAtOnce = false;
    line.lastLength = kept;
    line.lastRequest.fill(0); // a shorter request after a longer one compares by its own bytes
    std::memcpy(line.lastRequest.data(), request, static_cast<size_t>(kept));
    return Sent::Sent;
}

// The end of a request sent, with a valid reply (an answer or a refusal) or none.
void endRequest(CSeriesPort& port, bool validReply, bool refusal) {
    Line& line = port.m_line;
    if (isWriteFunction(line.lastRequest[1]) && !refusal) {
        line.lastWriteAt = line.lastSend;
        std::memcpy(line.lastWritten.data(), line.lastRequest.data(), line.lastWritten.size());
    }
    const auto now = Clock::now();
    if (!validReply) {
        // A drive heard lately, or that answered since the last failure, may answer late.
        const bool answered = line.replyTimes[line.lastRequest[0]].count > 0 && line.lastByte > line.failedAt;
        if (!line.ownHeard && (now - line.lastByte <= milliseconds(kLateLimitMs) || answered)) {
            line.owedOthers = line.owedOthers || (line.owed > 0 && !isRetry(line));
            ++line.owed;
            line.owedSend = line.lastSend;
            line.owedAnswered = false;
        }
        line.unsettled = !line.retryAtOnce;
        line.failedAt = now;
        line.failedRequest = line.lastRequest;
        line.failedLength = line.lastLength;
        return;
    }
    line.lastByte = now;
    if (line.owed > 0 && !line.owedOthers && isRetry(line) && line.lostReplies >= kLostToTrust)
        line.owed = 0;
    else if (line.owed > 0) { // it may have been the owed reply: this request's own is owed now
        line.owedSend = line.lastSend;
        line.owedAnswered = true;
        line.unsettled = true;
    }
}

// Ends a request that went out with its outcome: an answer (the caller says so), a refusal or none. The
// caller's error code starts at 0.
class RequestScope {
public:
    RequestScope(CSeriesPort& port, unsigned long& code) : m_port(port), m_code(code = 0) {}
    ~RequestScope() {
        const bool refusal = m_code != 0 && (m_code < ERR_NO_REPLY || m_code > ERR_BAD_LENGTH);
        if (m_port.m_line.lastSend != m_sentBefore) // something was sent
            endRequest(m_port, m_answered || refusal, refusal);
    }
    int answered() { return m_answered = true; }

private:
    CSeriesPort& m_port;
    const unsigned long& m_code;
    const Line::TimePoint m_sentBefore = m_port.m_line.lastSend;
    bool m_answered = false;
};

// How late the drive's late replies came lately, in ms; 0 when none did.
int lateWindowMs(const Line& line) {
    return line.lateReplyMs > 0 && Clock::now() - line.lateReplyAt <= kLateWindowKeep ? line.lateReplyMs : 0;
}

// The wait for a reply: the fixed window, or the reply's wire time, or the late window.
int replyWindowMs(CSeriesPort& port, const Exchange& x) {
    const int late = lateWindowMs(port.m_line);
    return std::max({x.windowMs, port.CalcDelayTime(port.m_nBaud, x.replyBytes) + kWindowMarginMs,
                     late > 0 ? late + kWindowMarginMs : 0});
}

// Sends the request and collects the reply: the bytes read, or -1 when it was not written.
int exchange(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity,
             Seen* firstSeen = nullptr) {
    const Sent sent = sendRequest(port, x.request, x.requestLength);
    if (sent == Sent::Failed)
        return -1;
    if (sent == Sent::Confirmed) {
        Line& line = port.m_line;
        const int n = std::min(line.lateLength, capacity);
        std::memcpy(reply, line.lateReply.data(), static_cast<size_t>(n));
        line.lateLength = 0;
        if (firstSeen)
            *firstSeen = {line.lastSend, 0}; // nothing seen: it came before
        return n;
    }
    if (x.quarterDelay) {
        const auto waitEnd =
            port.m_line.lastSend + milliseconds(port.CalcDelayTime(port.m_nBaud, x.requestLength) / 4);
        // Times the first byte, then sleeps: a queued byte keeps the device readable.
        waitForBytes(port, 1, waitEnd, firstSeen);
        std::this_thread::sleep_until(waitEnd);
    }
    return collect(port, x, reply, capacity, Clock::now() + milliseconds(replyWindowMs(port, x)), firstSeen);
}

// Waits until untilTime for another frame; its bytes in `into` (up to capacity), 0 when none came.
int nextFrame(CSeriesPort& port, const Exchange& x, unsigned char* into, int capacity,
              Clock::time_point untilTime, Seen* firstSeen) {
    *firstSeen = {};
    if (!waitForBytes(port, 1, untilTime, firstSeen) || port.QueryBuffer() <= 0)
        return 0;
    return collect(port, x, into, capacity, Clock::now() + milliseconds(replyWindowMs(port, x)), nullptr);
}

// How far past the latest reply time the own reply may start: the spread, a frame's gap at least.
microseconds replyMargin(const CSeriesPort& port, const ReplySpan& times) {
    if (times.latest < 0)
        return milliseconds(kListenMarginMs);
    const auto spread = microseconds(std::max(times.latest - times.usual, 0));
    return std::clamp<microseconds>(spread, frameGap(port), milliseconds(kListenMarginMs));
}

bool readsLastWrite(const Line& line) {
    const auto registers = [](const unsigned char* request) {
        const unsigned long first = word(request + 2);
        const unsigned char f = request[1];
        const unsigned long count =
            f == kWriteMultiple || f == kReadHolding || f == kReadAxis ? word(request + 4) : 1;
        return std::pair{first, first + std::max(count, 1UL)};
    };
    const auto [readFrom, readTo] = registers(line.lastRequest.data());
    const auto [writeFrom, writeTo] = registers(line.lastWritten.data());
    return line.lastWritten[0] == line.lastRequest[0] && readFrom < writeTo && writeFrom < readTo;
}

// Whether a frame that answers the last request may be another's; repeats gets what it repeats.
bool doubtful(Line& line, const unsigned char* frame, int length, Clock::time_point at, Clock::time_point now,
              const Line::Taken** repeats = nullptr) {
    const Line::Taken* t = repeated(line, frame, length, at);
    if (repeats)
        *repeats = t;
    if (line.failedRequest[0] == line.lastRequest[0] && replyOwed(line, !isRetry(line), now))
        return true;
    if (!t)
        return false;
    // A write's echo repeats its first bytes. (A refusal taken for another's confirms nothing.)
    if (isWriteFunction(line.lastRequest[1]))
        return length >= 6 && std::memcmp(frame, line.lastRequest.data(), 6) == 0 &&
               t->at != line.echoRefusedAt;
    return t->request != line.lastRequest || (t->at < line.lastWriteAt && readsLastWrite(line));
}

// Gives the frame answering the request its outcome; false when it takes none (see ownHeard).
bool listenPast(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity, int& n,
                Seen firstSeen) {
    Line& line = port.m_line;
    const unsigned char station = x.request[0];
    const ReplySpan times = replyTimesOf(line, station);
    const int usual = times.usual;
    // On a UART line no reply begins before the request and a byte crossed it.
    const auto wire = wireTime(port, x.requestLength + 1);
    const bool behindTheWire = usual >= 0 && microseconds(usual) + microseconds(kHostSlackUs) >= wire;
    const auto beforeAnyReply = [&](int took) {
        return behindTheWire && microseconds(took) + microseconds(kHostSlackUs) < wire;
    };
    const auto isEarly = [&](int took) {
        return beforeAnyReply(took) ||
               (usual >= 0 && took < usual - std::max({usual / 8, kEarlyFloorUs, times.latest - usual}));
    };
    const bool write = isWriteFunction(x.request[1]);
    unsigned char next[kMultiBufferSize] = {};
    const int room = std::min(capacity, kMultiBufferSize);
    int took = usBetween(line.lastSend, firstSeen.at);
    // 2. Dropped as early.
    const bool firstDoubt = isEarly(took) && doubtful(line, reply, n, firstSeen.at, Clock::now());
    for (int dropped = 0; (!write || firstDoubt) && isEarly(took); ++dropped) {
        const bool quiet = dropped == 0 && line.owed == 0 && !onGuard(line, firstSeen.at) && !firstDoubt &&
                           !beforeAnyReply(took);
        const auto due = line.lastSend + microseconds(usual) + milliseconds(kListenMarginMs);
        Seen seen;
        const int m = dropped < 2 ? nextFrame(port, x, next, room, due, &seen) : 0;
        line.unsettled = true; // the request's own reply may still come
        if (m <= 0 && quiet) {
            noteReplyTime(line, station, took);
            noteTaken(line, reply, n, firstSeen.at);
            return true;
        }
        strayFrame(line, reply, n, firstSeen.at);
        if (m <= 0 || !isAnswer(next, m, x.request)) {
            line.ownHeard = true;
            if (m <= 0 && line.owed == 0 && !beforeAnyReply(took))
                noteReplyTime(line, station, took);
            else if (m <= 0 && line.owed == 0 && ++line.earlyAlone >= kEarlyAloneToRelearn) {
                line.replyTimes[station] = {};
                line.earlyAlone = 0;
            }
            return false;
        }
        std::memcpy(reply, next, static_cast<size_t>(m));
        n = m;
        firstSeen = seen;
        took = usBetween(line.lastSend, firstSeen.at);
    }
    const auto now = Clock::now();
    const Line::Taken* earlier = nullptr;
    const bool doubt = doubtful(line, reply, n, firstSeen.at, now, &earlier);
    const auto margin = replyMargin(port, times);
    // The latest a reply comes: its reply times, or the late window past the fixed one.
    const int lateMs = lateWindowMs(line);
    const int lateUs = lateMs > x.windowMs ? 1000 * (lateMs + kWindowMarginMs) : 0;
    const int reachUs = times.latest < 0 ? -1 : std::max(times.latest, lateUs);
    // A slow mode may hold the own reply back while a repeat comes in the usual time.
    const bool slowMode = line.guard.lastStrayAt != Clock::time_point{} && times.latest >= 0 &&
                          (times.longest > times.latest + 1000 * kListenMarginMs || lateMs > x.windowMs);
    const bool wary = onGuard(line, now) || slowMode;
    const bool arriving = firstSeen.queued < n;
    const auto frameEnd = firstSeen.at + wireTime(port, n);
    // A host's slack: a frame's gap for a frame seen arriving; a burst gap for one seen whole.
    const auto slack = arriving ? microseconds(frameGap(port)) : kBurstGap;
    const bool pastReach =
        doubt && reachUs >= 0 && microseconds(took) > microseconds(reachUs) + margin + slack;
    const bool nothingInFlight = reachUs >= 0 && took >= reachUs;
    const auto refuse = [&](bool atOnce) {
        if (write)
            line.echoRefusedAt = firstSeen.at;
        line.retryAtOnce = atOnce;
        line.refusedOnce = true;
        return false;
    };
    const auto takeIt = [&] { // 1. Taken. A reply past the fixed window counts in no reply time.
        if (took < 1000 * x.windowMs)
            noteReplyTime(line, station, usBetween(line.lastSend, firstByteAt(port, firstSeen, n)));
        noteTaken(line, reply, n, firstSeen.at);
        line.earlyAlone = 0;
        return true;
    };
    // 3. Refused once. A write that lands twice does no harm, one confirmed that never landed does.
    if (write && !(pastReach || (doubt && wary)))
        return takeIt();
    if (write || pastReach) {
        noteTaken(line, reply, n, firstSeen.at);
        return refuse(nothingInFlight);
    }
    const bool owedCase = line.owed > 0 && (!earlier || earlier->request != line.lastRequest);
    // A one-register read back of a one-register write, and whether it gives the value written.
    const bool oneReadBack = readsLastWrite(line) && line.lastWritten[1] == kWriteSingle &&
                             line.lastRequest[1] == kReadHolding && word(line.lastRequest.data() + 4) == 1 &&
                             n == 7 && reply[2] == 2;
    const bool givesWritten = oneReadBack && word(reply + 3) == word(line.lastWritten.data() + 4);
    // Any reply of this read from before the write (not just the latest frame of its bytes).
    const bool repeatsOldValue = doubt && readsLastWrite(line) &&
                                 std::any_of(line.taken.begin(), line.taken.end(), [&](const Line::Taken& t) {
                                     return t.request == line.lastRequest && t.at < line.lastWriteAt &&
                                            t.length == n && t.crc == frameCrc(reply, n);
                                 });
    const bool readsBack = !givesWritten && repeatsOldValue;
    if (doubt && (wary || owedCase || (oneReadBack && readsBack))) {
        if (earlier) {
            copiesLastFrame(line, earlier, firstSeen.at); // a twice-sending drive's copy still counts
            noteTaken(line, reply, n, firstSeen.at);
        } else {
            strayFrame(line, reply, n, firstSeen.at); // perhaps the reply owed to another request
        }
        return refuse(!owedCase && nothingInFlight);
    }
    // 4. Listened past.
    auto until = usual >= 0 ? line.lastSend + microseconds(usual) + frameGap(port) : now;
    // Had the own reply started by the frame's end and a gap, they would have garbled each other.
    const auto latestStart = line.lastSend + microseconds(std::max(times.latest, took));
    const bool steady = times.latest >= 0 && arriving &&
                        latestStart <= frameEnd + frameGap(port) + microseconds(kEarlyFloorUs);
    if (doubt && !steady)
        until = std::max(until, latestStart + margin + (arriving ? microseconds(0) : wireTime(port, n)));
    const auto spreadMargin = margin > frameGap(port) ? margin : microseconds(0);
    const auto pastItsEnd = now + frameGap(port) + microseconds(kHostSlackUs);
    // A reply due while the drive sent a repeat leaves right behind it; so may a read back's.
    if (doubt && (readsBack || times.latest < 0 ||
                  frameEnd < line.lastSend + microseconds(times.latest) + spreadMargin))
        until = std::max({until, latestStart + margin, pastItsEnd});
    else if (doubt && line.guard.lastStrayAt != Clock::time_point{})
        until = std::max(until, pastItsEnd);
    Seen seen;
    int m = nextFrame(port, x, next, room, until, &seen);
    const auto copiesFirst = [&] {
        return m == n && std::memcmp(next, reply, static_cast<size_t>(n)) == 0 &&
               seen.at - firstSeen.at <= copyTime(line);
    };
    const bool copied = line.copyRun >= kCopiesToTrust && copiesFirst();
    const auto copyAt = seen.at;
    if (copied)
        m = nextFrame(port, x, next, room, until, &seen);
    if (m > 0) {
        const bool firstCopied = copiesLastFrame(line, earlier, firstSeen.at);
        const bool secondCopies = copiesFirst();
        if (secondCopies)
            countCopy(line, line.sends, firstSeen.at, seen.at - firstSeen.at);
        if (!(firstCopied || secondCopies) || line.copyRun < kCopiesToTrust)
            warn(line, now);
        if (isAnswer(next, m, x.request)) {
            if (!earlier)
                noteTaken(line, reply, n, firstSeen.at);
            if (!secondCopies)
                strayFrame(line, next, m, seen.at);
            return refuse(true);
        }
    }
    if (copied)
        countCopy(line, line.sends, firstSeen.at, copyAt - firstSeen.at);
    return takeIt();
}

// Drops an adapter's local echo of the request, reading the reply behind it: a read's copy shows a line that
// echoes, a read's reply alone one that does not. On a line that showed neither a write's copy is the
// adapter's if it came before the request crossed and the same bytes follow. False if none.
bool dropLocalEcho(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity, int& n,
                   Seen& firstSeen) {
    Line& line = port.m_line;
    const int length = x.requestLength;
    if (n < 4 || length > capacity ||
        std::memcmp(reply, x.request, static_cast<size_t>(std::min(n, length))) != 0)
        return false;
    const auto deadline = line.lastSend + milliseconds(replyWindowMs(port, x));
    while (n < length && !CModbusRTU::CheckCrc(reply, n) &&
           waitForBytes(port, length - n,
                        std::max(deadline, Clock::now() + wireTime(port, length - n) + kBurstGap)) &&
           port.QueryBuffer() > 0)
        n += port.ReadData(reply + n, length - n);
    if (n < length || std::memcmp(reply, x.request, static_cast<size_t>(length)) != 0)
        return false;
    const bool write = isWriteFunction(x.request[1]);
    const auto began = firstByteAt(port, firstSeen, n);
    const bool beforeReply = began - line.lastSend < wireTime(port, length);
    if (write && (line.echoesNothing || (!beforeReply && !line.echoesRequests)))
        return false;
    const bool unknownLine = !line.echoesRequests;
    const bool repeatsHeard = write && repeated(line, reply, length, began);
    if (!write) {
        line.echoesRequests = true;
        line.echoesNothing = false;
    }
    const Seen copySeen = firstSeen;
    n -= length;
    std::memmove(reply, reply + length, static_cast<size_t>(n));
    if (n == 0) {
        n = nextFrame(port, x, reply, capacity, deadline, &firstSeen);
    } else {
        firstSeen = {Clock::now(), n};
        const int whole =
            std::min(x.frameLength ? x.frameLength(reply, n, x.waitBytes) : x.waitBytes, capacity);
        while (n < whole && !isExceptionReply(reply, n, x.request) &&
               waitForBytes(port, whole - n, std::max(deadline, Clock::now() + wireTime(port, whole - n))) &&
               port.QueryBuffer() > 0)
            n += port.ReadData(reply + n, capacity - n);
    }
    if (write && unknownLine && !repeatsHeard) {
        if (n <= 0) {
            std::memcpy(reply, x.request, static_cast<size_t>(length));
            n = length;
            firstSeen = copySeen;
            if (++line.echoDoubts >= kEchoDoubts) {
                line.echoesNothing = true;
                line.echoDoubts = 0;
            }
            return false;
        }
        line.echoesRequests = n == length && std::memcmp(reply, x.request, static_cast<size_t>(length)) == 0;
    }
    // Writes in a row that met only a copy timed as the drive's echo show a line that does not echo.
    line.echoDoubts = write && !beforeReply && n <= 0 ? line.echoDoubts + 1 : 0;
    if (line.echoDoubts >= kEchoDoubts) {
        line.echoesRequests = false;
        line.echoDoubts = 0;
    }
    return true;
}

// Whether the bytes are noise ahead of a whole frame that names the request, read on whole.
bool replyBehindNoise(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity, int& n) {
    int k = 1;
    while (isNoise(k) && k + 2 < n && !namesRequest(reply + k, x.request[0], x.request[1]))
        ++k;
    if (!isNoise(k) || k + 2 >= n)
        return false;
    const int whole =
        std::min(k + (x.frameLength ? x.frameLength(reply + k, n - k, x.waitBytes) : x.waitBytes), capacity);
    if (n < whole && waitForBytes(port, whole - n, Clock::now() + wireTime(port, whole - n) + kBurstGap))
        n += port.ReadData(reply + n, whole - n);
    return CModbusRTU::CheckCrc(reply + k, n - k);
}

// One exchange of a register request: 0 when a valid reply names the request (n bytes), else ERR_.
unsigned long transactOnce(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity, int& n) {
    Seen firstSeen;
    n = exchange(port, x, reply, capacity, &firstSeen);
    if (n < 0)
        return ERR_WRITE_FAILED;
    if (firstSeen.at == Clock::time_point{}) // the bytes came only as the window closed
        firstSeen = {Clock::now(), n};
    Line& line = port.m_line;
    if (firstSeen.queued == 0 && firstSeen.at == line.lastSend) { // its late reply, heard before
        line.ownHeard = true;
        return 0;
    }
    const bool copyDropped = dropLocalEcho(port, x, reply, capacity, n, firstSeen);
    // A one-register write's echo behind other bytes is its reply; a whole frame before it a stray.
    if (!CModbusRTU::CheckCrc(reply, n) && n > 8 && x.requestLength == 8 && isWriteFunction(x.request[1]) &&
        std::memcmp(reply + n - 8, x.request, 8) == 0) {
        const int before = n - 8;
        if (!isNoise(before) && Clock::now() - line.streamAt > milliseconds(kStreamTailMs)) {
            if (before >= 4 && CModbusRTU::CheckCrc(reply, before))
                strayFrame(line, reply, before, firstSeen.at);
            else
                warn(line, Clock::now());
        }
        std::memmove(reply, reply + n - 8, 8);
        firstSeen = {Clock::now(), 8};
        n = 8;
    }
    if (!CModbusRTU::CheckCrc(reply, n)) {
        line.ownHeard = n > 0; // bytes in its window, garbled: perhaps its own reply
        line.retryAtOnce = replyBehindNoise(port, x, reply, capacity, n); // nothing of it in flight
        return ERR_CRC;
    }
    if (!answersRequest(reply, n, x.request[0], x.request[1])) {
        strayFrame(line, reply, n, firstSeen.at); // a whole frame of another request
        return ERR_CRC;
    }
    line.ownHeard = true;
    if (!copyDropped && !isWriteFunction(x.request[1])) {
        line.echoesRequests = false;
        line.echoesNothing = true;
        line.echoDoubts = 0;
    }
    return listenPast(port, x, reply, capacity, n, firstSeen) ? 0 : static_cast<unsigned long>(ERR_CRC);
}

// transactOnce, and once more at once where a frame was refused once; one not given back was a stray.
unsigned long transact(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity, int& n) {
    Line& line = port.m_line;
    int refusedLength = 0;
    unsigned short refusedCrc = 0;
    for (int sent = 1;; ++sent) {
        line.refusedOnce = false;
        const unsigned long code = transactOnce(port, x, reply, capacity, n);
        const bool spoilt = code != 0 && !line.refusedOnce && line.retryAtOnce;
        if (refusedLength > 0 && !spoilt &&
            ((code != 0 && !line.refusedOnce) || n != refusedLength || frameCrc(reply, n) != refusedCrc))
            warn(line, Clock::now());
        if (line.refusedOnce) {
            line.refusedAt.push_back(Clock::now());
            if (line.refusedAt.size() > Line::kRefusalsKept)
                line.refusedAt.pop_front();
        }
        if (code == 0 || !line.refusedOnce || sent == 2)
            return code;
        refusedLength = n >= 4 ? n : 0;
        refusedCrc = refusedLength > 0 ? frameCrc(reply, n) : 0;
        if (refusedLength == 0)
            warn(line, Clock::now());
        endRequest(port, false, false);
    }
}

// Writes the request, then sleeps its wire time and pauseMs more; false when it was not written.
bool sendAndPause(CSeriesPort& port, unsigned char* request, int length, int pauseMs) {
    if (sendRequest(port, request, length) == Sent::Failed)
        return false;
    std::this_thread::sleep_for(milliseconds(port.CalcDelayTime(port.m_nBaud, length) + pauseMs));
    return true;
}

} // namespace

unsigned short CModbusRTU::CalcCrc16(const unsigned char* data, int length) {
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

bool CModbusRTU::CheckCrc(const unsigned char* frame, int length) {
    return length > 0 && CalcCrc16(frame, length) == 0;
}

CModbusRTU::CModbusRTU() = default;

CModbusRTU::~CModbusRTU() = default;

unsigned long CModbusRTU::GetLastErrorCode() {
    return m_dwLastError;
}

int CModbusRTU::Fail(unsigned long code) {
    m_dwLastError = code;
    return 0;
}

bool CModbusRTU::Refused(const unsigned char* reply) {
    if (!isDriveError(reply) && !(reply[1] & 0x80))
        return false;
    m_dwLastError = isDriveError(reply) ? driveErrorCode(reply) : reply[2];
    return true;
}

int CModbusRTU::ReadRegisters(CSeriesPort& port, unsigned char station, unsigned char function,
                              unsigned int reg, unsigned int count, unsigned long* value, int wordOrder) {
    RequestScope scope(port, m_dwLastError);
    unsigned char request[kBufferSize] = {};
    unsigned char reply[kBufferSize] = {};
    putRequest(request, station, function, reg, count);
    const int expected = static_cast<int>(2 * count + 5);
    const Exchange x{
        request, 8, true, expected, expected, kRegisterWindowMs, count == 1 ? singleReadLength : nullptr};
    int n = 0;
    if (const unsigned long error = transact(port, x, reply, kBufferSize, n))
        return Fail(error);
    if (Refused(reply))
        return 0;
    // An even-length reply is read one byte later and must name the request there: an echo is no read reply.
    const int k = n % 2 == 0 ? 1 : 0;
    if (n < expected + k || (k == 1 && !namesRequest(reply + 1, station, function)))
        return Fail(ERR_CRC);
    // A reply to a read of another width (a late one) is refused by its byte count.
    if (reply[2 + k] != 2 * count)
        return Fail(ERR_CRC);
    const unsigned char* data = reply + 3 + k;
    *value = count == 1 ? word(data) : value32(data, wordOrder);
    return scope.answered();
}

int CModbusRTU::WriteRegister(CSeriesPort& port, unsigned char station, unsigned char function,
                              unsigned int reg, unsigned long value) {
    unsigned char request[kBufferSize] = {};
    putRequest(request, station, function, reg, value);
    return SendWrite(port, request, 8);
}

int CModbusRTU::SendWrite(CSeriesPort& port, unsigned char* request, int length) {
    RequestScope scope(port, m_dwLastError);
    unsigned char reply[kBufferSize] = {};
    const Exchange x{request, length, true, 8, 8, kRegisterWindowMs};
    int n = 0;
    if (const unsigned long error = transact(port, x, reply, kBufferSize, n))
        return Fail(error);
    // A one-register write is answered with its echo (a 0x10 write with its first six bytes), told before a
    // drive error frame: a write of 0x8001, or to register 0x8001, echoes bytes that look like one. Any other
    // frame is another request's reply, and the write is not confirmed.
    if (n == 8 && std::memcmp(reply, request, 6) == 0)
        return scope.answered();
    if (Refused(reply))
        return 0;
    return Fail(ERR_CRC);
}

int CModbusRTU::ReadObject(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned int subIndex,
                           unsigned long* value) {
    RequestScope scope(port, m_dwLastError);
    unsigned char request[kBufferSize] = {};
    unsigned char reply[kBufferSize] = {};
    putRequest(request, station, kReadObject, reg, subIndex);
    const Exchange x{request, 8, true, 4, kObjectReplyMax, kRegisterWindowMs, objectReplyLength};
    int n = 0;
    if (const unsigned long error = transact(port, x, reply, kBufferSize, n))
        return Fail(error);
    if (reply[1] == kObjectException)
        return Fail(reply[2]);
    const bool shortValue = reply[2] == 2;
    if (n < (shortValue ? 7 : 9))
        return Fail(ERR_CRC);
    // 32-bit objects come low word first, whatever the caller's word order.
    *value = shortValue ? word(reply + 3) : value32(reply + 3, kLowWordFirst);
    return scope.answered();
}

int CModbusRTU::ReadSingleRegister(CSeriesPort& port, unsigned char station, unsigned int reg,
                                   unsigned long* value) {
    return ReadRegisters(port, station, kReadHolding, reg, 1, value, 0);
}

int CModbusRTU::ReadAxisRegister(CSeriesPort& port, unsigned char station, unsigned int reg,
                                 unsigned long* value) {
    return ReadRegisters(port, station, kReadAxis, reg, 1, value, 0);
}

int CModbusRTU::ReadDoubleRegister(CSeriesPort& port, unsigned char station, unsigned int reg,
                                   unsigned long* value, int wordOrder) {
    return ReadRegisters(port, station, kReadHolding, reg, 2, value, wordOrder);
}

int CModbusRTU::ReadMultipleRegisters(CSeriesPort& port, unsigned char station, unsigned int reg,
                                      unsigned int count, unsigned long* values) {
    RequestScope scope(port, m_dwLastError);
    unsigned char request[kMultiBufferSize] = {};
    unsigned char reply[kMultiBufferSize] = {};
    putRequest(request, station, kReadHolding, reg, count);
    const long long expected = 2LL * count + 5;
    const int waitBytes = static_cast<int>(std::min<long long>(expected, kMultiBufferSize));
    const Exchange x{request, 8, true, waitBytes, waitBytes, kRegisterWindowMs};
    int n = 0;
    if (const unsigned long error = transact(port, x, reply, kMultiBufferSize, n))
        return Fail(error);
    // Only the exception form is told apart here: a drive error frame fails the byte count below.
    if (reply[1] & 0x80)
        return Fail(reply[2]);
    // A byte count other than asked for fails without a code.
    if (reply[2] != 2LL * count || n < expected)
        return 0;
    for (unsigned int i = 0; i < count; ++i)
        values[i] = word(reply + 3 + 2 * i);
    return scope.answered();
}

int CModbusRTU::ReadSingleRegisterSubAddress(CSeriesPort& port, unsigned char station, unsigned int reg,
                                             unsigned long* value, bool useSubAddress,
                                             unsigned int subIndex) {
    if (!useSubAddress)
        return ReadSingleRegister(port, station, reg, value);
    return ReadObject(port, station, reg, subIndex, value);
}

int CModbusRTU::ReadDoubleRegisterSubAddress(CSeriesPort& port, unsigned char station, unsigned int reg,
                                             unsigned long* value, int wordOrder, bool useSubAddress,
                                             unsigned int subIndex) {
    if (!useSubAddress)
        return ReadDoubleRegister(port, station, reg, value, wordOrder);
    return ReadObject(port, station, reg, subIndex, value);
}

int CModbusRTU::WriteSingleRegister(CSeriesPort& port, unsigned char station, unsigned int reg,
                                    unsigned long value) {
    return WriteRegister(port, station, kWriteSingle, reg, value);
}

int CModbusRTU::WriteAxisNumRegister(CSeriesPort& port, unsigned char station, unsigned int reg,
                                     unsigned long value) {
    return WriteRegister(port, station, kWriteAxis, reg, value);
}

int CModbusRTU::WriteDoubleRegister(CSeriesPort& port, unsigned char station, unsigned int reg,
                                    unsigned long value, int wordOrder) {
    unsigned char request[kBufferSize] = {};
    putHead(request, station, kWriteMultiple, reg);
    putWord(request + 4, 2); // registers
    request[6] = 4;          // bytes
    putValue32(request + 7, value, wordOrder);
    appendCrc(request, 11);
    return SendWrite(port, request, 13);
}

int CModbusRTU::WriteDoubleRegisterSubAddress(CSeriesPort& port, unsigned char station, unsigned int reg,
                                              unsigned long value, int wordOrder, bool useSubAddress,
                                              unsigned int subIndex) {
    if (!useSubAddress)
        return WriteDoubleRegister(port, station, reg, value, wordOrder);
    RequestScope scope(port, m_dwLastError);
    unsigned char request[kBufferSize] = {};
    unsigned char reply[kBufferSize] = {};
    putHead(request, station, kWriteObject, reg);
    putWord(request + 4, subIndex);
    putValue32(request + 6, value, wordOrder);
    appendCrc(request, 10);
    const Exchange x{request, 12, true, 12, 12, kRegisterWindowMs};
    if (exchange(port, x, reply, kBufferSize) < 0)
        return Fail(ERR_WRITE_FAILED);
    // The drive answers an object write with the request itself; anything else fails without a code.
    return std::memcmp(reply, request, 12) == 0 ? scope.answered() : 0;
}

int CModbusRTU::WriteSingleRegisterSubAddress(CSeriesPort& port, unsigned char station, unsigned int reg,
                                              unsigned long value, bool useSubAddress,
                                              unsigned int subIndex) {
    if (!useSubAddress)
        return WriteSingleRegister(port, station, reg, value);
    return WriteDoubleRegisterSubAddress(port, station, reg, value, kLowWordFirst, true, subIndex);
}

int CModbusRTU::SingleSampling128(CSeriesPort& port, unsigned char station, unsigned short blockIndex,
                                  unsigned char* const out) {
    RequestScope scope(port, m_dwLastError);
    unsigned char request[8] = {};
    unsigned char reply[200] = {};
    request[0] = station;
    request[1] = kSampling;
    request[2] = kSamplingBlock;
    request[3] = static_cast<unsigned char>(blockIndex & 0xFF); // the block index goes low byte first
    request[4] = static_cast<unsigned char>(blockIndex >> 8);
    request[5] = 0x40;
    appendCrc(request, 6);
    const Exchange x{request, 8, false, kSampleReplyLength, kSampleReplyLength, kSamplingWindowMs};
    const int n = exchange(port, x, reply, kSampleReplyLength);
    if (n < 0)
        return Fail(ERR_WRITE_FAILED);
    if (n < kSampleErrorLength)
        return Fail(ERR_NO_REPLY);
    if (n == kSampleErrorLength)
        return Fail(reply[1] == kSamplingError ? word(reply + 6)
                                               : static_cast<unsigned long>(ERR_BAD_LENGTH));
    if (n != kSampleReplyLength)
        return Fail(ERR_BAD_LENGTH);
    unsigned sum = 0;
    for (int i = 0; i < kSampleReplyLength - 2; ++i)
        sum += reply[i];
    if ((sum & 0xFFFF) != (static_cast<unsigned>(reply[136]) << 8 | reply[135]))
        return Fail(ERR_SAMPLE_SUM);
    static constexpr unsigned char kHeader[4] = {0xAA, 0x0F, 0x55, 0xF0};
    if (std::memcmp(reply + 2, kHeader, sizeof kHeader) != 0)
        return Fail(ERR_SAMPLE_HEADER);
    std::memcpy(out, reply + 7, kSampleDataLength);
    return scope.answered();
}

unsigned long CModbusRTU::ContinuousSampling(CSeriesPort& port, unsigned char /*station*/,
                                             unsigned char* const buffer, int maximum) {
    // A failed query reads nothing: it must not turn into "everything queued".
    const int queued = port.QueryBuffer();
    if (queued <= 0 || maximum <= 0)
        return 0;
    port.m_line.streamAt = Clock::now();
    return static_cast<unsigned long>(port.ReadData(buffer, std::min(queued, maximum)));
}

int CModbusRTU::DumpSpecialData(CSeriesPort& port, unsigned char station, unsigned int reg,
                                unsigned char* const data, int count) {
    RequestScope scope(port, m_dwLastError);
    if (count < 0 || count > kMaxRawBytes || (count > 0 && !data))
        return Fail(ERR_BAD_LENGTH);
    unsigned char request[kBufferSize] = {};
    unsigned char reply[kBufferSize] = {};
    putHead(request, station, kWriteSingle, reg);
    if (count > 0)
        std::memcpy(request + 4, data, static_cast<size_t>(count));
    appendCrc(request, count + 4);
    const int length = count + 6;
    if (!sendAndPause(port, request, length, kRawWritePauseMs))
        return Fail(ERR_WRITE_FAILED);
    const int n = port.ReadData(reply, kBufferSize);
    if (n < length)
        return Fail(ERR_NO_REPLY);
    if (!CheckCrc(reply, n))
        return Fail(ERR_CRC);
    if (isDriveError(reply))
        return Fail(driveErrorCode(reply));
    return scope.answered();
}

int CModbusRTU::AggrSpecialData(CSeriesPort& port, unsigned char station, unsigned int reg, int blockIndex,
                                unsigned char* const out, int& dataLength) {
    RequestScope scope(port, m_dwLastError);
    unsigned char request[kBufferSize] = {};
    unsigned char reply[200] = {};
    // The count field carries the block index.
    putRequest(request, station, kReadHolding, reg, static_cast<unsigned long>(blockIndex));
    if (!sendAndPause(port, request, 8, kBlockPauseMs))
        return Fail(ERR_WRITE_FAILED);

    // Poll until the bytes make up one of the reply lengths. A longer reply passes the shorter lengths on its
    // way in, so a candidate whose CRC fails is final only once nothing more arrives for a while.
    const auto start = Clock::now();
    auto lastGrowth = start;
    int n = 0;
    int lastTotal = -1;
    bool candidateFailed = false;
    for (;;) {
        // Timed before the look at the queue: bytes that came while a thread was held up are no quiet line.
        const auto now = Clock::now();
        const int queued = std::max(port.QueryBuffer(), 0);
        const int total = n + queued;
        if (total != lastTotal)
            lastGrowth = now;
        else if (candidateFailed && now - lastGrowth >= milliseconds(kBlockIdleMs))
            break;
        lastTotal = total;
        if (total != n && isBlockReplyLength(total)) {
            n += port.ReadData(reply + n, std::min(queued, kBlockReplyMax - n));
            if (CheckCrc(reply, n) || n >= kBlockReplyMax)
                break;
            candidateFailed = true;
        }
        if (now - start >= milliseconds(kBlockWaitMs))
            break;
        std::this_thread::sleep_for(milliseconds(kBlockPollMs));
    }
    n += port.ReadData(reply + n, kBlockReplyMax - n);

    if (!isBlockReplyLength(n))
        return Fail(ERR_NO_REPLY);
    if (!CheckCrc(reply, n))
        return Fail(ERR_CRC);
    if (n == 8)
        return Fail(isDriveError(reply) ? driveErrorCode(reply) : static_cast<unsigned long>(ERR_BAD_LENGTH));
    if (n == 5)
        return Fail(reply[1] == (kReadHolding | 0x80) ? reply[2]
                                                      : static_cast<unsigned long>(ERR_BAD_LENGTH));
    dataLength = n - 6;
    std::memcpy(out, reply + 4, static_cast<size_t>(n - 6));
    return scope.answered();
}
