// Recipe files without a window: the rows written, the rows read back from files of this and of
// earlier installations, and what opening a recipe does to the database.

#include "RecipeFile.h"

#include "platform/TextCodec.h"

#include <gtest/gtest.h>
#include <set>

namespace {

CDBPARAMETER record(const std::string& code, int value, const std::string& text = kUnknownValueText) {
    CDBPARAMETER r;
    r.NUM = code;
    r.CurValue = value;
    r.ValueText = text;
    return r;
}

TEST(RecipeFile, RowsAreWrittenWithCrLfUnderTheDatabaseAndTheNameCarriesTimeAndModel) {
    std::tm at{};
    at.tm_year = 2026 - 1900;
    at.tm_mon = 0;
    at.tm_mday = 2;
    at.tm_hour = 3;
    at.tm_min = 4;
    at.tm_sec = 5;
    EXPECT_EQ(recipe::defaultName("KX620B4_Params.mdb", at), "20260102030405[KX620B4_]");
    // Values as earlier installations write them, which read every value as a signed 32-bit
    // number: an unsigned 32-bit value of 2147483648 and above in its negative form, 16-bit ones
    // as their records show them.
    CDBPARAMETER negative = record("A0102", -5);
    negative.Sign = 1;
    CDBPARAMETER wide = record("A0210", static_cast<int>(3000000000u));
    wide.Width = 32;
    CDBPARAMETER top16 = record("A0211", 65535);
    top16.Width = 16;
    EXPECT_EQ(recipe::currentValuesText("KX620B4_Params.mdb", {negative, record("A0203", 300), wide, top16}),
              "KX620B4_Params.mdb\r\nA0102,-5\r\nA0203,300\r\nA0210,-1294967296\r\nA0211,65535\r\n");
    CDBPARAMETER object = record("6040", -7);
    object.Sign = 1;
    object.SubAddress = 12;
    CDBPARAMETER wideObject = record("607F", static_cast<int>(4294967295u));
    wideObject.Width = 32;
    EXPECT_EQ(recipe::objectText("KX670B6_Params.mdb", {object, wideObject}),
              "KX670B6_Params.mdb\r\n6040 12 -7\r\n607F 0 -1\r\n");
    CDBPARAMETER set = wide;
    set.ValueText = "4294967291";
    EXPECT_EQ(recipe::setValuesText("KX620B4_Params.mdb", {set}), "KX620B4_Params.mdb\r\nA0210,-5\r\n");
}

TEST(RecipeFile, SetValuesKeepTheNumberOfATextAndLeaveUnknownValuesOut) {
    CDBPARAMETER mode = record("F0001", 0, "1-速度模式");
    mode.Input = 1;
    mode.Options = {{0, "0-位置模式"}, {1, "1-速度模式"}, {-1, "关闭"}};
    CDBPARAMETER off = mode;
    off.NUM = "F0002";
    off.ValueText = "关闭";
    const std::vector<CDBPARAMETER> records = {record("F0100", 0, "3:描述"), record("F0101", 0),
                                               record("F0102", 0, "-12"), mode, off};
    EXPECT_EQ(recipe::setValuesText("KX520B_Params.mdb", records),
              "KX520B_Params.mdb\r\nF0100,3\r\nF0102,-12\r\nF0001,1\r\nF0002,-1\r\n");
}

TEST(RecipeFile, ParameterRowsAreReadByTheirFixedBytePositions) {
    const std::string text =
        "KX520B_Params.mdb\r\n"
        "F0102,-5\r\n"
        "\r\n"
        "UserParam,F0203,77\r\n"
        "参数Param,F0204,8\r\n" // a user row: its code sits at byte 10 in the old code page
        "F0206,1:關閉\r\n"      // 關 ends in the byte of 'P' in the old code page
        "F0205,3\r\r\n";
    const recipe::File file = recipe::parseParamFile(text);
    EXPECT_EQ(file.badLine, 0);
    EXPECT_EQ(file.dbFile, "KX520B_Params.mdb");
    std::vector<std::pair<std::string, std::string>> rows;
    for (const recipe::Row& row : file.rows)
        rows.emplace_back(row.code, row.value);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"F0102", "-5"}, {"F0203", "77"}, {"F0204", "8"}, {"F0206", "1:關閉"}, {"F0205", "3"}};
    EXPECT_EQ(rows, expected);
}

