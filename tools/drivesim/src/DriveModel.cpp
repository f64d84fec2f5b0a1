/*
 * Plays the drive's side of a Modbus RTU style link on simulated registers, objects, recordings
 * and sampling data. handleDirect picks a handler by function code; register reads end in
 * readWord, while writes pass through writeWords, which checks parameter limits for the whole
 * block before writeWord acts on each word. Nearly everything meets in m_regs, so a setting
 * written by one request steers later captures, streams and history reads. Nothing here waits:
 * captures and recordings store the time they become ready, and later requests compare it with the
 * time passed in. The constructor lays down the base registers and objects, and defineCodes then
 * adds a database around them.
 */
#include "DriveModel.h"

#include "Orvelink.h"
#include "ParamDatabase.h"

#include <algorithm>
#include <cctype>

namespace drivesim {

namespace {

// 0x03, 0x06 and 0x10 are the standard Modbus codes. The rest are the drive's own; 0xA3 and 0xA6
// already have bit 7 set, which is why exceptionReply treats them differently.
constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::uint8_t kWriteMultiple = 0x10;
constexpr std::uint8_t kReadAxis = 0x73;
constexpr std::uint8_t kWriteAxis = 0x76;
constexpr std::uint8_t kReadObject = 0xA3;
constexpr std::uint8_t kWriteObject = 0xA6;
constexpr std::uint8_t kSampling = 0x7B;
constexpr std::uint8_t kSamplingBlock = 0xAD;
constexpr std::uint8_t kSamplingError = 0xFB;
constexpr std::uint8_t kSampleHeader[4] = {0xAA, 0x0F, 0x55, 0xF0};

// The standard Modbus exception codes. They travel in exception replies, unlike the kErr codes,
// which go out through driveErrorReply.
constexpr int kExcIllegalFunction = 1;
constexpr int kExcIllegalAddress = 2;
constexpr int kExcIllegalValue = 3;
constexpr unsigned kObjMemoryIndex = 0x1010;
constexpr unsigned kObjMemorySubIndex = 1;
constexpr std::uint32_t kObjMemoryStore = 0x65766173;   // "save"
constexpr std::uint32_t kObjMemoryRestore = 0x74736572; // "rest"

// Identification values the drive reports; any plausible numbers do.
constexpr std::uint16_t kSingleAxisVersion = 3210;
constexpr std::uint16_t kFpgaVersion = 105;
constexpr std::uint16_t kRunStateReady = 1;
constexpr std::uint16_t kRunStateFault = 3;
constexpr std::uint16_t kRunStateNotReady = 0;
constexpr std::uint16_t kHistoryVoltage = 3100; // 310.0 V on the DC bus

// Single-shot layout kinds are 0-4 and 10; the stream kinds are those plus 5.
bool isStreamKind(std::uint16_t kind) {
    return (kind >= 5 && kind <= 9) || kind == 15;
}

// Objects are kept by their index and sub-index in one number.
std::uint32_t objectKey(unsigned index, unsigned subIndex) {
    // For example, index 0x1010 with sub-index 1 becomes 0x10100001. Both parts are cut to 16 bits
    // so that neither can spill into the other.
    return (index & 0xFFFF) << 16 | (subIndex & 0xFFFF);
}

// Reads two bytes with the high one first. There is no bounds check here, so the frame's length
// has to be settled before the call.
unsigned word(const std::vector<std::uint8_t>& f, std::size_t at) {
    return static_cast<unsigned>(f[at]) << 8 | f[at + 1];
}

void pushWord(std::vector<std::uint8_t>& f, unsigned w) {
    f.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
    f.push_back(static_cast<std::uint8_t>(w & 0xFF));
}

// Returns the position in the table, so 9600 gives 2. A rate that is not listed gives 5, the same
// as 57600.
int baudIndex(int baud) {
    static const int bauds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < 7; ++i)
        if (bauds[i] == baud)
            return i;
    return 5;
}

} // namespace

// Works out how long a recording takes from its start command until its blocks can be fetched. A
// config value other than kRecordTimed is used as it is, with negatives raised to 0. Otherwise the
// time follows from the set-up: with period 10, a pre-trigger of 20 percent and a frequency of
// 8000, 800 points remain after the trigger and take 800 * 10 * 1000 / 8000 = 1000 ms, on top of
// the trigger delay.
double recordingMs(const Config& config, const std::vector<std::uint8_t>& setup, unsigned frequency) {
    if (config.recordMs != kRecordTimed)
        return std::max(0, config.recordMs);
    const int period = setup.empty() ? 0 : setup[0];
    // Set-ups of 14 bytes or fewer have no pre-trigger byte and count as 0. The cap at 100 keeps
    // the number of remaining points from going negative.
    const int preTrigger = setup.size() > 14 ? std::min<int>(setup[14], 100) : 0;
    const double points = 1000.0 * (100 - preTrigger) / 100.0;
    // A frequency register of 0 would divide by zero, so the recording then lasts only for the
    // trigger delay.
    const double after = frequency == 0 ? 0.0 : points * period * 1000.0 / frequency;
    return std::max(0, config.recordTriggerMs) + after;
}

