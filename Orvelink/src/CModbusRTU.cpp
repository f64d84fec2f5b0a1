#include "Orvelink.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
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
constexpr int kBlockIdleMs = 30; // a reply that stops growing this long has ended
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

// The 8-byte request of most functions: the head, one more word (a count, a value, a sub-index or
// a block index) and the CRC.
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
    const int ready = ::ppoll(&p, 1, &timeout, nullptr);
    if (ready > 0 && !(p.revents & POLLIN))
        std::this_thread::sleep_for(milliseconds(1)); // a hung-up line: do not spin
}

// Waits until count bytes are queued, the port fails or the deadline passes, waking as soon as
// bytes arrive. False when the port failed. firstSeen, when given and not yet set, receives the
// time bytes were first seen queued.
bool waitForBytes(CSeriesPort& port, int count, Clock::time_point deadline,
                  Clock::time_point* firstSeen = nullptr) {
    for (;;) {
        const int queued = port.QueryBuffer();
        if (queued < 0)
            return false;
        if (queued > 0 && firstSeen && *firstSeen == Clock::time_point{})
            *firstSeen = Clock::now();
        if (queued >= count)
            return true;
        if (Clock::now() >= deadline)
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
    if (length >= 2 && reply[1] == kObjectException)
        return 5;
    return length >= 3 ? 5 + reply[2] : fallback;
}

constexpr int kExceptionLength = 5; // station, function | 0x80, code, CRC

// Whether the bytes are exactly an exception reply to the request: its station, its function
// with bit 7 set, a code and a good CRC.
bool isExceptionReply(const unsigned char* reply, int length, const unsigned char* request) {
    return length == kExceptionLength && reply[0] == request[0] && reply[1] == (request[1] | 0x80) &&
           CModbusRTU::CheckCrc(reply, length);
}

// --- The line between requests ------------------------------------------------------------
// A Modbus reply names no request: a reply that comes after its window passes every check of the
// next request's. So once a request went unanswered, nothing is sent until the line was quiet for
// a reply window, and for as long again as replies have been seen to come late; what arrives
// meanwhile is dropped; before another request than the unanswered one (whose late reply would
// pass for the answer), also until kLateReplyMs after that request left. A reply taken after an
// unanswered request may have been that request's
// (retries repeat it, so the value is right), and then this request's own reply is still to
// come: the line is waited quiet again, for as long as that reply may have been late, before
// anything else is sent. A wait in which nothing came after an answered request ends the doubt.
//
// Nor does a reply's time name its request, but each station answers in about the same time. So
// the link learns every station's usual reply time from its replies, and a frame that comes
// clearly before it may be stray (a late or repeated reply to an earlier request): the line is
// listened to until the usual time and a margin. A second frame then is the answer, the first was
// stray; an early frame that stays alone is taken, and the line is waited quiet before the next
// request, for the request's own reply may still come. While stray frames are about (stale bytes
// dropped, a second frame, a station that answered before falling silent), every read's reply is
// listened past in the same way, and two answers at about the usual time fail the request: a
// stray frame that cannot be told from a reply never leaves its request's own reply to be taken
// by the next one.

using Line = CSeriesPort::LineState;

constexpr int kBurstGapMs = 5;       // bytes this far apart belong to different replies
constexpr int kLateLimitMs = 1000;   // later than this no reply is waited for
constexpr int kLateReplyMs = 400;    // a drive's reply may come this long after its request
constexpr int kSettleLimitMs = 3000; // a line that never goes quiet (a running stream) is not waited out
constexpr int kWaryMs = 3000;        // a sign of stray frames keeps read replies listened past this long
constexpr int kListenMarginMs = 20;  // past the usual reply time, a second frame is still waited for
constexpr int kEarlyFloorUs = 2000;  // early: this much (or a quarter of the usual time) too soon
constexpr int kMinReplySamples = 3;  // replies seen before a station's usual time is trusted

int msBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(to - from).count());
}

int usBetween(Clock::time_point from, Clock::time_point to) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
    return static_cast<int>(std::clamp<long long>(us, 0, 1000LL * kLateLimitMs));
}

void noteLateness(Line& line, Clock::time_point from, Clock::time_point at) {
    line.lateMs = std::clamp(msBetween(from, at), line.lateMs, kLateLimitMs);
}

// A sign of stray frames on the line.
void warn(Line& line, Clock::time_point now) {
    line.waryUntil = std::max(line.waryUntil, now + milliseconds(kWaryMs));
}

// The station's usual reply time in microseconds, or -1 while it answered too few requests: the
// shortest of its last replies. A reply comes no sooner than the drive can answer, only later when
// the host is busy.
int usualReplyUs(const Line& line, unsigned char station) {
    const Line::ReplyTimes& t = line.replyTimes[station];
    if (t.count < kMinReplySamples)
        return -1;
    return *std::min_element(t.us.begin(), t.us.begin() + t.count);
}

