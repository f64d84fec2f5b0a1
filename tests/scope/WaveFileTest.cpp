// Wave files: writing, reading back, files of earlier installations, damaged files, the compare
// checks, the parameter rows and the automatic file; the bitmap file.

#include "AcquisitionFixture.h"
#include "BitmapSave.h"
#include "WaveTime.h"

#include "LangText.h"
#include "WaveFile.h"
#include "WaveParams.h"

#include "platform/AppLocale.h"
#include "platform/BitmapFile.h"
#include "platform/IniProfile.h"
#include "platform/TextCodec.h"

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// Builds the document that the wave file tests write, damage and read back. Its values are picked
// to show errors: multiples of 1/8 print exactly with three decimals, -70000 does not fit 16 bits,
// and words such as 0x8081 have the top bit set. Channels 2, 3 and 5 and the outputs stay empty
// although the row count is set, so the writer has to fill them with zeros. Tests also pass a
// one-row copy into a read that must fail; a row count still at 1 afterwards proves that nothing
// was taken over.
WaveDocument sampleDocument(int rows) {
    WaveDocument doc;
    doc.snapshot = 1;
    doc.words = {0, 10, 0x8081, 0x0102, 0x8001, 100, 0, 0, 0, 512};
    doc.samplePeriodMs = 1.25;
    doc.tickMs = 0.125;
    doc.captureTime = localTime(2024, 5, 6, 7, 8, 9);
    doc.params = {{"F0102", "Speed gain", 100}, {"F0200", "Inertia", -70000}};
    doc.names = {"Speed", "Torque", "", "", "Current", ""};
    doc.channels.assign(6, {});
    for (int i = 0; i < rows; ++i) {
        doc.channels[0].push_back(i * 0.5 - 100.0);
        doc.channels[1].push_back(-i * 0.125);
        doc.channels[4].push_back(i % 7);
        // The mask changes nothing up to 60000 rows, the largest count used here, because 60000 is
        // below 65536; the inputs therefore simply count the rows.
        doc.di.push_back(static_cast<std::uint32_t>(i & 0xFFFF));
    }
    doc.rows = rows;
    return doc;
}

// Gives the tests a place for their files in the program folder of the fixture. Names are appended
// without a separator, so the folder path has to end in one.
class WaveFileTest : public AcquisitionFixture {
protected:
    std::string path(const std::string& name) const { return program.path() + name; }
    // A failed save is reported with the writer's own error text, but the path is returned all the
    // same and the test goes on. Calls without a name share wave.csv, so a second save replaces
    // the first.
    std::string save(const WaveDocument& doc, const std::string& name = "wave.csv") {
        std::string error;
        EXPECT_TRUE(SaveWaveFile(path(name), doc, error)) << error;
        return path(name);
    }
};

TEST_F(WaveFileTest, RoundTripsTheHeaderAndEverySample) {
    // 60000 is the largest row count the tests expect from a file, 1000 an ordinary one.
    for (int rows : {1000, 60000}) {
        SCOPED_TRACE(rows);
        const WaveDocument doc = sampleDocument(rows);
        const std::string file = save(doc);
        WaveDocument back;
        // The 6 matches the six channel columns of the sample document.
        const WaveReadResult r = ReadWaveFile(file, 6, WaveFileUse::Open, back);
        ASSERT_EQ(r.status, WaveReadResult::Read) << r.text;
        EXPECT_EQ(back.snapshot, 1);
        EXPECT_EQ(back.words, doc.words);
        EXPECT_DOUBLE_EQ(back.samplePeriodMs, 1.25);
        EXPECT_DOUBLE_EQ(back.tickMs, 0.125);
        EXPECT_EQ(back.captureTime, doc.captureTime);
        ASSERT_EQ(back.params.size(), 2u);
        EXPECT_EQ(back.params[1].code, "F0200");
        // A value outside the 16-bit range shows that the parameter is neither cut nor wrapped on
        // its way through the text.
        EXPECT_EQ(back.params[1].value, -70000);
        EXPECT_EQ(back.names, doc.names); // each name from its own field
        ASSERT_EQ(back.rows, rows);
        EXPECT_EQ(back.channels[0], doc.channels[0]); // multiples of 1/8 survive three decimals
        EXPECT_EQ(back.channels[1][rows - 1], doc.channels[1][static_cast<size_t>(rows - 1)]);
        // This channel had no samples when it was written. It comes back as a full column of
        // zeros, so an empty channel and a channel of zeros cannot be told apart after reading.
        EXPECT_EQ(back.channels[2], std::vector<double>(static_cast<size_t>(rows), 0.0));
        EXPECT_EQ(back.di, doc.di);
        EXPECT_EQ(back.dout, std::vector<std::uint32_t>(static_cast<size_t>(rows), 0));
    }
}

