// The drive recording's rules without a window: the period text, the set-up bytes, the block
// decoding and the end codes' messages.

#include "WaveCapture.h"

#include <gtest/gtest.h>

namespace {

CChannelInfo row(int code, int isSigned, float scale) {
    CChannelInfo r;
    r.m_nCode = code;
    r.m_bSigned = isSigned;
    r.m_fScale = scale;
    r.m_strName = "code " + std::to_string(code);
    return r;
}

// The result is 0 for a usable period, 1 for a character that is no digit and 2 for a number
// outside 1 to 255. "-5" therefore gives 1, since the minus sign already fails, while empty text
// gives 2. Leading zeros are fine ("007" is 7), and the run of twenty nines, too long for 64 bits,
// must still come out as 2.
TEST(WaveCaptureRules, ThePeriodTextTakesDigitsOnlyFromOneTo255) {
    struct Case {
        const char* text;
        int result;
        unsigned period;
    } cases[] = {
        {"12a", 1, 0}, {"-5", 1, 0}, {"0", 2, 0},     {"256", 2, 0},     {"", 2, 0},
        {"255", 0, 255}, {"007", 0, 7}, {"000", 2, 0}, {"99999999999999999999", 2, 0},
    };
    for (const Case& c : cases) {
        // Starts at 0 for each case, so a refused text is also seen to leave no period behind.
        unsigned period = 0;
        EXPECT_EQ(CheckWavePeriodText(c.text, &period), c.result) << c.text;
        EXPECT_EQ(period, c.period) << c.text;
    }
}

TEST(WaveCaptureRules, TheSetUpCarriesPeriodPointsCodesAndTheTriggerBlock) {
    WaveCaptureJob job;
    job.rows = {row(1, 1, 1), row(0, 0, 1), row(130, 1, 1)};
    const WaveTriggerBlock trigger = {0x01, 0x83, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0x19};
    // The period 7 and the byte 0x14 (20) come first, then one code per row, then the ten trigger
    // bytes unchanged. The row with code 0 keeps its place in the block though it is not counted
    // as recorded, and 130 goes out as one unsigned byte.
    const WaveCaptureSetup expected = {7, 0x14, 1, 0, 130, 0x01, 0x83, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0x19};
    EXPECT_EQ(BuildWaveCaptureSetup(7, job, trigger), expected);
    EXPECT_EQ(job.recordedChannels(), 2);
}

TEST(WaveCaptureRules, AWordIsSignedOrNotAsItsRowSaysAndScaledInSinglePrecision) {
    WaveCaptureJob job;
    job.rows = {row(1, 1, 0.5f), row(2, 0, 1.0f), row(3, 1, 0.1f)};
    // The size is 20 points of 3 channels with 2 bytes each.
    std::array<std::uint8_t, 120> block{};
    for (std::size_t p = 0; p < 20; ++p) {
        // Words have their high byte first. 0xFF38 is -200 as a signed number and 65336 as an
        // unsigned one, so the same bytes must give -100 in the first channel and 65336 in the
        // second.
        const std::uint8_t words[] = {0xFF, 0x38, 0xFF, 0x38, 0x00, 0x03};
        std::copy(std::begin(words), std::end(words), block.begin() + std::ptrdiff_t(6 * p));
    }
    std::array<WaveBuffer, kWaveChannels> buffers{};
    int point = 0;
    ASSERT_TRUE(DecodeWaveBlock(job, block.data(), 120, point, buffers));
    EXPECT_EQ(point, 20);
    EXPECT_EQ(buffers[0][19], -200 * 0.5);
    EXPECT_EQ(buffers[1][19], 65336.0);
    EXPECT_EQ(buffers[2][19], 0.30000001192092896); // 3 × 0.1f, not 0.3
    // The block filled points 0 to 19; the next one must be untouched.
    EXPECT_EQ(buffers[0][20], 0.0);
}

TEST(WaveCaptureRules, OnlyBlocksOfFortyBytesPerRecordedChannelAreTakenAndNeverPastTheLastPoint) {
    WaveCaptureJob job; // channels 1 and 3: a point is (channel 1, channel 3)
    job.rows = {row(1, 0, 1.0f), row(0, 0, 1.0f), row(3, 0, 1.0f)};
    std::array<std::uint8_t, 120> block{};
    // Numbers the words 0, 1, 2 and so on. With two recorded channels, point n holds the words 2n
    // and 2n + 1, so point 1 is expected to be 2 and 3.
    for (std::size_t i = 0; i < block.size(); i += 2)
        block[i + 1] = static_cast<std::uint8_t>(i / 2);
    struct Case {
        int length;
        int start;
        bool taken;
        // Two recorded channels need exactly 80 bytes; other lengths are refused and leave the
        // point where it was. Starting at 990, the 20 points would reach 1010, so decoding stops
        // at 1000 and drops the rest.
        int end;
    } cases[] = {{80, 0, true, 20}, {40, 0, false, 0}, {120, 0, false, 0}, {0, 0, false, 0}, {80, 990, true, 1000}};
    for (const Case& c : cases) {
        std::array<WaveBuffer, kWaveChannels> buffers{};
        int point = c.start;
        EXPECT_EQ(DecodeWaveBlock(job, block.data(), c.length, point, buffers), c.taken) << c.length;
        EXPECT_EQ(point, c.end) << c.length;
        if (c.taken) {
            EXPECT_EQ(buffers[0][std::size_t(c.start + 1)], 2.0) << c.length;
            EXPECT_EQ(buffers[2][std::size_t(c.start + 1)], 3.0) << c.length;
            // The channel that is not recorded takes no word from the block and keeps its zeros.
            EXPECT_EQ(buffers[1][std::size_t(c.start + 1)], 0.0) << c.length;
        }
    }
    // A job that records nothing takes no block at all.
    WaveCaptureJob none;
    int point = 0;
    std::array<WaveBuffer, kWaveChannels> buffers{};
    EXPECT_FALSE(DecodeWaveBlock(none, block.data(), 40, point, buffers));
    EXPECT_EQ(point, 0);
}

TEST(WaveCaptureRules, EachEndCodeHasItsMessageAndOthersNone) {
    struct Case {
        unsigned long code;
        const char* text; // nullptr: no message
        const char* caption;
    } cases[] = {
        {2, "IDS_WaveView_64", "IDS_WaveView_65"},      {96, "IDS_WaveView_78", "IDS_WaveView_79"},
        {128, "IDS_WaveView_80", "IDS_WaveView_81"},    {4096, "IDS_WaveView_58", "IDS_WaveView_59"},
        {4098, "IDS_WaveView_62", "IDS_WaveView_63"},   {8192, "IDS_WaveView_82", "IDS_WaveView_83"},
        {3, nullptr, nullptr},                          {256, nullptr, nullptr},
        {4101, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto keys = WaveCaptureErrorKeys(c.code);
        // Must be an ASSERT: when a message is missing or unexpected, the comparisons below would
        // have nothing valid to compare.
        ASSERT_EQ(keys.has_value(), c.text != nullptr) << c.code;
        if (keys) {
            EXPECT_STREQ(keys->text, c.text) << c.code;
            EXPECT_STREQ(keys->caption, c.caption) << c.code;
        }
    }
}

} // namespace
