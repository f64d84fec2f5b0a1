/*
 * Turns the raw bytes of a sampling run into channel values and builds the register writes that
 * start a run. For streams, StreamFrameExtractor cuts frames out of the incoming bytes and
 * DecodeStreamFrame checks and unpacks them one at a time; for a single capture, DecodeSingleShot
 * rotates each ring in the buffer and unpacks it. Both decoders follow layout tables and end in
 * appendWords. In the other direction BuildSamplingConfigBlock arranges the words, and
 * SamplingConfigWrites or StreamConfigWrites pairs them with registers in sending order.
 */
#include "SamplingProtocol.h"

#include <algorithm>
#include <cstring>

SampleSet g_ScopeSamples;
StreamDecoderState g_ScopeStreamState;
// These three refer into g_ScopeSamples and are not copies, so filling or clearing the set shows
// through them at once.
std::array<std::vector<double>, kScopeSlots>& g_vChannelSamples = g_ScopeSamples.channels;
std::vector<std::uint32_t>& g_vDIWords = g_ScopeSamples.diWords;
std::vector<std::uint32_t>& g_vDOWords = g_ScopeSamples.doWords;

namespace {

// The fixed bytes after the station number at the head of a frame; the extractor puts the station
// in front.
constexpr std::uint8_t kSyncTail[] = {kSamplingFunction, 0xAA, 0x0F, 0x55, 0xF0};

// One channel's samples in a stream payload: start in bytes, slot (0-5), width.
struct Region {
    int start;
    int slot;
    int width;
};

struct StreamLayout {
    int kind;
    int samples;
    std::vector<Region> regions; // start in payload bytes
};

const std::vector<StreamLayout>& streamLayouts() {
    // Each kind fills 128 payload bytes. In kind 6, slot 0 takes 16 samples of 4 bytes, so slot 2
    // starts at 64, and its 32 bytes put slot 3 at 96.
    static const std::vector<StreamLayout> layouts = {
        {5, 16, {{0, 0, 16}, {32, 1, 16}, {64, 2, 16}, {96, 3, 16}}},
        {6, 16, {{0, 0, 32}, {64, 2, 16}, {96, 3, 16}}},
        {7, 16, {{0, 0, 32}, {64, 2, 32}}},
        {8, 64, {{0, 0, 16}}},
        {9, 32, {{0, 0, 32}}},
    };
    return layouts;
}

// Built byte by byte, low byte first, so neither the alignment of p nor the host's byte order
// matters: 34 12 gives 0x1234.
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

long ringIndex(long position, int n) {
    // In C++ the remainder takes the sign of the dividend: -3 % 10 is -3, which the next line
    // turns into 7.
    const long r = position % n;
    return r < 0 ? r + n : r;
}

template <class Word> void rotateRing(Word* ring, int n, long a, long b) {
    if (!ring || n <= 0)
        return;
    a = ringIndex(a, n);
    b = ringIndex(b, n);
    if (a == b)
        return;
    // k is how far a lies ahead of b around the ring, and the word at k moves to the front. With n
    // = 10, a = 2 and b = 7, k is 2 - 7 + 10 = 5. Equal positions have already returned and leave
    // the ring as it is.
    const long k = a > b ? a - b : a - b + n;
    std::rotate(ring, ring + k, ring + n);
}

// Where a slot's words go: its analogue vector, or the DI or DO words for a bit-word object.
enum class Target { Analogue, DI, DO };

// Codes below kFirstAnalogueCode are bit words, and the slot decides where they go: 2 and 4 to DI,
// 3 and 5 to DO. Slot 1 goes to DI only when the flag is set, and slot 0 stays analogue whatever
// its code.
Target targetOf(int slot, int code, bool slot2BitsToDI) {
    if (code >= kFirstAnalogueCode)
        return Target::Analogue;
    if (slot >= 2)
        return slot % 2 == 0 ? Target::DI : Target::DO;
    return slot == 1 && slot2BitsToDI ? Target::DI : Target::Analogue;
}

void appendWords(const std::uint32_t* words, int n, int width, int slot, const CChannelInfo& info,
                 Target target, SampleSet& out) {
    // Bit words are kept raw, without sign or scale. Everything is appended, so emptying the set
    // is left to the callers.
    if (target != Target::Analogue) {
        auto& dest = target == Target::DI ? out.diWords : out.doWords;
        dest.insert(dest.end(), words, words + n);
        return;
    }
    auto& dest = out.channels[static_cast<size_t>(slot)];
    dest.reserve(dest.size() + static_cast<size_t>(n));
    const bool isSigned = info.m_bSigned != 0;
    for (int i = 0; i < n; ++i)
        dest.push_back(width == 16
                           ? ConvertSample16(static_cast<std::uint16_t>(words[i]), isSigned, info.m_fScale)
                           : ConvertSample32(words[i], isSigned, info.m_fScale));
}

void decodeStreamPayload(int kind, const SamplingThreadParam& param, const std::uint8_t* payload,
                         SampleSet& out) {
    const auto& layouts = streamLayouts();
    const auto layout =
        std::find_if(layouts.begin(), layouts.end(), [&](const auto& l) { return l.kind == kind; });
    // A kind without a layout adds nothing and reports no error.
    if (layout == layouts.end())
        return;
    // Kinds 8 and 9 carry slot 0 alone, which is decoded even when its code is kCodeNone; in the
    // other kinds such a slot is skipped.
    const bool always = kind == 8 || kind == 9;
    // Sized for the longest layout, the 64 samples of kind 8; a longer one in the table needs a
    // larger array here.
    std::uint32_t words[64];
    for (const Region& r : layout->regions) {
        const CChannelInfo& info = param.slotInfo[static_cast<size_t>(r.slot)];
        if (!always && info.m_nCode == kCodeNone)
            continue;
        for (int i = 0; i < layout->samples; ++i)
            words[i] = r.width == 16 ? le16(payload + r.start + 2 * i) : le32(payload + r.start + 4 * i);
        appendWords(words, layout->samples, r.width, r.slot, info, targetOf(r.slot, info.m_nCode, false),
                    out);
    }
}

unsigned perAxis(unsigned single, unsigned multi, bool multiAxis, int axisOffset) {
    // The axis offset counts only on a multi-axis drive.
    return multiAxis ? multi + static_cast<unsigned>(axisOffset) : single;
}

} // namespace

