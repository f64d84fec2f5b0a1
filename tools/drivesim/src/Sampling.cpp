/*
 * Produces the simulated drive's sampling data: whole capture buffers for single shots and
 * fixed-size frames for streams. Tables describe, per kind, which channels are stored, in what
 * order and how wide; the builders walk them, ask sampleValue() for each sample and store it with
 * put(). Sample values depend on nothing but the code, the index and the width, so a reader can
 * work out what it should receive. Nothing is kept between calls: the caller supplies the ring
 * positions, the frame number and the sequence byte.
 */
#include "drivesim/Sampling.h"

#include <algorithm>
#include <initializer_list>

namespace drivesim {

namespace {

// A channel of a buffer: its slot (0-5) and width; channels follow one another, each region
// holding all of its channel's samples.
struct Channel {
    int slot;
    int width;
};

// Samples per channel are the buffer's bytes over the divisor. Six-channel kind 1 takes 4 + 4 * 2
// = 12 bytes per sample of its channels, so 12288 bytes hold 1024 samples of each.
struct CaptureKind {
    int kind;
    int divisor; // samples per channel = bytes / divisor
    std::initializer_list<Channel> channels;
};

// Kind 4 uses a third of its buffer; kind 10 stores slot 3 before slot 2.
constexpr CaptureKind kSixChannelKinds[] = {
    {0, 12, {{0, 16}, {1, 16}, {2, 16}, {3, 16}, {4, 16}, {5, 16}}},
    {1, 12, {{0, 32}, {2, 16}, {3, 16}, {4, 16}, {5, 16}}},
    {2, 12, {{0, 32}, {2, 32}, {4, 32}}},
    {3, 2, {{0, 16}}},
    {4, 6, {{0, 32}}},
    {10, 24, {{0, 32}, {2, 32}, {1, 32}, {3, 32}, {4, 32}, {5, 32}}},
};

// The same kinds set up by the four-channel scope: every region fills its buffer.
constexpr CaptureKind kFourChannelKinds[] = {
    {0, 8, {{0, 16}, {1, 16}, {2, 16}, {3, 16}}},
    {1, 8, {{0, 32}, {2, 16}, {3, 16}}},
    {2, 8, {{0, 32}, {2, 32}}},
    {3, 2, {{0, 16}}},
    {4, 4, {{0, 32}}},
    {10, 16, {{0, 32}, {2, 32}, {1, 32}, {3, 32}}},
};

// Returns a pointer into the static tables, or nullptr for a kind that the chosen table does not
// list.
const CaptureKind* captureKind(int kind, CaptureRegions regions) {
    const auto find = [kind](const auto& table) -> const CaptureKind* {
        for (const CaptureKind& k : table)
            if (k.kind == kind)
                return &k;
        return nullptr;
    };
    return regions == CaptureRegions::FourChannel ? find(kFourChannelKinds) : find(kSixChannelKinds);
}

struct StreamKind {
    int kind;
    int samples;
    std::initializer_list<Channel> channels;
};

// The kinds with channels come to 128 bytes a frame, e.g. kind 6: 16 * (4 + 2 + 2). Kind 15 has
// none, so its payload keeps the counting pattern of streamPayload().
constexpr StreamKind kStreamKinds[] = {
    {5, 16, {{0, 16}, {1, 16}, {2, 16}, {3, 16}}},
    {6, 16, {{0, 32}, {2, 16}, {3, 16}}},
    {7, 16, {{0, 32}, {2, 32}}},
    {8, 64, {{0, 16}}},
    {9, 32, {{0, 32}}},
    {15, 16, {}},
};

void put(std::uint8_t* at, std::uint32_t value, int width) {
    for (int b = 0; b < width / 8; ++b)
        at[b] = static_cast<std::uint8_t>(value >> (8 * b)); // little-endian
}

// The % operator keeps the sign of the value, so -1 % 400 is -1; this returns 399. It needs a
// positive n.
long modulo(long value, long n) {
    const long r = value % n;
    return r < 0 ? r + n : r;
}

} // namespace

// A code of 0 or less reads 0 and codes 1 to 127 count up from the code: code 5 at index 10 gives
// 15. From 128 on it is a triangle; code 128 gives -1000 at index 0, 0 at 100 and 1000 at 200, and
// a thousand times that in 32 bits. Negative values are returned as two's complement, -1000 in 16
// bits being 0xFC18.
std::uint32_t sampleValue(int code, long index, int width) {
    if (code <= 0)
        return 0;
    if (code < 128) {
        const auto count = static_cast<std::uint32_t>(index + code);
        return width == 16 ? count & 0xFFFF : count;
    }
    // A triangle of period 400 between -amplitude and +amplitude.
    const long t = modulo(index, 400);
    const long tri = t < 200 ? t : 400 - t;
    const long amplitude = 1000 + 10L * (code - 128);
    const long v = (tri - 100) * amplitude / 100;
    return width == 16 ? static_cast<std::uint16_t>(static_cast<std::int16_t>(v))
                       : static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 1000));
}