TEST_F(WaveFileTest, FilesWrittenInEachLanguageReadBackInEveryOther) {
    for (const char* writer : {"ChineseS", "ChineseT", "EnglishUS"}) {
        SCOPED_TRACE(writer);
        app.SelectLanguage(writer);
        const std::string file = save(sampleDocument(5));
        // The year sign must be in the two Chinese files and missing from the English one. It
        // proves that the language switch reached the writer; without it the test could write the
        // same English file three times and still pass.
        EXPECT_EQ(readWholeFile(file).find("年") != std::string::npos, std::string(writer) != "EnglishUS");
        // The reader runs in another language than the writer: the Chinese files are read under
        // English, the English one under ChineseS.
        app.SelectLanguage(std::string(writer) == "EnglishUS" ? "ChineseS" : "EnglishUS");
        WaveDocument back;
        const WaveReadResult r = ReadWaveFile(file, 6, WaveFileUse::Open, back);
        ASSERT_EQ(r.status, WaveReadResult::Read) << r.text;
        EXPECT_EQ(back.captureTime, sampleDocument(1).captureTime); // the date's 22-character layout
        EXPECT_EQ(back.rows, 5);
        EXPECT_TRUE(ReadWaveFile(file, 6, WaveFileUse::Compare, back).ok());
    }
    // The last writer is EnglishUS, so the loop ends with ChineseS selected.
    app.SelectLanguage("EnglishUS");
}

// Pins the text itself, which a round trip cannot do: a writer and a reader that changed together
// would still agree with each other while older files stopped opening.
TEST_F(WaveFileTest, HeaderLinesHaveTheShapesTheReaderNeeds) {
    const std::string text = FormatWaveFile(sampleDocument(2));
    const std::vector<std::string> lines = platform::splitLines(text);
    // Nine lines are there for any document: seven header lines, the sample count and the channel
    // names. Two parameters and two rows come on top, 13 in all.
    ASSERT_EQ(lines.size(), 9u + 2 + 2);
    EXPECT_EQ(lines[0], "Kestrion scope data,1");
    // The words are written in decimal: 0x8081 becomes 32897 and 0x8001 becomes 32769, so they are
    // treated as unsigned.
    EXPECT_EQ(lines[2], "Configuration,0,10,32897,258,32769,100,0,0,0,512");
    EXPECT_EQ(lines[3], "Sample period,1.250000ms");
    // The field has a space before each dash and two spaces before the time, 22 characters in all.
    EXPECT_EQ(lines[5], "Capture time,2024 -05 -06  07:08:09");
    EXPECT_EQ(lines[7], "F0102,\tSpeed gain,\t100");
    EXPECT_EQ(lines[9], "Samples,2");
    // Unnamed channels keep their empty field, so a name's position still tells its channel:
    // Current is the fifth name and belongs to channel 4.
    EXPECT_EQ(lines[10], "Channels,Speed,Torque,,,Current,");
    // Row 1 of the sample: 1 * 0.5 - 100 gives -99.500, -1 * 0.125 gives -0.125 and 1 % 7 gives
    // 1.000. The empty channels print 0.000, then come the inputs (1) and the outputs (0) as whole
    // numbers.
    EXPECT_EQ(lines[12], "-99.500,\t-0.125,\t0.000,\t0.000,\t1.000,\t0.000,\t1,\t0");
    // The split lines no longer carry their endings, so CR LF has to be looked for in the unsplit
    // text.
    EXPECT_NE(text.find("\r\n"), std::string::npos);
}

TEST_F(WaveFileTest, AHeaderTextThatDoesNotFitItsValuesIsReplacedByTheBuiltInLine) {
    // A language file whose period and names texts take other arguments.
    const std::string lang = program.path() + "Language/english_US.ini";
    std::string content = readWholeFile(lang);
    // Only the key and its equals sign are replaced, so the old text stays behind the new one on
    // the same line. If the key is not in the file, replace throws on the position npos and the
    // test fails instead of passing with an unchanged language file.
    content.replace(content.find("IDS_NewScopeView_83="), std::string("IDS_NewScopeView_83=").size(),
                    "IDS_NewScopeView_83=Period %s %d,");
    writeWholeFile(lang, content);
    const std::vector<std::string> lines = platform::splitLines(FormatWaveFile(sampleDocument(2)));
    EXPECT_EQ(lines[3], "Sample period,1.250000ms");
    WaveDocument back;
    // The reader has to cope with the altered language text as well, not just the writer.
    EXPECT_TRUE(ReadWaveFile(save(sampleDocument(3)), 6, WaveFileUse::Open, back).ok());
}