const CaptureTable& SixChannelCaptureTable() {
    // An entry holds the kind, the divisor and the regions. A region's start is in bytes per
    // sample, to be multiplied by the sample count, and the divisor is the number of buffer bytes
    // that go with one sample of every region.
    static const CaptureTable table = {
        {0, 12, {{0, 0, 16}, {2, 1, 16}, {4, 2, 16}, {6, 3, 16}, {8, 4, 16}, {10, 5, 16}}},
        {1, 12, {{0, 0, 32}, {4, 2, 16}, {6, 3, 16}, {8, 4, 16}, {10, 5, 16}}},
        {2, 12, {{0, 0, 32}, {4, 2, 32}, {8, 4, 32}}},
        {3, 2, {{0, 0, 16}}},
        {4, 6, {{0, 0, 32}}}, // one sixth of the buffer: the drive leaves the rest unused
        // Slot 3 before slot 2.
        {10, 24, {{0, 0, 32}, {4, 2, 32}, {8, 1, 32}, {12, 3, 32}, {16, 4, 32}, {20, 5, 32}}},
    };
    return table;
}

// Appends to out without clearing it, unlike DecodeStreamFrame, so a caller that wants this
// capture alone empties the set first. An unknown kind, a null buffer or one shorter than the
// divisor adds nothing.
void DecodeSingleShot(const CaptureTable& table, int kind, const SamplingThreadParam& param,
                      const std::uint8_t* buffer, std::size_t bytes, long second, long first,
                      SampleSet& out) {
    const auto layout =
        std::find_if(table.begin(), table.end(), [&](const CaptureLayout& l) { return l.kind == kind; });
    if (layout == table.end() || !buffer)
        return;
    // The samples in each region: for kind 1, 12288 bytes / 12 = 1024, and slot 2 with start 4
    // then begins at byte 4096. A remainder is dropped.
    const int c = static_cast<int>(bytes / static_cast<std::size_t>(layout->divisor));
    if (c <= 0)
        return;
    const bool always = kind == 3 || kind == 4;
    std::vector<std::uint16_t> ring16;
    std::vector<std::uint32_t> ring32;
    for (const CaptureRegion& r : layout->regions) {
        const CChannelInfo& info = param.slotInfo[static_cast<size_t>(r.slot)];
        if (!always && info.m_nCode == kCodeNone)
            continue;
        const std::uint8_t* at = buffer + static_cast<std::size_t>(r.start) * static_cast<std::size_t>(c);
        // appendWords takes 32-bit words, so this buffer serves both widths; 16-bit samples are
        // rotated in their own ring and then widened into it.
        ring32.resize(static_cast<size_t>(c));
        if (r.width == 16) {
            ring16.resize(static_cast<size_t>(c));
            for (int i = 0; i < c; ++i)
                ring16[static_cast<size_t>(i)] = le16(at + 2 * i);
            RotateSampleRing16(ring16.data(), c, second, first);
            std::copy(ring16.begin(), ring16.end(), ring32.begin());
        } else {
            for (int i = 0; i < c; ++i)
                ring32[static_cast<size_t>(i)] = le32(at + 4 * i);
            RotateSampleRing32(ring32.data(), c, second, first);
        }
        // Only kind 10 lets a bit word in slot 1 go to DI.
        appendWords(ring32.data(), c, r.width, r.slot, info, targetOf(r.slot, info.m_nCode, kind == 10), out);
    }
}