void noteReplyTime(Line& line, unsigned char station, int us) {
    Line::ReplyTimes& t = line.replyTimes[station];
    t.us[static_cast<size_t>(t.next)] = us;
    t.next = (t.next + 1) % Line::kReplySamples;
    t.count = std::min(t.count + 1, Line::kReplySamples);
}

// Drops input until the line has been quiet long enough (see above), at most kSettleLimitMs.
// another: the request to be sent is not the unanswered one.
void settle(CSeriesPort& port, bool another) {
    Line& line = port.m_line;
    const auto start = Clock::now();
    bool heard = false;
    for (;;) {
        const auto now = Clock::now();
        if (port.DiscardInput() > 0) {
            heard = true;
            if (now - line.lastByte > milliseconds(kBurstGapMs)) // a reply starts, not a stream going on
                noteLateness(line, line.lastSend, now);
            line.lastByte = now;
        }
        const auto quietAfterFailure = std::max(line.lastByte, line.failedAt) + milliseconds(kRegisterWindowMs);
        const auto quietAfterLate =
            std::max(line.lastByte, line.lastSend) + milliseconds(kRegisterWindowMs + line.lateMs);
        auto until = std::max(quietAfterFailure, quietAfterLate);
        if (another && line.doubtful)
            until = std::max(until, line.failedSend + milliseconds(kLateReplyMs));
        if (now >= until || now - start >= milliseconds(kSettleLimitMs) || port.m_hComm < 0)
            break;
        waitForInput(port, std::min(until, start + milliseconds(kSettleLimitMs)));
    }
    line.unsettled = false;
    if (heard)
        warn(line, Clock::now());
    if (!heard && line.lastAnswered) { // the answered request's reply was its own
        line.doubtful = false;
        line.lateMs = 0;
    }
}

// Sends a request: stale input is dropped first, and an unsettled line waited quiet.
bool sendRequest(CSeriesPort& port, unsigned char* request, int length) {
    Line& line = port.m_line;
    if (port.DiscardInput() > 0) // what came since belongs to no request that is waited for
        warn(line, Clock::now());
    // A request to another station (the port search's probes) cannot take a late reply for its
    // own: every reply names its station.
    const bool sameStation = line.failedLength == 0 || request[0] == line.failedRequest[0];
    if (line.unsettled && sameStation) {
        const int kept = std::min(length, static_cast<int>(line.lastRequest.size()));
        const bool another = kept != line.failedLength ||
                             std::memcmp(request, line.failedRequest.data(), static_cast<size_t>(kept)) != 0;
        settle(port, another);
    }
    if (port.WriteData(request, length) != length)
        return false;
    line.lastSend = Clock::now();
    line.lastLength = std::min(length, static_cast<int>(line.lastRequest.size()));
    std::memcpy(line.lastRequest.data(), request, static_cast<size_t>(line.lastLength));
    return true;
}

// The end of a request: a valid reply (an answer or a refusal) or none.
void requestEnded(CSeriesPort& port, bool validReply) {
    Line& line = port.m_line;
    const auto now = Clock::now();
    line.lastAnswered = validReply;
    if (!validReply) {
        if (line.replyTimes[line.lastRequest[0]].count > 0) // a station that answers fell silent
            warn(line, now);
        line.unsettled = true;
        line.doubtful = true;
        line.failedAt = now;
        line.failedSend = line.lastSend;
        line.failedRequest = line.lastRequest;
        line.failedLength = line.lastLength;
        return;
    }
    line.lastByte = now;
    if (line.doubtful) { // perhaps the unanswered request's reply, as late as this
        noteLateness(line, line.failedSend, now);
        line.unsettled = true;
    }
}

// Notes on the port, once a request went out, whether it got a valid reply: an answer (the
// caller says so) or a refusal (a Modbus exception or drive error code kept).
class RequestScope {
public:
    RequestScope(CSeriesPort& port, const unsigned long& code)
        : m_port(port), m_code(code), m_sentBefore(port.m_line.lastSend) {}
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;
    ~RequestScope() {
        if (m_port.m_line.lastSend == m_sentBefore)
            return; // nothing was sent
        const bool refusal = m_code != 0 && (m_code < ERR_NO_REPLY || m_code > ERR_BAD_LENGTH);
        requestEnded(m_port, m_answered || refusal);
    }
    int answered() {
        m_answered = true;
        return 1;
    }

private:
    CSeriesPort& m_port;
    const unsigned long& m_code;
    CSeriesPort::LineState::TimePoint m_sentBefore;
    bool m_answered = false;
};

