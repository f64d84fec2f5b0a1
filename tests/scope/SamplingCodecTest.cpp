/*
 * Checks the sampling decoders, the stream frame extractor and the register-write builders against
 * data made by the simulated drive and against fixed vectors. A setup from paramFor goes both to
 * the simulator, which encodes the samples, and to expectedSamples, which works out what decoding
 * must give back. Single shots are decoded from one whole buffer. Stream frames go through
 * DecodeStreamFrame, whose state object must live from frame to frame because lost frames are
 * counted from the sequence numbers. The extractor tests cut one scripted byte stream in many ways
 * and expect the same reports each time.
 */
#include "SamplingFixture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Bits per sample of each slot, by single-shot kind: the layouts the drive documents.
struct KindWidths {
    int kind;
    // Zero marks a slot the layout leaves empty. In kinds 1 and 2 each 32-bit slot is followed by
    // an empty one, so a sample set still takes 96 bits as in kind 0.
    std::array<int, 6> widths;
};
const KindWidths kSingleShotKinds[] = {
    {0, {16, 16, 16, 16, 16, 16}}, {1, {32, 0, 16, 16, 16, 16}}, {2, {32, 0, 32, 0, 32, 0}},
    {3, {16, 0, 0, 0, 0, 0}},      {4, {32, 0, 0, 0, 0, 0}},     {10, {32, 32, 32, 32, 32, 32}},
};

// Analogue objects in slots 1, 2, 5 and 6 (one unsigned), the DI word in slot 3 and the DO word
// in slot 4; slots a layout leaves empty hold "NULL" (code 0), as the view fills them.
SamplingThreadParam paramFor(int kind, const std::array<int, 6>& widths) {
    // The widths must belong to the kind: they decide here which slots hold an object, while the
    // decoders go by the kind and the slot codes.
    SamplingThreadParam p;
    p.kind = kind;
    const CChannelInfo full[6] = {slot(128),     slot(129, false), slot(kCodeDI),
                                  slot(kCodeDO), slot(133),        slot(134)};
    for (size_t s = 0; s < 6; ++s)
        p.slotInfo[s] = widths[s] ? full[s] : slot(kCodeNone);
    return p;
}

// Any width but 16 takes the 32-bit path, so callers skip empty slots first. Using the production
// conversion on both sides lets the results be compared exactly; its own arithmetic is pinned by
// ConvertsInSinglePrecision.
double shown(const CChannelInfo& info, std::uint32_t raw, int width) {
    return width == 16 ? ConvertSample16(static_cast<std::uint16_t>(raw), info.m_bSigned != 0, info.m_fScale)
                       : ConvertSample32(raw, info.m_bSigned != 0, info.m_fScale);
}

// What the decoders must give for samples first .. first + n - 1 of every slot of a setup.
SampleSet expectedSamples(const SamplingThreadParam& p, const std::array<int, 6>& widths, long first, int n) {
    SampleSet e;
    for (size_t s = 0; s < 6; ++s) {
        const int code = p.slotInfo[s].m_nCode;
        // Slot 1 is not skipped for code 0: a layout that gives it a width yields channel samples
        // whatever its code.
        if (widths[s] == 0 || (code == kCodeNone && s > 0))
            continue;
        for (long i = first; i < first + n; ++i) {
            const std::uint32_t raw = drivesim::sampleValue(code, i, widths[s]);
            // From slot 3 on, a code below the analogue range is a bit word and stays raw, without
            // sign or scale. Zero-based even slots (3 and 5) feed the DI words, odd ones (4 and 6)
            // the DO words. A bit word in slots 1 or 2 is not covered by this rule.
            if (s >= 2 && code < kFirstAnalogueCode)
                (s % 2 == 0 ? e.diWords : e.doWords).push_back(raw);
            else
                e.channels[s].push_back(shown(p.slotInfo[s], raw, widths[s]));
        }
    }
    return e;
}

// Compares doubles for exact equality and the bit words as well, so a sample landing in the wrong
// slot shows up both where it is missing and where it is extra.
void expectSameSamples(const SampleSet& got, const SampleSet& want, const std::string& what) {
    for (size_t s = 0; s < 6; ++s)
        EXPECT_EQ(got.channels[s], want.channels[s]) << what << ", slot " << s + 1;
    EXPECT_EQ(got.diWords, want.diWords) << what;
    EXPECT_EQ(got.doWords, want.doWords) << what;
}