// The type code alone decides the shape of the model: a high digit of 6 or 7 means multi-axis, and
// the low digit is taken from 6 to get the axis count, so 0x62 gives 4 axes. Members are
// initialised in the order the class declares them, so m_multiAxis has to be declared before
// m_axes, which reads it.
DriveModel::DriveModel(const Config& config, int typeCode)
    : m_typeCode(typeCode), m_multiAxis((typeCode >> 4) == 6 || (typeCode >> 4) == 7),
      m_axes(m_multiAxis ? 6 - (typeCode & 0xF) : 1), m_config(config) {
    m_history.resize(static_cast<std::size_t>(m_axes));
    m_regs[kRegDriveType] = static_cast<std::uint16_t>(typeCode);
    m_regs[kRegSampleFrequency] = kDefaultSampleFrequency; // a database's F0111 replaces it
    const auto bIndex = static_cast<std::uint16_t>(baudIndex(config.baud));
    if (!m_multiAxis) {
        m_regs[kRegVersion] = kSingleAxisVersion;
        m_regs[kRegFpgaVersion] = kFpgaVersion;
        m_regs[kRegRunState] = kRunStateReady;
        m_regs[kRegSampleRate] = static_cast<std::uint16_t>(config.sampleRate);
        m_regs[kRegBaudIndex] = bIndex;
    } else {
        // The function-code version of a multi-axis drive tells its variant in the thousands.
        const auto version = static_cast<std::uint16_t>(m_axes * 1000 + 210);
        for (int a = 0; a < m_axes; ++a) {
            // Each axis has its own copy of the family registers, 0x1000 apart, so axis 2 adds
            // 0x2000. perAxis does the reverse when a request comes in.
            const unsigned o = static_cast<unsigned>(a) << 12;
            // The thousands carry the axis count, so a drive with 4 axes reports 4210.
            m_regs[kMultiVersion + o] = version;
            m_regs[kMultiFpgaVersion + o] = kFpgaVersion;
            m_regs[kMultiRunState + o] = kRunStateReady;
            m_regs[kMultiSampleRate + o] = static_cast<std::uint16_t>(config.sampleRate);
            m_regs[kMultiBaudIndex + o] = bIndex;
        }
    }
    // A few objects of the bus profile, so that object requests have something to answer; a
    // parameter database's objects are defined over them.
    defineObject(0x1000, 0, 32, 0x00020192); // device type
    defineObject(0x1010, 1, 32, 0);          // store parameters ("save" / "rest")
    defineObject(0x6040, 0, 16, 0);          // control word
    defineObject(0x6041, 0, 16, 0x0231);     // status word
    defineObject(0x6060, 0, 16, 8);          // mode of operation
    defineObject(0x607A, 0, 32, 0);          // target position
}

