/*
 * Turns single-shot captures and stream payloads into four-channel samples by calling the shared
 * decoders. The single-shot functions all pass through decodeKind, which adds this scope's region
 * table, and differ in the kind they select; the stream functions go straight to the shared
 * decoders for kinds 5 to 7.
 */
#include "SampleDecoding4.h"

namespace scope4 {

SampleSet g_DecodedSamples;
StreamDecoderState g_StreamState;
// Must stay below g_DecodedSamples, since objects of one file are initialised in order of
// definition. The span refers to the vector objects, not their contents, so it stays valid while
// samples are appended.
const std::span<std::vector<double>, kChannels> g_DecodedAnalog{g_DecodedSamples.channels.data(), kChannels};
DecodedWords g_DecodedDigital{g_DecodedSamples.diWords, g_DecodedSamples.doWords};
std::atomic<int> g_bSingleShotRun{0};
std::atomic<int> g_bStreamRun{0};

const CaptureTable& FourChannelCaptureTable() {
    // Each row holds the kind, the bytes per sample step, then regions as offset factor,
    // zero-based slot and bit width. With kind 1 and 800 bytes, n is 100: slot 0 fills bytes 0 to
    // 399, slot 2 starts at 400 and slot 3 at 600.
    static const CaptureTable table = {
        {0, 8, {{0, 0, 16}, {2, 1, 16}, {4, 2, 16}, {6, 3, 16}}},
        {1, 8, {{0, 0, 32}, {4, 2, 16}, {6, 3, 16}}},
        {2, 8, {{0, 0, 32}, {4, 2, 32}}},
        {3, 2, {{0, 0, 16}}},
        {4, 4, {{0, 0, 32}}},
        {10, 16, {{0, 0, 32}, {4, 2, 32}, {8, 1, 32}, {12, 3, 32}}},
    };
    return table;
}

namespace {

void decodeKind(int kind, const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                long pos1, SampleSet& out) {
    // Both positions are plain longs with pos2 first, so swapped arguments would still compile.
    DecodeSingleShot(FourChannelCaptureTable(), kind, run, capture, bytes, pos2, pos1, out);
}

} // namespace

const AcquisitionFace& FourChannelAcquisition() {
    static const AcquisitionFace face{kChannels, kFourChannelExtension, kFourChannelSettings,
                                      &FourChannelCaptureTable, true};
    return face;
}

void DecodeLayout16x4(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                      long pos1, SampleSet& out) {
    decodeKind(0, run, capture, bytes, pos2, pos1, out);
}
void DecodeLayout32_16_16(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                          long pos1, SampleSet& out) {
    decodeKind(1, run, capture, bytes, pos2, pos1, out);
}
void DecodeLayout32_32(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                       long pos1, SampleSet& out) {
    decodeKind(2, run, capture, bytes, pos2, pos1, out);
}
void DecodeLayout16x1(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                      long pos1, SampleSet& out) {
    decodeKind(3, run, capture, bytes, pos2, pos1, out);
}
void DecodeLayout32x1(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                      long pos1, SampleSet& out) {
    decodeKind(4, run, capture, bytes, pos2, pos1, out);
}
void DecodeLayout32x4(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                      long pos1, SampleSet& out) {
    decodeKind(10, run, capture, bytes, pos2, pos1, out);
}

void DecodeCapture(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                   long pos1, SampleSet& out) {
    // Needs a record filled with stream false: a stream's kind, 5 to 7, matches no row of the
    // table.
    decodeKind(run.kind, run, capture, bytes, pos2, pos1, out);
}

void DecodeStreamPayload16x4(const SamplingRun& run, const std::uint8_t* payload, SampleSet& out) {
    // No length is passed, so the caller must supply a whole payload.
    DecodeStreamKind5(run, payload, out);
}
void DecodeStreamPayload32_16_16(const SamplingRun& run, const std::uint8_t* payload, SampleSet& out) {
    DecodeStreamKind6(run, payload, out);
}
void DecodeStreamPayload32_32(const SamplingRun& run, const std::uint8_t* payload, SampleSet& out) {
    DecodeStreamKind7(run, payload, out);
}

} // namespace scope4