TEST(SamplingCodec, EverySingleShotKindDecodesTheDrivesBufferBackToItsSamples) {
    struct Ring {
        const char* what;
        // The two ring positions as the simulator takes them; the decoder is handed them the other
        // way round, second before first.
        long first, second;
    };
    const Ring rings[] = {
        {"equal", 300, 300},
        {"forward", 100, 612},
        {"wrapped", 612, 100},
        {"out of range", 70000, 1500},
    };
    for (const KindWidths& k : kSingleShotKinds) {
        // Points are 16-bit words. Kind 10 has six 32-bit slots, 24 bytes a set, so 12288 points
        // make 24576 bytes and 1024 samples per slot; kind 0 gets the same 1024 from 6144 points
        // at 12 bytes a set.
        const int points = k.kind == 10 ? 12288 : 6144;
        const SamplingThreadParam p = paramFor(k.kind, k.widths);
        for (const Ring& r : rings) {
            const auto buffer = drivesim::captureBuffer(k.kind, codesOf(p), points, r.first, r.second);
            ASSERT_EQ(buffer.size(), static_cast<size_t>(2 * points));
            SampleSet got;
            got.channels[0] = {-1.0}; // decoders append
            DecodeSingleShot(p, buffer.data(), buffer.size(), r.second, r.first, got);
            const int c = drivesim::captureSamplesPerChannel(k.kind, buffer.size());
            // The expected samples start at 0 whatever the ring positions are: the simulator
            // stores the capture rotated, and decoding has to undo exactly that rotation.
            SampleSet want = expectedSamples(p, k.widths, 0, c);
            want.channels[0].insert(want.channels[0].begin(), -1.0);
            expectSameSamples(got, want, "kind " + std::to_string(k.kind) + ", " + r.what);
        }
    }
}

TEST(SamplingCodec, SingleShotVectorsOfTheProtocol) {
    // Kind 0, 12288 bytes: six regions of 1024 samples; with positions 100 and 612 every channel
    // starts at sample 512 of the drive's ring.
    std::vector<std::uint8_t> buffer(12288);
    // Every 16-bit word holds its own index within its region of 1024, low byte first. Word 1500
    // is index 476 = 0x01DC, stored as DC 01.
    for (size_t i = 0; i < buffer.size() / 2; ++i) {
        buffer[2 * i] = static_cast<std::uint8_t>((i % 1024) & 0xFF);
        buffer[2 * i + 1] = static_cast<std::uint8_t>((i % 1024) >> 8);
    }
    SamplingThreadParam p = paramFor(0, {16, 16, 16, 16, 16, 16});
    // One unsigned object of scale 1 in all six slots makes each decoded value equal the stored
    // index, and keeps slots 3 and 4 from being taken as bit words.
    for (auto& s : p.slotInfo)
        s = slot(130, false, 1.0f);
    SampleSet got;
    // The start index is the first position less the second: 612 - 100 = 512. Samples 512 to 1023
    // therefore come first, and index 0 follows at place 512.
    DecodeSingleShotKind0(p, buffer.data(), buffer.size(), 612, 100, got);
    for (const auto& ch : got.channels) {
        ASSERT_EQ(ch.size(), 1024u);
        EXPECT_EQ(ch[0], 512.0);
        EXPECT_EQ(ch[511], 1023.0);
        EXPECT_EQ(ch[512], 0.0);
    }

    // Kind 4 reads 2048 32-bit samples from the first 8192 of 12288 bytes.
    SampleSet k4;
    p.slotInfo[0] = slot(128, false, 1.0f);
    DecodeSingleShotKind4(p, buffer.data(), buffer.size(), 0, 0, k4);
    EXPECT_EQ(k4.channels[0].size(), 2048u);
    EXPECT_TRUE(k4.channels[1].empty());

    // Kind 10 sends the words of a bit word in slot 2 to the DI words.
    SamplingThreadParam p10 = paramFor(10, {32, 32, 32, 32, 32, 32});
    p10.slotInfo[1] = slot(5);
    // Slot 3 gives up its DI word for an analogue object, so that the 1024 DI words found below
    // can come from slot 2 alone.
    p10.slotInfo[2] = slot(130);
    const auto kind10 = drivesim::captureBuffer(10, codesOf(p10), 12288, 0, 0);
    SampleSet got10;
    DecodeSingleShotKind10(p10, kind10.data(), kind10.size(), 0, 0, got10);
    ASSERT_EQ(got10.diWords.size(), 1024u);
    EXPECT_EQ(got10.diWords[7], drivesim::sampleValue(5, 7, 32));
    EXPECT_TRUE(got10.channels[1].empty());
}

