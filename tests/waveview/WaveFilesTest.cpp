// The wave viewer's files: recordings saved with the parameters read from the simulated drive when
// they were recorded and opened again, recordings saved again as they were, compare files, the
// text import, files of earlier installations, refused files that change nothing and say why, the
// channel table and the open chooser's folder.

#include "AcquisitionFixture.h"
#include "FileSizeLimit.h"

#include "CChannel.h"
#include "CLogFile.h"
#include "LangText.h"
#include "ScopePlot.h"
#include "WaveChannelTable.h"
#include "WaveFile.h"
#include "WaveParams.h"
#include "WaveRecordingFile.h"
#include "WaveTraces.h"

#include "platform/AppLocale.h"
#include "platform/NumberField.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <filesystem>
#include <fmt/format.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Twenty-five codes. SetUp puts all but H0824 into the parameter table in this order, so an
// entry's position fixes its address. recordingText takes the first 21 entries for its rows, so
// adding, removing or moving a code shifts the addresses and the rows of the generated recordings.
const char* const kCodes[] = {"H0000", "H0100", "H0101", "H0127", "H0128", "H0506", "H0507", "H0509", "H0511",
                              "H0513", "H0703", "H0705", "H0800", "H0801", "H0802", "H0803", "H0804", "H0805",
                              "H0806", "H0815", "H0819", "H0820", "H0821", "H0824", "H0905"};

// KESTRION_SOURCE_DIR has to be defined by the build. The data files are read straight from the
// source tree, so a test that alters one must work on a copy in its program folder.
std::string fixture(const char* name) {
    return std::string(KESTRION_SOURCE_DIR) + "/tests/waveview/data/" + name;
}

// What a refused file must leave as it was.
struct Snapshot {
    // state() fills these members by position, so their order here and in that braces list must
    // stay the same.
    std::time_t captureTime;
    double baseUnit;
    int period;
    std::array<int, 3> sourcePos;
    std::array<std::string, 3> traceNames;
    // Taken from the plot, not from data.sampleTime: a refused file must leave the plot's time
    // base alone as well as the view's data.
    double sampleTime;
    std::array<WaveBuffer, 3> buffers;
    // Member by member, with exact comparison of the doubles and of all three buffers. A member
    // added to the struct joins the comparison by itself, but state() must then fill it too.
    bool operator==(const Snapshot&) const = default;
};

class WaveFilesTest : public AcquisitionFixture {
protected:
    // The base fixture comes first, since the program folder and sys used below belong to it. The
    // channel table and the parameter table must both be filled before the last step, because
    // BuildParameterLists draws its records from sys.
    void SetUp() override {
        AcquisitionFixture::SetUp();
        // A private copy, so that a test may overwrite a table in config without touching the
        // source tree. Without a recursive option, files in folders below config are not copied.
        fs::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config");
        // The parameter table holds every code the page names but H0824; H0100 is 32 bits wide.
        int address = 0x0500;
        // Each stored code gets two registers, so the 32-bit H0100 at 0x0502 does not run into
        // H0101 at 0x0504. The skipped code uses up no address. H0506, the sixth entry, lands on
        // 0x050A.
        for (const char* code : kCodes) {
            if (std::string(code) == "H0824")
                continue;
            CDBPARAMETER p;
            p.NUM = code;
            p.Name = std::string("Name of ") + code;
            p.Width = std::string(code) == "H0100" ? 32 : 16;
            p.Address = address;
            address += 2;
            // Marks a value that has not been read. Tests rely on it to tell a record the drive
            // has answered for from one that was never reached.
            p.CurValue = -1;
            sys.m_ParamList.push_back(p);
        }
        // A fatal failure here leaves SetUp at once and GoogleTest then skips the test body, so no
        // test runs with an empty channel table.
        ASSERT_TRUE(LoadChannelTable(program.path(), data.table));
        BuildParameterLists(sys, data);
    }

    // A recording of period 3 at 0.125 ms of speed command and feedback on channels 1 and 2, with
    // the table's values as its parameters.
    void record() {
        // The times have to agree with each other: 3 base units of 0.125 ms make the 0.375 ms per
        // point. Many tests replace these very figures in the written text, so a change here means
        // changing their search strings too.
        data.captureTime = localTime(2024, 5, 6, 7, 8, 9);
        data.baseUnit = 0.125;
        data.period = 3;
        data.sampleTime = 0.375;
        // These rows carry the unread value -1 unless the drive has been read before. A test that
        // wants drive values calls TakeRecordingParameters after record().
        data.recordedParams = WaveParamRowsOf(data.savedParams);
        // Positions in the channel table. The third channel's 0 stands for no quantity, so its
        // trace name comes out empty.
        data.sourcePos = {4, 5, 0};
        data.traceNames = TraceNamesOf(data.table, data.sourcePos);
        ClearWaveBuffers();
        for (std::size_t k = 0; k < kWavePoints; ++k) {
            // Runs from -50 at k = 0 to 74.875 at k = 999 in steps of 0.125. Such values need no
            // more than three decimals, so they pass through the text of a file without rounding
            // and can be compared exactly afterwards.
            g_WaveBuffers[0][k] = static_cast<double>(k) * 0.125 - 50;
            g_WaveBuffers[1][k] = -static_cast<double>(k % 40) * 0.5;
            g_WaveBuffers[2][k] = 77; // not shown, not saved
        }
        // The time per point that FormatRecording writes comes from the plot, so the plot has to
        // be filled before a test formats or saves the recording.
        ShowTraces(plot, data);
    }

    std::string path(const std::string& name) const { return program.path() + name; }

    Snapshot state() const {
        return {data.captureTime, data.baseUnit,        data.period,  data.sourcePos,
                data.traceNames,  plot.m_dSamplePeriod, g_WaveBuffers};
    }

    // A file saved from the recording.
    std::string saved(const std::string& name = "rec.csv") {
        // The check is an EXPECT because GoogleTest's ASSERT macros return without a value and
        // cannot stand in a function that returns a string. After a failed save the path is still
        // returned, and the caller's next step fails on it.
        const WaveFileResult r = SaveWaveFile(path(name), data, plot);
        EXPECT_TRUE(r.ok) << r.errorText;
        return path(name);
    }

    // GoogleTest builds a new fixture for each test, so the view and the plot start fresh.
    // g_WaveBuffers is global and does not, which is why record() clears it before filling it.
    WaveViewData data;
    ScopePlot plot;
};

// Gives the first record with this code. -999 means that there is none; it differs from the -1 of
// an unread value, so a missing record and an unread one show up differently in a failed check.
int valueOf(const std::vector<CDBPARAMETER>& records, const std::string& num) {
    for (const CDBPARAMETER& p : records)
        if (p.NUM == num)
            return p.CurValue;
    return -999;
}

// Pins the two lists that the other tests index by number: savedParams[1] must be the 32-bit
// H0100, and the 21 saved records fix the line numbers expected in the file errors.
TEST_F(WaveFilesTest, ParameterListsTakeTheTablesRecordsInTheirOrder) {
    ASSERT_EQ(data.parDlgParams.size(), 15u);
    EXPECT_EQ(data.parDlgParams.front().NUM, "H0127");
    EXPECT_EQ(data.parDlgParams.back().NUM, "H0905");
    ASSERT_EQ(data.savedParams.size(), 21u); // H0824 is not in the table
    EXPECT_EQ(data.savedParams[1].NUM, "H0100");
    EXPECT_EQ(data.savedParams[20].NUM, "H0905");
    EXPECT_TRUE(SetSnapshotValue(data, "H0506", 42));
    EXPECT_EQ(valueOf(data.parDlgParams, "H0506"), 42);
    EXPECT_FALSE(SetSnapshotValue(data, "H0000", 1)); // only the dialog's records
}

