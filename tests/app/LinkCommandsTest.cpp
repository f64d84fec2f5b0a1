// The main frame's link and help decisions and the fault file, without windows.

#include "HanText.h"
#include "TempProgramDir.h"

#include "CLogFile.h"
#include "CVeltraneApp.h"
#include "FaultFile.h"
#include "LinkCommands.h"

#include "platform/AppLocale.h"
#include "platform/NumberField.h"
#include "platform/TextCodec.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// One call of DatabaseFitsDrive, with its arguments in order and the expected answer.
struct FitCase {
    int type;
    const char* file;
    int variant;
    bool fits;
};

TEST(DatabaseFitsDrive, ComparesTheModelAndTheAxisVariantOfKX620B) {
    // For type 0x62 the variant decides between KX620B4 and KX620B6, and a KX620B name without a
    // digit does not fit variant 6. For 0x76 the KX670B6 file fits although the variant is 1. A
    // name too short to hold a model, such as "KX5", does not fit a known type.
    const FitCase cases[] = {
        {2, "KX520B_Params.mdb", 0, true},      {2, "KX520A_Params.mdb", 0, false},
        {0x30, "KX330B_Params.mdb", 0, true},   {0x20, "KX330B_Params.mdb", 0, false},
        {0x62, "KX620B4_Params.mdb", 4, true},  {0x62, "KX620B6_Params.mdb", 4, false},
        {0x60, "KX620B_Params.mdb", 6, false},  {0x76, "KX670B6_Params.mdb", 1, true},
        {0x76, "KX620B6_Params.mdb", 6, false}, {0x44, "KX520B_Params.mdb", 0, true}, // no model: no check
        {255, "anything.mdb", 0, true},         {2, "KX5", 0, false},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(DatabaseFitsDrive(c.type, c.file, c.variant), c.fits) << c.type << " " << c.file;
}

TEST(ProductManualName, FollowsTheDriveOnlineAndTheDatabaseOffline) {
    // In both online calls the file names the other model, which proves that the second flag
    // decides and the database is ignored. The offline calls keep that flag false, so there the
    // result can only come from the file.
    EXPECT_EQ(ProductManualName(true, true, "KX520B_Params.mdb"), "KX620B.pdf");
    EXPECT_EQ(ProductManualName(true, false, "KX620B4_Params.mdb"), "KX520B.pdf");
    EXPECT_EQ(ProductManualName(false, false, "KX590B_Params.mdb"), "KX520B.pdf");
    EXPECT_EQ(ProductManualName(false, false, "KX330B_Params.mdb"), "KX620B.pdf");
}

TEST(AxisSelectTexts, NameTheAxisFromOneInTheLanguageInUse) {
    TempProgramDir program;
    // Has to be done before SelectLanguage, which reads its texts from this directory. Without
    // options the copy takes the files but no subdirectories.
    std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", program.path() + "Language");
    CVeltraneApp app;
    app.InitAppDir();
    app.m_SysParam.m_Config.SetPath("");
    app.SelectLanguage("ChineseS");
    // The argument counts axes from 0, the text from 1.
    EXPECT_EQ(AxisSelectedText(0), "选择1轴成功!");
    EXPECT_EQ(AxisSelectedText(5), "选择6轴成功!");
    EXPECT_EQ(AxisSelectFailedText(1), "选择2轴失败!");
    // The failure text for index 2 ends without an exclamation mark in both languages, and the
    // comparison is exact.
    EXPECT_EQ(AxisSelectFailedText(2), "选择3轴失败");
    app.SelectLanguage("EnglishUS");
    EXPECT_EQ(AxisSelectedText(2), "Axis 3 selected!");
    EXPECT_EQ(AxisSelectFailedText(2), "Selecting axis 3 failed");
    EXPECT_EQ(AxisSelectFailedText(3), "Selecting axis 4 failed!");
}

TEST(FaultDescription, SplitsNameCauseAndRemedyCountingCharactersNotBytes) {
    // A line reads code=name, a backslash and one character, the cause, a question mark, the
    // remedy. The character after the backslash is skipped whole, whatever its length in bytes. A
    // full-width semicolon inside cause or remedy becomes a line break.
    const std::vector<std::string> lines = {
        "; header without code",
        "10=过流\\n输出短路；加速过快?检查接线；延长加速时间",
        // The character after the backslash is a three-byte one here.
        "12=过压\\电母线电压过高?延长减速时间",
        "13=欠压 no backslash?x",
        "14=过载\\n no question mark",
        "16=超速\\n?",
    };
    // ASSERT_TRUE returns only from this lambda, so a missing code is reported and the remaining
    // codes are still checked.
    auto expect = [&](int code, const char* name, const char* cause, const char* remedy) {
        const auto fault = FindFaultDescription(lines, code);
        ASSERT_TRUE(fault) << code;
        EXPECT_EQ(fault->name, name) << code;
        EXPECT_EQ(fault->cause, cause) << code;
        EXPECT_EQ(fault->remedy, remedy) << code;
    };
    expect(10, "过流", "输出短路\n加速过快", "检查接线\n延长加速时间");
    expect(12, "过压", "母线电压过高", "延长减速时间");
    // Without the backslash or the question mark the line cannot be split. The code is still
    // found, but all three texts stay empty.
    expect(13, "", "", "");
    expect(14, "", "", "");
    expect(16, "超速", "", "");
    EXPECT_FALSE(FindFaultDescription(lines, 11));
    EXPECT_FALSE(FindFaultDescription(lines, 0)) << "the header line's code reads as 0 but has no text";
}

// A line whose code is not a whole number is passed over; the good lines keep their texts.
TEST(FaultDescription, ALineWithADamagedCodeIsSkippedAndTheOthersStay) {
    // Each damaged code starts with a digit, so a reader that stops at the first bad character
    // would take these lines for codes 1, 2, 1 and 3. Those are the codes searched for below.
    const std::vector<std::string> lines = {
        "1O=坏\\n甲?乙",  "2\xEF\xBC\x91=坏\\n甲?乙",    "1.#QO=坏\\n甲?乙",
        "3 3=坏\\n甲?乙", "10=过流\\n输出短路?检查接线", " 21 =欠压\\n母线电压过低?检查电源",
        "30=坏\\n甲", // cut before its remedy
    };
    TempProgramDir program;
    theSysLog.Init("Kestrion_Sys.log");
    // A single search goes through the whole list, so one call logs every bad line, counted from
    // 1.
    EXPECT_FALSE(FindFaultDescription(lines, 1, "Servo_Err.txt"));
    const std::string log = program.read("Kestrion_Sys.log");
    for (const char* line : {"line 1 ", "line 2 ", "line 3 ", "line 4 "})
        EXPECT_NE(log.find(std::string("Servo_Err.txt: ") + line), std::string::npos) << log;
    EXPECT_EQ(log.find("line 5 "), std::string::npos) << log;
    EXPECT_NE(log.find("Servo_Err.txt: line 7 "), std::string::npos) << log;
    EXPECT_FALSE(FindFaultDescription(lines, 2, "Servo_Err.txt"));
    EXPECT_FALSE(FindFaultDescription(lines, 3, "Servo_Err.txt"));
    ASSERT_TRUE(FindFaultDescription(lines, 10, "Servo_Err.txt"));
    EXPECT_EQ(FindFaultDescription(lines, 10)->name, "过流");
    // Blanks around the code are allowed, unlike the blank inside "3 3".
    ASSERT_TRUE(FindFaultDescription(lines, 21));
    EXPECT_EQ(FindFaultDescription(lines, 21)->cause, "母线电压过低");
    ASSERT_TRUE(FindFaultDescription(lines, 30));
    EXPECT_EQ(FindFaultDescription(lines, 30)->name, "") << "a cut line shows no part of its texts";
}

TEST(FaultDescription, ReadsAFileOfAnEarlierInstallationInTheChineseCodePage) {
    TempProgramDir program;
    const std::string utf8 = "12=过压\\n母线电压过高；制动电阻未接?延长减速时间\r\n";
    // Written in GB18030, while the expected texts are UTF-8, so reading must recognise and
    // convert the encoding. The CR at the line end must not show up in the remedy either.
    writeWholeFile(FaultFilePath(program.path(), platform::kLocaleChineseSimplified),
                   platform::encodeGb18030(utf8));
    std::string text;
    ASSERT_TRUE(
        platform::readTextFile(FaultFilePath(program.path(), platform::kLocaleChineseSimplified), text));
    const auto fault = FindFaultDescription(platform::splitLines(text), 12);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->name, "过压");
    EXPECT_EQ(fault->cause, "母线电压过高\n制动电阻未接");
    EXPECT_EQ(fault->remedy, "延长减速时间");
}