const std::array<SamplingLayout, kLayoutCount>& SamplingLayouts() {
    // The position in this list is the item number, so reordering it changes what LayoutKindOfItem
    // and LayoutItemOfKind return: item 5 stands for kind 10.
    static const std::array<SamplingLayout, kLayoutCount> layouts = {{
        {"CH1:16 CH2:16 CH3:16 CH4:16", 0, 5, 16, {16, 16, 16, 16, 16, 16}},
        {"CH1:32 ------ CH3:16 CH4:16", 1, 6, 16, {32, 0, 16, 16, 16, 16}},
        {"CH1:32 ------ CH3:32 ------", 2, 7, 16, {32, 0, 32, 0, 32, 0}},
        {"CH1:16 ------ ------ ------", 3, 8, 64, {16, 0, 0, 0, 0, 0}},
        {"CH1:32 ------ ------ ------", 4, 9, 32, {32, 0, 0, 0, 0, 0}},
        {"CH1:32 CH2:32 CH3:32 CH4:32", 10, 15, 16, {32, 32, 32, 32, 32, 32}},
    }};
    return layouts;
}

int LayoutKindOfItem(int item) {
    return item >= 0 && item < kLayoutCount ? SamplingLayouts()[static_cast<size_t>(item)].singleShotKind
                                            : -1;
}

int LayoutItemOfKind(int kind) {
    for (int i = 0; i < kLayoutCount; ++i)
        if (SamplingLayouts()[static_cast<size_t>(i)].singleShotKind == kind)
            return i;
    return -1;
}

// An index outside the list gives 0, which MinStreamPeriod answers with kNoLineSpeed.
int BaudOfIndex(long index) {
    static constexpr int kBauds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return index >= 0 && index < static_cast<long>(std::size(kBauds)) ? kBauds[index] : 0;
}

int MinStreamPeriod(int layoutItem, unsigned rate, int baud) {
    if (baud <= 0)
        return kNoLineSpeed;
    const int s = layoutItem == 3 ? 64 : layoutItem == 4 ? 32 : 16;
    // Worked in double, so a high rate does not overflow, and the cast drops the fraction. Rate
    // 10000 at 115200 baud gives 8.41 + 4, so 12, for item 0, and 2.10 + 4, so 6, for item 3 with
    // its 64 samples.
    return static_cast<int>(static_cast<double>(rate) * 1551 / s / baud + 4);
}

void RotateSampleRing16(std::uint16_t* ring, int n, long a, long b) {
    rotateRing(ring, n, a, b);
}