TEST(SamplingCodec, ConvertsInSinglePrecision) {
    // 0xFFFF signed is -1, and the result is the float nearest to 0.1 widened to double. The next
    // line tells the precisions apart: 65535 times that float is about 6553.5001 in double but
    // rounds to 6553.5 in single.
    EXPECT_EQ(ConvertSample16(0xFFFF, true, 0.1f), -0.10000000149011612);
    EXPECT_EQ(ConvertSample16(0xFFFF, false, 0.1f), 6553.5);
    EXPECT_EQ(ConvertSample32(0xFFFFFFFF, true, 2.0f), -2.0);
    EXPECT_EQ(ConvertSample32(0xFFFFFFFF, false, 1.0f), 4294967296.0); // rounded to a float
    // 16777217 is 2^24 + 1, the first integer a float cannot hold, so the raw value is already
    // rounded before the scale is applied.
    EXPECT_EQ(ConvertSample32(16777217, true, 1.0f), 16777216.0);
}

// The element that ends up first has index (a - b) modulo the ring size. For 2 and 5 in a ring of
// 8 that is -3, so 5; for 13 and 2 it is 11, so 3.
TEST(SamplingCodec, RingRotationBringsTheCaptureStartFirst) {
    struct Case {
        long a, b;
        std::vector<std::uint16_t> want;
    };
    const Case cases[] = {
        {3, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
        {5, 2, {3, 4, 5, 6, 7, 0, 1, 2}},
        {2, 5, {5, 6, 7, 0, 1, 2, 3, 4}},
        {13, 2, {3, 4, 5, 6, 7, 0, 1, 2}},  // positions past the ring are taken modulo its size
        {21, 18, {3, 4, 5, 6, 7, 0, 1, 2}}, // both of them
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> ring = {0, 1, 2, 3, 4, 5, 6, 7};
        RotateSampleRing16(ring.data(), 8, c.a, c.b);
        EXPECT_EQ(ring, c.want) << c.a << "," << c.b;
        std::vector<std::uint32_t> ring32(ring.begin(), ring.end());
        // The 32-bit rotation needs a fresh ring in order, because the 16-bit call has already
        // rotated the other one in place.
        std::vector<std::uint32_t> base = {0, 1, 2, 3, 4, 5, 6, 7};
        RotateSampleRing32(base.data(), 8, c.a, c.b);
        EXPECT_EQ(base, std::vector<std::uint32_t>(c.want.begin(), c.want.end()));
    }
}

TEST(SamplingCodec, BaudIndexAndMinimumStreamPeriod) {
    // An index outside 0 to 6, negative ones included, gives 0 baud instead of reading past the
    // table.
    const std::pair<long, int> bauds[] = {{0, 2400}, {5, 57600}, {6, 115200}, {7, 0}, {-1, 0}, {65535, 0}};
    for (const auto& [index, baud] : bauds)
        EXPECT_EQ(BaudOfIndex(index), baud) << index;
    struct Case {
        int item;
        unsigned rate;
        int baud;
        int minimum;
    };
    // The last two rows are the edge cases: a rate of 0 still gives a finite minimum, while 0
    // baud, which BaudOfIndex returns for an unknown index, gives kNoLineSpeed.
    const Case cases[] = {
        {0, 8000, 57600, 17},  {3, 8000, 115200, 5}, {4, 8000, 115200, 7},
        {5, 16000, 57600, 30}, {0, 0, 57600, 4},     {0, 8000, 0, kNoLineSpeed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MinStreamPeriod(c.item, c.rate, c.baud), c.minimum)
            << c.item << " " << c.rate << " " << c.baud;
}

TEST(SamplingCodec, ConfigurationAndStreamWritesInTheirOrder) {
    const TriggerWords trigger = {0x8001, 100, 0, 0, 0, 512, 0x0001, 0, 0x8081, 0x8282, 0x8383};
    // The codes are packed two to a word, high byte first: 133 and 134 become 0x8586. They are
    // split up, four in words 2 and 3 and the last two in word 13, with the trigger words around
    // them. The period 65543 keeps its low 16 bits, 7.
    const ConfigBlock block = BuildSamplingConfigBlock(1, 65536 + 7, {128, 0, 1, 2, 133, 134}, trigger);
    const ConfigBlock want = {1,   7, 0x8000, 0x0102, 0x8001, 100,    0,      0,     0,
                              512, 1, 0x0001, 0,      0x8586, 0x8081, 0x8282, 0x8383};
    EXPECT_EQ(block, want);

    // With 3105 only the first eleven words are written, to 0x1614 and up; with 3106 the six
    // further words go out first, to 0x1625 and up. Either way 0x161E is written last, so the
    // drive starts with its configuration complete.
    const auto single = SamplingConfigWrites(block, false, 0, 3105);
    ASSERT_EQ(single.size(), 11u);
    for (unsigned i = 0; i < 11; ++i)
        EXPECT_EQ(single[i], (RegisterWrite{0x1614 + i, block[i]}));
    const auto extended = SamplingConfigWrites(block, false, 0, 3106);
    ASSERT_EQ(extended.size(), 17u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(extended[i], (RegisterWrite{0x1625 + i, block[11 + i]}));
    EXPECT_EQ(extended.back(), (RegisterWrite{0x161E, 1})); // the start comes last
    // With an axis offset of 0x2000 the registers move to 0xAA14 and 0xAA25 and up, while the
    // order of the writes stays that of the single-axis drive.
    const auto axis2 = SamplingConfigWrites(block, true, 2 << 12, 4000);
    EXPECT_EQ(axis2.front().reg, 0xAA25u);
    EXPECT_EQ(axis2[6].reg, 0xAA14u);
    EXPECT_EQ(axis2.back().reg, 0xAA1Eu);

    // A stream takes the first four slots only, so 133 and 134 appear nowhere in its words.
    const StreamWords words = BuildStreamWords(6, 20, {128, 0, 1, 2, 133, 134});
    EXPECT_EQ(words, (StreamWords{6, 20, 0x8000, 0x0102}));
    EXPECT_EQ(StreamConfigWrites(words, true, 2 << 12, 0xAA1E),
              (std::vector<RegisterWrite>{
                  {0xAA14, 6}, {0xAA15, 20}, {0xAA16, 0x8000}, {0xAA17, 0x0102}, {0xAA1E, 1}}));
}

// The stream layouts: stream kind, widths of slots 1 to 4.
const KindWidths kStreamKinds[] = {
    {5, {16, 16, 16, 16, 0, 0}}, {6, {32, 0, 16, 16, 0, 0}}, {7, {32, 0, 32, 0, 0, 0}},
    {8, {16, 0, 0, 0, 0, 0}},    {9, {32, 0, 0, 0, 0, 0}},
};

// The sequence number is a single byte given apart from the sample index, so a test can let it
// wrap or jump while the payload stays predictable.
std::vector<std::uint8_t> frameOf(int kind, const SamplingThreadParam& p, long index, std::uint8_t seq) {
    const auto payload = drivesim::streamPayload(kind, codesOf(p), index);
    return drivesim::samplingFrame(1, seq, payload.data());
}

TEST(SamplingCodec, EveryStreamKindDecodesTheDrivesFramesBackToTheirSamples) {
    for (const KindWidths& k : kStreamKinds) {
        const SamplingThreadParam p = paramFor(k.kind, k.widths);
        const int s = drivesim::streamSamplesPerFrame(k.kind);
        StreamDecoderState state;
        SampleSet got;
        for (long f = 0; f < 3; ++f) {
            const auto frame = frameOf(k.kind, p, f, static_cast<std::uint8_t>(f));
            // A value no decoder would report shows that the count is really written, even when it
            // is 0.
            int lost = -9;
            ASSERT_EQ(DecodeStreamFrame(frame.data(), p, lost, got, state), 1);
            EXPECT_EQ(lost, 0);
            // Each frame replaces the samples of the one before, unlike a single shot, which
            // appends. Frame f therefore holds only samples f * s to f * s + s - 1.
            expectSameSamples(got, expectedSamples(p, k.widths, f * s, s),
                              "stream kind " + std::to_string(k.kind) + ", frame " + std::to_string(f));
        }
    }
    // Kind 15 frames pass the check and carry nothing.
    SamplingThreadParam p15 = paramFor(15, {32, 32, 32, 32, 32, 32});
    StreamDecoderState state;
    SampleSet got;
    // Left over on purpose: a kind 15 frame must empty the earlier words although it brings none
    // of its own.
    got.diWords = {1};
    int lost = 0;
    EXPECT_EQ(DecodeStreamFrame(frameOf(15, p15, 0, 0).data(), p15, lost, got, state), 1);
    expectSameSamples(got, SampleSet{}, "stream kind 15");
}

// The loss is the gap in sequence numbers modulo 256: after 250, number 3 gives 3 - 250 - 1 =
// -248, so 8. A bad frame reports one loss itself and counts as received for the next gap: after 1
// and a bad 2, number 5 reports only 3 and 4.
TEST(SamplingCodec, LostFramesCountWrapsAndBadFramesAreNotCountedTwice) {
    struct Step {
        int seq;
        bool bad;
        int good, lost;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"first frame", {{77, false, 1, 0}}},
        {"gap", {{7, false, 1, 0}, {10, false, 1, 2}}},
        {"wrap with loss", {{250, false, 1, 0}, {3, false, 1, 8}, {4, false, 1, 0}}},
        {"wrap", {{255, false, 1, 0}, {0, false, 1, 0}}},
        {"bad frame", {{1, false, 1, 0}, {2, true, 0, 1}, {3, false, 1, 0}}},
        {"bad frame and a gap", {{1, false, 1, 0}, {2, true, 0, 1}, {5, false, 1, 2}}},
        {"two bad frames", {{1, false, 1, 0}, {2, true, 0, 1}, {3, true, 0, 1}, {4, false, 1, 0}}},
        {"bad before the first", {{9, true, 0, 1}, {10, false, 1, 0}, {11, false, 1, 0}}},
    };
    const SamplingThreadParam p = paramFor(5, {16, 16, 16, 16, 0, 0});
    for (const Case& c : cases) {
        StreamDecoderState state;
        SampleSet samples;
        for (const Step& step : c.steps) {
            auto frame = frameOf(5, p, step.seq, static_cast<std::uint8_t>(step.seq));
            if (step.bad)
                frame[50] ^= 0x01;
            samples.channels[0] = {42.0};
            int lost = -9;
            EXPECT_EQ(DecodeStreamFrame(frame.data(), p, lost, samples, state), step.good) << c.what;
            EXPECT_EQ(lost, step.lost) << c.what << ", sequence " << step.seq;
            // A bad frame leaves the previous samples; a good one replaces them.
            EXPECT_EQ(samples.channels[0].size(), step.bad ? 1u : 16u) << c.what;
        }
    }
}

// A received byte stream and what the frames in it must report.
struct StreamScript {
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<int, int>> reports; // (good, lost) per frame found
    std::vector<double> firstSamples;         // slot 1's first sample of each good frame
};

StreamScript scriptedStream() {
    const SamplingThreadParam p = paramFor(5, {16, 16, 16, 16, 0, 0});
    StreamScript s;
    // The sequence number runs 240 ahead of the index and wraps at 256: index 13 carries 253 and
    // index 20 carries 4, which makes six frames lost between them.
    const auto add = [&](long index, bool bad = false) {
        auto f = frameOf(5, p, index, static_cast<std::uint8_t>(index + 240));
        if (bad)
            f[100] ^= 0xFF;
        s.bytes.insert(s.bytes.end(), f.begin(), f.end());
    };
    const auto noise = [&](std::vector<std::uint8_t> b) {
        s.bytes.insert(s.bytes.end(), b.begin(), b.end());
    };
    const auto good = [&](long index, int lost) {
        s.reports.push_back({1, lost});
        s.firstSamples.push_back(shown(p.slotInfo[0], drivesim::sampleValue(128, index * 16, 16), 16));
    };
    add(0), good(0, 0);
    add(1), good(1, 0);
    add(4), good(4, 2);                                      // a gap
    noise({0x01, 0x06, 0x16, 0x1E, 0x00, 0x02, 0xAD, 0xCE}); // a stray reply between frames
    add(5), good(5, 0);
    add(6, true), s.reports.push_back({0, 1}); // a bad frame
    add(7), good(7, 0);
    noise(std::vector<std::uint8_t>(3000, 0x55)); // garbage
    noise({0x01, 0x7B, 0xAA});                    // a cut pattern
    add(8), good(8, 0);
    // The extractor must pass over this frame without a report. Its number 249 is then missing to
    // station 1, which is why index 10 reports one frame lost.
    auto other = frameOf(5, p, 9, 249); // another station's frame
    other[0] = 2;
    noise(other);
    add(10), good(10, 1);
    add(13), good(13, 2); // sequence 253
    add(20), good(20, 6); // wrapped: 4 after 253
    add(21), good(21, 0);
    noise({0x01, 0x7B}); // a tail that never completes
    return s;
}

// Pushes the stream chunk by chunk and takes out all complete frames after each push, as a reader
// must to keep the buffer from filling. The decoder state spans the chunks, so the loss counts
// cannot depend on where the stream was cut.
std::vector<std::pair<int, int>> runExtractor(const std::vector<std::uint8_t>& bytes,
                                              const std::vector<size_t>& chunks,
                                              std::vector<double>* firstSamples = nullptr) {
    const SamplingThreadParam p = paramFor(5, {16, 16, 16, 16, 0, 0});
    StreamFrameExtractor extractor(1);
    StreamDecoderState state;
    SampleSet samples;
    std::vector<std::pair<int, int>> reports;
    size_t at = 0;
    for (size_t chunk : chunks) {
        // Chunk lists may ask for more than is left; the excess is cut off, down to empty pushes
        // at the end.
        chunk = std::min(chunk, bytes.size() - at);
        EXPECT_TRUE(extractor.push(bytes.data() + at, chunk)) << "overflow at byte " << at;
        at += chunk;
        while (const std::uint8_t* frame = extractor.nextFrame()) {
            int lost = 0;
            const int good = DecodeStreamFrame(frame, p, lost, samples, state);
            reports.push_back({good, lost});
            if (good && firstSamples)
                firstSamples->push_back(samples.channels[0].front());
        }
        // Once nextFrame has returned null, what remains is at most an unfinished frame.
        EXPECT_LT(extractor.pending(), static_cast<size_t>(kStreamFrameBytes));
    }
    // Guards the test itself: a chunk list too short for the stream would leave frames unread.
    EXPECT_EQ(at, bytes.size());
    return reports;
}

TEST(SamplingCodec, ExtractorFindsTheSameFramesForEveryChunking) {
    const StreamScript script = scriptedStream();
    std::vector<double> firstSamples;
    const size_t whole = StreamFrameExtractor::kReadSize;
    std::vector<size_t> reads(script.bytes.size() / whole + 1, whole);
    EXPECT_EQ(runExtractor(script.bytes, reads, &firstSamples), script.reports);
    EXPECT_EQ(firstSamples, script.firstSamples);

    // Every split point of a frame, the frame being one cut in the middle of the stream.
    for (size_t split = 1; split < kStreamFrameBytes; ++split) {
        // The stream opens with two frames back to back, so the cut falls inside the third one,
        // after its first split bytes.
        const size_t cut = 2 * kStreamFrameBytes + split;
        EXPECT_EQ(runExtractor(script.bytes, {cut, whole, whole, whole}), script.reports)
            << "split " << split;
    }
    // The fixed seed repeats the same chunkings on each run. Odd rounds use chunks of 1 to 40
    // bytes, which spread a frame over several pushes; even rounds go up to a full read.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        std::uniform_int_distribution<size_t> size(1, round % 2 ? 40 : whole);
        std::vector<size_t> chunks;
        for (size_t total = 0; total < script.bytes.size(); total += chunks.back())
            chunks.push_back(size(random));
        EXPECT_EQ(runExtractor(script.bytes, chunks), script.reports) << "round " << round;
    }
}

TEST(SamplingCodec, NoiseWithoutAPatternNeverFillsTheExtractor) {
    StreamFrameExtractor extractor(1);
    // The byte is the station number that opens a frame, so each position could be the start of
    // one and only the bytes after it rule that out.
    const std::vector<std::uint8_t> noise(StreamFrameExtractor::kReadSize, 0x01);
    for (int read = 0; read < 10; ++read) {
        ASSERT_TRUE(extractor.push(noise.data(), noise.size())) << read;
        EXPECT_EQ(extractor.nextFrame(), nullptr);
        // Rejected bytes must be dropped at once, leaving no more than the possible beginning of a
        // pattern; otherwise repeated reads of noise would make push fail.
        EXPECT_LE(extractor.pending(), 5u);
    }
    const SamplingThreadParam p = paramFor(5, {16, 16, 16, 16, 0, 0});
    const auto frame = frameOf(5, p, 0, 0);
    ASSERT_TRUE(extractor.push(frame.data(), frame.size()));
    const std::uint8_t* found = extractor.nextFrame();
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), found));
}

} // namespace