struct Exchange {
    unsigned char* request;
    int requestLength;
    bool quarterDelay; // sleep a quarter of the frame delay before waiting
    int waitBytes;     // the wait ends when this many bytes are queued
    int replyBytes;    // the longest reply expected, for the window
    int windowMs;      // the fixed window
    FrameLength frameLength = nullptr;
};

// The wait for a reply: the fixed window, or longer when the reply's own wire time at this baud
// needs it (a 137-byte block takes 628 ms at 2400 baud).
int replyWindowMs(CSeriesPort& port, const Exchange& x) {
    return std::max(x.windowMs, port.CalcDelayTime(port.m_nBaud, x.replyBytes) + kWindowMarginMs);
}

// Collects one reply into reply (capacity bytes) until the deadline. With a frame length, the wait
// goes on until the frame that started to arrive is whole. firstSeen as in waitForBytes.
int collect(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity,
            Clock::time_point deadline, Clock::time_point* firstSeen) {
    // A refusal (an exception reply) is shorter than the reply waited for: once its bytes are
    // in, the rest of the window would be waited out for nothing.
    const int first = std::min(x.waitBytes, kExceptionLength);
    bool alive = waitForBytes(port, first, deadline, firstSeen);
    int n = port.ReadData(reply, capacity);
    if (isExceptionReply(reply, n, x.request))
        return n;
    if (n < x.waitBytes && alive) {
        alive = waitForBytes(port, x.waitBytes - n, deadline);
        n += port.ReadData(reply + n, capacity - n);
    }
    if (!x.frameLength)
        return n;
    for (;;) {
        const int whole = std::min(x.frameLength(reply, n, x.waitBytes), capacity);
        if (n >= whole || !alive || Clock::now() >= deadline)
            return n;
        alive = waitForBytes(port, whole - n, deadline);
        n += port.ReadData(reply + n, capacity - n);
    }
}

// Sends the request and collects the reply within the reply window. Returns the bytes read, or -1
// when the request was not written.
int exchange(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity,
             Clock::time_point* firstSeen = nullptr) {
    if (!sendRequest(port, x.request, x.requestLength))
        return -1;
    if (x.quarterDelay)
        std::this_thread::sleep_for(milliseconds(port.CalcDelayTime(port.m_nBaud, x.requestLength) / 4));
    return collect(port, x, reply, capacity, Clock::now() + milliseconds(replyWindowMs(port, x)), firstSeen);
}

// Whether a reply header names the station and the function (or its exception form).
bool namesRequest(const unsigned char* header, unsigned char station, unsigned char function) {
    const unsigned char f = header[1];
    return header[0] == station &&
           (f == function || f == (function | 0x80) || (function == kReadObject && f == kObjectException));
}

// A late reply to an earlier request must not pass for this one: a reply names the station and
// the function. An even-length reply is a write's echo or a drive error frame, which name them in
// front, or a reply read one byte later, which names them one byte later.
bool answersRequest(const unsigned char* reply, int length, unsigned char station, unsigned char function) {
    return namesRequest(reply, station, function) ||
           (length % 2 == 0 && namesRequest(reply + 1, station, function));
}

bool isAnswer(const unsigned char* reply, int length, const unsigned char* request) {
    return CModbusRTU::CheckCrc(reply, length) && answersRequest(reply, length, request[0], request[1]);
}

// Judges a reply taken by its timing (see the line section above) and listens past it where it
// may be stray; may put a second frame in its place. A reply taken alone counts for the usual
// time: a station that answers faster than it did is soon known to. False when the request has no
// reply it can take.
bool listenPast(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity, int& n,
                Clock::time_point firstSeen) {
    Line& line = port.m_line;
    const unsigned char station = x.request[0];
    const int took = usBetween(line.lastSend, firstSeen);
    const int usual = usualReplyUs(line, station);
    const bool early = usual >= 0 && took < usual - std::max(usual / 4, kEarlyFloorUs);
    // A write's echo repeats the request: a stray one is the echo of the same write, and the own
    // echo that may follow is no reply to a read. Nothing is listened for after a write, which
    // may have started a stream.
    const unsigned char f = x.request[1];
    const bool write = f == kWriteSingle || f == kWriteMultiple || f == kWriteAxis;
    if (write || (!early && Clock::now() >= line.waryUntil)) {
        if (!early)
            noteReplyTime(line, station, took);
        return true;
    }
    const auto until =
        line.lastSend + std::chrono::microseconds(std::max(usual, took)) + milliseconds(kListenMarginMs);
    unsigned char second[kMultiBufferSize] = {};
    int m = 0;
    if (waitForBytes(port, 1, until) && port.QueryBuffer() > 0)
        m = collect(port, x, second, std::min(capacity, kMultiBufferSize),
                    Clock::now() + milliseconds(replyWindowMs(port, x)), nullptr);
    if (m <= 0) {
        if (early) // the request's own reply may still come
            line.unsettled = true;
        noteReplyTime(line, station, took);
        return true;
    }
    warn(line, Clock::now());
    if (!isAnswer(second, m, x.request))
        return !early; // bytes that answer nothing are dropped; after an early frame, nothing is sure
    if (!early)
        return false; // two answers at about the usual time: neither can be told for the reply
    std::memcpy(reply, second, static_cast<size_t>(m));
    n = m;
    return true;
}