void RotateSampleRing32(std::uint32_t* ring, int n, long a, long b) {
    rotateRing(ring, n, a, b);
}

double ConvertSample16(std::uint16_t raw, bool isSigned, float scale) {
    // The same bits differ by sign: 0xFFFF is -1 when signed and 65535 otherwise.
    const float v = isSigned ? static_cast<float>(static_cast<std::int16_t>(raw)) : static_cast<float>(raw);
    return static_cast<double>(v * scale);
}

double ConvertSample32(std::uint32_t raw, bool isSigned, float scale) {
    // A float keeps 24 significant bits, so large values are rounded here: 16777217 becomes
    // 16777216.
    const float v = isSigned ? static_cast<float>(static_cast<std::int32_t>(raw))
                             : static_cast<float>(static_cast<double>(raw));
    return static_cast<double>(v * scale);
}

void SampleSet::clear() {
    for (auto& c : channels)
        c.clear();
    diWords.clear();
    doWords.clear();
}

// The forms with a kind in their name use that number and do not read param.kind.
void DecodeSingleShotKind0(const SamplingThreadParam& p, const std::uint8_t* b, std::size_t n, long second,
                           long first, SampleSet& out) {
    DecodeSingleShot(SixChannelCaptureTable(), 0, p, b, n, second, first, out);
}
void DecodeSingleShotKind1(const SamplingThreadParam& p, const std::uint8_t* b, std::size_t n, long second,
                           long first, SampleSet& out) {
    DecodeSingleShot(SixChannelCaptureTable(), 1, p, b, n, second, first, out);
}
void DecodeSingleShotKind2(const SamplingThreadParam& p, const std::uint8_t* b, std::size_t n, long second,
                           long first, SampleSet& out) {
    DecodeSingleShot(SixChannelCaptureTable(), 2, p, b, n, second, first, out);
}
void DecodeSingleShotKind3(const SamplingThreadParam& p, const std::uint8_t* b, std::size_t n, long second,
                           long first, SampleSet& out) {
    DecodeSingleShot(SixChannelCaptureTable(), 3, p, b, n, second, first, out);
}
void DecodeSingleShotKind4(const SamplingThreadParam& p, const std::uint8_t* b, std::size_t n, long second,
                           long first, SampleSet& out) {
    DecodeSingleShot(SixChannelCaptureTable(), 4, p, b, n, second, first, out);
}
void DecodeSingleShotKind10(const SamplingThreadParam& p, const std::uint8_t* b, std::size_t n, long second,
                            long first, SampleSet& out) {
    DecodeSingleShot(SixChannelCaptureTable(), 10, p, b, n, second, first, out);
}

void DecodeSingleShot(const SamplingThreadParam& param, const std::uint8_t* buffer, std::size_t bytes,
                      long second, long first, SampleSet& out) {
    DecodeSingleShot(SixChannelCaptureTable(), param.kind, param, buffer, bytes, second, first, out);
}

void DecodeStreamKind5(const SamplingThreadParam& param, const std::uint8_t* payload, SampleSet& out) {
    decodeStreamPayload(5, param, payload, out);
}
void DecodeStreamKind6(const SamplingThreadParam& param, const std::uint8_t* payload, SampleSet& out) {
    decodeStreamPayload(6, param, payload, out);
}
void DecodeStreamKind7(const SamplingThreadParam& param, const std::uint8_t* payload, SampleSet& out) {
    decodeStreamPayload(7, param, payload, out);
}