TEST_F(WaveFilesTest, ASavedRecordingOpensWithTheSameTracesTimeBaseTimeAndTheDrivesParameters) {
    connect(driveConfig());
    // Each record's register gets the low byte of its own address. These bytes differ from record
    // to record, so a value put under the wrong code would be noticed.
    for (const CDBPARAMETER& p : data.savedParams)
        link->drive.setReg(static_cast<unsigned>(p.Address), static_cast<std::uint16_t>(p.Address & 0xFF));
    // Must follow the loop, which wrote a 16-bit value at this same address. 0x00054321 is 344865
    // and needs more than 16 bits, so it shows that both halves are read and saved.
    link->drive.setReg32(static_cast<unsigned>(data.savedParams[1].Address), 0x00054321);
    record();
    ASSERT_TRUE(TakeRecordingParameters(sys, data)); // as the page does when a recording ends
    // Values changed after the recording are not the recording's: a save asks the drive nothing.
    for (const CDBPARAMETER& p : data.savedParams)
        link->drive.setReg(static_cast<unsigned>(p.Address), 570);
    // Forgets the reads made when the recording ended, so that the next check counts only what the
    // save itself asks for.
    link->drive.clearRequests();
    const std::string file = saved();
    EXPECT_TRUE(askedOf(link->drive, sys.m_Port).empty());
    // Copied now because loading writes into the same global buffers. They are cleared below so
    // that a load that wrote nothing could not pass as a match.
    const std::array<WaveBuffer, 3> written = g_WaveBuffers;

    // A second view and plot, so that nothing can match by being left over. They need the channel
    // table to turn trace names back into positions, and the parameter lists as the place where
    // the file's values go.
    WaveViewData opened;
    opened.table = data.table;
    BuildParameterLists(sys, opened);
    ScopePlot shown;
    ClearWaveBuffers();
    const WaveFileResult r = LoadWaveCsv(file, opened, shown);
    ASSERT_TRUE(r.ok) << r.errorText << r.textKey;
    EXPECT_EQ(opened.captureTime, data.captureTime);
    EXPECT_DOUBLE_EQ(opened.baseUnit, 0.125);
    EXPECT_EQ(opened.period, 3);
    EXPECT_DOUBLE_EQ(shown.m_dSamplePeriod, 0.375);
    EXPECT_EQ(opened.sourcePos, (std::array<int, 3>{4, 5, 0}));
    EXPECT_EQ(opened.traceNames, data.traceNames);
    EXPECT_EQ(g_WaveBuffers[0], written[0]);
    EXPECT_EQ(g_WaveBuffers[1], written[1]);
    EXPECT_EQ(g_WaveBuffers[2], WaveBuffer{}); // no quantity: nothing kept
    EXPECT_EQ(shown.m_Channels[0].m_nKind, GetCatalogueKind(data.table, data.traceNames[0]));
    // The values read from the drive went into the file and from it into the dialog's records.
    const CDBPARAMETER& h0506 = data.savedParams[3];
    // Guards the index: the next check is meaningful only if this is H0506. Its address is 0x050A,
    // so the value expected in the dialog's record is 0x0A, that is 10.
    ASSERT_EQ(h0506.NUM, "H0506");
    EXPECT_EQ(valueOf(opened.parDlgParams, "H0506"), h0506.Address & 0xFF);
    // 344865 is the 0x00054321 set above, not the 570 the register holds now, and it stands in the
    // file as an unsigned decimal number.
    EXPECT_NE(program.read("rec.csv").find("H0100,\tName of H0100,\t344865\r\n"), std::string::npos);

    // The load fills the buffers and the view; the traces are drawn from them here, as record()
    // does for the original plot. Only the first two channels are compared, as the third has no
    // quantity.
    ShowTraces(shown, opened);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(shown.m_Channels[c].GetName(), plot.m_Channels[c].GetName());
        EXPECT_EQ(shown.m_Channels[c].GetRange(), plot.m_Channels[c].GetRange());
        EXPECT_EQ(shown.m_Channels[c].m_Data, plot.m_Channels[c].m_Data);
    }
}

// A recording in the program's own form: 22 parameters as a drive recorded them (one of them
// unsigned 32-bit, one a code this table lacks), the two times as printed, 1000 points of two
// channels.
std::string recordingText(const ChannelCatalogue& table, const std::string& baseUnit,
                          const std::string& sampleTime) {
    std::string text = "Recording time,2024 -05 -06  07:08:09\r\nParameters,22\r\n";
    for (int i = 0; i < 22; ++i) {
        // Rows 0 to 20 take the codes from kCodes; the last row's code is in no table, so it can
        // come back in a saved file only if the rows read are kept as they were.
        const std::string code = i == 21 ? std::string("X9999") : kCodes[i];
        // 4294967295 is the largest unsigned 32-bit number and does not fit a signed int, so it
        // must come back unsigned and not as -1. The other values are 600 + 300 * i, up to 6900
        // for the last row, and are never the 570 put into the drive's registers.
        const std::string value = code == "H0100" ? "4294967295" : std::to_string(600 + 300 * i);
        text += code + ",\tAs recorded " + std::to_string(i) + ",\t" + value + "\r\n";
    }
    text += "Base unit," + baseUnit + "ms\r\nTime per point," + sampleTime + "ms\r\nPoints,1000\r\n";
    text += table[4].m_strName + ",\t" + table[5].m_strName + ",\t,\r\n";
    // k % 40 is negated as an int, so a zero stays a plain 0 and prints as 0.000. Negating a
    // double would give -0.000 and break the comparison byte for byte.
    for (int k = 0; k < kWavePoints; ++k)
        text += fmt::format("{:.3f},\t{:.3f},\t0.000\r\n", k * 0.125 - 50, -(k % 40) * 0.5);
    return text;
}

