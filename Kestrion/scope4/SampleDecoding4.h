#pragma once

// The four-channel scope's decoding: its own single-shot region table over the shared
// conversion, rotation and stream payloads, its own sample set and run flags.

#include "SamplingRun4.h"

#include <atomic>
#include <span>

namespace scope4 {

// Four regions per buffer: n = bytes / 8 for kinds 0-2, / 2 for kind 3, / 4 for kind 4, / 16
// for kind 10 (slot 3 before slot 2).
const CaptureTable& FourChannelCaptureTable();

// The four-channel acquisition: four slots, extension words w11 and w12 (also on a type-32
// drive), 4096 and 8192 points, the four-region table; a capture keeps the parameter page's
// refresh stopped.
const AcquisitionFace& FourChannelAcquisition();

// The decoded samples: analogue channels 1-4 and the DI (channel 3) and DO (channel 4) words.
// Emptied before each capture and each good stream frame; the decoders only append.
extern SampleSet g_DecodedSamples;
extern StreamDecoderState g_StreamState;
extern const std::span<std::vector<double>, kChannels> g_DecodedAnalog;
struct DecodedWords {
    std::vector<std::uint32_t>& di;
    std::vector<std::uint32_t>& dout;
    std::vector<std::uint32_t>& operator[](int i) { return i == 0 ? di : dout; }
};
extern DecodedWords g_DecodedDigital;

// Run flags of the four-channel workers: a worker stops at its next check once its flag is 0.
extern std::atomic<int> g_bSingleShotRun;
extern std::atomic<int> g_bStreamRun;

// Single-shot decoders of one layout kind each (0, 1, 2, 3, 4, 10) over the uploaded capture,
// with the second and the first ring position the drive reported.
void DecodeLayout16x4(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                      long pos1, SampleSet& out = g_DecodedSamples);
void DecodeLayout32_16_16(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                          long pos1, SampleSet& out = g_DecodedSamples);
void DecodeLayout32_32(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                       long pos1, SampleSet& out = g_DecodedSamples);
void DecodeLayout16x1(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                      long pos1, SampleSet& out = g_DecodedSamples);
void DecodeLayout32x1(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                      long pos1, SampleSet& out = g_DecodedSamples);
void DecodeLayout32x4(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                      long pos1, SampleSet& out = g_DecodedSamples);
// By the record's kind; any other kind decodes nothing.
void DecodeCapture(const SamplingRun& run, const std::uint8_t* capture, std::size_t bytes, long pos2,
                   long pos1, SampleSet& out = g_DecodedSamples);

// Stream payload decoders of stream kinds 5, 6 and 7 (128 bytes).
void DecodeStreamPayload16x4(const SamplingRun& run, const std::uint8_t* payload,
                             SampleSet& out = g_DecodedSamples);
void DecodeStreamPayload32_16_16(const SamplingRun& run, const std::uint8_t* payload,
                                 SampleSet& out = g_DecodedSamples);
void DecodeStreamPayload32_32(const SamplingRun& run, const std::uint8_t* payload,
                              SampleSet& out = g_DecodedSamples);

} // namespace scope4
