// Wave files of four analogue columns: round trips, files of the six-channel scope and of
// earlier installations, refused files, and a write that cannot be made.

#include "SerialLinkFixture.h"
#include "WaveTime.h"

#include "LangText.h"
#include "ScopeIntake.h"
#include "WaveFile.h"
#include "WaveParams.h"

#include "platform/AppLocale.h"
#include "platform/TextCodec.h"

#include <filesystem>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A plot whose live traces 1-6 and DI and DO all hold distinct samples.
std::unique_ptr<ScopeTraces> filledTraces(int rows) {
    // Trace c holds (c + 1) * 100 + i / 8 at row i, so trace 1 starts 100, 100.125, 100.25 and
    // trace 4 starts at 400. Traces differ by at least 100 within a row, which shows up a swapped
    // column, and eighths survive three decimals without loss, so tests can compare samples
    // exactly.
    auto traces = std::make_unique<ScopeTraces>();
    for (std::size_t c = 0; c < traces->live.size(); ++c) {
        std::vector<double> samples;
        for (int i = 0; i < rows; ++i)
            samples.push_back(static_cast<double>(c + 1) * 100.0 + i * 0.125);
        traces->live[c].AppendSamples(samples);
        traces->live[c].SetName("Channel " + std::to_string(c + 1));
    }
    std::vector<std::uint32_t> di, dout;
    // Row 0 gets 256 for DI and 512 for DO, and both rise by one per row, so the two differ by 256
    // in every row.
    for (int i = 0; i < rows; ++i) {
        di.push_back(static_cast<std::uint32_t>(0x100 + i));
        dout.push_back(static_cast<std::uint32_t>(0x200 + i));
    }
    traces->di.AppendVector(di, rows);
    traces->dout.AppendVector(dout, rows);
    return traces;
}

// Takes the samples from the traces and sets the header values by hand.
// RefusedFilesSayWhyAndChangeNothing searches the formatted file for the period as 0.500000ms, the
// tick as 0.062500ms and the date as 2025 -11 -12, so a change here must be made there too.
WaveDocument documentOf(const ScopeTraces& traces, int channels) {
    WaveDocument doc = WaveDocumentOf(traces, channels);
    doc.snapshot = 1;
    doc.words = {0, 8, 0x8083, 0x0102, 0x0203, 0xFFFF, 0, 0, 0, 250};
    doc.samplePeriodMs = 0.5;
    doc.tickMs = 0.0625;
    doc.captureTime = localTime(2025, 11, 12, 13, 14, 15);
    // The second value is negative so that the round trip also covers the sign.
    doc.params = {{"F0102", "Speed gain", 100}, {"F0204", "Filter", -3}};
    return doc;
}

// A document no read should leave behind.
WaveDocument sentinel() {
    // The refused files are built with words[0] 0 and, but for the case of no samples, three rows,
    // so a reader that stored either before refusing would be noticed.
    WaveDocument doc;
    doc.rows = 7;
    doc.words[0] = 77;
    doc.captureTime = 12345;
    return doc;
}

void expectSentinel(const WaveDocument& doc) {
    EXPECT_EQ(doc.rows, 7);
    EXPECT_EQ(doc.words[0], 77);
    EXPECT_EQ(doc.captureTime, 12345);
    // Shows that samples parsed ahead of the refused line were not handed over either.
    EXPECT_TRUE(doc.channels.empty());
}