// The exchange of a register request and the checks every reply to one takes. 0 when a reply with
// a good CRC answers the request (the station and the function the request names), its length in
// n; else the ERR_ code.
unsigned long transact(CSeriesPort& port, const Exchange& x, unsigned char* reply, int capacity, int& n) {
    Clock::time_point firstSeen{};
    n = exchange(port, x, reply, capacity, &firstSeen);
    if (n < 0)
        return ERR_WRITE_FAILED;
    if (firstSeen == Clock::time_point{}) // the bytes came only as the window closed
        firstSeen = Clock::now();
    if (!isAnswer(reply, n, x.request) || !listenPast(port, x, reply, capacity, n, firstSeen))
        return ERR_CRC;
    return 0;
}

// Writes the whole request, then sleeps its wire time and pauseMs more before the reply is read.
// False when the request was not written.
bool sendAndPause(CSeriesPort& port, unsigned char* request, int length, int pauseMs) {
    if (!sendRequest(port, request, length))
        return false;
    std::this_thread::sleep_for(milliseconds(port.CalcDelayTime(port.m_nBaud, length) + pauseMs));
    return true;
}

bool isBlockReplyLength(int n) {
    return n == 5 || n == 8 || n == 46 || n == 86 || n == 126;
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
    if (isDriveError(reply)) {
        m_dwLastError = driveErrorCode(reply);
        return true;
    }
    if (reply[1] & 0x80) {
        m_dwLastError = reply[2];
        return true;
    }
    return false;
}

int CModbusRTU::ReadRegisters(CSeriesPort& port, unsigned char station, unsigned char function,
                              unsigned int reg, unsigned int count, unsigned long* value, int wordOrder) {
    m_dwLastError = 0;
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
    // An even-length reply that passed the CRC is read one byte later, and must name the station
    // and the function there: a write's echo is no read reply.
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
    m_dwLastError = 0;
    RequestScope scope(port, m_dwLastError);
    unsigned char reply[kBufferSize] = {};
    const Exchange x{request, length, true, 8, 8, kRegisterWindowMs};
    int n = 0;
    if (const unsigned long error = transact(port, x, reply, kBufferSize, n))
        return Fail(error);
    // A one-register write is answered with its echo, a 0x10 write with its first six bytes.
    // The echo first: a write of 0x8001 to any register, or to register 0x8001, echoes bytes that
    // look like a drive error frame.
    // The echo must repeat the request's address and value (0x10: address and count); any other
    // frame is the reply to another request, and the write is not confirmed.
    if (n == 8 && std::memcmp(reply, request, 6) == 0)
        return scope.answered();
    if (Refused(reply))
        return 0;
    return Fail(ERR_CRC);
}

int CModbusRTU::ReadObject(CSeriesPort& port, unsigned char station, unsigned int reg, unsigned int subIndex,
                           unsigned long* value) {
    m_dwLastError = 0;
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
    m_dwLastError = 0;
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
    m_dwLastError = 0;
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
    m_dwLastError = 0;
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
    return static_cast<unsigned long>(port.ReadData(buffer, std::min(queued, maximum)));
}

int CModbusRTU::DumpSpecialData(CSeriesPort& port, unsigned char station, unsigned int reg,
                                unsigned char* const data, int count) {
    m_dwLastError = 0;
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
    m_dwLastError = 0;
    RequestScope scope(port, m_dwLastError);
    unsigned char request[kBufferSize] = {};
    unsigned char reply[200] = {};
    // The count field carries the block index.
    putRequest(request, station, kReadHolding, reg, static_cast<unsigned long>(blockIndex));
    if (!sendAndPause(port, request, 8, kBlockPauseMs))
        return Fail(ERR_WRITE_FAILED);

    // Poll until the bytes that arrived make up one of the reply lengths. A longer reply passes
    // the shorter lengths on its way in, so a candidate whose CRC fails is only final once
    // nothing more arrives for a while.
    const auto start = Clock::now();
    auto lastGrowth = start;
    int n = 0;
    int lastTotal = -1;
    bool candidateFailed = false;
    for (;;) {
        // The time before the look at the queue: a thread held up between the two must not take
        // bytes that came meanwhile for a quiet line.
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