// Recomputes the CRC over everything but the last two bytes and stores it there with the low byte
// first, as Modbus RTU sends it. The two bytes must already be part of the frame; whatever they
// held is overwritten.
void fixCrc(std::vector<std::uint8_t>& frame) {
    if (frame.size() < 2)
        return;
    const unsigned short crc = CModbusRTU::CalcCrc16(frame.data(), static_cast<int>(frame.size() - 2));
    frame[frame.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[frame.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
}

// Takes a body without a CRC and makes room for the two bytes that fixCrc fills. Calling it on a
// frame that already ends in a CRC would add a second one.
DriveModel::Frame DriveModel::finish(Frame body) const {
    body.resize(body.size() + 2);
    fixCrc(body);
    return body;
}

// Marks the function code as failed by changing bit 7: 0x03 becomes 0x83, while 0xA3 becomes 0x23.
// It reads the first two bytes of the request, so even a request refused for its length must have
// its station and function bytes.
DriveModel::Frame DriveModel::exceptionReply(const Frame& request, int code) const {
    std::uint8_t function = request[1] | 0x80;
    if (request[1] == kReadObject || request[1] == kWriteObject)
        function = request[1] & 0x7F; // the object functions clear bit 7 instead
    return finish({request[0], function, static_cast<std::uint8_t>(code)});
}

// Reports one of the drive's own error codes rather than a Modbus exception. The function code
// stays unchanged and 0x80 0x01 marks the error, followed by the code with its high byte first.
// Sampling requests have a form of their own, with function 0xFB and four zero bytes before the
// code.
DriveModel::Frame DriveModel::driveErrorReply(const Frame& request, int code) const {
    const auto hi = static_cast<std::uint8_t>((code >> 8) & 0xFF);
    const auto lo = static_cast<std::uint8_t>(code & 0xFF);
    if (request[1] == kSampling)
        return finish({request[0], kSamplingError, 0, 0, 0, 0, hi, lo});
    return finish({request[0], request[1], 0x80, 0x01, hi, lo});
}

// A Failure carries either kind of code, and its exception flag decides which reply format is
// used. This lets readWord and writeWord refuse a request without knowing the frame.
DriveModel::Frame DriveModel::failureReply(const Frame& request, const Failure& failure) const {
    return failure.exception ? exceptionReply(request, failure.code) : driveErrorReply(request, failure.code);
}

// Sends the request to the handler for its function code. A Response holds the reply and, for
// writes, a flag saying that a soft reset was asked for; the reset itself is not carried out here.
DriveModel::Response DriveModel::handleDirect(const Frame& request, Clock::time_point now) {
    // Only the lengthened raw write can be shorter than 8 bytes.
    const bool rawWrite =
        request.size() >= 6 && request[1] == kWriteSingle && word(request, 2) == kRegRecordSetup;
    // Station, function, two words and the CRC make 8 bytes, so past this check the handlers can
    // read both words. The raw write may go down to 6 bytes, which leaves an empty set-up.
    if (request.size() < 8 && !rawWrite)
        return {exceptionReply(request, kExcIllegalFunction)};
    switch (request[1]) {
    case kReadHolding:
    case kReadAxis:
        return {readRegisters(request, now)};
    case kWriteSingle:
    case kWriteAxis:
        return writeSingle(request, now);
    case kWriteMultiple:
        return writeMultiple(request, now);
    case kReadObject:
        return {readObject(request)};
    case kWriteObject:
        return {writeObject(request)};
    case kSampling:
        return {samplingBlock(request)};
    default:
        return {exceptionReply(request, kExcIllegalFunction)};
    }
}

DriveModel::Frame DriveModel::readRegisters(const Frame& request, Clock::time_point now) {
    const unsigned first = word(request, 2);
    const unsigned count = word(request, 4);
    // This has to come before the count check: the field holds a block index here, and block 0
    // would otherwise be refused as a count of 0. Only function 0x03 reaches the recording; 0x73
    // reads the same address as a plain register.
    if (request[1] == kReadHolding && first == kRegRecordBlock)
        return readRecordedBlock(request, now);
    // 125 words make 250 bytes, which still fits the reply's one-byte count.
    if (count < 1 || count > 125)
        return exceptionReply(request, kExcIllegalValue);
    // The last register may be 0xFFFF but no higher, so 0xFFFF with a count of 1 passes and with a
    // count of 2 fails.
    if (first + count > 0x10000)
        return exceptionReply(request, kExcIllegalAddress);
    Frame reply = {request[0], request[1], static_cast<std::uint8_t>(2 * count)};
    for (unsigned a = first; a < first + count; ++a) {
        std::uint16_t value = 0;
        // One refused register fails the whole read, and the words collected so far are thrown
        // away.
        if (const Result failure = readWord(a, now, value))
            return failureReply(request, *failure);
        pushWord(reply, value);
    }
    return finish(std::move(reply));
}

DriveModel::Frame DriveModel::readRecordedBlock(const Frame& request, Clock::time_point now) {
    const unsigned block = word(request, 4); // the count field carries the block index
    // Readiness is tested before the block index, so a client that polls too early gets
    // kErrNotReady even for an index that does not exist.
    if (!m_recordingStarted || now < m_recordingReadyAt)
        return driveErrorReply(request, kErrNotReady);
    if (block >= kRecordBlocks)
        return exceptionReply(request, kExcIllegalAddress);
    // 20 points a block, one 16-bit word per recorded channel and point: the channels whose code
    // in set-up bytes 2-4 is not 0 (three without a set-up, one when no code is set).
    std::vector<int> codes;
    // Byte 4 is the last code read, so a shorter set-up counts as no set-up and gives three
    // channels of code 0.
    if (m_recordSetup.size() >= 5) {
        for (std::size_t i = 2; i < 5; ++i)
            if (m_recordSetup[i] != 0)
                codes.push_back(m_recordSetup[i]);
        if (codes.empty())
            codes.push_back(0);
    } else {
        codes.assign(3, 0);
    }
    const std::size_t length = static_cast<std::size_t>(kRecordBlockBytesPerChannel) * codes.size();
    // The length takes two bytes here, the high one fixed at 0, where readRegisters has a single
    // count byte.
    Frame reply = {request[0], kReadHolding, 0, static_cast<std::uint8_t>(length)};
    // Supplied bytes are cut into blocks of the current length, which depends on how many channels
    // the set-up selects. The same data is therefore divided differently after a set-up with
    // another channel count. Reads past the end give zeros.
    if (m_recordingGiven) {
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t at = block * length + i;
            reply.push_back(at < m_recording.size() ? m_recording[at] : 0);
        }
    } else {
        // Point numbers run on from block to block, so the curves join up: with 20 points a block,
        // block 2 covers points 40 to 59. The words are interleaved, with one for each channel
        // before the next point.
        for (long p = static_cast<long>(block) * kRecordBlockPoints; p < (static_cast<long>(block) + 1) * kRecordBlockPoints;
             ++p)
            for (const int code : codes)
                pushWord(reply, sampleValue(code, p, 16));
    }
    return finish(std::move(reply));
}

DriveModel::Response DriveModel::writeSingle(const Frame& request, Clock::time_point now) {
    const unsigned address = word(request, 2);
    if (request[1] == kWriteSingle && address == kRegRecordSetup) {
        // The raw write: the bytes between the register and the CRC are the recording set-up.
        m_recordSetup.assign(request.begin() + 4, request.end() - 2);
        // A new set-up makes the earlier recording unavailable, so block reads answer kErrNotReady
        // until the next start.
        m_recordingStarted = false;
        return {request};
    }
    const auto value = static_cast<std::uint16_t>(word(request, 4));
    bool softReset = false;
    // The single word goes through the same path as a multiple write, so both follow the same
    // limits and special registers. On success the request itself is the reply, with its CRC
    // already in place.
    if (const Result failure = writeWords(address, {value}, now, softReset))
        return {failureReply(request, *failure)};
    return {request, softReset};
}

DriveModel::Response DriveModel::writeMultiple(const Frame& request, Clock::time_point now) {
    const unsigned first = word(request, 2);
    const unsigned count = word(request, 4);
    // 9 bytes surround the data: station, function, address, count, byte count and CRC. Two
    // registers thus need exactly 13 bytes and a byte count of 4. Once this holds, the loop below
    // cannot read past the data.
    if (request.size() < 9 || count < 1 || count > 123 || request[6] != 2 * count ||
        request.size() != 9 + 2 * count)
        return {exceptionReply(request, kExcIllegalValue)};
    if (first + count > 0x10000)
        return {exceptionReply(request, kExcIllegalAddress)};
    std::vector<std::uint16_t> words;
    for (unsigned i = 0; i < count; ++i)
        words.push_back(static_cast<std::uint16_t>(word(request, 7 + 2 * i)));
    bool softReset = false;
    if (const Result failure = writeWords(first, words, now, softReset))
        return {failureReply(request, *failure)};
    // The reply repeats only the address and the count, not the data, so it needs a new CRC.
    return {finish({request[0], kWriteMultiple, request[2], request[3], request[4], request[5]}), softReset};
}

// Replies with a byte count of 2 or 4 and then the value. Each word has its high byte first but
// the low word leads, so 0x00020192 goes out as 01 92 00 02.
DriveModel::Frame DriveModel::readObject(const Frame& request) {
    const auto it = m_objects.find(objectKey(word(request, 2), word(request, 4)));
    if (it == m_objects.end())
        return exceptionReply(request, kExcIllegalAddress);
    Frame reply = {request[0], kReadObject};
    if (it->second.width == 16) {
        reply.push_back(2);
        pushWord(reply, it->second.value & 0xFFFF);
    } else {
        reply.push_back(4);
        pushWord(reply, it->second.value & 0xFFFF); // low word first
        pushWord(reply, it->second.value >> 16);
    }
    return finish(std::move(reply));
}

DriveModel::Frame DriveModel::writeObject(const Frame& request) {
    // Station, function, index, sub-index, a four-byte value and the CRC make 12 bytes. The value
    // takes four bytes even for a 16-bit object, whose high word is then dropped.
    if (request.size() != 12)
        return exceptionReply(request, kExcIllegalValue);
    const auto it = m_objects.find(objectKey(word(request, 2), word(request, 4)));
    if (it == m_objects.end())
        return exceptionReply(request, kExcIllegalAddress);
    if (locked())
        return driveErrorReply(request, kErrPassword);
    // The drive takes the first word as the low one.
    const std::uint32_t value = word(request, 8) << 16 | word(request, 6);
    if (word(request, 2) == kObjMemoryIndex && word(request, 4) == kObjMemorySubIndex) {
        // The object memory takes only its two command words, four letters lowest first.
        if (value != kObjMemoryStore && value != kObjMemoryRestore)
            return exceptionReply(request, kExcIllegalValue);
        // A restore is only noted here; resetAfterSoftReset carries it out. Writing the store
        // command afterwards cancels a restore that is still pending.
        m_restoreObjects = value == kObjMemoryRestore;
    }
    it->second.value = it->second.width == 16 ? (value & 0xFFFF) : value;
    return request; // the request itself is the reply
}

// Serves one block of the capture buffer. Blocks past the end are filled with zeros rather than
// refused, so the client has to know how many to ask for.
DriveModel::Frame DriveModel::samplingBlock(const Frame& request) {
    if (request[2] != kSamplingBlock)
        return exceptionReply(request, kExcIllegalFunction);
    const std::size_t block = static_cast<std::size_t>(request[3] | request[4] << 8); // low byte first
    std::uint8_t payload[kSampleBlockBytes] = {};
    for (std::size_t i = 0; i < kSampleBlockBytes; ++i) {
        const std::size_t at = block * kSampleBlockBytes + i;
        payload[i] = at < m_capture.size() ? m_capture[at] : 0;
    }
    // The frame has one byte for the block number, so block 300 is labelled 44.
    return samplingFrame(request[0], static_cast<std::uint8_t>(block & 0xFF), payload);
}

// Builds the next frame of a running stream and applies the faults planned for its number. The
// result may be empty when the frame is dropped, or longer than a frame when noise goes in front
// of it.
DriveModel::Frame DriveModel::nextStreamFrame() {
    // The number advances even for a dropped frame, and so does the payload source, so the
    // receiver sees a gap in the sequence and in the data.
    const long index = m_streamFrame++;
    if (m_burstLeft > 0)
        --m_burstLeft;
    std::vector<std::uint8_t> payload(kSampleBlockBytes);
    // The payload comes from one of three sources: a generated signal for a known kind, the
    // capture buffer played in a loop, or, with an empty buffer, bytes counting up from the frame
    // number.
    if (m_streamKind >= 0 && !m_captureFixed) {
        payload = streamPayload(m_streamKind, m_streamCodes, index);
    } else {
        for (std::size_t i = 0; i < kSampleBlockBytes; ++i) {
            if (m_capture.empty()) {
                payload[i] = static_cast<std::uint8_t>(index + static_cast<long>(i));
            } else {
                payload[i] = m_capture[m_streamOffset];
                // Wrapping on every byte lets a buffer of any length, even one shorter than a
                // frame, repeat without a break.
                m_streamOffset = (m_streamOffset + 1) % m_capture.size();
            }
        }
    }
    // The sequence is one byte and wraps: a start of 250 and frame 10 give 260, sent as 4.
    const auto sequence = static_cast<std::uint8_t>(m_streamSequenceStart + index);
    int station = m_config.station;
    Frame garbage;
    bool corrupt = false;
    for (const StreamFault& f : m_streamFaults) {
        // Frame numbers in a fault count from the start of the stream. A drop covers f.count
        // frames from there, while the other kinds act on the one frame that matches.
        const bool hit = index == f.frame;
        const bool within = index >= f.frame && index < f.frame + f.count;
        switch (f.kind) {
        case StreamFault::CorruptPayload:
            corrupt = corrupt || hit;
            break;
        case StreamFault::Drop:
            // This leaves at once, so faults listed after a drop have no effect on that frame.
            if (within)
                return {};
            break;
        case StreamFault::Garbage:
            // Noise that never holds the sync pattern: no 0x7B in it.
            for (int i = 0; hit && i < f.count; ++i) {
                // The pattern does reach 0x7B, for example at i = 200, where 1403 & 0xFF is 123.
                // That byte is sent as 0x7C instead.
                const auto noise = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
                garbage.push_back(noise == kSampling ? 0x7C : noise);
            }
            break;
        case StreamFault::WrongStation:
            // Gives a different station that stays within 1 to 247: 5 becomes 6, and 247 wraps to
            // 1.
            if (hit)
                station = m_config.station % 247 + 1;
            break;
        case StreamFault::PatternInPayload:
            if (hit) {
                const std::uint8_t sync[] = {
                    static_cast<std::uint8_t>(m_config.station), kSampling, 0xAA, 0x0F, 0x55, 0xF0};
                // Overwrites payload bytes 20 to 25, so the pattern that opens a frame also turns
                // up in the middle of its data.
                std::copy(std::begin(sync), std::end(sync), payload.begin() + 20);
            }
            break;
        case StreamFault::Burst:
            if (hit)
                m_burstLeft = f.count; // this frame and the next count - 1 go back to back
            break;
        }
    }
    Frame frame = samplingFrame(station, sequence, payload.data());
    // The byte is changed in the finished frame and fixCrc is not called again, so no checksum is
    // brought into line with it.
    if (corrupt)
        frame[7 + 10] ^= 0x55;
    garbage.insert(garbage.end(), frame.begin(), frame.end());
    return garbage;
}

// Starts counting again from frame 0 and from the beginning of the capture buffer. The planned
// faults are kept, so they apply afresh to the new stream. A negative kind selects the buffer as
// the source instead of a generated signal.
void DriveModel::startStream(double intervalMs, int kind) {
    m_streaming = true;
    m_streamIntervalMs = std::max(intervalMs, 0.0);
    m_streamKind = kind;
    m_streamFrame = 0;
    m_streamOffset = 0;
    m_burstLeft = 0;
}

// Collects six channel codes, packed two to a register with the high byte first. Four come from
// the scope block and two from its extension, which lies at a fixed distance, so passing an axis's
// own block also finds that axis's extension.
SamplingCodes DriveModel::slotCodes(unsigned block) const {
    const auto hi = [&](unsigned at) { return static_cast<std::uint8_t>(m_regs[at & 0xFFFF] >> 8); };
    const auto lo = [&](unsigned at) { return static_cast<std::uint8_t>(m_regs[at & 0xFFFF] & 0xFF); };
    const unsigned extension = block + (kRegScopeExtension - kRegScopeBlock);
    return {hi(block + 2), lo(block + 2), hi(block + 3), lo(block + 3), hi(extension + 2), lo(extension + 2)};
}

// Starts a single-shot capture. The data is made at once, and only the ready time makes it look as
// if it were still being taken; readWord turns that time into status 1 or 2.
void DriveModel::startCapture(unsigned block, unsigned axisOffset, Clock::time_point now) {
    m_capturing = true;
    m_captureStatusRegister = (m_multiAxis ? kMultiScopeStatus : kRegScopeStatus) + axisOffset;
    const int kind = m_regs[block];
    const bool triggered = m_regs[block + 4] != 0;
    auto ready = now;
    // A negative triggerMs means the trigger does not come by itself, so the capture stays pending
    // until fireTrigger. The hour taken off the largest time point leaves room to add captureMs
    // below without overflow.
    if (triggered)
        ready = m_config.triggerMs < 0 ? Clock::time_point::max() - std::chrono::hours(1)
                                       : now + std::chrono::milliseconds(m_config.triggerMs);
    m_captureReady = ready + std::chrono::milliseconds(m_config.captureMs);
    const int points = kind == 10 ? m_config.capturePointsKind10 : m_config.capturePoints;
    const long first = m_regs[block + 9];
    const int c = captureSamplesPerChannel(kind, static_cast<std::size_t>(std::max(points, 0)) * 2,
                                           m_config.captureRegions);
    // Unless it is set by hand, the second ring starts a quarter of the ring after the first: with
    // 400 samples, a first position of 350 gives 450 % 400 = 50. With no samples it equals the
    // first, which also avoids a modulo by 0.
    const long second = m_secondRing != kRingAuto ? m_secondRing : (c > 0 ? (first + c / 4) % c : first);
    m_regs[(m_multiAxis ? kMultiScopePos2 : kRegScopePos2) + axisOffset] = static_cast<std::uint16_t>(second);
    // A capture buffer marked as fixed is kept; only the status, the timing and the second ring
    // position change.
    if (!m_captureFixed)
        m_capture = captureBuffer(kind, slotCodes(block), points, first, second, m_config.captureRegions);
}

void DriveModel::startSampledStream(unsigned block, unsigned axisOffset) {
    const int kind = m_regs[block];
    const unsigned rate = m_regs[(m_multiAxis ? kMultiSampleRate : kRegSampleRate) + axisOffset];
    const double period = m_regs[block + 1];
    // One frame per s samples, a sample every period ticks; a rate of 0 leaves only the line.
    const double intervalMs = rate == 0 ? 0.0 : streamSamplesPerFrame(kind) * period * 1000.0 / rate;
    startStream(intervalMs, kind);
    m_streamCodes = slotCodes(block);
}

// Brings a waiting capture forward to captureMs from now. Taking the earlier time means a late
// trigger cannot delay a capture that would have been ready sooner.
void DriveModel::fireTrigger(Clock::time_point now) {
    if (m_capturing)
        m_captureReady = std::min(m_captureReady, now + std::chrono::milliseconds(m_config.captureMs));
}

void DriveModel::setUnreadable(unsigned address, bool unreadable) {
    // Removing the address first keeps it in the list at most once, so repeated calls do not pile
    // up and a single call makes it readable again.
    m_unreadable.erase(std::remove(m_unreadable.begin(), m_unreadable.end(), address & 0xFFFF),
                       m_unreadable.end());
    if (unreadable)
        m_unreadable.push_back(address & 0xFFFF);
}

// Splits an address into its axis and the matching address on axis 0. With 4 axes, 0xA123 gives
// axis 2 and base 0x8123. On false the outputs are left alone, so callers set their own starting
// values first.
bool DriveModel::perAxis(unsigned address, unsigned& base, int& axis) const {
    const int nibble = static_cast<int>((address >> 12) & 0xF);
    if (!m_multiAxis || nibble < 8 || nibble >= 8 + m_axes)
        return false;
    axis = nibble - 8;
    base = 0x8000 | (address & 0x0FFF);
    return true;
}

// Finds the axis whose fault history the address belongs to, or -1 if there is none. Offset 0 is
// the register that selects a record, and offsets 1 to 8 are the fields of the selected record.
int DriveModel::historyAxis(unsigned address, unsigned& offset) const {
    if (!m_multiAxis) {
        if (address < kRegHistoryIndex || address > kRegHistoryIndex + 8)
            return -1;
        offset = address - kRegHistoryIndex;
        return 0;
    }
    unsigned base = 0;
    int axis = 0;
    if (!perAxis(address, base, axis) || base < kMultiHistoryIndex || base > kMultiHistoryIndex + 8)
        return -1;
    offset = base - kMultiHistoryIndex;
    return axis;
}

unsigned DriveModel::runStateRegister(int axis) const {
    return m_multiAxis ? kMultiRunState + (static_cast<unsigned>(axis) << 12) : kRegRunState;
}

// Reads one register. Refusals come first, then the values worked out at the time of the read: the
// axis, the capture status and the history fields. Anything else is the stored word.
DriveModel::Result DriveModel::readWord(unsigned address, Clock::time_point now, std::uint16_t& value) const {
    if (address == kRegWriteLock && !m_config.writeLockSupported)
        return Failure{false, kErrNoWriteLock};
    if (std::find(m_unreadable.begin(), m_unreadable.end(), address & 0xFFFF) != m_unreadable.end())
        return Failure{true, kExcIllegalAddress};
    // The address before is checked too, because this register may be the upper half of a hidden
    // 32-bit parameter. For address 0 the subtraction wraps to a number no parameter has, so
    // nothing is found.
    for (unsigned base : {address, address - 1}) {
        const auto p = m_parameters.find(base);
        if (p != m_parameters.end() && (base == address || p->second.width == 32) && p->second.hidden &&
            !m_hiddenAccess)
            return Failure{true, kExcIllegalAddress};
    }
    unsigned offset = 0;
    const int historyOf = historyAxis(address, offset);
    if (address == kRegAxis) {
        value = static_cast<std::uint16_t>(m_axis);
    } else if (m_capturing && address == m_captureStatusRegister) {
        value = now >= m_captureReady ? 2 : 1; // 1 capturing, 2 ready for the upload
    } else if (historyOf >= 0 && offset > 0) {
        const auto& records = m_history[static_cast<std::size_t>(historyOf)];
        // address - offset is the select register of the same axis. A selection beyond the stored
        // records reads as an empty record instead of failing.
        const unsigned index = m_regs[address - offset];
        const FaultRecord r = index < records.size() ? records[index] : FaultRecord{};
        const std::uint16_t fields[] = {r.code,
                                        static_cast<std::uint16_t>(r.value & 0xFFFF),
                                        static_cast<std::uint16_t>(r.value >> 16),
                                        static_cast<std::uint16_t>(r.speed),
                                        r.current,
                                        r.voltage,
                                        r.statusWord1,
                                        r.statusWord2};
        value = fields[offset - 1];
    } else {
        value = m_regs[address & 0xFFFF];
    }
    return std::nullopt;
}

// Checks every parameter the block touches, using the values the registers would have after the
// write. It changes nothing, so a block that breaks a limit is refused before its first word is
// stored.
DriveModel::Result DriveModel::checkParameters(unsigned first,
                                               const std::vector<std::uint16_t>& words) const {
    // Takes a word from the request where the block covers it and from the registers otherwise. If
    // only the low half of a 32-bit parameter is written, the limits are thus checked on the new
    // low half joined with the present high half.
    const auto valueAt = [&](unsigned a) {
        return a >= first && a < first + words.size() ? words[a - first] : m_regs[a & 0xFFFF];
    };
    for (unsigned a = first; a < first + words.size(); ++a) {
        for (unsigned base : {a, a - 1}) {
            const auto it = m_parameters.find(base);
            if (it == m_parameters.end() || (base != a && it->second.width != 32))
                continue;
            const Parameter& p = it->second;
            if (p.hidden && !m_hiddenAccess)
                return Failure{true, kExcIllegalAddress};
            long long v = 0;
            if (p.width == 16) {
                // Signed values must be widened through the signed type: raw 0xFFFF then compares
                // as -1, not as 65535.
                const std::uint16_t raw = valueAt(base);
                v = p.isSigned ? static_cast<std::int16_t>(raw) : raw;
            } else {
                const std::uint32_t raw = static_cast<std::uint32_t>(valueAt(base + 1)) << 16 | valueAt(base);
                v = p.isSigned ? static_cast<std::int32_t>(raw) : static_cast<long long>(raw);
            }
            if (v < p.min || v > p.max)
                return Failure{true, kExcIllegalValue};
        }
    }
    return std::nullopt;
}

// Limits are checked for the whole block first, and then the words are written in order. A refusal
// from writeWord stops the loop, but the words before it stay written.
DriveModel::Result DriveModel::writeWords(unsigned first, const std::vector<std::uint16_t>& words,
                                          Clock::time_point now, bool& softReset) {
    Result failure = checkParameters(first, words);
    for (std::size_t i = 0; i < words.size() && !failure; ++i)
        failure = writeWord(first + static_cast<unsigned>(i), words[i], now, softReset);
    return failure;
}

// Handles one word. Commands and special registers come first, each returning as soon as it has
// dealt with the word, and only what is left reaches the lock check and the plain store at the
// end. The order matters: the password and the emergency stop, for instance, must work while the
// drive is locked. An empty result means the write was accepted.
DriveModel::Result DriveModel::writeWord(unsigned address, std::uint16_t value, Clock::time_point now,
                                         bool& softReset) {
    unsigned base = address;
    int axis = 0;
    const bool ofAxis = perAxis(address, base, axis);
    // A register of the drive's own family: the fixed one, or on multi-axis drives any axis's.
    const auto is = [&](unsigned single, unsigned multi) {
        return m_multiAxis ? ofAxis && base == multi : address == single;
    };
    unsigned offset = 0;
    const int historyOf = historyAxis(address, offset);

    // The first of these that takes the write ends the chain, and the word is then not stored by
    // the code below.
    if (motionWrite(address, value) || identifyWrite(address, value, now) || homingWrite(address, value) ||
        compensationWrite(address, value) || tuningWrite(address, value, now))
        return std::nullopt;
    if (address == kRegAxis) {
        if (value >= m_axes)
            return Failure{true, kExcIllegalValue};
        m_axis = value;
        return std::nullopt;
    }
    if (address == kRegPassword || is(kRegPassword, kMultiPassword) || is(kRegPassword, kMultiPasswordB)) {
        if (value == m_config.password) {
            m_unlocked = true;
            m_wrongPasswords = 0;
            return std::nullopt;
        }
        // The first two wrong passwords in a row give kErrPassword, and from the third on the
        // answer is kErrPasswordLocked. A correct one sets the count back to 0.
        return Failure{false, ++m_wrongPasswords >= 3 ? kErrPasswordLocked : kErrPassword};
    }
    if (is(kRegAccess, kMultiAccess) || is(kRegAccess, kMultiAccessB)) {
        if (value != kAccessCode)
            return Failure{false, kErrAccess};
        // Opens the hidden parameters for reading and writing until resetAfterSoftReset closes
        // them again.
        m_hiddenAccess = true;
        return std::nullopt;
    }
    if (address == kRegWriteLock) {
        if (!m_config.writeLockSupported)
            return Failure{false, kErrNoWriteLock};
        setWriteLock(value == 1);
        return std::nullopt;
    }
    if (address == kRegEmergencyStop) {
        if (value != 0 && value != kEmergencyStopOn)
            return Failure{true, kExcIllegalValue};
        m_emergencyStop = value == kEmergencyStopOn;
        // The stop acts on all axes whichever one is selected. An axis in fault keeps that state,
        // so releasing the stop does not clear a fault.
        for (int a = 0; a < m_axes; ++a) {
            std::uint16_t& state = m_regs[runStateRegister(a)];
            if (state != kRunStateFault)
                state = m_emergencyStop ? kRunStateNotReady : kRunStateReady;
        }
        m_regs[address] = value;
        return std::nullopt;
    }
    if (is(kRegScopeControl, kMultiScopeControl)) {
        m_regs[address] = value;
        const unsigned axisOffset = m_multiAxis ? static_cast<unsigned>(axis) << 12 : 0;
        if (value == 1) {
            const unsigned block = (m_multiAxis ? kMultiScopeBlock : kRegScopeBlock) + axisOffset;
            // The first register of the scope block holds the kind, and it alone decides whether a
            // start opens a continuous stream or a single capture. The block must therefore be
            // written before this command.
            if (isStreamKind(m_regs[block]))
                startSampledStream(block, axisOffset);
            else
                startCapture(block, axisOffset, now);
        } else if (value == 2) {
            stopStream();
            // Keeps the final status for later reads, 2 if the capture had finished and 0 if it
            // was cut short. It has to be stored before m_capturing is cleared, since readWord
            // falls back to the register from then on.
            if (m_capturing)
                m_regs[m_captureStatusRegister] = now >= m_captureReady ? 2 : 0;
            m_capturing = false;
        }
        return std::nullopt;
    }
    if (is(kRegFaultReset, kMultiFaultReset)) {
        if (value == 1) {
            // Clears the code but leaves the history alone. The axis becomes ready again only if
            // it was in fault, and not while the emergency stop is on.
            setFaultCode(axis, 0);
            std::uint16_t& state = m_regs[runStateRegister(axis)];
            if (state == kRunStateFault)
                state = m_emergencyStop ? kRunStateNotReady : kRunStateReady;
        }
        return std::nullopt;
    }
    if (is(kRegSoftReset, kMultiSoftReset) || is(kRegSoftReset, kMultiSoftResetB)) {
        // Only raises the flag, which the handlers return with the reply, so the write is still
        // answered in the normal way.
        softReset = value == kSoftResetCommand;
        return std::nullopt;
    }
    if (is(kRegFactoryRestore, kMultiFactoryRestore)) {
        if (value == 1)
            restoreFactoryValues(axis);
        return std::nullopt;
    }
    if (historyOf >= 0 && offset == 0) {
        // Refusing the index here means the select register cannot be written past the last record
        // the history may hold.
        if (value >= kHistoryRecords)
            return Failure{true, kExcIllegalValue};
        m_regs[address] = value;
        return std::nullopt;
    }
    if (address == kRegRecordStart) {
        if (value == 1) {
            m_recordingStarted = true;
            // The duration is fixed at the start from the set-up and frequency of that moment;
            // changing the frequency register later does not move the ready time.
            const auto ms = recordingMs(m_config, m_recordSetup, m_regs[kRegSampleFrequency]);
            m_recordingReadyAt = now + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double, std::milli>(ms));
        }
        return std::nullopt;
    }
    if (address == kRegRecordDone) {
        // The fetch is over: no block is served until the next start.
        m_recordingStarted = false;
        return std::nullopt;
    }
    if (locked())
        return Failure{false, kErrPassword};
    m_regs[address & 0xFFFF] = value;
    return std::nullopt;
}