TEST_F(WaveFileTest, FilesOfEarlierInstallationsInTheirCodePagesOpen) {
    struct Case {
        const char* file;
        int locale;
        int snapshot;
    };
    const int previous = platform::appLocale();
    // The GB18030 file is opened under an English locale, so reading it must not depend on a
    // Chinese one being set. The Big5 file is opened under the Traditional Chinese locale. The
    // last value is the snapshot number the file has to yield.
    for (const Case& c : {Case{"legacy_gb18030.csv", platform::kLocaleEnglishUS, 0},
                          Case{"legacy_big5.csv", platform::kLocaleChineseTraditional, 1}}) {
        SCOPED_TRACE(c.file);
        platform::setAppLocale(c.locale);
        WaveDocument doc;
        const WaveReadResult r = ReadWaveFile(
            std::string(KESTRION_SOURCE_DIR) + "/tests/scope/data/" + c.file, 6, WaveFileUse::Open, doc);
        ASSERT_EQ(r.status, WaveReadResult::Read) << r.text;
        EXPECT_EQ(doc.snapshot, c.snapshot);
        EXPECT_EQ(doc.words[2], 0x8081);
        EXPECT_DOUBLE_EQ(doc.samplePeriodMs, 1.25);
        EXPECT_DOUBLE_EQ(doc.tickMs, 0.125);
        EXPECT_EQ(doc.captureTime, localTime(2019, 3, 4, 5, 6, 7));
        ASSERT_EQ(doc.params.size(), 2u);
        EXPECT_EQ(doc.params[1].value, -5);
        ASSERT_EQ(doc.rows, 3);
        EXPECT_EQ(doc.channels[1], (std::vector<double>{2.0, -2.25, -3.0}));
        EXPECT_EQ(doc.di, (std::vector<std::uint32_t>{5, 4, 3}));
    }
    // The locale is set outside the fixture's own objects, so it is put back here by hand.
    platform::setAppLocale(previous);
}

TEST_F(WaveFileTest, AcceptsTheLabelOfAnyOfOurLanguagesAndRefusesOtherFiles) {
    // Brings the real language files into the program folder, overwriting those already there, so
    // that the label read below is the one the program ships with.
    fs::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", program.path() + "Language",
             fs::copy_options::overwrite_existing);
    std::string text = FormatWaveFile(sampleDocument(3));
    const std::string chineseLabel = platform::iniGetString(program.path() + "Language/chinese_S.ini",
                                                            "String", "IDS_NewScopeView_91", "", 999);
    // With an empty label the file would begin with a comma, and the check below would no longer
    // be about a Chinese label.
    ASSERT_FALSE(chineseLabel.empty());
    // Only the text before the first comma changes; the other header lines stay as they were
    // formatted. The label therefore has to be recognised by itself, whatever language the rest of
    // the file is in.
    text.replace(0, text.find(','), chineseLabel);
    writeWholeFile(path("zh.csv"), text);
    WaveDocument doc;
    EXPECT_TRUE(ReadWaveFile(path("zh.csv"), 6, WaveFileUse::Open, doc).ok());

    // Contents that must be turned down as Refused, which the tests keep apart from Failed:
    // Refused stands for a file not accepted as a wave file, Failed for one that is recognised but
    // damaged, too large or unreadable. The text differs with the use, 92 for an open and 100 for
    // a compare.
    struct Case {
        const char* what;
        std::string content;
        WaveFileUse use;
        WaveReadResult::Status status;
        std::string text;
    };
    const std::string good = FormatWaveFile(sampleDocument(3));
    std::string tickZero = good;
    // The tick field is 15 characters long: 5 for the label with its comma, 8 for the number and 2
    // for the unit. The new text has the same length, so nothing else in the file moves.
    tickZero.replace(tickZero.find("Tick,0.125000ms"), 15, "Tick,0.000000ms");
    std::string tickText = good;
    tickText.replace(tickText.find("Tick,0.125000ms"), 15, "Tick,fastms");
    const Case cases[] = {
        {"a recipe", "KX520B\r\nF0102,100\r\n", WaveFileUse::Open, WaveReadResult::Refused,
         LoadLangString("IDS_NewScopeView_92")},
        {"an empty file", "", WaveFileUse::Open, WaveReadResult::Refused,
         LoadLangString("IDS_NewScopeView_92")},
        {"a tick of 0", tickZero, WaveFileUse::Open, WaveReadResult::Refused,
         LoadLangString("IDS_NewScopeView_92")},
        {"a tick that is no number", tickText, WaveFileUse::Open, WaveReadResult::Refused,
         LoadLangString("IDS_NewScopeView_92")},
        {"a recipe to compare", "KX520B\r\n", WaveFileUse::Compare, WaveReadResult::Refused,
         LoadLangString("IDS_NewScopeView_100")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeWholeFile(path("x.csv"), c.content);
        // A filled document, not an empty one, because only then does a reader that clears its
        // target before it refuses become visible.
        WaveDocument untouched = sampleDocument(1);
        const WaveReadResult r = ReadWaveFile(path("x.csv"), 6, c.use, untouched);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(untouched.rows, 1); // nothing taken
    }
}