// Lets a folder's permission bits bind this thread while it lives, also when the tests run as
// root (whose override capability passes them otherwise).
class PermissionBitsBind {
public:
    PermissionBitsBind() {
        // The pid left at zero means the calling thread. Version 3 of the interface passes 64
        // capability bits as two 32-bit structs, hence the arrays of two.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // CAP_DAC_OVERRIDE is capability 1, so its bit lies in the first struct. Only the
        // effective set loses it; the permitted set keeps it, which lets the destructor raise it
        // again. For an ordinary user the bit is normally clear already.
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~PermissionBitsBind() {
        // Without a successful capset there is nothing to undo, and after a failed capget m_saved
        // was not filled.
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would restore the capabilities at its own end, while the first object still counts on
    // them being lowered.
    PermissionBitsBind(const PermissionBitsBind&) = delete;
    PermissionBitsBind& operator=(const PermissionBitsBind&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

class FourColumnWaveFiles : public SerialLinkFixture {
protected:
    // The name is appended as it stands, without a separator.
    std::string path(const std::string& name) const { return program.path() + name; }
    std::string fixture(const char* name) const {
        return std::string(KESTRION_SOURCE_DIR) + "/tests/scope/data/" + name;
    }
};

TEST_F(FourColumnWaveFiles, RoundTripInEachLanguage) {
    const auto traces = filledTraces(1000);
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        SCOPED_TRACE(language);
        app.SelectLanguage(language);
        const WaveDocument doc = documentOf(*traces, 4);
        ASSERT_TRUE(WriteWaveFile(path("four.csv"), doc));
        const std::vector<std::string> lines = platform::splitLines(readWholeFile(path("four.csv")));
        EXPECT_EQ(lines[11], "100.000,\t200.000,\t300.000,\t400.000,\t256,\t512")
            << "four analogue columns, then DI and DO";

        // The file is read under another language than it was written in: the English one under
        // ChineseT, both Chinese ones under EnglishUS. The reader must not depend on the language
        // selected at the time.
        app.SelectLanguage(std::string(language) == "EnglishUS" ? "ChineseT" : "EnglishUS");
        WaveDocument back;
        const WaveReadResult r = ReadWaveFile(path("four.csv"), 4, WaveFileUse::Open, back);
        ASSERT_EQ(r.status, WaveReadResult::Read) << r.text;
        EXPECT_EQ(back.snapshot, 1);
        EXPECT_EQ(back.words, doc.words);
        EXPECT_DOUBLE_EQ(back.samplePeriodMs, 0.5);
        EXPECT_DOUBLE_EQ(back.tickMs, 0.0625);
        EXPECT_EQ(back.captureTime, doc.captureTime);
        // An ASSERT, since the next lines index params[1].
        ASSERT_EQ(back.params.size(), 2u);
        EXPECT_EQ(back.params[1].code, "F0204");
        EXPECT_EQ(back.params[1].value, -3);
        EXPECT_EQ(back.names, doc.names);
        ASSERT_EQ(back.rows, 1000);
        EXPECT_EQ(back.channels, doc.channels);
        EXPECT_EQ(back.di, doc.di);
        EXPECT_EQ(back.dout, doc.dout);
    }
}

// Each scope opens the other's files: a reader takes the file's own columns, its first N of them,
// and DI and DO from after the file's analogue columns.
TEST_F(FourColumnWaveFiles, EachScopeOpensTheOthersFiles) {
    const auto traces = filledTraces(5);
    const WaveDocument four = documentOf(*traces, 4);
    const WaveDocument six = documentOf(*traces, 6);
    ASSERT_TRUE(WriteWaveFile(path("four.csv"), four));
    ASSERT_TRUE(WriteWaveFile(path("six.csv"), six));
    for (const WaveFileUse use : {WaveFileUse::Open, WaveFileUse::Compare}) {
        WaveDocument inSix;
        // DI and DO are columns 5 and 6 of this file, just where a six-channel reader would look
        // for its last two channels.
        ASSERT_TRUE(ReadWaveFile(path("four.csv"), 6, use, inSix).ok());
        ASSERT_EQ(inSix.channels.size(), 6u);
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(inSix.channels[c], four.channels[c]) << c;
        EXPECT_TRUE(inSix.channels[4].empty()) << "channels 5 and 6 stay empty";
        EXPECT_TRUE(inSix.channels[5].empty());
        EXPECT_EQ(inSix.names[4], "");
        EXPECT_EQ(inSix.di, four.di);
        EXPECT_EQ(inSix.dout, four.dout);

        WaveDocument inFour;
        // Row 0 of this file reads 100, 200, 300, 400, 500, 600, 256, 512. A reader that went on
        // to column 5 after its own four channels would report 500 as DI instead of 256.
        ASSERT_TRUE(ReadWaveFile(path("six.csv"), 4, use, inFour).ok());
        ASSERT_EQ(inFour.channels.size(), 4u);
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(inFour.channels[c], six.channels[c]) << c;
        EXPECT_EQ(inFour.di, six.di) << "DI, not channel 5";
        EXPECT_EQ(inFour.dout, six.dout) << "DO, not channel 6";
        EXPECT_EQ(inFour.rows, 5);
    }
}

TEST_F(FourColumnWaveFiles, FilesOfEarlierInstallationsInTheirCodePagesOpen) {
    // Holds what differs between the files; the values written out in the loop below are common to
    // both.
    struct Case {
        const char* file;
        int locale;
        int snapshot;
        long value;
        std::uint16_t word3;
    };
    const int previous = platform::appLocale();
    // The GB18030 file must give the same values under the simplified Chinese and the English
    // locale, so reading it cannot hinge on a Chinese locale being set.
    for (const Case& c : {Case{"legacy4_gb18030.csv", platform::kLocaleChineseSimplified, 1, 100, 0x8282},
                          Case{"legacy4_gb18030.csv", platform::kLocaleEnglishUS, 1, 100, 0x8282},
                          Case{"legacy4_big5.csv", platform::kLocaleChineseTraditional, 0, -3, 0x0102}}) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.locale));
        platform::setAppLocale(c.locale);
        for (int channels : {4, 6}) {
            WaveDocument doc;
            const WaveReadResult r = ReadWaveFile(fixture(c.file), channels, WaveFileUse::Open, doc);
            ASSERT_EQ(r.status, WaveReadResult::Read) << r.text;
            EXPECT_EQ(doc.snapshot, c.snapshot);
            EXPECT_EQ(doc.words[2], 0x8081);
            EXPECT_EQ(doc.words[3], c.word3);
            EXPECT_DOUBLE_EQ(doc.samplePeriodMs, 0.5);
            EXPECT_DOUBLE_EQ(doc.tickMs, 0.125);
            EXPECT_EQ(doc.captureTime, localTime(2021, 7, 8, 9, 10, 11)) << "the date's 22 bytes";
            ASSERT_EQ(doc.params.size(), 1u);
            EXPECT_EQ(doc.params[0].value, c.value);
            ASSERT_EQ(doc.rows, 3);
            EXPECT_EQ(doc.channels[3], (std::vector<double>{0.25, 0.5, 0.75}));
            EXPECT_EQ(doc.di, (std::vector<std::uint32_t>{5, 4, 3}));
            EXPECT_EQ(doc.dout, (std::vector<std::uint32_t>{9, 8, 7}));
        }
    }
    platform::setAppLocale(previous);
}