// A recording opened and saved again is the file it was: its parameters, not those of the drive
// connected now, and its times as printed, with the period they give, shown and written. A file
// of four decimals comes back byte for byte; one of six decimals is written with four, with the
// same figures; each file written opens again as it was saved.
TEST_F(WaveFilesTest, ARecordingOpenedAndSavedAgainKeepsItsParametersAndItsTimes) {
    connect(driveConfig());
    for (const CDBPARAMETER& p : data.savedParams)
        link->drive.setReg(static_cast<unsigned>(p.Address), 570);
    link->drive.clearRequests();
    // The period is the time per point divided by the base unit, rounded: 0.2917 / 0.0417 is 6.995
    // and gives 7, and 21.2500 / 0.0833 is 255.1 and gives 255. A null pointer in the last two
    // fields means that the saved text equals the text read.
    const struct {
        const char* baseUnit;
        const char* sampleTime;
        int period;
        const char* savedBaseUnit; // as written, when not as read
        const char* savedSampleTime;
    } cases[] = {
        {"0.0625", "0.0625", 1, nullptr, nullptr},       {"0.0833", "0.2500", 3, nullptr, nullptr},
        {"0.0833", "21.2500", 255, nullptr, nullptr},    {"0.1250", "0.3750", 3, nullptr, nullptr},
        {"0.2500", "63.7500", 255, nullptr, nullptr},    {"0.3333", "0.6667", 2, nullptr, nullptr},
        {"0.0417", "0.2917", 7, nullptr, nullptr},       {"1.0000", "255.0000", 255, nullptr, nullptr},
        {"0.125000", "0.375000", 3, "0.1250", "0.3750"}, {"0.083333", "0.250000", 3, "0.0833", "0.2500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.baseUnit) + " " + c.sampleTime);
        const std::string original = recordingText(data.table, c.baseUnit, c.sampleTime);
        writeWholeFile(path("in.csv"), original);
        WaveViewData opened;
        opened.table = data.table;
        BuildParameterLists(sys, opened);
        ScopePlot shown;
        ASSERT_TRUE(LoadWaveCsv(path("in.csv"), opened, shown).ok);
        ShowTraces(shown, opened); // as the page shows it
        double sampleTime = 0;
        // The expected time is the printed one, not the period times the base unit: 3 * 0.0833
        // would give 0.2499 where the file says 0.2500.
        ASSERT_EQ(platform::parseNumber(c.sampleTime, sampleTime), platform::NumberError::None);
        EXPECT_EQ(opened.period, c.period);
        EXPECT_DOUBLE_EQ(shown.m_dSamplePeriod, sampleTime);

        ASSERT_TRUE(SaveWaveFile(path("out.csv"), opened, shown).ok);
        std::string expected = original;
        // The first match is the header line in both replacements, since the parameter rows above
        // it contain no decimal fractions and the point rows, with three decimals, come after it.
        if (c.savedBaseUnit) {
            expected.replace(expected.find(c.baseUnit), std::string(c.baseUnit).size(), c.savedBaseUnit);
            expected.replace(expected.find(c.sampleTime), std::string(c.sampleTime).size(),
                             c.savedSampleTime);
        }
        EXPECT_EQ(program.read("out.csv"), expected);

        // No parameter lists are built for this view. The parameter rows of again.csv can
        // therefore come only from the rows read out of out.csv, not from records of the table.
        WaveViewData again;
        again.table = data.table;
        ScopePlot reshown;
        ASSERT_TRUE(LoadWaveCsv(path("out.csv"), again, reshown).ok);
        ShowTraces(reshown, again);
        EXPECT_EQ(again.period, c.period);
        EXPECT_DOUBLE_EQ(reshown.m_dSamplePeriod, sampleTime);
        ASSERT_TRUE(SaveWaveFile(path("again.csv"), again, reshown).ok);
        EXPECT_EQ(program.read("again.csv"), expected);
    }
    // Stands after the loop so that it covers all the opens and saves: none of them asked the
    // connected drive for a value or showed a box.
    EXPECT_TRUE(askedOf(link->drive, sys.m_Port).empty());
    EXPECT_TRUE(boxTexts().empty());
}

// Each case is written by FormatRecording and read back. With a base unit of 1/3 ms, 85 ms per
// point is written beside 0.3333, and 85 / 0.3333 is 255.03, which rounds to 255. With 1/95 ms
// four decimals would not do: 2.6842 / 0.0105 is 255.6 and would give 256, so the writer has to
// use more digits there.
TEST_F(WaveFilesTest, ThePeriodIsTheNearestWholeMultipleOfTheBaseUnit) {
    struct Case {
        double baseUnit, sampleTime;
        int period;
    };
    // Thirds and twelfths of a millisecond are written rounded to four decimals and read back
    // whole; base units four decimals cannot tell apart closely enough get the decimals they need.
    const Case cases[] = {{0.125, 0.375, 3},        {0.1, 0.3, 3},          {0.125, 31.875, 255},
                          {0.125, 0.125, 1},        {1.0 / 3, 2.0 / 3, 2},  {1.0 / 3, 85.0, 255},
                          {1.0 / 12, 0.25, 3},      {1.0 / 12, 21.25, 255}, {1.0 / 95, 255.0 / 95, 255},
                          {0.000001, 0.000255, 255}};
    record();
    for (const Case& c : cases) {
        // Only the base unit and the plot's time per point change. data.period stays 3 throughout,
        // so the period read back can come only from the two times in the file.
        data.baseUnit = c.baseUnit;
        plot.m_dSamplePeriod = c.sampleTime;
        writeWholeFile(path("p.csv"), FormatRecording(data, plot));
        WaveViewData opened;
        ScopePlot shown;
        ASSERT_TRUE(LoadWaveCsv(path("p.csv"), opened, shown).ok) << c.sampleTime;
        EXPECT_EQ(opened.period, c.period) << c.baseUnit << " " << c.sampleTime;
        EXPECT_NEAR(opened.baseUnit, c.baseUnit, 0.5e-4); // four decimals
        EXPECT_NEAR(opened.sampleTime, c.sampleTime, 0.5e-4);
    }
    // The last case is still in data and plot. Its base unit of 0.000001 ms would show as 0.0000
    // with four decimals, a value the reader refuses. Indices count from 0: two header lines and
    // 21 parameters put the base unit at 23.
    const std::vector<std::string> lines = platform::splitLines(FormatRecording(data, plot));
    EXPECT_EQ(lines[2 + 21], "Base unit,0.000001ms");
    EXPECT_EQ(lines[2 + 22], "Time per point,0.000255ms");
}

// Every bad file is the good one with a single thing wrong, loaded over a recording already shown.
// The result carries a general text key and the file's own error text, and the view, plot and
// buffers must equal the snapshot taken before.
TEST_F(WaveFilesTest, RefusedFilesChangeNothingAndSayWhy) {
    record();
    const std::string good = FormatRecording(data, plot);
    ASSERT_NE(good.find("Recording time,2024 -05 -06  07:08:09\r\n"), std::string::npos);
    // Replaces the first match only. The searched text has to occur in the recording: for a
    // position of npos, replace throws std::out_of_range, so a changed file format shows up here
    // at once.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::size_t pointsLine = 2 + 21 + 3; // two header lines, 21 parameters, base unit, time, points
    const std::string baseUnitLine = FormatLangString("IDS_FileDamaged_1", path("bad.csv"), int(pointsLine - 2));
    const std::string sampleTimeLine = FormatLangString("IDS_FileDamaged_1", path("bad.csv"), int(pointsLine - 1));
    // A well-formed document of the other kind, six channels of one row each, so that the refusal
    // rests on the kind of file and not on damage in it.
    WaveDocument scopeDoc;
    scopeDoc.tickMs = 0.125;
    scopeDoc.samplePeriodMs = 0.125;
    scopeDoc.captureTime = localTime(2024, 5, 6, 7, 8, 9);
    scopeDoc.names.assign(6, "x");
    scopeDoc.channels.assign(6, {1.0});
    scopeDoc.rows = 1;
    struct Case {
        const char* what;
        std::string content;
        std::string errorText; // the file's own error, the one box shown
    };
    // With a base unit of 0.125 ms, 0.05 gives 0.4 units, 0.4375 gives 3.5, and 32 gives 256, one
    // more than allowed. 0.3760 is 0.001 ms from three units, while rounding to four decimals
    // explains at most 0.00005 + 3 * 0.00005 = 0.0002. The cut of 40 characters takes the last row
    // and part of the one before, so the error names the line of point 999.
    const Case cases[] = {
        {"a 21-character time", replaced("07:08:09", "07:0809"),
         FormatLangString("IDS_WaveRecordingFile_3", path("bad.csv"))},
        {"month 13", replaced("2024 -05 -06", "2024 -13 -06"),
         FormatLangString("IDS_NewScopeView_136", std::string("2024 -13 -06  07:08:09"), path("bad.csv"))},
        {"a base unit of 0", replaced("Base unit,0.1250ms", "Base unit,0.000000ms"), baseUnitLine},
        {"a negative base unit", replaced("Base unit,0.1250ms", "Base unit,-0.125000ms"), baseUnitLine},
        {"a base unit that is no number", replaced("Base unit,0.1250ms", "Base unit,fastms"), baseUnitLine},
        {"a base unit too small to show", replaced("Base unit,0.1250ms", "Base unit,1e-308ms"), baseUnitLine},
        {"a base unit too large to show", replaced("Base unit,0.1250ms", "Base unit,1e308ms"), baseUnitLine},
        {"a base unit of over a second", replaced("Base unit,0.1250ms", "Base unit,1000.5ms"), baseUnitLine},
        {"a time per point of 0", replaced("Time per point,0.3750ms", "Time per point,0ms"), sampleTimeLine},
        {"a time per point too large to show", replaced("Time per point,0.3750ms", "Time per point,1e308ms"),
         sampleTimeLine},
        // The period is a whole multiple of the base unit, 1 to 255.
        {"a time per point of 0 base units", replaced("Time per point,0.3750ms", "Time per point,0.050000ms"),
         sampleTimeLine},
        {"a time per point of 3.5 base units",
         replaced("Time per point,0.3750ms", "Time per point,0.437500ms"), sampleTimeLine},
        {"a time per point of 3.04 base units",
         replaced("Time per point,0.3750ms", "Time per point,0.380000ms"), sampleTimeLine},
        {"a time per point 0.001 ms off", replaced("Time per point,0.3750ms", "Time per point,0.3760ms"),
         sampleTimeLine},
        {"a time per point of 256 base units",
         replaced("Time per point,0.3750ms", "Time per point,32.000000ms"), sampleTimeLine},
        {"a time per point of 300 base units",
         replaced("Time per point,0.3750ms", "Time per point,37.500000ms"), sampleTimeLine},
        {"no points", replaced("Points,1000", "Points,0"),
         FormatLangString("IDS_WaveRecordingFile_4", path("bad.csv"))},
        {"more points than a recording holds", replaced("Points,1000", "Points,1001"),
         FormatLangString("IDS_FileDamaged_1", path("bad.csv"), int(pointsLine))},
        {"a truncated file", good.substr(0, good.size() - 40),
         FormatLangString("IDS_FileDamaged_1", path("bad.csv"), int(pointsLine + 1 + 999))},
        {"a point that is no number", replaced("-50.000,", "-5O.000,"),
         FormatLangString("IDS_FileDamaged_1", path("bad.csv"), int(pointsLine + 2))},
        {"a scope's wave file", FormatWaveFile(scopeDoc),
         FormatLangString("IDS_WaveRecordingFile_2", path("bad.csv"))},
        {"an empty file", "", FormatLangString("IDS_WaveRecordingFile_3", path("bad.csv"))},
    };
    // Taken once before the loop, so it also catches a change that builds up over several
    // refusals.
    const Snapshot before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeWholeFile(path("bad.csv"), c.content);
        const WaveFileResult r = LoadWaveCsv(path("bad.csv"), data, plot);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.textKey, "IDS_WaveView_2");
        EXPECT_EQ(r.captionKey, "IDS_WaveView_3");
        EXPECT_EQ(r.errorText, c.errorText);
        EXPECT_EQ(r.errorCaptionKey, "IDS_WaveView_49");
        EXPECT_TRUE(state() == before);
    }
    const WaveFileResult missing = LoadWaveCsv(path("none.csv"), data, plot);
    EXPECT_EQ(missing.errorText, FormatLangString("IDS_NewScopeView_134", path("none.csv")));
    // The result holds both the general text and the file's own error. Only the latter may be
    // shown, in a single box.
    ShowWaveFileResult(missing);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{missing.errorText})); // one box, naming the reason

    // A time of another layout with its six groups of digits is read.
    writeWholeFile(path("t.csv"), replaced("2024 -05 -06  07:08:09", "2024-5-6 7:08:09"));
    // This time has 16 characters, fewer than the 21 refused above. What counts is the six groups
    // of digits: 07:0809 leaves only five.
    ASSERT_TRUE(LoadWaveCsv(path("t.csv"), data, plot).ok);
    EXPECT_EQ(data.captureTime, localTime(2024, 5, 6, 7, 8, 9));
}