TEST_F(WaveFileTest, AShortFileIsRefusedAndAMissingDateOrNoRowsShowNothing) {
    std::string text = FormatWaveFile(sampleDocument(10));
    // The search starts 3 characters before the end and so passes over the final CR LF, which
    // begins 2 before it. It finds the ending of the row before the last; adding 2 keeps that
    // ending, and the cut falls exactly between two rows.
    text.resize(text.rfind("\r\n", text.size() - 3) + 2); // the last row gone
    writeWholeFile(path("short.csv"), text);
    WaveDocument doc = sampleDocument(1);
    const WaveReadResult shortRead = ReadWaveFile(path("short.csv"), 6, WaveFileUse::Open, doc);
    EXPECT_EQ(shortRead.status, WaveReadResult::Failed);
    EXPECT_EQ(shortRead.text, FormatLangString("IDS_FileDamaged_1", path("short.csv"), 21));
    EXPECT_EQ(doc.rows, 1);

    // A file with no rows is well formed but has nothing to show. It gets the status Quiet,
    // neither a success nor an error to report.
    WaveDocument empty = sampleDocument(0);
    EXPECT_EQ(ReadWaveFile(save(empty, "empty.csv"), 6, WaveFileUse::Open, doc).status,
              WaveReadResult::Quiet);

    std::string badDate = FormatWaveFile(sampleDocument(3));
    // Month 13 has the right number of characters and digits, so only a check of its value can
    // catch it.
    badDate.replace(badDate.find("2024 -05 -06"), 12, "2024 -13 -06");
    writeWholeFile(path("date.csv"), badDate);
    const WaveReadResult r = ReadWaveFile(path("date.csv"), 6, WaveFileUse::Open, doc);
    EXPECT_EQ(r.status, WaveReadResult::Failed);
    EXPECT_EQ(r.caption, LoadLangString("IDS_NewScopeView_93"));
}

// A capture time the calendar does not have is a damaged line 6, for the open and the compare
// reader alike; leap days and month ends that exist are read.
TEST_F(WaveFileTest, ACaptureDateTheCalendarDoesNotHaveIsRefusedNamingFileAndLine) {
    struct Case {
        int year, month, day;
        bool valid;
    };
    // Covers the century rule as well as the plain leap year: 2000 is divisible by 400 and has a
    // 29 February, 2100 is not and has none. std::mktime does not reject such dates but shifts
    // them, turning 30 February 2024 into 1 March, so the reader needs a calendar check of its
    // own.
    const Case cases[] = {
        {2024, 2, 29, true},  {2024, 2, 30, false}, {2023, 2, 29, false}, {2000, 2, 29, true},
        {2100, 2, 29, false}, {2024, 4, 31, false}, {2024, 4, 30, true},  {2024, 12, 31, true},
        {2024, 13, 1, false}, {2024, 0, 10, false}, {2024, 1, 0, false},  {2024, 1, 32, false},
    };
    const std::string good = FormatWaveFile(sampleDocument(3));
    for (const Case& c : cases) {
        // The padding keeps the field at 22 characters for all the dates above, so the replacement
        // further down covers the old field exactly.
        const std::string field = fmt::format("{:04} -{:02} -{:02}  07:08:09", c.year, c.month, c.day);
        SCOPED_TRACE(field);
        std::string text = good;
        text.replace(text.find("2024 -05 -06  07:08:09"), field.size(), field);
        writeWholeFile(path("date.csv"), platform::encodeGb18030(text));
        for (const WaveFileUse use : {WaveFileUse::Open, WaveFileUse::Compare}) {
            WaveDocument doc = sampleDocument(1);
            const WaveReadResult r = ReadWaveFile(path("date.csv"), 6, use, doc);
            if (c.valid) {
                ASSERT_EQ(r.status, WaveReadResult::Read) << r.text;
                EXPECT_EQ(doc.rows, 3);
                // The capture time is compared for an open only; for a compare the test asks no
                // more than that the rows were read.
                if (use == WaveFileUse::Open) {
                    EXPECT_EQ(doc.captureTime, localTime(c.year, c.month, c.day, 7, 8, 9));
                }
                continue;
            }
            EXPECT_EQ(r.status, WaveReadResult::Failed);
            EXPECT_EQ(r.text, FormatLangString("IDS_WaveFile_3", field, path("date.csv"), 6));
            EXPECT_EQ(doc.rows, 1); // nothing taken
        }
    }
}