// Returns 1 with out holding this frame's samples, or 0 on a wrong checksum with out left as it
// was. The state has to be the same object from frame to frame, as lost is worked out from the
// previous sequence number.
int DecodeStreamFrame(const std::uint8_t* frame, const SamplingThreadParam& param, int& lost, SampleSet& out,
                      StreamDecoderState& state) {
    lost = 0;
    unsigned sum = 0;
    for (int i = 0; i < kFrameChecksumOffset; ++i)
        sum += frame[i];
    // The checksum is the low 16 bits of the sum of all bytes before it, stored low byte first.
    if ((sum & 0xFFFF) != le16(frame + kFrameChecksumOffset)) {
        lost = 1;
        // Counted so that the next good frame does not report this one again: after sequence 10,
        // one bad frame and then 13, the gap is 2 and lost becomes 1.
        ++state.badSinceGood;
        return 0;
    }
    const int sequence = frame[kFrameSequenceOffset];
    if (state.firstFrame) {
        // The first good frame has no predecessor, so any sequence number is accepted and nothing
        // counts as lost.
        state.firstFrame = false;
    } else {
        // The sequence byte wraps: 3 after 250 means 8 frames missing, not -248. Bad frames were
        // already reported one each.
        lost = std::max(0, ((sequence - state.prevSequence - 1) & 0xFF) - state.badSinceGood);
    }
    state.badSinceGood = 0;
    state.prevSequence = sequence;
    out.clear();
    decodeStreamPayload(param.kind, param, frame + kFramePayloadOffset, out);
    return 1;
}

ConfigBlock BuildSamplingConfigBlock(int layoutKind, unsigned period, const SlotCodes& codes,
                                     const TriggerWords& trigger) {
    // Packs two slot codes into a word, the first in the high byte: 0x12 and 0x34 give 0x1234.
    // Only the low 8 bits of a code survive.
    const auto pair = [&](int hi, int lo) {
        return static_cast<std::uint16_t>((codes[static_cast<size_t>(hi)] & 0xFF) << 8 |
                                          (codes[static_cast<size_t>(lo)] & 0xFF));
    };
    ConfigBlock block{};
    block[0] = static_cast<std::uint16_t>(layoutKind);
    block[1] = static_cast<std::uint16_t>(period);
    block[2] = pair(0, 1);
    block[3] = pair(2, 3);
    // The eleven trigger words are spread around the other entries: 0-5 go to block words 4-9, 6
    // and 7 to 11 and 12, and 8-10 to 14-16.
    for (int i = 0; i < 6; ++i)
        block[static_cast<size_t>(4 + i)] = trigger[static_cast<size_t>(i)];
    block[10] = 1; // lands on the control register: the start
    block[11] = trigger[6];
    block[12] = trigger[7];
    block[13] = pair(4, 5);
    for (int i = 0; i < 3; ++i)
        block[static_cast<size_t>(14 + i)] = trigger[static_cast<size_t>(8 + i)];
    return block;
}

StreamWords BuildStreamWords(int streamKind, unsigned period, const SlotCodes& codes) {
    // A stream uses only the first four words, so the trigger can stay zero and the codes of slots
    // 4 and 5, in word 13, are not sent.
    const ConfigBlock block = BuildSamplingConfigBlock(streamKind, period, codes, TriggerWords{});
    return {block[0], block[1], block[2], block[3]};
}

SlotCodes SlotCodesOf(const SamplingThreadParam& param) {
    SlotCodes codes{};
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = param.slotInfo[i].m_nCode;
    return codes;
}

bool TakesExtensionWords(const ConfigExtension& extension, int statusWord, int driveType) {
    // Compared as unsigned, so a negative status word counts as very large and passes: -1 becomes
    // 4294967295.
    return static_cast<unsigned>(statusWord) > static_cast<unsigned>(kExtensionStatusWord) ||
           (extension.typeToo && driveType == kExtensionDriveType);
}

std::vector<RegisterWrite> SamplingConfigWrites(const ConfigBlock& block, bool multiAxis, int axisOffset,
                                                int statusWord, const ConfigExtension& extension, int driveType) {
    const unsigned base = perAxis(kScopeBlockBase, kMultiScopeBlockBase, multiAxis, axisOffset);
    const unsigned extensionBase =
        perAxis(kScopeExtensionBase, kMultiScopeExtensionBase, multiAxis, axisOffset);
    // Clamped so that the loop below cannot read past the end of the block.
    const int extensionWords = std::clamp(extension.words, 0, kConfigWords - kConfigBlockWords);
    std::vector<RegisterWrite> writes;
    // The extension goes out ahead of the main block, because that block holds the start word and
    // these registers have to be set by then.
    if (TakesExtensionWords(extension, statusWord, driveType))
        for (int i = 0; i < extensionWords; ++i)
            writes.push_back({extensionBase + static_cast<unsigned>(i),
                              block[static_cast<size_t>(kConfigBlockWords + i)]});
    for (int i = 0; i < kConfigBlockWords; ++i)
        writes.push_back({base + static_cast<unsigned>(i), block[static_cast<size_t>(i)]});
    return writes;
}