TEST(FaultDescription, EachLanguageHasItsFileAndTheDeliveredFilesDescribeTheSameCodes) {
    const std::string source = std::string(KESTRION_SOURCE_DIR) + "/appdir/";
    const std::pair<int, const char*> files[] = {
        {platform::kLocaleChineseSimplified, "config/Servo_Err.txt"},
        {platform::kLocaleChineseTraditional, "config/Servo_Err_T.txt"},
        {platform::kLocaleEnglishUS, "config/Servo_Err_E.txt"}};
    std::vector<std::vector<int>> codes;
    for (const auto& [locale, name] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FaultFilePath(source, locale), source + name);
        std::string text;
        ASSERT_TRUE(platform::readTextFile(source + name, text));
        codes.emplace_back();
        for (const std::string& line : platform::splitLines(text)) {
            if (line.find('=') == std::string::npos)
                continue;
            int code = 0;
            ASSERT_EQ(platform::parseNumber(std::string_view(line).substr(0, line.find('=')), code),
                      platform::NumberError::None)
                << line;
            // Searching a list of just this line shows that the line itself is complete, without
            // help from another line with the same code.
            const auto fault = FindFaultDescription({line}, code);
            ASSERT_TRUE(fault) << line;
            EXPECT_FALSE(fault->name.empty() || fault->cause.empty() || fault->remedy.empty()) << line;
            codes.back().push_back(code);
        }
        // Guards the comparisons below: three files without any code lines would also be equal.
        EXPECT_GT(codes.back().size(), 10u);
    }
    // The codes are kept in file order, so the files must agree in order and repetitions as well.
    EXPECT_EQ(codes[1], codes[0]);
    EXPECT_EQ(codes[2], codes[0]);
    // The English descriptions are English throughout.
    std::string english;
    ASSERT_TRUE(platform::readTextFile(source + "config/Servo_Err_E.txt", english));
    EXPECT_FALSE(containsHan(english));
}

