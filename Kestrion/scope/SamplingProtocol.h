#pragma once

// The drive's sampling protocol, the part without a link or a window: the sampling layouts, the
// configuration block and stream words as register writes, the ring rotation, the conversion of
// raw values, the decoders of single-shot buffers and stream frames, and the cutting of a
// received byte stream into frames.

#include "ScopeCatalogue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Registers of the sampling window. Multi-axis drives add the axis offset to the multi-axis ones.
constexpr unsigned kScopeBlockBase = 0x1614;     // configuration words 0-10
constexpr unsigned kScopeExtensionBase = 0x1625; // configuration words 11-16
constexpr unsigned kMultiScopeBlockBase = 0x8A14;
constexpr unsigned kMultiScopeExtensionBase = 0x8A25;
constexpr unsigned kScopeStatusRegister = 0x161F; // single-axis capture status
// Drives whose status word is above this take the extension words (triggers on 32 bits, slots
// 5 and 6, channel axes).
constexpr int kExtensionStatusWord = 3105;

// Capture status values.
constexpr unsigned long kCaptureRunning = 1;
constexpr unsigned long kCaptureReady = 2;

constexpr int kScopeSlots = 6;
constexpr int kConfigWords = 17;
constexpr int kConfigBlockWords = 11; // words 0-10 at the block base; word 10 is the control
constexpr int kStreamConfigWords = 4;
constexpr int kTriggerWordCount = 11;

// The 137-byte block reply and stream frame.
constexpr int kSampleBlockBytes = 128;
constexpr int kStreamFrameBytes = 137;
constexpr int kFrameSequenceOffset = 6;
constexpr int kFramePayloadOffset = 7;
constexpr int kFrameChecksumOffset = 135;
constexpr std::uint8_t kSamplingFunction = 0x7B;

// One entry of the sampling layout list.
struct SamplingLayout {
    const char* text;
    int singleShotKind; // configuration word 0 of a single shot, and the layout kind
    int streamKind;     // stream word 0: the layout kind plus 5
    int samplesPerFrame;
    std::array<int, kScopeSlots> widths; // bits per sample of each slot; 0 for a slot left empty
};
constexpr int kLayoutCount = 6;
const std::array<SamplingLayout, kLayoutCount>& SamplingLayouts();
// The layout kind of a list item (0-4 as they are, 5 is kind 10), and back; -1 when none.
int LayoutKindOfItem(int item);
int LayoutItemOfKind(int kind);

// The line speed of the drive's baud-rate index 0-6 in bit/s; 0 (no speed) for any other.
int BaudOfIndex(long index);

// The smallest period a stream of this layout item can run at on the line: rate × 1551 / s /
// baud + 4, truncated (s the samples per frame). kNoLineSpeed for a baud of 0 or less, which
// no period satisfies.
constexpr int kNoLineSpeed = -1;
int MinStreamPeriod(int layoutItem, unsigned rate, int baud);

// Rotates a ring of n words left so that the word at k = (a - b) mod n comes first. Positions are
// taken modulo n first, so positions outside the ring never index outside it.
void RotateSampleRing16(std::uint16_t* ring, int n, long a, long b);
void RotateSampleRing32(std::uint32_t* ring, int n, long a, long b);

// A raw sample to its shown value: formed as a single-precision product with the slot's scale.
double ConvertSample16(std::uint16_t raw, bool isSigned, float scale);
double ConvertSample32(std::uint32_t raw, bool isSigned, float scale);

// What an acquisition worker needs: the slot records in slot order and the kind (single-shot
// kind for a capture, stream kind for a stream).
struct SamplingThreadParam {
    std::array<CChannelInfo, kScopeSlots> slotInfo; // not "slots": Qt keeps that word as a macro
    int kind = 0;
};

// The decoders' output: scaled samples per slot, and raw bit words (DI: slots 3 and 5, DO:
// slots 4 and 6). Decoders only append.
struct SampleSet {
    std::array<std::vector<double>, kScopeSlots> channels;
    std::vector<std::uint32_t> diWords;
    std::vector<std::uint32_t> doWords;
    void clear();
};

// Sequence bookkeeping of one stream.
struct StreamDecoderState {
    bool firstFrame = true;
    int prevSequence = 0;
    int badSinceGood = 0; // bad frames reported since the last good one
    void start() { *this = StreamDecoderState(); }
};

// The six-channel scope's sample set and stream state; another scope keeps its own.
extern SampleSet g_ScopeSamples;
extern StreamDecoderState g_ScopeStreamState;
extern std::array<std::vector<double>, kScopeSlots>& g_vChannelSamples;
extern std::vector<std::uint32_t>& g_vDIWords;
extern std::vector<std::uint32_t>& g_vDOWords;

// Where a single shot's channels lie in the uploaded buffer, per kind: n = bytes / divisor
// samples per channel, and one region per channel in buffer order (start in units of n bytes,
// source slot 0-5, bits per sample). Each scope has its own table; the drive fills as many
// regions as the scope that set it up has channels.
struct CaptureRegion {
    int start;
    int slot;
    int width;
};
struct CaptureLayout {
    int kind;
    int divisor;
    std::vector<CaptureRegion> regions;
};
using CaptureTable = std::vector<CaptureLayout>;
const CaptureTable& SixChannelCaptureTable();

// Decodes a single shot of that kind by a scope's table; a kind the table lacks decodes nothing.
void DecodeSingleShot(const CaptureTable& table, int kind, const SamplingThreadParam& param,
                      const std::uint8_t* buffer, std::size_t bytes, long second, long first, SampleSet& out);