TEST(RecipeFile, ObjectRowsAreSplitOnBlanksForAnySubIndexAndCodeLength) {
    const std::string text = "KX670B6_Params.mdb\r\n"
                             "6040 0 5\r\n"
                             "6040 12 -7\r\n"
                             "A0512 3 1500\r\n"
                             "UserParam,A0513,-300\r\n";
    const recipe::File file = recipe::parseObjectFile(text);
    EXPECT_EQ(file.badLine, 0);
    struct Expect {
        std::string code;
        int sub, value;
    };
    const std::vector<Expect> expected = {
        {"6040", 0, 5}, {"6040", 12, -7}, {"A0512", 3, 1500}, {"A0513", 0, -300}};
    ASSERT_EQ(file.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(file.rows[i].code, expected[i].code) << i;
        EXPECT_EQ(file.rows[i].subIndex, expected[i].sub) << i;
        EXPECT_EQ(file.rows[i].number, expected[i].value) << i;
    }
}

// A damaged line refuses the whole file, named by its line number; files as earlier
// installations wrote them: GB18030, CR LF.
TEST(RecipeFile, ADamagedLineRefusesTheWholeFile) {
    struct Case {
        const char* name;
        bool objects;
        std::string rows; // after line 1, which is line 1 of the file
        int badLine;
    };
    const std::string overlong = "F0103," + std::string(124, '9'); // 130 bytes
    const Case cases[] = {
        {"bad number", false, "F0102,1\r\nF0103,3O0\r\n", 3},
        {"full-width digit", false, "F0102,6１0\r\n", 2},
        {"old non-finite text", false, "F0102,1.#QO\r\n", 2},
        {"overlong line", false, "F0102,1\r\n" + overlong + "\r\nF0104,2\r\n", 3},
        {"too few fields", false, "F01\r\n", 2},
        {"no comma", false, "F0102 5\r\n", 2},
        {"too many fields", false, "F0102,5,6\r\n", 2},
        {"last row cut before its value", false, "F0102,1\r\nF0103,", 3},
        {"object bad number", true, "6040 0 5\r\n6060 x 1\r\n", 3},
        {"object full-width digit", true, "6040 0 \xEF\xBC\x95\r\n", 2},
        {"object too few fields", true, "6061 1\r\n", 2},
        {"object too many fields", true, "6061 1 2 3\r\n", 2},
        {"object user row value", true, "UserParam,A0513,-3O0\r\n", 2},
        {"object last row cut before its value", true, "6040 0 5\r\n6040 1", 3},
    };
    for (const Case& c : cases) {
        const std::string bytes = platform::encodeGb18030("KX620B4_Params.mdb\r\n" + c.rows);
        const std::string text = platform::decodeLegacyText(bytes);
        const recipe::File file = c.objects ? recipe::parseObjectFile(text) : recipe::parseParamFile(text);
        EXPECT_EQ(file.badLine, c.badLine) << c.name;
        EXPECT_TRUE(file.rows.empty()) << c.name;
    }
}

// A last row with every field is whole without its line end, and a parameter row is read at its
// fixed positions whatever letters its value holds: an option worded in another language, a
// value with the letters of the user rows' marker.
TEST(RecipeFile, ALastRowWithoutLineEndAndOptionsOfAnyLanguageAreRead) {
    struct Case {
        const char* name;
        bool objects;
        std::string rows;
        std::vector<std::string> codes;
        std::vector<std::string> values; // parameter files
    };
    const Case cases[] = {
        {"parameter", false, "F0102,1\r\nF0103,12", {"F0102", "F0103"}, {"1", "12"}},
        {"object", true, "6040 0 5\r\n6040 1 5", {"6040", "6040"}, {}},
        {"user row", false, "UserParam,F0203,77", {"F0203"}, {"77"}},
        {"options in English",
         false,
         "F0102,1\r\nF0300,1-Speed mode\r\nF0301,0:Disabled\r\nF0302,2-Pulse / direction\r\nF0303,4\r\n",
         {"F0102", "F0300", "F0301", "F0302", "F0303"},
         {"1", "1-Speed mode", "0:Disabled", "2-Pulse / direction", "4"}},
        {"option at the end without line end", false, "F0300,1-Speed mode", {"F0300"}, {"1-Speed mode"}},
    };
    for (const Case& c : cases) {
        const std::string text =
            platform::decodeLegacyText(platform::encodeGb18030("KX520B_Params.mdb\r\n" + c.rows));
        const recipe::File file = c.objects ? recipe::parseObjectFile(text) : recipe::parseParamFile(text);
        EXPECT_EQ(file.badLine, 0) << c.name;
        std::vector<std::string> codes, values;
        for (const recipe::Row& row : file.rows) {
            codes.push_back(row.code);
            if (!c.objects)
                values.push_back(row.value);
        }
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
    }
}