// A file far larger than any a page writes is refused before it is read, with its name and the
// limit; the largest a page writes opens.
TEST_F(WaveFileTest, AFileLargerThanAnyAPageWritesIsRefusedUnread) {
    WaveDocument widest = sampleDocument(60000);
    // Makes the rows about as wide as they get: -2147483648000.000 takes 18 characters. Six of
    // these, two ten-digit numbers, the separators and the line ending come to roughly 145 bytes,
    // so 60000 rows stay below 9 million bytes, far from the limit of 24 << 20 = 25165824.
    for (auto& column : widest.channels)
        column.assign(60000, -2147483648.0 * 1000);
    widest.di.assign(60000, 0x80000000u);
    widest.dout.assign(60000, 0x80000000u);
    const std::string largest = save(widest, "largest.csv");
    WaveDocument doc;
    ASSERT_EQ(ReadWaveFile(largest, 6, WaveFileUse::Open, doc).status, WaveReadResult::Read);
    EXPECT_EQ(doc.rows, 60000);

    const std::string header = FormatWaveFile(sampleDocument(1));
    // The first size is a single byte over the limit, the second far beyond it.
    for (const std::uintmax_t size : {std::uintmax_t{(24u << 20) + 1}, std::uintmax_t{100u << 20}}) {
        SCOPED_TRACE(size);
        // The file starts with a valid wave header. The refusal can then come only from the size,
        // and not from an unknown label.
        writeWholeFile(path("huge.csv"), header);
        fs::resize_file(path("huge.csv"), size); // sparse: nothing is written
        WaveDocument untouched = sampleDocument(1);
        const WaveReadResult r = ReadWaveFile(path("huge.csv"), 6, WaveFileUse::Open, untouched);
        EXPECT_EQ(r.status, WaveReadResult::Failed);
        EXPECT_EQ(r.text, FormatLangString("IDS_WaveFile_2", path("huge.csv"), 24));
        EXPECT_EQ(untouched.rows, 1);
    }
}

// A damaged line (old code page, CR LF) refuses the whole file with its name and line; the
// document is left as it was.
TEST_F(WaveFileTest, ADamagedLineRefusesTheFileNamingTheLine) {
    const std::vector<std::string> good = platform::splitLines(FormatWaveFile(sampleDocument(3)));
    ASSERT_EQ(good.size(), 14u); // 7 header lines, 2 parameters, row count, names, 3 rows
    struct Case {
        const char* what;
        int line;             // counted from 1
        std::string replaced; // the line's new text; empty: the line is cut after 5 characters
        int badLine;
    };
    // Several of these would pass a careless number parser: 3O ends in the letter O and would give
    // 3 if parsing stopped at the first bad character. The others change the number of fields, use
    // a digit outside ASCII, or hold the text that older Microsoft runtimes print for a non-finite
    // number.
    const Case cases[] = {
        {"bad number in a row", 13, "-99.500,\t-0.125,\t0.000,\t0.000,\t1.000,\t0.000,\t1,\t3O", 13},
        {"full-width digit", 12, "-100.000,\t-0.000,\t0.000,\t0.000,\t0.000,\t0.000,\t\xEF\xBC\x90,\t0", 12},
        {"old non-finite text", 14, "1.#QO,\t-0.250,\t0.000,\t0.000,\t2.000,\t0.000,\t2,\t0", 14},
        {"too many fields", 13, good[12] + ",\t0", 13},
        {"too few fields", 14, "-99.000,\t-0.250", 14},
        {"bad parameter value", 9, "F0200,\tInertia,\t-7OOOO", 9},
        {"bad configuration word", 3, "Configuration,0,1O,32897,258,32769,100,0,0,0,512", 3},
        {"cut last line", 14, "", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (size_t i = 0; i < good.size(); ++i) {
            const bool hit = static_cast<int>(i) + 1 == c.line;
            if (hit && c.replaced.empty()) {
                text += good[i].substr(0, 5);
                break;
            }
            text += (hit ? c.replaced : good[i]) + "\r\n";
        }
        writeWholeFile(path("bad.csv"), platform::encodeGb18030(text));
        WaveDocument untouched = sampleDocument(1);
        const WaveReadResult r = ReadWaveFile(path("bad.csv"), 6, WaveFileUse::Open, untouched);
        EXPECT_EQ(r.status, WaveReadResult::Failed);
        EXPECT_EQ(r.text, FormatLangString("IDS_FileDamaged_1", path("bad.csv"), c.badLine));
        EXPECT_EQ(untouched.rows, 1);
    }
}

TEST_F(WaveFileTest, DamagedFilesGiveAMessageAndNeverCrash) {
    const std::string good = FormatWaveFile(sampleDocument(4));
    // Tries each possible cut, from the empty file up to the one that lacks only the final line
    // feed. Even that last one must not read as complete, because a file without its full ending
    // may have lost digits.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        writeWholeFile(path("cut.csv"), good.substr(0, cut));
        WaveDocument doc;
        const WaveReadResult r = ReadWaveFile(path("cut.csv"), 6, WaveFileUse::Open, doc);
        EXPECT_FALSE(r.ok()) << cut;
        if (r.status != WaveReadResult::Quiet) {
            EXPECT_FALSE(r.text.empty()) << cut;
        }
    }
    // The fixed seed gives the same damaged files in each run, so a failure can be repeated.
    std::mt19937 random(16);
    for (int round = 0; round < 400; ++round) {
        std::string mutated = good;
        // Replaces between 1 and 5 bytes, depending on the round; a byte may happen to get its old
        // value again.
        for (int flips = 0; flips < 1 + round % 5; ++flips)
            mutated[random() % mutated.size()] = static_cast<char>(random() & 0xFF);
        writeWholeFile(path("mutated.csv"), mutated);
        WaveDocument doc;
        ReadWaveFile(path("mutated.csv"), 6, WaveFileUse::Compare, doc);
        const WaveReadResult r = ReadWaveFile(path("mutated.csv"), 6, WaveFileUse::Open, doc);
        // Damage may leave a readable file, for instance when one digit turns into another or a
        // letter of a name changes. Success is therefore allowed, and only the row limit has to
        // hold.
        if (r.ok()) {
            EXPECT_LE(doc.rows, 60000);
        }
    }
    WaveDocument doc;
    EXPECT_EQ(ReadWaveFile(path("missing.csv"), 6, WaveFileUse::Open, doc).text,
              FormatLangString("IDS_NewScopeView_134", path("missing.csv")));
}

