/*
 * Checks that the four-channel decoders turn capture buffers and stream payloads of the simulated
 * drive back into the samples they were made from. runFor builds the run record of a layout,
 * drivesim encodes it, and expectedSamples works out the same samples from drivesim::sampleValue
 * without using a decoder. Further tests fix region starts, ring turning, channel routing and
 * scaling with hand-made data. The stream test also sends frames through DecodeStreamFrame into
 * process-wide sequences, and calls g_StreamState.start() before each frame.
 */
#include "SampleDecoding4.h"
#include "SamplingFixture.h"

#include <gtest/gtest.h>

namespace {

using scope4::SamplingRun;
using Decoder = void (*)(const SamplingRun&, const std::uint8_t*, std::size_t, long, long, SampleSet&);

// The single-shot kinds of the four-channel scope: bits per sample of channels 1-4, the decoder
// the capture thread calls for the kind, the point count the page asks for by default and the
// samples per channel that gives.
struct Layout {
    int kind;
    std::array<int, 4> widths;
    Decoder decode;
    int points, samples;
};
// A point is two bytes, and the widths give the bytes of one sample row. Kind 0 has 8192 bytes at
// 8 a row, so 1024 samples; kind 3 has 2 a row, so 4096; kind 4 has 4, so 2048; kind 10 has 16384
// bytes at 16, so 1024.
const Layout kLayouts[] = {
    {0, {16, 16, 16, 16}, scope4::DecodeLayout16x4, 4096, 1024}, // 8192 bytes
    {1, {32, 0, 16, 16}, scope4::DecodeLayout32_16_16, 4096, 1024},
    {2, {32, 0, 32, 0}, scope4::DecodeLayout32_32, 4096, 1024},
    {3, {16, 0, 0, 0}, scope4::DecodeLayout16x1, 4096, 4096},
    {4, {32, 0, 0, 0}, scope4::DecodeLayout32x1, 4096, 2048},
    {10, {32, 32, 32, 32}, scope4::DecodeLayout32x4, 8192, 1024},
};

// Analogue objects on channels 1 (signed) and 2 (unsigned), DI on 3 and DO on 4; channels the
// layout leaves out hold "NULL".
SamplingRun runFor(int kind, const std::array<int, 4>& widths) {
    SamplingRun run;
    run.kind = kind;
    // Signed and unsigned objects sit side by side, so a decoder that applies one channel's sign
    // rule to the other gives different values.
    const CChannelInfo full[4] = {slot(128), slot(129, false), slot(kCodeDI), slot(kCodeDO)};
    for (size_t s = 0; s < 4; ++s)
        run.slotInfo[s] = widths[s] ? full[s] : slot(kCodeNone);
    return run;
}

// What decoding must give for samples 0 .. n - 1 of every channel a run samples.
SampleSet expectedSamples(const SamplingRun& run, const std::array<int, 4>& widths, int n) {
    SampleSet e;
    for (size_t s = 0; s < 4; ++s) {
        const CChannelInfo& info = run.slotInfo[s];
        // "NULL" leaves out channels 2 to 4, but channel 1 is left out by its width alone. That is
        // why the test with "NULL" on channel 1 passes a width of 0 for it.
        if (widths[s] == 0 || (info.m_nCode == kCodeNone && s > 0))
            continue;
        for (long i = 0; i < n; ++i) {
            const std::uint32_t raw = drivesim::sampleValue(info.m_nCode, i, widths[s]);
            // Codes below the first analogue one stay raw words on channels 3 and 4, without sign
            // or scale. A bit word on channel 2 is not covered by this rule; the kind 10 test
            // checks that case by itself.
            if (s >= 2 && info.m_nCode < kFirstAnalogueCode)
                (s == 2 ? e.diWords : e.doWords).push_back(raw);
            else
                e.channels[s].push_back(
                    widths[s] == 16
                        ? ConvertSample16(static_cast<std::uint16_t>(raw), info.m_bSigned != 0, info.m_fScale)
                        : ConvertSample32(raw, info.m_bSigned != 0, info.m_fScale));
        }
    }
    return e;
}

// Compares the slots beyond the four channels too, so a sample that strays into one of them is
// noticed.
void expectSameSamples(const SampleSet& got, const SampleSet& want, const std::string& what) {
    for (size_t s = 0; s < kScopeSlots; ++s)
        EXPECT_EQ(got.channels[s], want.channels[s]) << what << ", channel " << s + 1;
    EXPECT_EQ(got.diWords, want.diWords) << what;
    EXPECT_EQ(got.doWords, want.doWords) << what;
}

// Names the four-channel arrangement of regions for the drive; the sample count has to be asked
// for with the same arrangement.
std::vector<std::uint8_t> capture(int kind, const SamplingRun& run, int points, long first, long second) {
    return drivesim::captureBuffer(kind, codesOf(run), points, first, second,
                                   drivesim::CaptureRegions::FourChannel);
}

TEST(SampleDecoding4, EveryLayoutDecodesTheDrivesFourRegionBufferBackToItsSamples) {
    struct Ring {
        const char* what;
        long first, second;
    };
    // The last pair lies outside the ring on both sides, one position too large and one negative,
    // so the decoders have to bring positions into range themselves.
    const Ring rings[] = {
        {"equal", 300, 300},
        {"forward", 4, 10},
        {"wrapped", 10, 4},
        {"outside the ring", 70000, -1500},
    };
    for (const Layout& l : kLayouts) {
        const SamplingRun run = runFor(l.kind, l.widths);
        for (const Ring& r : rings) {
            const auto buffer = capture(l.kind, run, l.points, r.first, r.second);
            const int n = drivesim::captureSamplesPerChannel(l.kind, buffer.size(),
                                                             drivesim::CaptureRegions::FourChannel);
            ASSERT_EQ(n, l.samples);
            SampleSet got;
            got.channels[0] = {-1.0}; // decoders append
            // Decoders take the second position before the first, the reverse of capture(). Both
            // are long, so a swap compiles and turns the ring the wrong way, which the "equal"
            // pair would not show.
            l.decode(run, buffer.data(), buffer.size(), r.second, r.first, got);
            SampleSet want = expectedSamples(run, l.widths, n);
            want.channels[0].insert(want.channels[0].begin(), -1.0);
            const std::string what = "kind " + std::to_string(l.kind) + ", " + r.what;
            expectSameSamples(got, want, what);

            SampleSet byKind;
            scope4::DecodeCapture(run, buffer.data(), buffer.size(), r.second, r.first, byKind);
            // DecodeCapture picks the decoder from run.kind and starts with an empty set here, so
            // the -1.0 put in front of the wanted samples is left out of the comparison.
            EXPECT_EQ(byKind.channels[0],
                      std::vector<double>(want.channels[0].begin() + 1, want.channels[0].end()))
                << what;
        }
    }
}

TEST(SampleDecoding4, RegionsRingPositionsAndRoutingOfTheProtocol) {
    // Kind 0 from 8192 bytes: n = 1024, channel 2's region starts at byte 2048.
    std::vector<std::uint8_t> raw(8192);
    // Each 16-bit word holds its own index, low byte first, so a decoded value tells which word it
    // came from: byte 2048 is word 1024.
    for (size_t i = 0; i < raw.size() / 2; ++i) {
        raw[2 * i] = static_cast<std::uint8_t>(i & 0xFF);
        raw[2 * i + 1] = static_cast<std::uint8_t>(i >> 8);
    }
    SamplingRun run = runFor(0, {16, 16, 16, 16});
    // Unsigned with scale 1, so that the word index comes through unchanged.
    run.slotInfo[1] = slot(130, false, 1.0f);
    SampleSet got;
    scope4::DecodeLayout16x4(run, raw.data(), raw.size(), 0, 0, got);
    ASSERT_EQ(got.channels[1].size(), 1024u);
    EXPECT_EQ(got.channels[1][0], 1024.0);
    EXPECT_EQ(got.diWords.size(), 1024u);
    EXPECT_TRUE(got.channels[4].empty());

    // pos1 = 10, pos2 = 4: the ring is turned left by 1018, the input's word 1018 comes first.
    struct Case {
        long pos2, pos1;
        double first;
    };
    // The ring turns left by pos2 - pos1, taken modulo 1024: 4 - 10 = -6 gives 1018, 10 - 4 gives
    // 6, and 1028 + 1014 = 2042 gives 1018 again.
    const Case cases[] = {{4, 10, 1018}, {10, 4, 6}, {7, 7, 0}, {1024 + 4, -1014, 1018}};
    for (const Case& c : cases) {
        SampleSet one;
        run.slotInfo[1] = slot(130, false, 1.0f);
        scope4::DecodeLayout16x4(run, raw.data(), raw.size(), c.pos2, c.pos1, one);
        EXPECT_EQ(one.channels[1][0], 1024.0 + c.first) << c.pos2 << "," << c.pos1;
    }

    // Kind 2 with channel 1 "NULL": channel 3's block, the second, still goes to channel 3.
    SamplingRun k2 = runFor(2, {32, 0, 32, 0});
    k2.slotInfo[0] = slot(kCodeNone);
    k2.slotInfo[2] = slot(131);
    // The drive still sends a block for channel 1, so a decoder that gave blocks out to named
    // channels in turn would take the wrong one for channel 3.
    const auto b2 = capture(2, k2, 4096, 0, 0);
    SampleSet got2;
    scope4::DecodeLayout32_32(k2, b2.data(), b2.size(), 0, 0, got2);
    EXPECT_TRUE(got2.channels[0].empty());
    EXPECT_EQ(got2.channels[2], expectedSamples(k2, {0, 0, 32, 0}, 1024).channels[2]);

    // Kind 10 with DI on channel 3 and a bit word on channel 2: channel 3's words, then
    // channel 2's, go to the DI words, and analogue channel 2 stays empty.
    SamplingRun k10 = runFor(10, {32, 32, 32, 32});
    k10.slotInfo[1] = slot(5);
    const auto b10 = capture(10, k10, 8192, 0, 0);
    SampleSet got10;
    scope4::DecodeLayout32x4(k10, b10.data(), b10.size(), 0, 0, got10);
    // Two channels of 1024 samples share the sequence, so index 1024 + 7 is sample 7 of channel 2.
    ASSERT_EQ(got10.diWords.size(), 2048u);
    EXPECT_EQ(got10.diWords[7], drivesim::sampleValue(kCodeDI, 7, 32));
    EXPECT_EQ(got10.diWords[1024 + 7], drivesim::sampleValue(5, 7, 32));
    EXPECT_TRUE(got10.channels[1].empty());
    EXPECT_EQ(got10.doWords.size(), 1024u);
}

TEST(SampleDecoding4, RawAllOnesIsMinusOneTenthSignedAndFull16BitsUnsigned) {
    const std::vector<std::uint8_t> raw(2048, 0xFF); // kind 3: 1024 words of 0xFFFF
    SamplingRun run = runFor(3, {16, 0, 0, 0});
    struct Case {
        bool isSigned;
        double value;
    };
    // Signed, 0xFFFF is -1. The product is expected in single precision: -0.1f widened to double
    // is not the double -0.1, while 65535 × 0.1f rounds to exactly 6553.5.
    for (const Case c : {Case{true, static_cast<double>(-0.1f)}, Case{false, 6553.5}}) {
        run.slotInfo[0] = slot(128, c.isSigned, 0.1f);
        SampleSet got;
        scope4::DecodeLayout16x1(run, raw.data(), raw.size(), 0, 0, got);
        ASSERT_EQ(got.channels[0].size(), 1024u);
        EXPECT_EQ(got.channels[0][5], c.value) << c.isSigned;
    }
}

TEST(SampleDecoding4, StreamPayloadsOfEveryKindAndTheProcessWideSequences) {
    struct StreamLayout {
        int kind;
        std::array<int, 4> widths;
        void (*decode)(const SamplingRun&, const std::uint8_t*, SampleSet&);
    };
    const StreamLayout layouts[] = {
        {5, {16, 16, 16, 16}, scope4::DecodeStreamPayload16x4},
        {6, {32, 0, 16, 16}, scope4::DecodeStreamPayload32_16_16},
        {7, {32, 0, 32, 0}, scope4::DecodeStreamPayload32_32},
        {8, {16, 0, 0, 0}, nullptr}, // decoded by the frame check only
        {9, {32, 0, 0, 0}, nullptr},
    };
    for (const StreamLayout& l : layouts) {
        const SamplingRun run = runFor(l.kind, l.widths);
        const int s = drivesim::streamSamplesPerFrame(l.kind);
        const auto payload = drivesim::streamPayload(l.kind, codesOf(run), 0);
        const SampleSet want = expectedSamples(run, l.widths, s);
        // Kinds 8 and 9 have no decoder to call directly, so the frame below is their one check.
        if (l.decode) {
            SampleSet got;
            l.decode(run, payload.data(), got);
            expectSameSamples(got, want, "payload of kind " + std::to_string(l.kind));
        }
        // A frame goes into the process-wide sequences.
        const auto frame = drivesim::samplingFrame(1, 0, payload.data());
        scope4::g_StreamState.start();
        int lost = -1;
        ASSERT_EQ(DecodeStreamFrame(frame.data(), run, lost, scope4::g_DecodedSamples, scope4::g_StreamState),
                  1);
        // The frame was decoded into g_DecodedSamples and is read back here by other names, so
        // these have to refer to the same sequences.
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(scope4::g_DecodedAnalog[c], want.channels[c]) << l.kind << ", channel " << c + 1;
        EXPECT_EQ(scope4::g_DecodedDigital[0], want.diWords) << l.kind;
        EXPECT_EQ(scope4::g_DecodedDigital[1], want.doWords) << l.kind;
    }
    // Kind 15 (the last layout) has no stream form: its frames decode nothing.
    const SamplingRun run15 = runFor(15, {32, 32, 32, 32});
    const auto frame = drivesim::samplingFrame(1, 0, drivesim::streamPayload(15, codesOf(run15), 0).data());
    scope4::g_StreamState.start();
    int lost = 0;
    // The frame gives the same result 1 as those of the other kinds although it adds no samples,
    // and nothing of kind 9 from the loop above may remain.
    ASSERT_EQ(DecodeStreamFrame(frame.data(), run15, lost, scope4::g_DecodedSamples, scope4::g_StreamState),
              1);
    expectSameSamples(scope4::g_DecodedSamples, SampleSet{}, "stream kind 15");
}

} // namespace