// A row's value as the page shows it: an option's form worded otherwise is this database's
// option of that number; what has no option of its number stays a number, which the range
// check then judges.
TEST(RecipeFile, AnOptionWordedOtherwiseIsShownAsThisDatabasesOption) {
    CDBPARAMETER mode = record("F0300", 0);
    mode.Input = 1;
    mode.Options = {{0, "0-位置模式"}, {1, "1-速度模式"}, {-1, "关闭"}};
    CDBPARAMETER s16 = record("F0102", 0);
    s16.Width = 16;
    s16.Sign = 1;
    const CDBPARAMETER plain = record("F0103", 0);
    CDBPARAMETER u32 = record("F0104", 0);
    u32.Width = 32;
    const struct {
        const CDBPARAMETER& record;
        const char* value;
        const char* shown;
    } cases[] = {
        {mode, "1-Speed mode", "1-速度模式"}, {mode, "0:Position", "0-位置模式"},
        {mode, "4294967295-Off", "关闭"},     {mode, "1-速度模式", "1-速度模式"},
        {mode, "关闭", "关闭"},                 {mode, "1", "1"},
        {mode, "7-Torque mode", "7"},           {s16, "65531", "-5"},
        {s16, "65531-x", "-5"},                 {plain, "3:描述", "3"},
        {plain, "12", "12"},                    {u32, "-1", "4294967295"},
        {u32, "-2147483648", "2147483648"},     {u32, "4294967295", "4294967295"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recipe::valueTextFor(c.record, c.value), c.shown) << c.record.NUM << " " << c.value;
}

TEST(RecipeFile, OpeningSwitchesOfflineByModelAndRefusesBeforeAnythingChanges) {
    const std::set<std::string> data = {"KX520B_Params.mdb", "KX620B2_Params.mdb", "KX620B3_Params.mdb",
                                        "KX210A_Params.mdb", "KX777B_Params.mdb"};
    const auto exists = [&](const std::string& name) { return data.count(name) > 0; };
    struct Case {
        const char* current;
        const char* line1;
        bool online;
        bool refused;
        const char* switchTo;
    };
    const Case cases[] = {
        {"KX620B2_Params.mdb", "KX620B3_Params.mdb", false, false, "KX620B3_Params.mdb"},
        {"KX520B_Params.mdb", "KX210A_Params.mdb", false, false, "KX210A_Params.mdb"},
        {"KX670B6_Params.mdb", "KX670B_old.mdb", false, false, ""},
        {"KX520B_Params.mdb", "KX777B_Params.mdb", false, false, "KX777B_Params.mdb"},
        {"KX520B_Params.mdb", "KX999A_Params.mdb", false, true, ""},
        {"KX520B_Params.mdb", "../KX520B_Params.mdb", false, true, ""},
        {"KX520B_Params.mdb", "", false, true, ""},
        {"KX520B_Params.mdb", "KX620B3_Params.mdb", true, true, ""},
        {"KX620B2_Params.mdb", "KX620B3_Params.mdb", true, false, ""},
    };
    for (const Case& c : cases) {
        const recipe::OpenPlan plan = recipe::planOpen(c.current, c.line1, c.online, exists);
        EXPECT_EQ(plan.refused, c.refused) << c.current << " " << c.line1;
        EXPECT_EQ(plan.switchTo, c.switchTo) << c.current << " " << c.line1;
    }
}

} // namespace