// The mirror of the case above in which a scope's wave file is refused as a recording: each reader
// must recognise the other's format and say so, not report damage.
TEST_F(WaveFilesTest, TheScopesReaderRefusesARecordingAsARecording) {
    record();
    writeWholeFile(path("rec.csv"), FormatRecording(data, plot));
    WaveDocument doc;
    const WaveReadResult r = ReadWaveFile(path("rec.csv"), 6, WaveFileUse::Open, doc);
    EXPECT_EQ(r.status, WaveReadResult::Refused);
    EXPECT_EQ(r.text, FormatLangString("IDS_WaveFile_5", path("rec.csv"))); // named as what it is
}

// A recording time the calendar does not have is refused by the open and the compare reader.
TEST_F(WaveFilesTest, ADateTheCalendarDoesNotHaveIsRefusedByEveryReader) {
    record();
    const std::string good = FormatRecording(data, plot);
    // Three days that do not exist and one that does: 2024 is a leap year, 2023 is not, and April
    // has 30 days. The valid date shows that 29 February is judged by its year and not refused
    // outright.
    for (const char* date : {"2024 -02 -30", "2023 -02 -29", "2024 -04 -31", "2024 -02 -29"}) {
        SCOPED_TRACE(date);
        const bool valid = std::string(date) == "2024 -02 -29";
        std::string text = good;
        // The 12 characters are the length of the date as written, with its inner blanks. The
        // dates in the list have the same length and layout, so only the day itself can be at
        // fault.
        text.replace(text.find("2024 -05 -06"), 12, date);
        writeWholeFile(path("date.csv"), text);
        const std::string error =
            valid ? "" : FormatLangString("IDS_NewScopeView_136", std::string(date) + "  07:08:09", path("date.csv"));
        const WaveFileResult opened = LoadWaveCsv(path("date.csv"), data, plot);
        EXPECT_EQ(opened.ok, valid);
        EXPECT_EQ(opened.errorText, error);
        // Apart from the date, the file equals the recording in data, so the time base and the
        // channel names match and nothing else can refuse it.
        const WaveFileResult compared = LoadCompareCsv(path("date.csv"), data, plot);
        EXPECT_EQ(compared.ok, valid);
        EXPECT_EQ(compared.errorText, error);
        // The compare that succeeds switches this on. It is put back so that the plot is without a
        // compare again.
        plot.m_bCompare = 0;
    }
}