// Registers a parameter and puts its starting value into the registers, low word first: -2 with 32
// bits gives 0xFFFE and then 0xFFFF. The value kept in the Parameter is not touched by later
// writes, so restoreFactoryValues can go back to it. Any width other than 32 counts as 16.
void DriveModel::defineParameter(unsigned address, int width, long long min, long long max, long long value,
                                 bool hidden, bool isSigned) {
    m_parameters[address & 0xFFFF] = Parameter{width == 32 ? 32 : 16, min, max, hidden, isSigned, value};
    const auto raw = static_cast<std::uint32_t>(value);
    m_regs[address & 0xFFFF] = static_cast<std::uint16_t>(raw & 0xFFFF);
    if (width == 32)
        m_regs[(address + 1) & 0xFFFF] = static_cast<std::uint16_t>(raw >> 16);
}

void DriveModel::defineObject(unsigned index, unsigned subIndex, int width, std::uint32_t value) {
    const std::uint32_t start = width == 32 ? value : (value & 0xFFFF);
    // The start value is stored twice, as the current value and as the initial one that a restore
    // returns to. Defining the same index and sub-index again replaces the object.
    m_objects[objectKey(index, subIndex)] = Object{width == 32 ? 32 : 16, start, start};
}

// Tells defineCodes which registers a database may not define. Without this, database limits on
// such a register would be checked before writeWord reaches its own handling, and could refuse a
// command or a password.
bool DriveModel::ownsRegister(unsigned address) const {
    address &= 0xFFFF;
    for (unsigned fixed : {kRegDriveType, kRegWriteLock, kRegEmergencyStop, kRegAxis, kRegPassword})
        if (address == fixed)
            return true;
    if (address >= kRegRecordSetup && address <= kRegRecordDone)
        return true;
    if (m_multiAxis ? address >= kRegFaultSummary && address <= kRegFaultSummary + 6
                    : address == kRegFaultCode)
        return true;
    // The registers of the drive's family: the fixed ones, or on multi-axis drives any axis's.
    struct Range {
        // Pairs the address on a single-axis drive with the one on axis 0 of a multi-axis drive;
        // count is the number of registers from there on.
        unsigned single, multi, count;
    };
    static constexpr Range kFamily[] = {
        {kRegBaudIndex, kMultiBaudIndex, 1},
        {kRegPassword, kMultiPassword, 1},
        {kRegAccess, kMultiAccess, 1},
        {kRegPassword, kMultiPasswordB, 1},
        {kRegAccess, kMultiAccessB, 1},
        {kRegSampleRate, kMultiSampleRate, 1},
        {kRegScopeBlock, kMultiScopeBlock, kRegScopePos2 - kRegScopeBlock + 1},
        {kRegFaultReset, kMultiFaultReset, 1},
        {kRegSoftReset, kMultiSoftReset, 1},
        {kRegFactoryRestore, kMultiFactoryRestore, 1},
        {kRegRunState, kMultiRunState, 1},
        {kRegVersion, kMultiVersion, 1},
        {kRegFpgaVersion, kMultiFpgaVersion, 1},
        {kRegHistoryIndex, kMultiHistoryIndex, 9}, // the index and the record after it
    };
    unsigned base = address;
    int axis = 0;
    // On a multi-axis drive base now points to axis 0, so one table serves all axes. Addresses
    // outside the axis ranges belong to none of these families.
    if (m_multiAxis && !perAxis(address, base, axis))
        return false;
    for (const Range& r : kFamily) {
        const unsigned first = m_multiAxis ? r.multi : r.single;
        if (base >= first && base < first + r.count)
            return true;
    }
    return false;
}

