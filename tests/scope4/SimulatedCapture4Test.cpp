// The simulated drive set up for the four-channel scope: a single shot it captures, uploaded
// block by block over the line, decodes with the four-channel region table to the samples the
// drive simulated.

#include "SampleDecoding4.h"
#include "SamplingFixture.h"
#include "SimLink.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr unsigned kRegBlock = 0x1614; // word 0 the layout kind, words 2-3 the codes, word 9 the first ring position
constexpr unsigned kRegControl = 0x161E;
constexpr unsigned kRegStatus = 0x161F;
constexpr unsigned kRegPos2 = 0x1620;
constexpr int kBlockBytes = 128;

// True when the library call returns nonzero, so a write can sit directly inside ASSERT_TRUE.
bool writeReg(SimLink& l, unsigned reg, unsigned long value) {
    return l.rtu.WriteSingleRegister(l.port, l.station(), reg, value) != 0;
}

// Returns the register's value, or -1 when the read fails; the callers test for that instead of a
// separate success flag.
long readReg(SimLink& l, unsigned reg) {
    unsigned long v = 0;
    return l.rtu.ReadSingleRegister(l.port, l.station(), reg, &v) ? static_cast<long>(v) : -1;
}

// Layout kinds of both point counts the page asks for (4096, 8192 for kind 10): bits per sample
// of channels 1-4 and the samples per channel that gives.
struct Shot {
    int kind;
    std::array<int, 4> widths;
    // Follows from the capture's bytes divided by the bytes of one sample across the channels:
    // kind 0 has 4096 * 2 / 8 = 1024, kind 4 has 8192 / 4 = 2048, kind 10 has 8192 * 2 / 16 =
    // 1024.
    int samples;
};
const Shot kShots[] = {
    {0, {16, 16, 16, 16}, 1024},
    {4, {32, 0, 0, 0}, 2048},
    {10, {32, 32, 32, 32}, 1024},
};

TEST(SimulatedCapture4, ASingleShotOfTheFourRegionLayoutDecodesToTheSimulatedSamples) {
    drivesim::Config config;
    config.baud = 115200;
    config.captureRegions = drivesim::CaptureRegions::FourChannel;
    // Both point counts have to agree with the sizes chosen for the upload buffer below.
    config.capturePoints = 4096;
    config.capturePointsKind10 = 8192;
    SimLink link(config);
    constexpr long kFirst = 300;
    for (const Shot& shot : kShots) {
        SCOPED_TRACE("kind " + std::to_string(shot.kind));
        scope4::SamplingRun run;
        run.kind = shot.kind;
        const int codes[4] = {128, 129, 130, 131};
        // A channel of width 0 gets kCodeNone, so kind 4 captures channel 1 alone.
        for (size_t s = 0; s < 4; ++s)
            run.slotInfo[s] = slot(shot.widths[s] ? codes[s] : kCodeNone, s != 1);
        const auto words = scope4::ChannelCodeWords(run);
        ASSERT_TRUE(writeReg(link, kRegBlock, static_cast<unsigned long>(shot.kind)));
        ASSERT_TRUE(writeReg(link, kRegBlock + 2, words[0]));
        ASSERT_TRUE(writeReg(link, kRegBlock + 3, words[1]));
        // The same value goes to DecodeCapture later; the two must match for the ring to be
        // unrolled from the right place.
        ASSERT_TRUE(writeReg(link, kRegBlock + 9, kFirst));
        // Written last, because it starts the capture with the set-up words already in place.
        ASSERT_TRUE(writeReg(link, kRegControl, 1));
        long status = 0;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // A failed read gives -1 and is simply polled again until the deadline; status keeps the
        // last value read for the assertion.
        while ((status = readReg(link, kRegStatus)) != 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(status, 2);
        const long pos2 = readReg(link, kRegPos2);
        ASSERT_GE(pos2, 0);

        const int points = shot.kind == 10 ? 8192 : 4096;
        // Two bytes per point: 8192 bytes make 64 blocks, and the 16384 of kind 10 make 128.
        std::vector<std::uint8_t> capture(static_cast<size_t>(points) * 2);
        for (size_t b = 0; b < capture.size() / kBlockBytes; ++b)
            ASSERT_TRUE(link.rtu.SingleSampling128(link.port, link.station(), static_cast<unsigned short>(b),
                                                   capture.data() + b * kBlockBytes))
                << "block " << b << ": code " << link.rtu.GetLastErrorCode();
        SampleSet got;
        scope4::DecodeCapture(run, capture.data(), capture.size(), pos2, kFirst, got);

        for (size_t s = 0; s < 4; ++s) {
            const CChannelInfo& info = run.slotInfo[s];
            std::vector<double> want;
            // For an unused channel the loop never runs, so want stays empty and the decoder must
            // leave that channel without samples.
            for (long i = 0; shot.widths[s] != 0 && i < shot.samples; ++i) {
                const std::uint32_t raw = drivesim::sampleValue(info.m_nCode, i, shot.widths[s]);
                want.push_back(shot.widths[s] == 16
                                   ? ConvertSample16(static_cast<std::uint16_t>(raw), info.m_bSigned != 0,
                                                     info.m_fScale)
                                   : ConvertSample32(raw, info.m_bSigned != 0, info.m_fScale));
            }
            // Compares length and values exactly, with no tolerance.
            EXPECT_EQ(got.channels[s], want) << "channel " << s + 1;
        }
    }
}

} // namespace