TEST_F(WaveFileTest, CompareFilesMustMatchTheConfigurationPeriodAndTick) {
    const WaveDocument doc = sampleDocument(5);
    WaveDocument read;
    // The document to test against comes from a compare read, so that read has to deliver the
    // configuration words, the period and the tick.
    ASSERT_TRUE(ReadWaveFile(save(doc), 6, WaveFileUse::Compare, read).ok());
    std::array<std::uint16_t, 10> otherWords = doc.words;
    otherWords[9] = 1;
    struct Case {
        std::array<std::uint16_t, 10> words;
        double period, tick;
        std::string key;
    };
    // An empty key means that the files may be compared; otherwise it is the language key of the
    // reason. Small differences pass: 1.2509 against 1.25 and 0.1259 against 0.125 are accepted,
    // while a period of 1.252 is refused. Each refused case differs in one item only, so the order
    // of the checks is not fixed here.
    const Case cases[] = {{doc.words, 1.25, 0.125, ""},
                          {doc.words, 1.2509, 0.1259, ""},
                          {otherWords, 1.25, 0.125, "IDS_NewScopeView_101"},
                          {doc.words, 1.252, 0.125, "IDS_NewScopeView_102"},
                          {doc.words, 1.25, 0.25, "IDS_NewScopeView_103"}};
    for (const Case& c : cases)
        EXPECT_EQ(CompareRefusal(read, c.words, c.period, c.tick), c.key);
}

TEST_F(WaveFileTest, AFileThatCannotBeWrittenIsNamedAndLeavesNoHalfFile) {
    const std::string target = path("locked/wave.csv"); // no such folder
    std::string error;
    EXPECT_FALSE(SaveWaveFile(target, sampleDocument(3), error));
    EXPECT_NE(error.find(target), std::string::npos);
    EXPECT_FALSE(fs::exists(target));
    // The same failure through the other entry point: SaveWaveFile hands the error text back to
    // its caller, WriteWaveFile shows a message box.
    EXPECT_FALSE(WriteWaveFile(target, sampleDocument(3)));
    EXPECT_EQ(ui->calls().back().caption, LoadLangString("IDS_NewScopeView_90"));
}

TEST_F(WaveFileTest, APictureThatCannotBeWrittenSaysWhichStepFailed) {
    const std::uint32_t pixels[4] = {};
    // The four pixels are exactly what 2 x 2 needs, so the pixel check passes and the missing
    // folder is what fails.
    EXPECT_FALSE(SaveBitmap(path("locked/plot.bmp"), 2, 2, pixels, 4));
    EXPECT_EQ(boxTexts().back(), "Unable to open the file when saving bitmap");
    EXPECT_FALSE(fs::exists(path("locked/plot.bmp")));
}

// --- Parameter rows and the automatic file against the simulated drive ----------------------------