void DriveModel::defineCodes(const ParamDatabase& database) {
    // The groups only the administrator sees, whose codes answer exception 2 until the access
    // code: F21 on a single-axis drive, on a multi-axis one group 09 of every axis (A09, B09...).
    const auto hidden = [&](const std::string& group) {
        if (!m_multiAxis)
            return group.size() == 3 && std::toupper(static_cast<unsigned char>(group[0])) == 'F' &&
                   group.compare(1, 2, "21") == 0;
        return group.size() == 3 && group.compare(1, 2, "09") == 0;
    };
    for (const DatabaseCode& c : database.codes) {
        // Where a code lies on a register the model provides itself, the model's behaviour wins:
        // the code's value, limits and group are passed over there. So the drive keeps reporting
        // its own type code, versions and the baud index of its line, and takes the access code
        // at F2100 / x0900, which lie in the hidden groups themselves.
        if (ownsRegister(c.address) || (c.width == 32 && ownsRegister(c.address + 1)))
            continue;
        defineParameter(c.address, c.width, c.min, c.max, c.value, hidden(c.group), c.isSigned);
    }
    for (const DatabaseObject& o : database.objects)
        defineObject(o.index, o.subIndex, o.width, o.value);
}

// An unknown object gives 0, which cannot be told apart from an object whose value is 0.
std::uint32_t DriveModel::object(unsigned index, unsigned subIndex) const {
    const auto it = m_objects.find(objectKey(index, subIndex));
    return it == m_objects.end() ? 0 : it->second.value;
}