// Tells three outcomes apart: a sound file that does not fit the recording gives a text key, a
// damaged one gives its own error with the line, and one with an unreadable time gives no text at
// all. None of them may leave a reference trace behind.
TEST_F(WaveFilesTest, ACompareFileMustHaveTheSameTimeBaseAndChannels) {
    record();
    const std::string good = FormatRecording(data, plot);
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::string content;
        const char* textKey;
    };
    // The first two files are sound in themselves: 0.25 ms is 2 base units of 0.125, and 0.375 ms
    // is 6 of 0.0625. They are refused only because they differ from the recording shown, and each
    // difference has its own text.
    const Case cases[] = {
        {"another period", replaced("Time per point,0.3750ms", "Time per point,0.250000ms"),
         "IDS_WaveView_50"},
        {"another base unit", replaced("Base unit,0.1250ms", "Base unit,0.062500ms"), "IDS_WaveView_123"},
        {"other names", replaced("SpeedFeedback(rpm)", "TorqueCommand(%)"), "IDS_WaveView_52"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeWholeFile(path("cmp.csv"), c.content);
        const WaveFileResult r = LoadCompareCsv(path("cmp.csv"), data, plot);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.textKey, c.textKey);
        // The switch and the reference channel must both be untouched, or the plot would show a
        // comparison with a file that was refused.
        EXPECT_EQ(plot.m_bCompare, 0);
        EXPECT_EQ(plot.m_CmpChannels[0].m_nCount, 0);
    }
    // A time base that is no usable number is the file's fault, named with its line.
    const struct {
        std::string content;
        int line; // two header lines and 21 parameters before the base unit
    } damaged[] = {{replaced("Base unit,0.1250ms", "Base unit,1e308ms"), 24},
                   {replaced("Time per point,0.3750ms", "Time per point,nanms"), 25}};
    for (const auto& c : damaged) {
        writeWholeFile(path("cmp.csv"), c.content);
        const WaveFileResult r = LoadCompareCsv(path("cmp.csv"), data, plot);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorText, FormatLangString("IDS_FileDamaged_1", path("cmp.csv"), c.line));
        EXPECT_EQ(r.errorCaptionKey, "IDS_WaveView_57");
        EXPECT_EQ(plot.m_bCompare, 0);
    }
    writeWholeFile(path("cmp.csv"), replaced("07:08:09", "07:0809"));
    // LoadWaveCsv reports this same five-group time with an error text. The compare reader refuses
    // it too but returns empty texts, so a caller must look at ok and not at the texts to know the
    // outcome.
    const WaveFileResult quiet = LoadCompareCsv(path("cmp.csv"), data, plot);
    EXPECT_FALSE(quiet.ok);
    EXPECT_TRUE(quiet.textKey.empty() && quiet.errorText.empty());

    // A file of 400 points compares as a whole recording with zeros after its end.
    plot.m_Channels[0].SetRange(-10, 10);
    // Keeps everything up to and including the line end of the Points line. The new count is one
    // character shorter, so the rows start at rows + 1 in the good text and at rows in this one.
    std::string shorter = good.substr(0, good.find("\r\n", good.find("Points,1000")) + 2);
    shorter.replace(shorter.find("Points,1000"), 11, "Points,400");
    std::size_t rows = shorter.size();
    shorter += good.substr(rows + 1, std::string::npos); // the same rows (one more digit of count)
    // Steps over 401 line ends, the line of names and 400 points, and cuts after the last. The
    // lambda runs before the result is assigned, so it searches the full text.
    shorter = shorter.substr(0, [&] {
        std::size_t at = rows;
        for (int k = 0; k < 401; ++k)
            at = shorter.find("\r\n", at) + 2;
        return at;
    }());
    writeWholeFile(path("cmp.csv"), shorter);
    const WaveFileResult r = LoadCompareCsv(path("cmp.csv"), data, plot);
    ASSERT_TRUE(r.ok) << r.errorText << r.textKey;
    EXPECT_EQ(plot.m_bCompare, 1);
    const CChannel& ref = plot.m_CmpChannels[0];
    EXPECT_EQ(ref.GetName(), LoadLangString("IDS_WaveView_54") + data.traceNames[0]);
    EXPECT_EQ(ref.GetColor(), 0x808080u);
    // The count is that of a whole recording although the file holds 400 points, so the reference
    // trace can be laid over the recording point by point.
    EXPECT_EQ(ref.m_nCount, kWavePoints);
    // The last point in the file: 399 * 0.125 - 50 = -0.125, which three decimals hold exactly, so
    // equality is a fair test.
    EXPECT_EQ(ref.m_Data[399], g_WaveBuffers[0][399]);
    EXPECT_EQ(ref.m_Data[400], 0.0);
    EXPECT_EQ(plot.m_CmpChannels[2].m_nCount, 0);             // no channel 3 in the file
    EXPECT_EQ(plot.m_Channels[0].GetRange(), ref.GetRange()); // one range for both
    // Merging the range set on the channel before the compare changes nothing, so the common range
    // already covers both traces.
    EXPECT_EQ(MergeRanges(WaveRange(-10, 10), ref.GetRange(), 0), ref.GetRange());
}

TEST_F(WaveFilesTest, ARecordingOfAnEarlierInstallationOpensInItsCodePage) {
    // The language is chosen before the channel table is loaded, because the table's names are
    // those of the chosen language and the file's traces are found in it by name.
    app.SelectLanguage("ChineseS");
    ASSERT_TRUE(LoadChannelTable(program.path(), data.table));
    BuildParameterLists(sys, data);
    const WaveFileResult r = LoadWaveCsv(fixture("legacy_gb18030.csv"), data, plot);
    ASSERT_TRUE(r.ok) << r.errorText << r.textKey;
    EXPECT_EQ(data.captureTime, localTime(2019, 3, 4, 5, 6, 7));
    EXPECT_EQ(data.period, 3);
    EXPECT_EQ(data.sourcePos, (std::array<int, 3>{4, 5, 0}));
    // The file's bytes are GB18030, while this literal and the table are UTF-8. The match shows
    // that the text was converted before the name was looked up.
    EXPECT_EQ(data.traceNames[1], "速度反馈(rpm)");
    EXPECT_EQ(g_WaveBuffers[0][2], -30.5);
    EXPECT_EQ(g_WaveBuffers[1][1], -2.25);
    EXPECT_EQ(g_WaveBuffers[0][3], 0.0);
    EXPECT_EQ(valueOf(data.parDlgParams, "H0506"), 120);
    EXPECT_EQ(valueOf(data.parDlgParams, "H0800"), -5);

    // In another language the names are not in the table: each trace keeps its file's name.
    app.SelectLanguage("EnglishUS");
    ASSERT_TRUE(LoadChannelTable(program.path(), data.table));
    ASSERT_TRUE(LoadWaveCsv(fixture("legacy_gb18030.csv"), data, plot).ok);
    // 0 means here that the name is not in the table. Unlike an unused channel the trace has a
    // name and points, so ShowTraces must still show it.
    EXPECT_EQ(data.sourcePos, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(data.traceNames[0], "速度指令(rpm)");
    ShowTraces(plot, data);
    EXPECT_EQ(plot.m_Channels[0].GetName(), "速度指令(rpm)");
    EXPECT_EQ(plot.m_Channels[0].m_Data[0], 10.0);
}

// Earlier installations print the base unit and the time per point with four decimals: a time per
// point is judged within the rounding of the digits the file printed, so 12, 6 and 3 kHz recordings
// open with their period; a time between two whole numbers of base units stays refused, with its
// line.
TEST_F(WaveFilesTest, TimesPrintedWithFourDecimalsOpenWithTheirPeriod) {
    std::string legacy;
    // Read as raw bytes, because the text is in the old code page. Only ASCII digits are replaced
    // below, which leaves the Chinese text as it was.
    ASSERT_TRUE(platform::readFileBytes(fixture("legacy_gb18030.csv"), legacy));
    // Rounding allows 0.00005 for the time per point and as much for each base unit. 255 * 0.0833
    // = 21.2415 is 0.0085 below 21.2500, within 255 * 0.00005 = 0.01275, so the period is 255.
    // 0.2510 is 0.0011 from three units where only 0.0002 is allowed, 0.2917 is 3.5 units, and
    // 21.3333 is 256 units, one too many.
    const struct {
        const char* baseUnit;
        const char* sampleTime;
        int period; // 0: refused
    } cases[] = {
        {"0.0833", "0.2500", 3},  {"0.0833", "0.0833", 1}, {"0.0833", "21.2500", 255},
        {"0.1667", "0.5000", 3},  {"0.3333", "1.0000", 3}, {"0.0625", "0.1875", 3},
        {"0.1250", "0.3750", 3},  {"0.0833", "0.2917", 0}, {"0.0833", "0.2510", 0},
        {"0.0833", "21.3333", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.baseUnit) + " " + c.sampleTime);
        std::string bytes = legacy;
        // Both searched texts have ten characters with their unit, and both must be in the data
        // file. The inserted base units have four decimals, so the second search cannot hit what
        // the first one wrote.
        bytes.replace(bytes.find("0.125000ms"), 10, std::string(c.baseUnit) + "ms");
        bytes.replace(bytes.find("0.375000ms"), 10, std::string(c.sampleTime) + "ms");
        writeWholeFile(path("four.csv"), bytes);
        WaveViewData opened;
        ScopePlot shown;
        const WaveFileResult r = LoadWaveCsv(path("four.csv"), opened, shown);
        EXPECT_EQ(r.ok, c.period != 0) << r.errorText;
        if (c.period == 0) {
            EXPECT_EQ(r.errorText, FormatLangString("IDS_FileDamaged_1", path("four.csv"), 6));
            continue;
        }
        EXPECT_EQ(opened.period, c.period);
        double baseUnit = 0, sampleTime = 0;
        ASSERT_EQ(platform::parseNumber(c.baseUnit, baseUnit), platform::NumberError::None);
        ASSERT_EQ(platform::parseNumber(c.sampleTime, sampleTime), platform::NumberError::None);
        // Both times are kept as printed. The tolerance serves only to find the period; neither
        // value is adjusted to make the multiple exact.
        EXPECT_DOUBLE_EQ(opened.baseUnit, baseUnit);
        EXPECT_DOUBLE_EQ(shown.m_dSamplePeriod, sampleTime);
    }
}