class WaveParamsTest : public WaveFileTest {
protected:
    // Adds 16 parameters, the same eight codes once with F and once with C, so that a test can
    // tell which letter was chosen. Addresses go up in steps of two from 0x0100 and 0x2100: F0104
    // is at 0x0104, and F0200, the 32-bit one, at 0x0106 with room for its second register. The
    // base SetUp runs first, since the list belongs to the system it prepares.
    void SetUp() override {
        WaveFileTest::SetUp();
        static const char* const tails[] = {"0102", "0103", "0104", "0200", "0201", "0202", "0203", "0204"};
        for (char letter : {'F', 'C'}) {
            for (int i = 0; i < 8; ++i) {
                CDBPARAMETER p;
                p.NUM = std::string(1, letter) + tails[i];
                p.Name = "Parameter " + p.NUM;
                p.Width = i == 3 ? 32 : 16;
                p.Address = (letter == 'F' ? 0x0100 : 0x2100) + i * 2;
                // Marks a value that has not been read from the drive; the tests look for -1 where
                // a read failed.
                p.CurValue = -1;
                sys.m_ParamList.push_back(p);
            }
        }
    }
};

TEST_F(WaveParamsTest, TheAutomaticFileOfASingleShotCarriesASnapshotOfEightParameters) {
    connect(driveConfig());
    for (int i = 0; i < 8; ++i)
        link->drive.setReg(static_cast<unsigned>(0x0100 + i * 2), static_cast<std::uint16_t>(10 + i));
    // Has to follow the loop, which put 13 into 0x0106 as a 16-bit value. 0x12345 needs both
    // registers, so a snapshot that read only one of them would be noticed.
    link->drive.setReg32(0x0106, 0x00012345);
    WaveParamLists lists;
    BuildWaveParamLists(sys, lists);
    ASSERT_EQ(lists.snapshotParams.size(), 8u);
    // The system holds 16 parameters, but only the eight with the letter of this drive's axis go
    // into the lists.
    ASSERT_EQ(lists.fileParams.size(), 8u);

    auto traces = std::make_unique<ScopeTraces>();
    traces->live[0].AppendSamples(std::vector<double>(1000, 2.5));
    traces->live[0].SetName("Speed");
    // Taken after the trace has its samples and its name, because the document is built from what
    // the traces hold at this moment.
    WaveDocument doc = WaveDocumentOf(*traces, 6);
    // Must be set before the file is written: the reader refuses a tick of 0, and the read back
    // below would fail.
    doc.tickMs = 0.125;
    doc.samplePeriodMs = 1.25;
    WaveBrowseList browse;
    // The file name is made from this time, so a fixed one gives a name that can be checked.
    const std::time_t now = localTime(2024, 5, 6, 7, 8, 9);
    const std::string written = AutoSaveWave(sys, lists, doc, browse, now);
    ASSERT_EQ(written, program.path() + "ScopeData/2024-05-06-07-08-09.csv");
    EXPECT_EQ(browse.names, std::vector<std::string>{"2024-05-06-07-08-09.csv"});
    // With a single name in the list the position is 1, so it is not the zero-based index of that
    // file.
    EXPECT_EQ(browse.pos, 1);

    WaveDocument back;
    ASSERT_TRUE(ReadWaveFile(written, 6, WaveFileUse::Open, back).ok());
    EXPECT_EQ(back.snapshot, 1);
    ASSERT_EQ(back.params.size(), 8u);
    EXPECT_EQ(back.params[0].code, "F0102");
    EXPECT_EQ(back.params[0].value, 10);
    EXPECT_EQ(back.params[3].value, 0x12345);
    EXPECT_EQ(back.rows, 1000);

    // A second file of the same second gets its own name; the browse list keeps both.
    EXPECT_EQ(AutoSaveWave(sys, lists, doc, browse, now),
              program.path() + "ScopeData/2024-05-06-07-08-09_1.csv");
    EXPECT_EQ(browse.names.size(), 2u);

    // Read values go to the file list by code.
    EXPECT_TRUE(SetFileParamValue(lists.fileParams, "F0103", 77));
    EXPECT_EQ(lists.fileParams[1].CurValue, 77);
    // An unknown code is reported by the return value.
    EXPECT_FALSE(SetFileParamValue(lists.fileParams, "F9999", 1));
}

TEST_F(WaveParamsTest, AFailedSnapshotSaysSoAndTheFileIsWrittenWithTheValuesHeld) {
    connect(driveConfig());
    WaveParamLists lists;
    BuildWaveParamLists(sys, lists);
    // Register 0x0104 belongs to F0104, the third parameter. The fault is set after the lists are
    // built, so it strikes the reading done inside AutoSaveWave.
    link->drive.injectFault(drivesim::Fault::exception(2).onRegister(0x0104), 0,
                            drivesim::DriveSim::kForever);
    auto traces = std::make_unique<ScopeTraces>();
    traces->live[0].AppendSamples(std::vector<double>(2000, 1.0));
    WaveBrowseList browse;
    WaveDocument doc = WaveDocumentOf(*traces, 6);
    doc.tickMs = 0.125;
    doc.samplePeriodMs = 1.25;
    const std::string written = AutoSaveWave(sys, lists, doc, browse, std::time(nullptr));
    // A failed snapshot costs only the parameter values. The samples could not be recorded a
    // second time, so the file is still written.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_NewScopeView_96"));
    WaveDocument back;
    ASSERT_TRUE(ReadWaveFile(written, 6, WaveFileUse::Open, back).ok());
    EXPECT_EQ(back.params[2].value, -1); // not read: the value the record held

    sys.m_bOnline = 0;
    // Offline, the snapshot gives up with a text of its own, different from the one for a failed
    // read.
    EXPECT_FALSE(TakeWaveParamSnapshot(sys, lists.snapshotParams));
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_NewScopeView_94"));
}