// Sets the fault code and, unless it is 0, puts the axis into the fault state and records it in
// the history. Code 0 clears only the code and leaves the run state and the history as they are.
// An axis out of range is moved to the nearest valid one.
void DriveModel::raiseFault(int code, int axis) {
    axis = std::clamp(axis, 0, m_axes - 1);
    setFaultCode(axis, static_cast<std::uint16_t>(code));
    if (code != 0) {
        m_regs[runStateRegister(axis)] = kRunStateFault;
        auto& records = m_history[static_cast<std::size_t>(axis)];
        FaultRecord r;
        // The top digit holds the axis, so code 0x0123 on axis 2 is recorded as 0x2123. Only the
        // low 12 bits of the code are kept here, while the fault register gets the full word.
        r.code = static_cast<std::uint16_t>(axis << 12 | (code & 0x0FFF));
        r.voltage = kHistoryVoltage;
        // The newest record goes to the front, so index 0 is the latest fault and the resize below
        // drops the oldest.
        records.insert(records.begin(), r);
        if (records.size() > kHistoryRecords)
            records.resize(kHistoryRecords);
    }
}

// All changes of a fault code should come through here, because on a multi-axis drive the summary
// has to be worked out again after each one.
void DriveModel::setFaultCode(int axis, std::uint16_t code) {
    if (m_multiAxis) {
        m_regs[kRegFaultSummary + 1 + static_cast<unsigned>(axis)] = code;
        updateFaultSummary();
    } else {
        m_regs[kRegFaultCode] = code;
    }
}