std::vector<RegisterWrite> StreamConfigWrites(const StreamWords& words, bool multiAxis, int axisOffset,
                                              unsigned controlRegister) {
    const unsigned base = perAxis(kScopeBlockBase, kMultiScopeBlockBase, multiAxis, axisOffset);
    std::vector<RegisterWrite> writes;
    for (int i = 0; i < kStreamConfigWords; ++i)
        writes.push_back({base + static_cast<unsigned>(i), words[static_cast<size_t>(i)]});
    // The start comes last, once layout, period and slot codes are in place.
    writes.push_back({controlRegister, 1});
    return writes;
}

StreamFrameExtractor::StreamFrameExtractor(std::uint8_t station) {
    m_pattern[0] = station;
    std::copy(std::begin(kSyncTail), std::end(kSyncTail), m_pattern.begin() + 1);
    // Knuth-Morris-Pratt failure table: the longest proper prefix that is also a suffix.
    m_failure[0] = 0;
    // Station 0x55 shows why the table is needed: byte 4 of the pattern repeats it, so entry 4 is
    // 1 and a mismatch on the last byte resumes with that 0x55 as a possible new start.
    int k = 0;
    for (size_t i = 1; i < kPatternBytes; ++i) {
        while (k > 0 && m_pattern[i] != m_pattern[static_cast<size_t>(k)])
            k = m_failure[static_cast<size_t>(k - 1)];
        if (m_pattern[i] == m_pattern[static_cast<size_t>(k)])
            ++k;
        m_failure[i] = k;
    }
}

// Moves the unread bytes to the front and appends the new ones. This shifts the buffer, so a
// pointer from nextFrame is good only until the next push.
bool StreamFrameExtractor::push(const std::uint8_t* data, std::size_t n) {
    // Dropped bytes leave the buffer before new ones come in.
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_fill - m_pos);
        m_fill -= m_pos;
        m_pos = 0;
    }
    // All or nothing: when the data does not fit, none of it is taken and the unread bytes stay.
    if (n > kCapacity - m_fill)
        return false;
    if (n > 0)
        std::memcpy(m_buffer.data() + m_fill, data, n);
    m_fill += n;
    return true;
}

// Gives the offset of the first whole pattern at or after from, or m_fill when there is none.
std::size_t StreamFrameExtractor::find(std::size_t from) const {
    size_t k = 0;
    for (size_t i = from; i < m_fill; ++i) {
        while (k > 0 && m_buffer[i] != m_pattern[k])
            k = static_cast<size_t>(m_failure[k - 1]);
        if (m_buffer[i] == m_pattern[k])
            ++k;
        if (k == kPatternBytes)
            return i + 1 - kPatternBytes;
    }
    return m_fill;
}

// Hands out one frame per call, so after a push it is called until it returns null. The frame is
// not checked here; DecodeStreamFrame does that.
const std::uint8_t* StreamFrameExtractor::nextFrame() {
    const size_t at = find(m_pos);
    // With 20 unread bytes and a 6-byte pattern, m_pos moves to 15 and the last 5 bytes stay, so a
    // pattern split between two pushes is still found.
    if (at == m_fill) {
        // No pattern: only its possible beginning at the end is worth keeping.
        m_pos = std::max(m_pos, m_fill - std::min(m_fill - m_pos, kPatternBytes - 1));
        return nullptr;
    }
    m_pos = at; // bytes before a pattern never become part of a frame
    // The frame is still incomplete; m_pos stays on its first byte, and the search after the next
    // push finds it again at once.
    if (m_fill - at < static_cast<size_t>(kStreamFrameBytes))
        return nullptr;
    // The whole frame counts as read even if its checksum later proves wrong.
    m_pos = at + kStreamFrameBytes;
    return m_buffer.data() + at;
}