int captureSamplesPerChannel(int kind, std::size_t bytes, CaptureRegions regions) {
    const CaptureKind* k = captureKind(kind, regions);
    return k ? static_cast<int>(bytes / static_cast<std::size_t>(k->divisor)) : 0;
}

std::vector<std::uint8_t> captureBuffer(int kind, const SamplingCodes& codes, int points, long first,
                                        long second, CaptureRegions regions) {
    // Bytes that no channel region covers keep 0xEE, which sets them apart from samples of 0.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(points, 0)) * 2, 0xEE);
    const int c = captureSamplesPerChannel(kind, buffer.size(), regions);
    if (c <= 0)
        return buffer;
    // Where the oldest sample lies in each ring. With 1024 samples, first 10 and second 5 it is
    // 1019, so sample 5 wraps to place 0.
    const long k = modulo(modulo(second, c) - modulo(first, c), c);
    const CaptureKind* layout = captureKind(kind, regions);
    std::size_t start = 0;
    for (const Channel& ch : layout->channels) {
        const int bytes = ch.width / 8;
        for (long i = 0; i < c; ++i) {
            const long ring = (k + i) % c;
            put(buffer.data() + start + static_cast<std::size_t>(ring * bytes),
                sampleValue(codes[static_cast<std::size_t>(ch.slot)], i, ch.width), ch.width);
        }
        start += static_cast<std::size_t>(c) * static_cast<std::size_t>(bytes);
    }
    return buffer;
}

int streamSamplesPerFrame(int streamKind) {
    for (const StreamKind& k : kStreamKinds)
        if (k.kind == streamKind)
            return k.samples;
    return 0;
}

std::vector<std::uint8_t> streamPayload(int streamKind, const SamplingCodes& codes, long frame) {
    std::vector<std::uint8_t> payload(kPayloadBytes);
    // Bytes without a channel count up from the frame number, wrapping at 256.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(frame + static_cast<long>(i));
    for (const StreamKind& k : kStreamKinds) {
        if (k.kind != streamKind)
            continue;
        std::size_t start = 0;
        for (const Channel& ch : k.channels) {
            // The index runs on across frames: with 16 samples a frame, frame 2 starts at sample
            // 32, so the signal has no jump.
            for (int i = 0; i < k.samples; ++i)
                put(payload.data() + start + static_cast<std::size_t>(i * ch.width / 8),
                    sampleValue(codes[static_cast<std::size_t>(ch.slot)], frame * k.samples + i, ch.width),
                    ch.width);
            start += static_cast<std::size_t>(k.samples * ch.width / 8);
        }
    }
    return payload;
}

std::vector<std::uint8_t> samplingFrame(int station, std::uint8_t sequence, const std::uint8_t* payload) {
    static constexpr std::uint8_t kHeader[4] = {0xAA, 0x0F, 0x55, 0xF0};
    std::vector<std::uint8_t> f(kFrameBytes);
    f[0] = static_cast<std::uint8_t>(station);
    f[1] = 0x7B;
    std::copy(kHeader, kHeader + 4, f.begin() + 2);
    f[6] = sequence;
    std::copy(payload, payload + kPayloadBytes, f.begin() + 7);
    // The checksum adds up the bytes before it, station included, and is stored low byte first; it
    // must be computed after the payload is copied.
    unsigned sum = 0;
    for (int i = 0; i < kFrameBytes - 2; ++i)
        sum += f[static_cast<std::size_t>(i)];
    f[135] = static_cast<std::uint8_t>(sum & 0xFF);
    f[136] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
    return f;
}

} // namespace drivesim