// Sets one bit for each axis with a fault code: faults on axes 0 and 2 give 5. It is rebuilt from
// the codes each time, so clearing one axis leaves the bits of the others.
void DriveModel::updateFaultSummary() {
    std::uint16_t summary = 0;
    for (int a = 0; a < m_axes; ++a)
        if (m_regs[kRegFaultSummary + 1 + static_cast<unsigned>(a)] != 0)
            summary = static_cast<std::uint16_t>(summary | 1u << a);
    m_regs[kRegFaultSummary] = summary;
}

// Puts the starting values from defineParameter back into the registers. On a multi-axis drive
// only the parameters of the given axis are restored, and those outside any axis range are left
// alone; a single-axis drive restores them all.
void DriveModel::restoreFactoryValues(int axis) {
    for (const auto& [address, p] : m_parameters) {
        unsigned base = address;
        int of = 0;
        if (m_multiAxis && (!perAxis(address, base, of) || of != axis))
            continue;
        const auto raw = static_cast<std::uint32_t>(p.value);
        m_regs[address] = static_cast<std::uint16_t>(raw & 0xFFFF);
        if (p.width == 32)
            m_regs[(address + 1) & 0xFFFF] = static_cast<std::uint16_t>(raw >> 16);
    }
}

void DriveModel::setRunState(int state, int axis) {
    m_regs[runStateRegister(std::clamp(axis, 0, m_axes - 1))] = static_cast<std::uint16_t>(state);
}