TEST(FaultHistoryRow, FormatsEachFieldAndLeavesAFailedReadEmpty) {
    FaultHistoryRecord record;
    // The axis, counted from 0, sits above the low 12 bits that hold the fault number: 2 * 4096 +
    // 12 = 8204 shows as 3-Er.012.
    record.code = (2u << 12) | 12; // axis 3, Er.012
    // The mask cuts the number to 32 bits where unsigned long is wider. The row must read it as
    // signed, in tenths: -123.4.
    record.value = static_cast<unsigned long>(-1234) & 0xFFFFFFFF;
    // 0xFF38 is 65336, and 65336 - 65536 = -200 when read as a signed 16-bit value.
    record.speed = 0xFF38; // -200 rpm
    // Hundredths of an ampere here, tenths of a volt on the next line.
    record.current = 1234;
    record.voltage = 3105;
    record.word1 = 0x1F;
    // word2 not read
    const std::vector<std::string> expected = {" 3",     "3-Er.012", "-123.4", "-200rpm",
                                               "12.34A", "310.5V",   "H1f",    ""};
    // The last argument is axis 1, but the recorded code names axis 3 and wins.
    EXPECT_EQ(FaultHistoryRow(3, record, 1), expected);
}

TEST(FaultHistoryRow, TheFirstRowWithoutFaultShowsTheHistorysAxis) {
    FaultHistoryRecord empty;
    empty.code = 0;
    // A code of 0 carries no axis, so row 0 takes the one passed in. Other rows read the axis bits
    // as usual, which gives 1.
    EXPECT_EQ(FaultHistoryRow(0, empty, 4)[1], "4-Er.000");
    EXPECT_EQ(FaultHistoryRow(1, empty, 4)[1], "1-Er.000");
    // A default record has no code at all, which is different from code 0 and leaves the field
    // empty.
    EXPECT_EQ(FaultHistoryRow(0, FaultHistoryRecord{}, 4)[1], "") << "a code that could not be read";
}

} // namespace