// A text recording: three lines, the base unit line, then per channel two lines, its name line
// and 1000 points.
std::string textRecording(const std::string& baseLine, const std::vector<std::string>& nameLines,
                          int points = kWavePoints) {
    std::string text = "Recorder export\r\nDrive KX520B\r\n\r\n" + baseLine + "\r\n";
    for (std::size_t c = 0; c < nameLines.size(); ++c) {
        text += "\r\n-----\r\n" + nameLines[c] + "\r\n";
        // The thousands give the channel and the rest the point: 1007.5 is point 7 of the first
        // channel, 2000.5 the first of the second. Points of the wrong channel or shifted by a
        // line would show.
        for (int k = 0; k < points; ++k)
            text += std::to_string(static_cast<int>(c + 1) * 1000 + k) + ".5\r\n";
    }
    return text;
}

// The import has to work with the known markers in UTF-8 and in the old code page, and also by the
// mere shape of the lines. Names are looked up in the loaded table: one that is found gives its
// position, such as 4 or 8, and any other keeps its text with position 0.
TEST_F(WaveFilesTest, TextRecordingsImportByTheMarkersOfAnyLanguageOrByTheirShape) {
    struct Case {
        const char* what;
        std::string bytes;
        double baseUnit;
        std::array<std::string, 3> names;
        std::array<int, 3> pos;
    };
    const Case cases[] = {
        {"English markers",
         textRecording("Sampling T:0.0625ms", {"Channel A:SpeedCommand(rpm)", "B:Mystery"}),
         0.0625,
         {"SpeedCommand(rpm)", "Mystery", ""},
         {4, 0, 0}},
        {"Chinese markers in the old code page",
         platform::encodeGb18030(textRecording(
             "采样周期0.25ms", {"通道甲速度指令(rpm)", "通道乙转矩指令(%)", "通道丙U相电流(A)"})),
         0.25,
         {"速度指令(rpm)", "转矩指令(%)", "U相电流(A)"},
         {0, 0, 0}},
        {"circled-number markers of the old files",
         platform::encodeGb18030(textRecording(
             "采样周期0.25ms", {"通道①SpeedCommand(rpm)", "通道②转矩指令(%)", "通道③TorqueFeedback(%)"})),
         0.25,
         {"SpeedCommand(rpm)", "转矩指令(%)", "TorqueFeedback(%)"},
         {4, 0, 8}},
        {"other marker texts",
         textRecording("Sample time = 0.5 ms", {"CH1 = TorqueFeedback(%)"}),
         0.5,
         {"TorqueFeedback(%)", "", ""},
         {8, 0, 0}},
        {"a separator after the marker",
         platform::encodeGb18030(textRecording("采样周期：0.25ms", {"通道甲速度指令(rpm)"})),
         0.25,
         {"速度指令(rpm)", "", ""},
         {0, 0, 0}},
        {"a label without separator",
         textRecording("Sampling 0.5 ms (2 kHz)", {"CH1 = TorqueFeedback(%)"}),
         0.5,
         {"TorqueFeedback(%)", "", ""},
         {8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeWholeFile(path("rec.txt"), c.bytes);
        // A value the import would never give, so that the 1 checked below must have been set by
        // it.
        data.period = 7;
        const WaveFileResult r = LoadWaveTxt(path("rec.txt"), data, plot);
        ASSERT_TRUE(r.ok) << r.errorText << r.textKey;
        EXPECT_DOUBLE_EQ(data.baseUnit, c.baseUnit);
        // A text file brings one time only, so the base unit is the time per point and the period
        // is 1.
        EXPECT_EQ(data.period, 1);
        EXPECT_EQ(data.traceNames, c.names);
        EXPECT_EQ(data.sourcePos, c.pos);
        EXPECT_EQ(g_WaveBuffers[0][999], 1999.5);
    }
    ShowTraces(plot, data);
    EXPECT_EQ(plot.m_Channels[0].GetName(), "TorqueFeedback(%)");
    // The last case had one channel while earlier ones had up to three. The unused channel must
    // show no points, whatever was imported before.
    EXPECT_EQ(plot.m_Channels[1].m_nCount, 0);

    struct Refusal {
        const char* what;
        std::string content;
        std::string errorText;
    };
    // Two sound channels, from which the case with the bad point is made by swapping two zeros for
    // letters without changing the length.
    const std::string full = textRecording("T:0.125ms", {"A:x", "B:y"});
    const std::string baseUnitLine = FormatLangString("IDS_FileDamaged_1", path("bad.txt"), 4);
    const Refusal refusals[] = {
        {"a channel cut short", textRecording("T:0.125ms", {"A:x"}, 999),
         FormatLangString("IDS_FileDamaged_1", path("bad.txt"), 4 + 3 + 999 + 1)}, // the first line missing
        {"a point that is no number",
         full.substr(0, full.find("1007.5")) + "1OO7.5" + full.substr(full.find("1007.5") + 6),
         FormatLangString("IDS_FileDamaged_1", path("bad.txt"), 4 + 3 + 8)},
        {"no base unit", textRecording("T:none", {"A:x"}), baseUnitLine},
        {"a base unit of 0", textRecording("T:0ms", {"A:x"}), baseUnitLine},
        {"a base unit of nan before another number", textRecording("T:nan ms (16 kHz)", {"A:x"}), baseUnitLine},
        {"a base unit of text before the period", textRecording("T:fast, period 16", {"A:x"}), baseUnitLine},
        {"an empty base unit before the period", textRecording("T: ms  period 16", {"A:x"}), baseUnitLine},
        {"nan under another label", textRecording("Sample time = nan ms, 16 kHz", {"A:x"}), baseUnitLine},
        {"text under a label without separator", textRecording("Sampling fast 16 kHz", {"A:x"}), baseUnitLine},
        {"a base unit too small to show", textRecording("T:1e-308ms", {"A:x"}), baseUnitLine},
        {"a base unit too large to show", textRecording("T:1e308ms", {"A:x"}), baseUnitLine},
        // The period alone is a count of base units, not a time.
        {"only the period", platform::encodeGb18030(textRecording("周期：2", {"通道甲速度指令(rpm)"})), baseUnitLine},
        {"only the period, in English", textRecording("Period: 2", {"A:x"}), baseUnitLine},
        {"only the period, with a separator of its own", textRecording("Period = 16", {"A:x"}), baseUnitLine},
    };
    // Taken after the successful imports, so the last of them is what the refused files must leave
    // in place.
    const Snapshot before = state();
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        writeWholeFile(path("bad.txt"), c.content);
        const WaveFileResult r = LoadWaveTxt(path("bad.txt"), data, plot);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.textKey, "IDS_WaveView_4");
        EXPECT_EQ(r.errorText, c.errorText);
        EXPECT_TRUE(state() == before);
    }
    const WaveFileResult missing = LoadWaveTxt(path("none.txt"), data, plot);
    // Unlike the CSV reader, the text import reports a missing file with a fixed text that does
    // not hold the path.
    EXPECT_EQ(missing.errorText, LoadLangString("IDS_WaveView_95"));
    EXPECT_EQ(missing.errorCaptionKey, ""); // the default caption
}