// Records are expected newest first, the order raiseFault keeps, because index 0 is read as the
// latest and any surplus is cut from the end.
void DriveModel::setFaultHistory(int axis, std::vector<FaultRecord> records) {
    if (records.size() > kHistoryRecords)
        records.resize(kHistoryRecords);
    m_history[static_cast<std::size_t>(std::clamp(axis, 0, m_axes - 1))] = std::move(records);
}

void DriveModel::setWriteLock(bool locked) {
    m_regs[kRegWriteLock] = locked ? 1 : 0;
    // Changing the lock also drops an earlier unlock, so a password entered before does not count
    // for a lock set later.
    m_unlocked = false;
}

// The earliest possible time point makes the data ready at once, without a start command. After a
// new start the usual recording time applies, and then these same bytes are served.
void DriveModel::setRecordingData(std::vector<std::uint8_t> bytes) {
    m_recording = std::move(bytes);
    m_recordingGiven = true;
    m_recordingStarted = true;
    m_recordingReadyAt = Clock::time_point::min();
}

// Applies the effects of a restart. Parameter registers keep their values, and objects go back to
// their initial ones only if a restore was requested beforehand. Access rights, the selected axis,
// captures, streams and motion all end here, while an axis in fault stays in fault.
void DriveModel::resetAfterSoftReset() {
    if (m_restoreObjects)
        for (auto& entry : m_objects)
            entry.second.value = entry.second.initial;
    // Cleared after use, so one restore command acts on one restart only.
    m_restoreObjects = false;
    m_axis = 0;
    m_unlocked = false;
    m_wrongPasswords = 0;
    m_hiddenAccess = false;
    m_capturing = false;
    m_streaming = false;
    for (AxisMotion& motion : m_motion)
        motion.halt();
    // A restart switches the servo off and forgets any identification.
    for (int a = 0; a < m_axes; ++a)
        if (m_regs[runStateRegister(a)] == 2)
            m_regs[runStateRegister(a)] = kRunStateReady;
    resetIdentification();
}

} // namespace drivesim