// A file that is refused leaves the caller's document as it was, whatever line refused it.
TEST_F(FourColumnWaveFiles, RefusedFilesSayWhyAndChangeNothing) {
    const std::string good = FormatWaveFile(documentOf(*filledTraces(3), 4));
    // Swaps the first match in a copy of the good file, so a case differs from a valid file in one
    // place. The texts sought include English headings, so the file must be formatted with English
    // selected. A text that is not found is reported, and replace then throws std::out_of_range.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string notWave = LoadLangString("IDS_NewScopeView_92");
    struct Case {
        const char* what;
        std::string content;
        WaveReadResult::Status status;
        std::string text;
    };
    const Case cases[] = {
        {"line 1 of another program's export", "Time,CH1,CH2\r\n0.0,1.0,2.0\r\n0.1,1.5,2.5\r\n",
         WaveReadResult::Refused, notWave},
        {"month 13", replaced("2025 -11 -12", "2025 -13 -12"), WaveReadResult::Failed,
         FormatLangString("IDS_WaveFile_3", "2025 -13 -12  13:14:15", path("x.csv"), 6)},
        {"no samples", replaced("Samples,3", "Samples,0"), WaveReadResult::Quiet, ""},
        {"line 4 of 0", replaced("Sample period,0.500000ms", "Sample period,0.000000ms"),
         WaveReadResult::Refused, notWave},
        {"line 4 below 0", replaced("Sample period,0.500000ms", "Sample period,-0.500000ms"),
         WaveReadResult::Refused, notWave},
        {"line 4 no number", replaced("Sample period,0.500000ms", "Sample period,ms"),
         WaveReadResult::Refused, notWave},
        {"line 5 of 0", replaced("Tick,0.062500ms", "Tick,0.000000ms"), WaveReadResult::Refused, notWave},
        {"truncated", good.substr(0, good.size() - 10), WaveReadResult::Failed,
         FormatLangString("IDS_FileDamaged_1", path("x.csv"), 14)},
        {"a row of five columns among fours", replaced("100.125,\t", "100.125,\t1.0,\t"),
         WaveReadResult::Failed, FormatLangString("IDS_FileDamaged_1", path("x.csv"), 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeWholeFile(path("x.csv"), c.content);
        for (const WaveFileUse use : {WaveFileUse::Open, WaveFileUse::Compare}) {
            WaveDocument doc = sentinel();
            const WaveReadResult r = ReadWaveFile(path("x.csv"), 4, use, doc);
            EXPECT_EQ(r.status, c.status);
            // The text is compared for Open alone; Compare is held to the same status and an
            // untouched document.
            if (use == WaveFileUse::Open) {
                EXPECT_EQ(r.text, c.text);
            }
            expectSentinel(doc);
        }
    }
}

TEST_F(FourColumnWaveFiles, AWriteIntoAReadOnlyFolderLeavesNoFileAndSaysSo) {
    const std::string folder = path("locked");
    fs::create_directories(folder);
    // Creating any entry in a folder, a temporary file included, needs its write bit, which nobody
    // has now.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Starts true so that only the result of WriteWaveFile can satisfy the check below.
    bool written = true;
    {
        PermissionBitsBind bind;
        written = WriteWaveFile(folder + "/wave.csv", documentOf(*filledTraces(3), 4));
    }
    // Write permission returns before the first check, so the folder's contents can be removed
    // whatever the checks find.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_FALSE(written);
    EXPECT_TRUE(fs::is_empty(folder)) << "neither the file nor a temporary one";
    // An ASSERT, as back() needs at least one recorded call.
    ASSERT_FALSE(ui->calls().empty());
    EXPECT_EQ(ui->calls().back().caption, LoadLangString("IDS_NewScopeView_90"));
    EXPECT_NE(ui->calls().back().text.find(folder + "/wave.csv"), std::string::npos);
}

} // namespace