// A text recording as the drive's old recorder exported it, in the old code page: its real header
// lines, the base unit and the period on one line, and two channels of 1000 points.
std::string legacyTextRecording(const std::string& baseLine) {
    std::string text = "伺服驱动器波形记录\r\n型号：KX520B    软件版本：V2.03\r\n"
                       "记录时间：2019年03月04日 05:06:07\r\n" +
                       baseLine + "\r\n";
    const char* names[] = {"通道①速度指令(rpm)", "通道②转矩指令(%)"};
    for (int c = 0; c < 2; ++c) {
        text += "----------------------------------------\r\n采样点数：1000\r\n" + std::string(names[c]) + "\r\n";
        // Every fourth point is a bare 0 without a decimal point, so both forms of number are
        // read. In the second channel point 3 is 100 + 3 with .25, that is 103.25, and point 4 is
        // 0.
        for (int k = 0; k < kWavePoints; ++k)
            text += (k % 4 == 0 ? std::string("0") : std::to_string(c * 100 + k % 50) + ".25") + "\r\n";
    }
    return platform::encodeGb18030(text);
}

// The base unit stands under its own label; the period's label ends in the same word as the
// marker of the base unit, and its number of base units is no millisecond value.
TEST_F(WaveFilesTest, ALegacyTextRecordingTakesItsBaseUnitFromItsOwnLabel) {
    // The two labels come in either order and with different separators, full-width ones among
    // them. In the fourth line the period stands first, so taking the first number on the line
    // would give 2 instead of 0.125.
    const std::pair<const char*, double> read[] = {
        {"基准单位＝0.125ms  周期：2", 0.125},
        {"基准单位＝0.0625ms  周期：16", 0.0625},
        {"基准单位：0.25ms 周期=1", 0.25},
        {"周期：2  基准单位＝0.125ms", 0.125},
        {"Base unit=0.125ms  Period:2", 0.125},
    };
    for (const auto& [line, baseUnit] : read) {
        SCOPED_TRACE(line);
        writeWholeFile(path("old.txt"), legacyTextRecording(line));
        data.period = 7;
        const WaveFileResult r = LoadWaveTxt(path("old.txt"), data, plot);
        ASSERT_TRUE(r.ok) << r.errorText;
        EXPECT_DOUBLE_EQ(data.baseUnit, baseUnit);
        // Still 1, even for the line whose own period is 16: the number under the period's label
        // is not taken over.
        EXPECT_EQ(data.period, 1);
        EXPECT_EQ(data.traceNames, (std::array<std::string, 3>{"速度指令(rpm)", "转矩指令(%)", ""}));
        EXPECT_EQ(g_WaveBuffers[1][3], 103.25);
        EXPECT_EQ(g_WaveBuffers[1][4], 0.0);
    }
    // A base unit that is no usable number refuses the file, named with its line, whatever the
    // period's label carries.
    const Snapshot before = state();
    // Not a number, plain text, empty, infinite, zero, negative, too small, and beyond the range
    // of a double. Each line still ends with a period of 2, which must not be taken as the base
    // unit instead.
    for (const char* unit : {"nan", "fast", "", "inf", "0", "-0.125", "1e-308", "1e999"}) {
        SCOPED_TRACE(unit);
        writeWholeFile(path("bad.txt"), legacyTextRecording("基准单位＝" + std::string(unit) + "ms  周期：2"));
        const WaveFileResult r = LoadWaveTxt(path("bad.txt"), data, plot);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.textKey, "IDS_WaveView_4");
        EXPECT_EQ(r.errorText, FormatLangString("IDS_FileDamaged_1", path("bad.txt"), 4));
        EXPECT_TRUE(state() == before);
    }
}

// Tries both ways a save can fail: a new file in a folder that may not be written to, and an
// existing file that would be replaced. The first must leave nothing behind, the second the old
// contents.
TEST_F(WaveFilesTest, ASaveThatCannotBeWrittenLeavesNoFileAndSaysWhy) {
    record();
    const std::string folder = path("locked/");
    fs::create_directories(folder);
    // Written before the folder is made read-only, because afterwards an ordinary user could not
    // create it.
    writeWholeFile(folder + "old.csv", "old");
    chmod(folder.c_str(), 0555);
    // Declared outside the block so that it can be checked after the size limit has ended and the
    // folder is writable again.
    WaveFileResult r;
    {
        FileSizeLimit limit(64); // root is not stopped by a read-only folder
        r = SaveWaveFile(folder + "new.csv", data, plot);
        const WaveFileResult over = SaveWaveFile(folder + "old.csv", data, plot);
        EXPECT_FALSE(over.ok);
    }
    // Write permission has to come back before the checks below can end the test, since the files
    // in the folder could not be removed without it.
    chmod(folder.c_str(), 0755);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.errorText.find(folder + "new.csv"), std::string::npos);
    EXPECT_EQ(r.errorCaptionKey, "IDS_WaveView_48");
    EXPECT_FALSE(fs::exists(folder + "new.csv"));
    EXPECT_EQ(readWholeFile(folder + "old.csv"), "old");
    // Only old.csv may be left. The count would also reveal a temporary or half-written file under
    // another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(boxTexts().empty()); // a save reads nothing from the drive, offline or not
}