TEST_F(WaveParamsTest, AMultiAxisDriveTakesTheLetterOfItsAxis) {
    connect(driveConfig("KX620B"), 2);
    WaveParamLists lists;
    BuildWaveParamLists(sys, lists);
    ASSERT_EQ(lists.snapshotParams.size(), 8u);
    // Axis 2 selects the C codes, although the F codes come first in the parameter list.
    EXPECT_EQ(lists.snapshotParams[0].NUM, "C0102");
    // Without a register the fault is not tied to a single parameter, so the drive no longer
    // answers the question about its axis.
    link->drive.injectFault(drivesim::Fault::exception(2), 0, drivesim::DriveSim::kForever);
    // The lists still hold the eight codes of the first call. They must be emptied, or a snapshot
    // would go on with the letter of an axis that is no longer known.
    BuildWaveParamLists(sys, lists);
    EXPECT_TRUE(lists.snapshotParams.empty()); // no axis, no codes
}

// --- Bitmap ------------------------------------------------------------------------------------

TEST(BitmapFile, WritesA32BitPictureBottomUpAfterTheExactHeaders) {
    // Pixels are 0x00RRGGBB with the top row first. Six different values make a swapped row,
    // column or colour byte visible.
    const std::uint32_t pixels[] = {0x00112233, 0x00445566, 0x00778899, // top row
                                    0x00AABBCC, 0x00DDEEFF, 0x00010203};
    const std::string bytes = BitmapFileBytes(3, 2, pixels, 6);
    // Numbers are stored low byte first. The pixel data starts at 54, after 14 bytes of file
    // header and 40 of info header; the image takes 3 * 2 * 4 = 24 bytes, which makes 78 in all.
    // The positive height tells a viewer that the bottom row comes first.
    const unsigned char header[54] = {
        'B', 'M', 78, 0, 0,  0, 0, 0, 0, 0, 54, 0, 0, 0, // file header: size 54 + 24, offset 54
        40,  0,   0,  0, 3,  0, 0, 0, 2, 0, 0,  0, 1, 0,
        32,  0, // info: width 3, height 2, 1 plane, 32 bits
        0,   0,   0,  0, 24, 0, 0, 0, 0, 0, 0,  0, 0, 0,
        0,   0,                        // no compression, image 24 bytes, no resolution
        0,   0,   0,  0, 0,  0, 0, 0}; // colours used 0, important 0
    ASSERT_EQ(bytes.size(), 78u);
    EXPECT_EQ(bytes.substr(0, 54), std::string(reinterpret_cast<const char*>(header), 54));
    // The bottom row leads, and 0x00AABBCC is stored as CC BB AA 00. Rows of 4-byte pixels always
    // end on the 4-byte boundary the format asks for, so there is no padding.
    const unsigned char rows[24] = {0xCC, 0xBB, 0xAA, 0, 0xFF, 0xEE, 0xDD, 0, 0x03, 0x02, 0x01, 0,
                                    0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0, 0x99, 0x88, 0x77, 0};
    EXPECT_EQ(bytes.substr(54), std::string(reinterpret_cast<const char*>(rows), 24));
}

TEST(BitmapFile, FailuresKeepTheirTextsAndLeaveNoFile) {
    TempDir dir;
    const std::uint32_t pixels[4] = {};
    // Three pixels are too few for 2 x 2. This is found before the file is created, which is why
    // a.bmp does not exist afterwards.
    EXPECT_EQ(WriteBitmapFile(dir.path() + "a.bmp", 2, 2, pixels, 3), BitmapError::ReadPixels);
    EXPECT_EQ(WriteBitmapFile(dir.path() + "no/such/a.bmp", 2, 2, pixels, 4), BitmapError::CreateFile);
    EXPECT_FALSE(fs::exists(dir.path() + "a.bmp"));
    EXPECT_EQ(WriteBitmapFile(dir.path() + "b.bmp", 2, 2, pixels, 4), BitmapError::None);
    // The headers plus 2 * 2 pixels of 4 bytes.
    EXPECT_EQ(fs::file_size(dir.path() + "b.bmp"), 54u + 16u);
}

} // namespace