// The six-channel scope's single-shot decoders over the uploaded buffer (bytes long), with the
// second and the first ring position the drive reported.
void DecodeSingleShotKind0(const SamplingThreadParam& param, const std::uint8_t* buffer, std::size_t bytes,
                           long second, long first, SampleSet& out);
void DecodeSingleShotKind1(const SamplingThreadParam& param, const std::uint8_t* buffer, std::size_t bytes,
                           long second, long first, SampleSet& out);
void DecodeSingleShotKind2(const SamplingThreadParam& param, const std::uint8_t* buffer, std::size_t bytes,
                           long second, long first, SampleSet& out);
void DecodeSingleShotKind3(const SamplingThreadParam& param, const std::uint8_t* buffer, std::size_t bytes,
                           long second, long first, SampleSet& out);
void DecodeSingleShotKind4(const SamplingThreadParam& param, const std::uint8_t* buffer, std::size_t bytes,
                           long second, long first, SampleSet& out);
void DecodeSingleShotKind10(const SamplingThreadParam& param, const std::uint8_t* buffer, std::size_t bytes,
                            long second, long first, SampleSet& out);
// By the kind of the param; any other kind decodes nothing.
void DecodeSingleShot(const SamplingThreadParam& param, const std::uint8_t* buffer, std::size_t bytes,
                      long second, long first, SampleSet& out);

// Stream payload decoders (128 bytes); kinds 8 and 9 are decoded by DecodeStreamFrame.
void DecodeStreamKind5(const SamplingThreadParam& param, const std::uint8_t* payload, SampleSet& out);
void DecodeStreamKind6(const SamplingThreadParam& param, const std::uint8_t* payload, SampleSet& out);
void DecodeStreamKind7(const SamplingThreadParam& param, const std::uint8_t* payload, SampleSet& out);

// One 137-byte frame: 1 when its byte sum holds (out emptied and filled with its samples), 0 when
// not (lost 1, out untouched). lost is the number of frames missing before a good one:
// (sequence - previous - 1) mod 256, less the bad frames already reported since the last good
// one (never below 0); 0 for the first good frame of a stream.
int DecodeStreamFrame(const std::uint8_t* frame, const SamplingThreadParam& param, int& lost, SampleSet& out,
                      StreamDecoderState& state);

// The configuration words and their registers.
using ConfigBlock = std::array<std::uint16_t, kConfigWords>;
using TriggerWords = std::array<std::uint16_t, kTriggerWordCount>;
using StreamWords = std::array<std::uint16_t, kStreamConfigWords>;
using SlotCodes = std::array<int, kScopeSlots>;

struct RegisterWrite {
    unsigned reg;
    std::uint16_t value;
    bool operator==(const RegisterWrite&) const = default;
};

// Word 0 layout kind, 1 period (low 16 bits), 2-3 slot codes 1-4, 4-9 trigger words 0-5, 10 the
// start, 11-12 trigger words 6-7, 13 slots 5 and 6, 14-16 trigger words 8-10.
ConfigBlock BuildSamplingConfigBlock(int layoutKind, unsigned period, const SlotCodes& codes,
                                     const TriggerWords& trigger);
StreamWords BuildStreamWords(int streamKind, unsigned period, const SlotCodes& codes);
SlotCodes SlotCodesOf(const SamplingThreadParam& param);

// The extension words a scope's block carries (words 11 onwards, at the extension base) and
// the drives that take them: a status word above kExtensionStatusWord (compared unsigned) or,
// where typeToo is set, a drive of type kExtensionDriveType whatever its status word.
struct ConfigExtension {
    int words;
    bool typeToo;
};
constexpr int kExtensionDriveType = 32;
inline constexpr ConfigExtension kSixChannelExtension{6, false}; // words 11-16
inline constexpr ConfigExtension kFourChannelExtension{2, true}; // words 11 and 12
bool TakesExtensionWords(const ConfigExtension& extension, int statusWord, int driveType);

// The block's writes in their order: the extension words first when the drive takes them, then
// words 0-10 (the last starts the capture).
std::vector<RegisterWrite> SamplingConfigWrites(const ConfigBlock& block, bool multiAxis, int axisOffset,
                                                int statusWord,
                                                const ConfigExtension& extension = kSixChannelExtension,
                                                int driveType = 0);
// The four stream words, then the start at the control register.
std::vector<RegisterWrite> StreamConfigWrites(const StreamWords& words, bool multiAxis, int axisOffset,
                                              unsigned controlRegister);

// Cuts the bytes a stream delivers into 137-byte frames at the sync pattern {station, 0x7B, 0xAA,
// 0x0F, 0x55, 0xF0}. Bytes before a found pattern are dropped; with no pattern only the last 5
// bytes are kept (they may begin one), so noise or another station's traffic never fills the
// buffer. The search is linear in the bytes received.
class StreamFrameExtractor {
public:
    static constexpr std::size_t kCapacity = 4384; // 32 whole frames
    static constexpr std::size_t kReadSize = 4110; // one read of the port
    static constexpr std::size_t kPatternBytes = 6;

    explicit StreamFrameExtractor(std::uint8_t station);

    // Appends received bytes; false (nothing taken) when they do not fit.
    bool push(const std::uint8_t* data, std::size_t n);
    // The next whole frame, valid until the next call; null when none is complete, after the
    // bytes that can no longer begin one were dropped.
    const std::uint8_t* nextFrame();
    std::size_t pending() const { return m_fill - m_pos; }

private:
    std::size_t find(std::size_t from) const;

    std::array<std::uint8_t, kPatternBytes> m_pattern{};
    std::array<int, kPatternBytes> m_failure{};
    std::array<std::uint8_t, kCapacity> m_buffer{};
    std::size_t m_fill = 0;
    std::size_t m_pos = 0;
};
