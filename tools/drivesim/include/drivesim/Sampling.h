#pragma once

// The drive's side of the sampling protocol: what its capture buffer and its stream frames hold
// for a sampling setup. The simulated drive serves these; tests use them as the encoder of what
// the program decodes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace drivesim {

using SamplingCodes = std::array<std::uint8_t, 6>; // object codes of slots 1 to 6

inline constexpr int kFrameBytes = 137;
inline constexpr int kPayloadBytes = 128;

// The raw value of sample `index` of an object: a triangle wave of its own amplitude for an
// analogue object (code 128 and up), a counting pattern for a bit word (1 to 127), 0 for none.
// width is 16 or 32 bits; a 16-bit value is in the low half.
std::uint32_t sampleValue(int code, long index, int width);

// How a single shot's buffer is cut into channel regions: for the six-channel scope, or for the
// four-channel scope (four regions: n = bytes / 8 for kinds 0-2, / 2 for kind 3, / 4 for kind 4,
// / 16 for kind 10 with slot 3 before slot 2).
enum class CaptureRegions { SixChannel, FourChannel };

// Samples per channel of a single-shot kind in a buffer of `bytes`; 0 for an unknown kind.
int captureSamplesPerChannel(int kind, std::size_t bytes,
                             CaptureRegions regions = CaptureRegions::SixChannel);

// The 2 × points bytes a single shot of this kind uploads: each channel's region holds its c
// samples as a ring, sample i at ring index (k + i) mod c, k = (second - first) mod c with both
// positions taken modulo c. Unused bytes hold 0xEE.
std::vector<std::uint8_t> captureBuffer(int kind, const SamplingCodes& codes, int points, long first,
                                        long second, CaptureRegions regions = CaptureRegions::SixChannel);

// Samples per frame of a stream kind (5-9, 15); 0 for another kind.
int streamSamplesPerFrame(int streamKind);

// The payload of stream frame `frame` (counted from 0): samples frame × s .. frame × s + s - 1 of
// every channel of the layout. Kind 15 carries a counting pattern.
std::vector<std::uint8_t> streamPayload(int streamKind, const SamplingCodes& codes, long frame);

// A 137-byte block reply or stream frame: station, 0x7B, AA 0F 55 F0, sequence, payload, and the
// 16-bit byte sum of what precedes it, low byte first.
std::vector<std::uint8_t> samplingFrame(int station, std::uint8_t sequence, const std::uint8_t* payload);

} // namespace drivesim