// The header texts come from the language file, which anyone can edit, while the readers depend on
// their layout. A text such as %d for a fractional base unit must not spoil the file, so the saved
// recording has to open again.
TEST_F(WaveFilesTest, AHeaderTextThatDoesNotGiveItsValueIsReplacedByTheBuiltInLine) {
    const std::string lang = program.path() + "Language/english_US.ini";
    std::string content = readWholeFile(lang);
    for (const auto& [key, text] :
         {std::pair<std::string, std::string>{"IDS_WaveView_45=", "Base unit %d ms\\r\\n"},
          {"IDS_WaveView_42=", "Recorded %s\\r\\n"},
          {"IDS_WaveView_43=", "%c"}}) {
        // Replaces everything from behind the key's equals sign to the end of its line. The
        // doubled backslashes put the characters \r\n into the language file as text, not as a
        // real line break.
        const std::size_t at = content.find(key) + key.size();
        content.replace(at, content.find('\n', at) - at, text);
    }
    writeWholeFile(lang, content);
    record();
    // Index 0 is the recording time and 23 the base unit, after two header lines and 21
    // parameters.
    const std::vector<std::string> lines = platform::splitLines(FormatRecording(data, plot));
    EXPECT_EQ(lines[0], "Recording time,2024 -05 -06  07:08:09");
    EXPECT_EQ(lines[23], "Base unit,0.1250ms");
    writeWholeFile(path("rec.csv"), FormatRecording(data, plot));
    EXPECT_TRUE(LoadWaveCsv(path("rec.csv"), data, plot).ok);
}

// Shows that the snapshot goes through the records in order and stops at the first one it cannot
// read: earlier records keep their new values and later ones are not touched.
TEST_F(WaveFilesTest, TheSnapshotReadsEveryRecordOrSaysWhichStepFailed) {
    connect(driveConfig());
    for (const CDBPARAMETER& p : data.savedParams)
        link->drive.setReg(static_cast<unsigned>(p.Address), 7);
    // Set after the loop, which would overwrite half of it. The value does not fit a signed int,
    // so CurValue holds it as a negative number and the check casts it back to unsigned before
    // comparing.
    link->drive.setReg32(static_cast<unsigned>(data.savedParams[1].Address), 0x89ABCDEF);
    ASSERT_TRUE(ReadParameterSnapshot(sys, data));
    EXPECT_EQ(data.savedParams[0].CurValue, 7);
    EXPECT_EQ(static_cast<std::uint32_t>(data.savedParams[1].CurValue), 0x89ABCDEFu);
    EXPECT_TRUE(boxTexts().empty());

    // A record of another width is never asked for: it fails after the ones before it.
    data.savedParams[3].Width = 8;
    // Wipes the values of the successful read above, which would otherwise look like values of the
    // read that fails.
    for (CDBPARAMETER& p : data.savedParams)
        p.CurValue = -1;
    link->drive.clearRequests();
    EXPECT_FALSE(ReadParameterSnapshot(sys, data));
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_WaveView_121"));
    EXPECT_EQ(data.savedParams[2].CurValue, 7);
    EXPECT_EQ(data.savedParams[4].CurValue, -1);
    // One request for each of records 0 to 2, the 32-bit one included. The fourth is refused
    // before anything is sent for it.
    EXPECT_EQ(askedOf(link->drive, sys.m_Port).size(), 3u);
    // A recording carries only the values read from the drive, never a table value after them.
    EXPECT_FALSE(TakeRecordingParameters(sys, data));
    // The rows end where the reading stopped, so a recording may hold fewer than 21 parameters.
    // Code that uses the rows must go by their number and not by that of the saved records.
    ASSERT_EQ(data.recordedParams.size(), 3u);
    EXPECT_EQ(data.recordedParams[2].code, data.savedParams[2].NUM);
    EXPECT_EQ(data.recordedParams[2].value, 7);

    // With the connection marked as down the read fails too, but with a text of its own, so the
    // user can tell it from a record that could not be read.
    sys.m_bOnline = 0;
    EXPECT_FALSE(ReadParameterSnapshot(sys, data));
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_WaveView_119"));
}

TEST_F(WaveFilesTest, ChannelTablesOfEachLanguageAndOfEarlierInstallations) {
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        SCOPED_TRACE(language);
        app.SelectLanguage(language);
        ChannelCatalogue table;
        ASSERT_TRUE(LoadChannelTable(program.path(), table));
        ASSERT_EQ(table.size(), 13u);
        // Index and code must agree, since the tests use the same numbers as positions in the
        // table, such as 4 and 5 in record().
        for (int code = 0; code <= 12; ++code)
            EXPECT_EQ(table[static_cast<std::size_t>(code)].m_nCode, code);
        // The grouped quantities have their names in this language's table.
        for (int code : {1, 2, 4, 5, 6, 7, 8, 10, 11, 12})
            EXPECT_FALSE(GetCatalogueName(table, code).empty()) << code;
    }

    // The log has to be open before the table is loaded, because the dropped line is reported only
    // there and the load itself still succeeds.
    theSysLog.Init("Kestrion_Sys.log");
    app.SelectLanguage("ChineseS");
    fs::copy_file(fixture("legacy_channel_gb18030.set"), program.path() + "config/Channel.set",
                  fs::copy_options::overwrite_existing);
    ChannelCatalogue table;
    ASSERT_TRUE(LoadChannelTable(program.path(), table));
    ASSERT_EQ(table.size(), 3u); // code 300 does not fit the set-up's byte: dropped
    EXPECT_EQ(table[2].m_strName, "速度反馈(rpm)");
    EXPECT_EQ(table[2].m_nKind, 3); // kind 7
    EXPECT_EQ(table[2].m_bSigned, 1);
    EXPECT_EQ(table[2].m_fScale, 0.1f);
    EXPECT_NE(program.read("Kestrion_Sys.log").find("line 5 skipped: code 300"), std::string::npos);

    platform::setAppLocale(0);
    ChannelCatalogue kept = table;
    EXPECT_FALSE(LoadChannelTable(program.path(), kept)); // no table for another language
    // A load that fails must leave the caller's table as it was, so a view can go on using the one
    // it has.
    EXPECT_EQ(kept.size(), 3u);
    // The log and the language are shared by the whole program, so both are put back for the tests
    // that run after this one.
    theSysLog.SetEnabled(0);
    app.SelectLanguage("EnglishUS");
}

// The saved folder is used only if it exists here. Paths with a drive letter, as a Windows
// installation would have saved them, and folders that are gone lead to the home folder, as does a
// missing path.ini.
TEST_F(WaveFilesTest, TheOpenChooserStartsInTheSavedFolderOrAtHome) {
    const std::string home = platform::homeFolder();
    EXPECT_EQ(WaveOpenFolder(program.path()), home); // no path.ini
    const std::pair<std::string, std::string> cases[] = {
        {"c:\\", home},
        {"C:\\", home},
        {"D:\\Waves", home},
        {program.path() + "missing", home},
        {program.path() + "config", program.path() + "config"}};
    for (const auto& [saved, folder] : cases) {
        // Each case writes the whole file anew, so no saved path is left over from the case
        // before.
        writeWholeFile(path("path.ini"), "[Path]\r\nVirtualScopePath=" + saved + "\r\n");
        EXPECT_EQ(WaveOpenFolder(program.path()), folder) << saved;
    }
}

} // namespace
