/*
 * Checks how CSysParam opens a parameter database, loads its tables into lists, edits them by SQL,
 * checks values against limits, picks the file for a drive and restores a backup. The fixture
 * builds a real SQLite file in a temporary program folder and replaces the user interface by a
 * scripted one that records each box and dialog. Tests change the file or the settings, load, and
 * then compare the lists, the boxes and the operation log. Loading needs an open connection, so
 * loadAll opens the database before it reads the tables.
 */
#include "ParamDbFixture.h"
#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"

#include "CVeltraneApp.h"
#include "LangText.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Rows of every table, inserted out of order where the loaders sort.
const char* const kFixtureRows = R"SQL(
INSERT INTO parameter VALUES ('F0002', 'F00', 'Limit', 2, 5, 0, 4294967295, 0, 'rpm', 0, 32, 0);
INSERT INTO parameter VALUES ('F0001', 'F00', 'Mode', 1, 1, 0, 2, 0, '', 0, 16, 1);
INSERT INTO parameter VALUES ('F0003', 'F00', 'Offset', 3, -2147483648, 0, 100, -100, 'mm', 1, 32, 0);
INSERT INTO parameter VALUES ('F2101', 'F21', 'Factory', 5377, 0, 0, 9, 0, '', 0, 16, 0);
INSERT INTO parameter VALUES ('A0101', 'A01', 'Axis A', 33025, 0, 0, 9, 0, '', 0, 16, 0);
INSERT INTO parameter VALUES ('A0901', 'A09', 'Axis A hidden', 35073, 0, 0, 9, 0, '', 0, 16, 0);
INSERT INTO parameter VALUES ('D0101', 'D01', 'Axis D', 45313, 0, 0, 9, 0, '', 0, 16, 0);
INSERT INTO parameter VALUES ('E0101', 'E01', 'Axis E', 49409, 0, 0, 9, 0, '', 0, 16, 0);
INSERT INTO selects (NUM, VALUE, DESCRIPTION) VALUES ('F0001', 2, 'torque');
INSERT INTO selects (NUM, VALUE, DESCRIPTION) VALUES ('F0001', 0, 'position');
INSERT INTO selects (NUM, VALUE, DESCRIPTION) VALUES ('f0001', 1, 'speed');
INSERT INTO selects (NUM, VALUE, DESCRIPTION) VALUES ('6060', -1, 'off');
INSERT INTO ObjParameter VALUES ('6060', 'O01', 'Modes', 24672, 0, 0, 10, -1, '', 1, 16, 1, 0);
INSERT INTO ObjParameter VALUES ('1010', 'O01', 'Store', 4112, 0, 0, 4294967295, 0, '', 0, 32, 0, 2);
INSERT INTO ObjParameter VALUES ('1010', 'O01', 'Store', 4112, 0, 0, 4294967295, 0, '', 0, 32, 0, 1);
INSERT INTO GROUPS VALUES ('f00', 'Basic');
INSERT INTO GROUPS VALUES ('F21', 'Factory');
INSERT INTO GROUPS VALUES ('A09', 'Axis A hidden');
INSERT INTO GROUPS VALUES ('A01', 'Axis A');
INSERT INTO GROUPS VALUES ('E01', 'Axis E');
INSERT INTO ObjGroups VALUES ('o01', 'Objects');
INSERT INTO CUSTOMS VALUES ('F0003');
)SQL";

// Flattens records to text so that content and order are compared in one step. An object code can
// occur several times, so its sub-index is appended: object 1010 with sub-index 2 becomes
// "1010.2", while a parameter stays "F0001".
std::vector<std::string> codesOf(const std::vector<CDBPARAMETER>& list) {
    std::vector<std::string> codes;
    for (const CDBPARAMETER& rec : list)
        codes.push_back(rec.NUM + (rec.IsObject ? "." + std::to_string(rec.SubAddress) : ""));
    return codes;
}

std::vector<std::string> groupsOf(const std::vector<CGroupsVal>& list) {
    std::vector<std::string> groups;
    for (const CGroupsVal& g : list)
        groups.push_back(g.GroupNO);
    return groups;
}

// The order of the members matters. sys and dataDir are initialised from app and program, so they
// must be declared after them, and destruction in reverse order ends the application before its
// folder goes.
class ParamDatabase : public ::testing::Test {
protected:
    TempProgramDir program;
    CVeltraneApp app;
    ScopedScriptedUi ui;
    CSysParam& sys = app.m_SysParam;
    std::string dataDir = program.path() + "data/";

    // The shipped language file is copied in before the language is selected, because tests
    // compare boxes with its texts. The database is created here but not opened, so a test can
    // still alter the file before its first load.
    void SetUp() override {
        app.InitAppDir();
        program.write("Language/english_US.ini",
                      readWholeFile(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language/english_US.ini"));
        app.SelectLanguage("EnglishUS");
        sys.m_strDataDir = dataDir;
        sys.m_strDbFile = "KX520A_Params.mdb";
        createParamDatabase(dataDir + sys.m_strDbFile, kFixtureRows);
    }

    // Can be called again after the file or the settings have changed, and many tests do so to see
    // what an edit really left on disk. A failing ASSERT ends this helper and not the calling
    // test.
    void loadAll() {
        ASSERT_EQ(sys.OpenDatabase(), 1);
        ASSERT_EQ(sys.LoadParameterTable(), 1);
        ASSERT_EQ(sys.LoadGroups(), 1);
        ASSERT_EQ(sys.LoadObjGroups(), 1);
        ASSERT_EQ(sys.LoadCustoms(), 1);
    }

    // Lines of the operation log without their time stamps.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        const std::string log = program.read("Kestrion.log");
        size_t pos = 0;
        while (pos < log.size()) {
            size_t end = log.find("\r\n", pos);
            const std::string line = log.substr(pos, end - pos);
            // The time stamp has colons of its own, but the first "):" is its end, so the message
            // begins two characters after that.
            lines.push_back(line.substr(line.find("):") + 2));
            // A last line without its line end gives npos: substr has then taken the rest of the
            // text, and the position moves to the end to stop the loop.
            pos = end == std::string::npos ? log.size() : end + 2;
        }
        return lines;
    }
};

// Parameters come back by ascending address, not by code, which would put A0101 first: the
// addresses run from 1 for F0001 up to 49409 for E0101. Groups are ordered by code and turned into
// capitals, so the row 'f00' is listed as F00. Objects are ordered by index and then by sub-index,
// although the fixture inserts 1010 with sub-index 2 before 1.
TEST_F(ParamDatabase, LoadsEveryTableInItsOrderWithOptionsAndExactValues) {
    // An administrator sees the hidden groups too, so the lists can be compared with the whole
    // fixture.
    sys.m_bAdminLogin = 1;
    loadAll();
    EXPECT_EQ(codesOf(sys.m_ParamList), (std::vector<std::string>{"F0001", "F0002", "F0003", "F2101", "A0101",
                                                                  "A0901", "D0101", "E0101"}));
    const CDBPARAMETER& mode = sys.m_ParamList[0];
    ASSERT_EQ(mode.Options.size(), 3u); // the lower-case 'f0001' row belongs to it, as before
    EXPECT_EQ(mode.Options[0].VALUE, 0);
    EXPECT_EQ(mode.Options[0].DESCRIPTION, "position");
    EXPECT_EQ(mode.Options[2].DESCRIPTION, "torque");
    EXPECT_TRUE(sys.m_ParamList[1].Options.empty());
    // Max is a signed 32-bit field, so 4294967295 is kept as the bit pattern of -1 and has to be
    // read as unsigned for a record without sign.
    EXPECT_EQ(static_cast<unsigned>(sys.m_ParamList[1].Max), 4294967295u);
    EXPECT_EQ(sys.m_ParamList[2].CurValue, -2147483648);
    EXPECT_EQ(sys.m_ParamList[2].Min, -100);
    EXPECT_EQ(sys.m_ParamList[2].Unit, "mm");
    for (const CDBPARAMETER& rec : sys.m_ParamList) {
        EXPECT_EQ(rec.ValueText, "[---]");
        EXPECT_EQ(rec.IsObject, 0);
        // The fixture's table has no Rw column, and the load must then give 0 instead of failing.
        EXPECT_EQ(rec.Rw, 0);
    }

    EXPECT_EQ(sys.m_bObjTableLoaded, 1);
    EXPECT_EQ(codesOf(sys.m_ObjParamList), (std::vector<std::string>{"1010.1", "1010.2", "6060.0"}));
    ASSERT_EQ(sys.m_ObjParamList[2].Options.size(), 1u);
    EXPECT_EQ(sys.m_ObjParamList[2].Options[0].VALUE, -1);
    EXPECT_EQ(sys.m_ObjParamList[2].IsObject, 1);

    EXPECT_EQ(groupsOf(sys.m_GroupList), (std::vector<std::string>{"A01", "A09", "E01", "F00", "F21"}));
    EXPECT_EQ(groupsOf(sys.m_ObjGroupList), (std::vector<std::string>{"O01"}));
    EXPECT_EQ(sys.m_CustomCodes, (std::vector<std::string>{"F0003"}));
    EXPECT_TRUE(ui->calls().empty());
}

// One database is loaded under different rights and axis counts. An ordinary user loses F21 on a
// single-axis drive and A09 on a multi-axis drive. On a KX620 the axes beyond the count go as
// well: D needs 4 axes, E needs 5 and F needs 6. That cut concerns parameters alone, so with 3
// axes E0101 is hidden while group E01 is still listed. An administrator sees everything.
TEST_F(ParamDatabase, HidesTheGroupsAUserMayNotSee) {
    // The second file has the same rows under another name, so a difference between the cases
    // cannot come from the data. The family is told from the file name.
    fs::copy_file(dataDir + "KX520A_Params.mdb", dataDir + "KX620B4_Params.mdb");
    struct Case {
        const char* name;
        int admin;
        int multiAxis;
        int axisCount;
        const char* file;
        std::set<std::string> hiddenCodes;
        std::set<std::string> hiddenGroups;
    };
    const Case cases[] = {
        {"single-axis", 0, 0, 1, "KX520A_Params.mdb", {"F2101"}, {"F21"}},
        {"multi-axis, other family", 0, 1, 3, "KX520A_Params.mdb", {"A0901"}, {"A09"}},
        {"KX620 with 3 axes",
         0,
         1,
         3,
         "KX620B4_Params.mdb",
         {"A0901", "D0101", "E0101", "F0001", "F0002", "F0003", "F2101"},
         {"A09"}},
        {"KX620 with 4 axes",
         0,
         1,
         4,
         "KX620B4_Params.mdb",
         {"A0901", "E0101", "F0001", "F0002", "F0003", "F2101"},
         {"A09"}},
        {"KX620 with 5 axes",
         0,
         1,
         5,
         "KX620B4_Params.mdb",
         {"A0901", "F0001", "F0002", "F0003", "F2101"},
         {"A09"}},
        {"KX620 with 6 axes", 0, 1, 6, "KX620B4_Params.mdb", {"A0901"}, {"A09"}},
        {"administrator", 1, 1, 3, "KX620B4_Params.mdb", {}, {}},
        {"administrator, single-axis", 1, 0, 1, "KX520A_Params.mdb", {}, {}},
    };
    // These sets repeat the codes and groups of the fixture's rows and must follow when rows are
    // added there. D01 is missing from the groups because the fixture has no group row for it.
    const std::set<std::string> allCodes = {"F0001", "F0002", "F0003", "F2101",
                                            "A0101", "A0901", "D0101", "E0101"};
    const std::set<std::string> allGroups = {"F00", "F21", "A09", "A01", "E01"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys.m_bAdminLogin = c.admin;
        sys.m_bMultiAxis = static_cast<unsigned char>(c.multiAxis);
        sys.m_nAxisCount = c.axisCount;
        sys.m_strDbFile = c.file;
        loadAll();
        // Start with everything and strike out what was loaded: the rest is what the loader held
        // back, which is compared with the case.
        std::set<std::string> hiddenCodes = allCodes, hiddenGroups = allGroups;
        for (const CDBPARAMETER& rec : sys.m_ParamList)
            hiddenCodes.erase(rec.NUM);
        for (const CGroupsVal& g : sys.m_GroupList)
            hiddenGroups.erase(g.GroupNO);
        EXPECT_EQ(hiddenCodes, c.hiddenCodes);
        EXPECT_EQ(hiddenGroups, c.hiddenGroups);
        EXPECT_EQ(sys.m_ObjParamList.size(), 3u); // objects are never hidden
    }
}

// The failures differ by table. A missing object table is no error, it just clears
// m_bObjTableLoaded, and missing object groups return 0 without a box. The parameter, group and
// custom tables return 0 and show one box each.
TEST_F(ParamDatabase, TablesThatCannotBeReadFollowTheirRules) {
    execOnDatabase(dataDir + sys.m_strDbFile, "DROP TABLE ObjParameter; DROP TABLE ObjGroups");
    ASSERT_EQ(sys.OpenDatabase(), 1);
    EXPECT_EQ(sys.LoadParameterTable(), 1); // the objects are optional
    EXPECT_EQ(sys.m_bObjTableLoaded, 0);
    EXPECT_EQ(sys.LoadObjGroups(), 0);
    EXPECT_TRUE(ui->calls().empty());

    // These tables go while sys is still connected, so the loads meet the loss on an open
    // connection. The parameter list must end up empty.
    execOnDatabase(dataDir + sys.m_strDbFile, "DROP TABLE parameter; DROP TABLE GROUPS; DROP TABLE CUSTOMS");
    EXPECT_EQ(sys.LoadParameterTable(), 0);
    EXPECT_TRUE(sys.m_ParamList.empty());
    EXPECT_EQ(sys.LoadGroups(), 0);
    EXPECT_EQ(sys.LoadCustoms(), 0);
    EXPECT_EQ(ui->boxTexts(),
              (std::vector<std::string>{"Table parameter open failed.", "Open table Groups failed",
                                        "Open table CUSTOMS failed"}));

    // Without a connection nothing is loaded and nothing is said.
    sys.m_Database.Close();
    // A marker that shows the early return: without a connection LoadCustoms must leave before it
    // clears the list, so the old content is still there afterwards.
    sys.m_CustomCodes = {"kept"};
    EXPECT_EQ(sys.LoadCustoms(), 0);
    EXPECT_EQ(sys.m_CustomCodes, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(sys.ExcuteSqlCommand("delete from CUSTOMS"), 0);
    EXPECT_EQ(ui->boxTexts().size(), 3u);
}

// A row whose register, width, limits or options cannot be what the file says is left out, with
// one message naming the table, the code, the column and why; the other rows load as before.
TEST_F(ParamDatabase, RowsThatNameNoRegisterOrImpossibleLimitsAreLeftOutAndNamedWithTheirReason) {
    struct Case {
        const char* name;
        const char* table;
        const char* insert; // the row of code X0001 (object 6061)
        const char* column; // the column the message names, and why
        const char* reasonKey;
    };
    // Each row is faulty in one column, so the reason in the message is unambiguous. A 32-bit
    // record takes two registers, so 65535 is refused for it although a 16-bit record could use
    // that address. Two reasons for limits are kept apart: 4294967296 or a text is no 32-bit
    // number at all and gives IDS_SysParam_40, while 40000 in a signed 16-bit record is a number
    // that does not fit the record and gives IDS_SysParam_43.
    const Case cases[] = {
        {"register beyond 32 bits", "parameter", "('X0001','F00','x',4294967296,0,0,9,0,'',0,16,0)",
         "Address", "IDS_SysParam_42"},
        {"register beyond 16 bits", "parameter", "('X0001','F00','x',65536,0,0,9,0,'',0,16,0)", "Address",
         "IDS_SysParam_42"},
        {"32-bit record on the last register", "parameter", "('X0001','F00','x',65535,0,0,9,0,'',0,32,0)",
         "Address", "IDS_SysParam_42"},
        {"negative register", "parameter", "('X0001','F00','x',-1,0,0,9,0,'',0,16,0)", "Address",
         "IDS_SysParam_42"},
        {"register as text", "parameter", "('X0001','F00','x','abc',0,0,9,0,'',0,16,0)", "Address",
         "IDS_SysParam_42"},
        {"no register", "parameter", "('X0001','F00','x',NULL,0,0,9,0,'',0,16,0)", "Address",
         "IDS_SysParam_42"},
        {"width 8", "parameter", "('X0001','F00','x',7,0,0,9,0,'',0,8,0)", "Width", "IDS_SysParam_41"},
        {"width as text", "parameter", "('X0001','F00','x',7,0,0,9,0,'',0,'wide',0)", "Width",
         "IDS_SysParam_41"},
        {"signed minimum above maximum", "parameter", "('X0001','F00','x',7,0,0,-5,5,'',1,16,0)", "Min",
         "IDS_SysParam_44"},
        {"unsigned minimum above maximum", "parameter", "('X0001','F00','x',7,0,0,3,5,'',0,16,0)", "Min",
         "IDS_SysParam_44"},
        {"20-digit maximum", "parameter", "('X0001','F00','x',7,0,0,99999999999999999999,0,'',0,32,0)", "Max",
         "IDS_SysParam_40"},
        {"maximum beyond 32 bits", "parameter", "('X0001','F00','x',7,0,0,4294967296,0,'',0,32,0)", "Max",
         "IDS_SysParam_40"},
        {"minimum as text", "parameter", "('X0001','F00','x',7,0,0,9,'low','',0,16,0)", "Min",
         "IDS_SysParam_40"},
        {"no maximum", "parameter", "('X0001','F00','x',7,0,0,NULL,0,'',0,16,0)", "Max", "IDS_SysParam_40"},
        {"signed 16-bit maximum 40000", "parameter", "('X0001','F00','x',7,0,0,40000,0,'',1,16,0)", "Max",
         "IDS_SysParam_43"},
        {"signed 16-bit minimum -40000", "parameter", "('X0001','F00','x',7,0,0,9,-40000,'',1,16,0)", "Min",
         "IDS_SysParam_43"},
        {"unsigned 16-bit maximum 100000", "parameter", "('X0001','F00','x',7,0,0,100000,0,'',0,16,0)", "Max",
         "IDS_SysParam_43"},
        {"unsigned 16-bit maximum 65536", "parameter", "('X0001','F00','x',7,0,0,65536,0,'',0,16,0)", "Max",
         "IDS_SysParam_43"},
        {"unsigned 16-bit minimum -1", "parameter", "('X0001','F00','x',7,0,0,9,-1,'',0,16,0)", "Min",
         "IDS_SysParam_43"},
        {"signed 32-bit maximum 4294967295", "parameter", "('X0001','F00','x',7,0,0,4294967295,-5,'',1,32,0)",
         "Max", "IDS_SysParam_43"},
        {"signed 32-bit minimum -2147483649", "parameter",
         "('X0001','F00','x',7,0,0,5,-2147483649,'',1,32,0)", "Min", "IDS_SysParam_40"},
        {"unsigned 32-bit maximum -1", "parameter", "('X0001','F00','x',7,0,0,-1,0,'',0,32,0)", "Max",
         "IDS_SysParam_43"},
        {"object unsigned 16-bit maximum 70000", "ObjParameter",
         "('6061','O01','x',24673,0,0,70000,0,'',0,16,0,0)", "Max", "IDS_SysParam_43"},
        {"default as text", "parameter", "('X0001','F00','x',7,0,'none',9,0,'',0,16,0)", "DefaultValue",
         "IDS_SysParam_40"},
        {"option value as text", "parameter", "('X0001','F00','x',7,0,0,9,0,'',0,16,1)", "selects.VALUE",
         "IDS_SysParam_40"},
        {"object sub-index beyond a byte", "ObjParameter", "('6061','O01','x',24673,0,0,9,0,'',0,16,0,256)",
         "SubAddress", "IDS_SysParam_45"},
        {"object index beyond 16 bits", "ObjParameter", "('6061','O01','x',90000,0,0,9,0,'',0,16,0,0)",
         "Address", "IDS_SysParam_42"},
        {"object minimum above maximum", "ObjParameter", "('6061','O01','x',24673,0,0,1,2,'',0,16,0,0)",
         "Min", "IDS_SysParam_44"},
    };
    sys.m_bAdminLogin = 1;
    loadAll();
    // The lists without any faulty row. Every case must reproduce them exactly, which shows that a
    // refused row takes no neighbour with it.
    const std::vector<std::string> params = codesOf(sys.m_ParamList), objects = codesOf(sys.m_ObjParamList);
    const std::string file = dataDir + sys.m_strDbFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool object = std::string(c.table) == "ObjParameter";
        // The rows of the previous case are removed first, so one faulty row exists at a time. The
        // option with the text value 'one' is put back each time but matters just where Input is
        // 1: the other cases have Input 0 and must not complain about it.
        execOnDatabase(file, std::string("DELETE FROM parameter WHERE NUM = 'X0001';"
                                         "DELETE FROM ObjParameter WHERE NUM = '6061';"
                                         "DELETE FROM selects WHERE NUM = 'X0001';"
                                         "INSERT INTO selects VALUES ('X0001', 'one', '1-one');"
                                         "INSERT INTO ") +
                                 c.table + " VALUES " + c.insert);
        const size_t boxes = ui->boxTexts().size();
        loadAll();
        EXPECT_EQ(codesOf(sys.m_ParamList), params);
        EXPECT_EQ(codesOf(sys.m_ObjParamList), objects);
        // Exactly one new box per load. An assertion is used because the next check reads the last
        // box, which would otherwise belong to an earlier case.
        ASSERT_EQ(ui->boxTexts().size(), boxes + 1);
        // An object is named with its sub-index, as the file holds it when it is none.
        const bool subIndex256 = std::string(c.insert).find(",256)") != std::string::npos;
        const std::string name = !object ? "X0001" : subIndex256 ? "6061:256" : "6061:00";
        // The message is built in two layers: the reason with column and record name is formatted
        // first and then put into the sentence that names the table.
        EXPECT_EQ(ui->boxTexts().back(), FormatLangString("IDS_SysParam_35", c.table,
                                                          FormatLangString(c.reasonKey, c.column, name)));
    }

    // The same rows made whole load.
    execOnDatabase(file, "DELETE FROM selects WHERE NUM = 'X0001';"
                         "INSERT INTO parameter VALUES ('X0001','F00','x',65534,0,0,4294967295,0,'',0,32,0);"
                         "UPDATE ObjParameter SET Min = 0 WHERE NUM = '6061'");
    // The last case left object 6061 with minimum 2 above maximum 1, and setting the minimum to 0
    // makes it valid. Register 65534 is the highest a 32-bit record can have, since it takes 65534
    // and 65535.
    const size_t boxes = ui->boxTexts().size();
    loadAll();
    EXPECT_EQ(ui->boxTexts().size(), boxes);
    CDBPARAMETER rec;
    EXPECT_EQ(sys.FindParameter("X0001", rec), 1);
    EXPECT_EQ(sys.FindObject("6061", rec, 0), 1);
}

// A value or limit stored as a floating-point number is cut to its whole part toward zero, the
// record's fields being whole numbers. An Input that is no whole number (1.5, text) is not what the
// file says whatever it is taken for: its row is left out and named, never loaded typed in as 0.
TEST_F(ParamDatabase, FractionsAreCutToTheirWholePartAndAnInputThatIsNoWholeNumberIsRefused) {
    execOnDatabase(dataDir + sys.m_strDbFile,
                   "INSERT INTO parameter VALUES ('X0001','F00','x',7,3.9,-2.5,100.5,-2.7,'',1,16,1);"
                   "INSERT INTO parameter VALUES ('X0002','F00','y',8,1e3,0,4294967295.9,0,'',0,32,NULL);"
                   "INSERT INTO parameter VALUES ('X0003','F00','z',10,0,0,9,0,'',0,16,1.5);"
                   "INSERT INTO parameter VALUES ('X0004','F00','w',11,0,0,9,0,'',0,16,'many');"
                   "INSERT INTO selects VALUES ('X0001', 1, '1-one')");
    // The cut comes before the range check: 4294967295.9 becomes 4294967295, which still fits an
    // unsigned 32-bit record. Rows refused for the same reason share one message, with their codes
    // separated by commas.
    loadAll();
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{FormatLangString(
                                  "IDS_SysParam_35", "parameter",
                                  FormatLangString("IDS_SysParam_40", "Input", "X0003, X0004"))});
    CDBPARAMETER cut, typed, refused;
    ASSERT_EQ(sys.FindParameter("X0001", cut), 1);
    EXPECT_EQ(cut.Max, 100);
    // Toward zero means that -2.7 gives -2. Rounding down would give -3.
    EXPECT_EQ(cut.Min, -2);
    EXPECT_EQ(cut.CurValue, 3);
    EXPECT_EQ(cut.DefaultValue, -2);
    EXPECT_EQ(cut.Input, 1);
    // 1e3 is stored as a floating-point number but has a whole value, so it loads as 1000.
    ASSERT_EQ(sys.FindParameter("X0002", typed), 1);
    EXPECT_EQ(typed.CurValue, 1000);
    EXPECT_EQ(static_cast<unsigned>(typed.Max), 4294967295u);
    EXPECT_EQ(typed.Input, 0); // NULL: typed in
    EXPECT_TRUE(typed.Options.empty());
    EXPECT_EQ(sys.FindParameter("X0003", refused), 0);
    EXPECT_EQ(sys.FindParameter("X0004", refused), 0);
    // The box joins both codes, but the log has a line of its own for each row, so a single row
    // can be searched for.
    const std::vector<std::string> log = logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "Table parameter: row X0003 left out: Input cannot be used"),
              log.end());
}

// However many rows a damaged file refuses, the one message lists a few dozen and says how many
// more; the log names every one, an object with its sub-index.
TEST_F(ParamDatabase, ManyRefusedRowsGiveAShortMessageAndAFullLog) {
    // Codes run from Y10000 to Y12999 and registers from 100 to 3099, so order by code and order
    // by address agree and it is known which rows the message lists. All of them fail for the same
    // reason, a maximum of 70000 in an unsigned 16-bit record.
    constexpr int kBad = 3000;
    // One transaction around all inserts: otherwise SQLite would commit each of them to disk
    // separately and the test would be slow.
    std::string rows = "BEGIN;";
    for (int i = 0; i < kBad; ++i)
        rows += "INSERT INTO parameter VALUES ('Y" + std::to_string(10000 + i) + "','F00','x'," + std::to_string(100 + i) +
                ",0,0,70000,0,'',0,16,0);";
    for (int sub = 1; sub <= 40; ++sub)
        rows += "INSERT INTO ObjParameter VALUES ('6061','O01','x',24673,0,0,70000,0,'',0," + std::string("16,0,") +
                std::to_string(sub) + ");";
    execOnDatabase(dataDir + sys.m_strDbFile, rows + "COMMIT;");
    loadAll();
    const std::vector<std::string> boxes = ui->boxTexts();
    // One box for the parameter table and one for the objects, in the order in which the tables
    // are loaded.
    ASSERT_EQ(boxes.size(), 2u);
    for (const std::string& box : boxes) {
        EXPECT_LT(box.size(), 1000u) << box;
        EXPECT_LE(std::count(box.begin(), box.end(), '\n'), 2) << box;
    }
    // The message lists the first 30 rows, Y10000 to Y10029, and gives the rest as a number: 3000
    // - 30 = 2970. For the objects it is 40 - 30 = 10.
    EXPECT_NE(boxes[0].find("Y10029"), std::string::npos);
    EXPECT_EQ(boxes[0].find("Y10030"), std::string::npos);
    EXPECT_NE(boxes[0].find(FormatLangString("IDS_SysParam_39", kBad - 30)), std::string::npos);
    EXPECT_NE(boxes[1].find("6061:01, 6061:02"), std::string::npos);
    EXPECT_NE(boxes[1].find(FormatLangString("IDS_SysParam_39", 10)), std::string::npos);

    // A set, so a row logged twice counts once and the size is the number of different rows: 3000
    // parameters and 40 objects.
    std::set<std::string> logged;
    for (const std::string& line : logLines())
        if (line.find(" left out: ") != std::string::npos)
            logged.insert(line.substr(0, line.find(" left out: ")));
    EXPECT_EQ(logged.size(), size_t(kBad + 40));
    EXPECT_EQ(logged.count("Table parameter: row Y12999"), 1u);
    EXPECT_EQ(logged.count("Table ObjParameter: row 6061:40"), 1u);
}

// The failures of the tables speak the language in use.
TEST_F(ParamDatabase, ATableThatCannotBeOpenedIsSaidInTheLanguageInUse) {
    // SetUp installs the English file alone, so this one has to be in place before it is selected.
    program.write("Language/chinese_S.ini",
                  readWholeFile(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language/chinese_S.ini"));
    app.SelectLanguage("ChineseS");
    execOnDatabase(dataDir + sys.m_strDbFile, "DROP TABLE parameter");
    ASSERT_EQ(sys.OpenDatabase(), 1);
    EXPECT_EQ(sys.LoadParameterTable(), 0);
    ASSERT_EQ(ui->calls().size(), 1u);
    EXPECT_EQ(ui->calls()[0].text, "参数表(parameter)打开失败。");
    EXPECT_EQ(ui->calls()[0].caption, "提示");
}

TEST_F(ParamDatabase, ReadsAnRwColumnWhereTheFileHasOne) {
    // Adding a column leaves NULL in the existing rows. F0003 therefore also shows that an empty
    // Rw is read as 0.
    execOnDatabase(dataDir + sys.m_strDbFile, "ALTER TABLE parameter ADD COLUMN Rw INTEGER;"
                                              "UPDATE parameter SET Rw = 1 WHERE NUM = 'F0002'");
    sys.m_bAdminLogin = 1;
    loadAll();
    CDBPARAMETER rec;
    ASSERT_EQ(sys.FindParameter("F0002", rec), 1);
    EXPECT_EQ(rec.Rw, 1);
    ASSERT_EQ(sys.FindParameter("F0003", rec), 1);
    EXPECT_EQ(rec.Rw, 0);
}

TEST_F(ParamDatabase, TheEditorsStatementsRunOnTheSchema) {
    loadAll();
    // The statements of the code, group, option and custom-group editors, values bound.
    const std::pair<const char*, SqlValues> statements[] = {
        {"insert into GROUPS values(?, ?)", {"F05", "Gains"}},
        {"insert into Parameter values( \t\t\t?, ?,?,?, ?, ?,?,?,?,?, ?, ?)",
         {"F0512", "F05", "Gain", 0x050C, "10", "10", "4294967295", "0", "Hz", 0, 32, 1}},
        {"insert into SELECTS([NUM],[VALUE],[DESCRIPTION]) values(?,?,?)", {"F0512", 3, "high"}},
        {"insert into SELECTS([NUM],[VALUE],[DESCRIPTION]) values(?,?,?)", {"F0512", 1, "low"}},
        {"update SELECTS set [DESCRIPTION]=? where [NUM]=? and [VALUE]=?", {"medium", "F0512", "3"}},
        {"update Parameter set Name=?,CurValue=?,DefaultValue=?,\t\t\t[Max]=?,[Min]=?,Unit=?,Sign=?,Width=? "
         "where NUM=?",
         {"Gain 1", "20", "10", "-1", "-1000", "kHz", 1, 32, "F0512"}},
        {"update Parameter set [Max]=? where NUM=?", {500, "F0512"}},
        {"delete from SELECTS where [NUM] = ? and [Value]=?", {"F0512", "1"}},
        {"update groups set groupname = ? where GroupNO = ?", {"Gain group", "F05"}},
        {"insert into customs values(?)", {"F0512"}},
        {"delete from CUSTOMS where NUM = ?", {"F0003"}},
        {"delete from parameter where NUM = ?", {"F0002"}},
        {"delete from selects where NUM = ?", {"F0002"}},
        {"delete from parameter where GroupNO = ?", {"A01"}},
        {"delete from groups where GroupNO = ?", {"A01"}},
    };
    // The order matters: F0512 and its options must exist before the statements that change or
    // delete them. The same record is updated twice, first with maximum -1 and then with 500, and
    // the second value is the one expected below.
    for (const auto& [sql, values] : statements)
        EXPECT_EQ(sys.ExcuteSqlCommand(sql, values), 1) << sql;
    // The row was stored as F05, so finding it by 'f05' shows that the column compares without
    // regard to case.
    ASSERT_EQ(sys.m_Recordset.Open("Select * from GROUPS where GroupNO = ?", {"f05"}), 1);
    EXPECT_EQ(sys.m_Recordset.GetRecordCount(), 1);
    sys.m_Recordset.Close();
    EXPECT_TRUE(ui->calls().empty());

    // Loaded as administrator this time, so a record that is missing now was deleted and not
    // merely hidden.
    sys.m_bAdminLogin = 1;
    loadAll();
    CDBPARAMETER gain;
    ASSERT_EQ(sys.FindParameter("F0512", gain), 1);
    EXPECT_EQ(gain.GroupNO, "F05");
    EXPECT_EQ(gain.Address, 0x050C);
    EXPECT_EQ(gain.Name, "Gain 1");
    EXPECT_EQ(gain.CurValue, 20);
    EXPECT_EQ(gain.Max, 500);
    EXPECT_EQ(gain.Min, -1000);
    EXPECT_EQ(gain.Unit, "kHz");
    EXPECT_EQ(gain.Sign, 1);
    // Options 3 and 1 were added, 3 was renamed and 1 deleted. The editors pass these values as
    // text, and "3" must still match the number 3 in the table.
    ASSERT_EQ(gain.Options.size(), 1u);
    EXPECT_EQ(gain.Options[0].DESCRIPTION, "medium");
    EXPECT_EQ(sys.FindParameter("F0002", gain), 0);
    EXPECT_EQ(sys.FindParameter("A0101", gain), 0);
    // A01 was deleted and F05 added, which puts F05 at index 3 for the name check that follows.
    EXPECT_EQ(groupsOf(sys.m_GroupList), (std::vector<std::string>{"A09", "E01", "F00", "F05", "F21"}));
    EXPECT_EQ(sys.m_GroupList[3].GroupName, "Gain group");
    EXPECT_EQ(sys.m_CustomCodes, (std::vector<std::string>{"F0512"}));
}

// Values are bound and not pasted into the SQL, so quotes and operators in them are plain text. "1
// or 1=1" is compared as a whole with the option values and matches none. A statement that changes
// no row still counts as a success and returns 1.
TEST_F(ParamDatabase, TypedTextChangesOnlyWhatItNames) {
    loadAll();
    EXPECT_EQ(
        sys.ExcuteSqlCommand("delete from SELECTS where [NUM] = ? and [Value]=?", {"F0001", "1 or 1=1"}), 1);
    EXPECT_EQ(
        sys.ExcuteSqlCommand("update groups set groupname = ? where GroupNO = ?", {"Motor's gain", "F00"}),
        1);
    EXPECT_EQ(sys.ExcuteSqlCommand("delete from parameter where NUM = ?", {"x' or '1'='1"}), 1);
    loadAll();
    // The fixture's 8 parameters less F2101, which is hidden from an ordinary user: nothing was
    // deleted.
    EXPECT_EQ(sys.m_ParamList.size(), 7u);
    EXPECT_EQ(sys.m_ParamList[0].Options.size(), 3u);
    EXPECT_EQ(sys.m_ObjParamList[2].Options.size(), 1u);
    ASSERT_EQ(groupsOf(sys.m_GroupList), (std::vector<std::string>{"A01", "A09", "E01", "F00"}));
    EXPECT_EQ(sys.m_GroupList[3].GroupName, "Motor's gain");
}

// The log shows the statement with its values in place of the question marks, texts in quotes and
// an inner quote doubled, so it reads as valid SQL. Success is logged alone, while a failure is
// logged and also shown in a box with the same text. The three lines are the whole log, so the
// load itself writes nothing there.
TEST_F(ParamDatabase, ExcuteSqlCommandLogsTheStatementWithItsValuesAndShowsFailures) {
    loadAll();
    EXPECT_EQ(
        sys.ExcuteSqlCommand("update groups set groupname = ? where GroupNO = ?", {"Motor's gain", "F00"}),
        1);
    EXPECT_EQ(sys.ExcuteSqlCommand("delete from nothing where NUM = ?", {"F0001"}), 0);
    EXPECT_EQ(sys.ExcuteSqlCommand("delete from CUSTOMS"), 1);
    EXPECT_EQ(
        logLines(),
        (std::vector<std::string>{
            "ExcuteSqlCommand success:update groups set groupname = 'Motor''s gain' where GroupNO = 'F00'",
            "ExcuteSqlCommand failed:delete from nothing where NUM = 'F0001'",
            "ExcuteSqlCommand success:delete from CUSTOMS"}));
    EXPECT_EQ(ui->boxTexts(),
              (std::vector<std::string>{"ExcuteSqlCommand failed:delete from nothing where NUM = 'F0001'"}));
}

TEST_F(ParamDatabase, AnEditOfSeveralStatementsIsKeptWholeOrNotAtAll) {
    loadAll();
    {
        // Ends with the block: the destructor undoes what was not committed. The first delete
        // succeeds and the second fails for want of the table, so without the transaction the
        // group's parameters would be gone for good. The block must close before the reload, which
        // checks the state after the undo.
        SqlTransaction edit(sys.m_Database);
        ASSERT_EQ(sys.ExcuteSqlCommand("delete from parameter where GroupNO = ?", {"F00"}), 1);
        ASSERT_EQ(sys.ExcuteSqlCommand("delete from groupz where GroupNO = ?", {"F00"}), 0);
    } // not committed
    loadAll();
    EXPECT_EQ(sys.m_ParamList.size(), 7u);
}

// The search is exact, unlike the match of options to parameters, which accepts 'f0001' for F0001.
// A search that fails leaves the caller's record alone, as the marker in Name shows.
TEST_F(ParamDatabase, FindsRecordsByExactCodeAndSubIndex) {
    sys.m_bAdminLogin = 1;
    loadAll();
    CDBPARAMETER rec;
    rec.Name = "untouched";
    EXPECT_EQ(sys.FindParameter("f0001", rec), 0);
    EXPECT_EQ(rec.Name, "untouched");
    EXPECT_EQ(sys.FindParameter("F0001", rec), 1);
    EXPECT_EQ(rec.Name, "Mode");
    EXPECT_EQ(rec.Options.size(), 3u);
    EXPECT_EQ(sys.FindObject("1010", rec, 2), 1);
    EXPECT_EQ(rec.SubAddress, 2);
    EXPECT_EQ(sys.FindObject("1010", rec, 3), 0);
}

TEST_F(ParamDatabase, RangeChecksReportEveryValueOutsideItsLimits) {
    // Fills both forms of the value that the two checks look at: the text as it would be typed,
    // and the 32-bit number. "[---]" has no digits and gives 0.
    auto record = [](const char* num, int sign, int min, int max, const char* text) {
        CDBPARAMETER rec;
        rec.NUM = num;
        rec.Sign = sign;
        rec.Min = min;
        rec.Max = max;
        rec.ValueText = text;
        rec.CurValue = static_cast<int>(std::strtoll(text, nullptr, 10));
        return rec;
    };
    // For an unsigned record the limit -1 stands for 4294967295, so F0005 lies exactly on its
    // maximum. The bit patterns of F0007 and F0008 would fall inside their limits, so these two
    // are caught just by a check that reads the text itself.
    const std::vector<CDBPARAMETER> list = {
        record("F0001", 1, -100, 100, "100"),
        record("F0002", 1, -100, 100, "[---]"),
        record("F0003", 1, -100, 100, "-101"),
        record("F0004", 0, 0, 100, "-101"), // unsigned: a very large number
        record("F0005", 0, 0, -1, "4294967295"),
        record("F0006", 1, -5, 5, "  +6 "),
        // Beyond what the record's sign reads, never its 32-bit pattern inside the limits.
        record("F0007", 1, INT32_MIN, INT32_MAX, "2147483648"),
        record("F0008", 0, 0, -1, "-1"),
    };
    // F0001, F0002 and F0005 must not appear. The limits are printed according to the sign, so
    // F0008 shows 4294967295 where the field holds -1, and the spaces and plus sign of F0006 are
    // gone.
    const std::vector<std::string> expected = {
        "Value of F0003 out of range (minimum -100, maximum 100): -101",
        "Value of F0004 out of range (minimum 0, maximum 100): -101",
        "Value of F0006 out of range (minimum -5, maximum 5): 6",
        "Value of F0007 out of range (minimum -2147483648, maximum 2147483647): 2147483648",
        "Value of F0008 out of range (minimum 0, maximum 4294967295): -1",
    };
    // The return value is 1 even though values are out of range: findings are reported as
    // messages, not by the result. With 0 as second argument they go to the log without a box,
    // with 1 they are shown.
    EXPECT_EQ(sys.CheckRanges(list, 0), 1);
    EXPECT_EQ(logLines(), expected);
    EXPECT_TRUE(ui->calls().empty());
    EXPECT_EQ(sys.CheckRanges(list, 1), 1);
    EXPECT_EQ(ui->boxTexts(), expected);

    // Removes the lines of the checks above, so the count below covers the next call alone.
    fs::remove(program.path() + "Kestrion.log");
    EXPECT_EQ(sys.CheckCurValueRanges(list, 0), 1);
    // This check sees the 32-bit number and not the text, so it reports F0003, F0004 and F0006.
    // F0007 and F0008 have already been reduced to patterns inside their limits.
    EXPECT_EQ(logLines().size(), 3u); // the "[---]" record has CurValue 0, inside its limits
}

TEST_F(ParamDatabase, SelectDatabaseFileAsksOnlyWhenTheFileIsMissing) {
    EXPECT_EQ(sys.SelectDatabaseFile(), 1);
    EXPECT_TRUE(ui->calls().empty());

    TempDir elsewhere;
    writeWholeFile(elsewhere.path() + "Other_Params.mdb", "");
    // The chosen file lies in another folder and is empty. What counts is its name, which is
    // looked up in data/ without regard to case and taken over in the spelling found there.
    writeWholeFile(elsewhere.path() + "kx520a_params.mdb", "");
    sys.m_strDbFile = "Missing_Params.mdb";
    // The answers are used up in this order, one for each dialog: cancel, a name that data/ does
    // not have, and a name it has in other case.
    ui->answerFiles({"", elsewhere.path() + "Other_Params.mdb", elsewhere.path() + "kx520a_params.mdb"});
    EXPECT_EQ(sys.SelectDatabaseFile(), 0); // cancelled
    EXPECT_EQ(sys.SelectDatabaseFile(), 0); // no such file in data/
    EXPECT_EQ(sys.m_strDbFile, "Missing_Params.mdb");
    EXPECT_EQ(sys.SelectDatabaseFile(), 1); // the same name in data/, case aside
    EXPECT_EQ(sys.m_strDbFile, "KX520A_Params.mdb");
    EXPECT_EQ(logLines(), (std::vector<std::string>{LoadLangString("IDS_SysParam_21"),
                                                    "选择数据库文件成功:" + dataDir + "KX520A_Params.mdb"}));
    const auto calls = ui->calls();
    // All three calls are the file dialogs, so neither refusal adds a message box.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, LoadLangString("IDS_SysParam_19"));
    EXPECT_EQ(calls[0].filter, "数据库文件(*.mdb)|*.mdb||");

    // No name at all names the data folder, which is no database file.
    sys.m_strDbFile.clear();
    // The empty name gives the path of the folder itself, which does exist. The fourth recorded
    // call shows that it was not accepted and the dialog was opened.
    EXPECT_EQ(sys.SelectDatabaseFile(), 0);
    EXPECT_EQ(ui->calls().size(), 4u);
}

// The upper half of the type byte picks the family and, for the multi-axis families, 6 minus the
// lower half gives the axis count: 0x62 gives 6 - 2 = 4. In the 0x60 family the variant chooses
// the file, and 9 falls back to that of variant 6. The 0x70 cases end at one file whatever the
// variant. Type 0x40 has no file and returns 0, while 255 returns 1 and keeps the current one.
TEST_F(ParamDatabase, SelectDatabaseForDriveTakesTheFileLinkedToEachDriveType) {
    // The files can be empty, because the selection needs them to exist and does not read them.
    for (size_t i = 0; i < kLinkDatabaseKeys.size(); ++i) {
        sys.m_strLinkDb[i] = std::string(kLinkDatabaseKeys[i]) + "_Params.mdb";
        writeWholeFile(dataDir + sys.m_strLinkDb[i], "");
    }
    struct Case {
        int type;
        int variant;
        int result;
        const char* file; // current file afterwards
        int multiAxis;
        int axisCount;
    };
    const Case cases[] = {
        {0x00, 0, 1, "KX520A_Params.mdb", 0, 1},   {0x02, 0, 1, "KX520B_Params.mdb", 0, 1},
        {0x03, 0, 1, "KX520D_Params.mdb", 0, 1},   {0x10, 0, 1, "KX590A_Params.mdb", 0, 1},
        {0x12, 0, 1, "KX590B_Params.mdb", 0, 1},   {0x20, 0, 1, "KX210A_Params.mdb", 0, 1},
        {0x30, 0, 1, "KX330B_Params.mdb", 0, 1},   {0x62, 2, 1, "KX620B2_Params.mdb", 1, 4},
        {0x63, 3, 1, "KX620B3_Params.mdb", 1, 3},  {0x60, 4, 1, "KX620B4_Params.mdb", 1, 6},
        {0x61, 5, 1, "KX620B5_Params.mdb", 1, 5},  {0x60, 6, 1, "KX620B6_Params.mdb", 1, 6},
        {0x64, 9, 1, "KX620B6_Params.mdb", 1, 2},  {0x70, 4, 1, "KX670B6_Params.mdb", 1, 6},
        {0x7F, 0, 1, "KX670B6_Params.mdb", 1, -9}, {0x40, 0, 0, "Current.mdb", 0, 7},
        {255, 0, 1, "Current.mdb", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        sys.m_nDriveType = c.type;
        sys.m_nAxisVariant = c.variant;
        sys.m_strDbFile = "Current.mdb";
        // Set anew for every case because the call changes them. No case computes 7 axes, so a 7
        // afterwards means that the count was left alone, while the multi-axis flag is cleared
        // even when no file is chosen.
        sys.m_bMultiAxis = 1;
        sys.m_nAxisCount = 7;
        EXPECT_EQ(sys.SelectDatabaseForDrive(), c.result);
        EXPECT_EQ(sys.m_strDbFile, c.file);
        EXPECT_EQ(sys.m_bMultiAxis, c.multiAxis);
        EXPECT_EQ(sys.m_nAxisCount, c.axisCount);
    }

    // A linked file that is missing, or no link at all, keeps the current file.
    fs::remove(dataDir + "KX590A_Params.mdb");
    sys.m_strLinkDb[1].clear();
    // Two different reasons for the same refusal: 0x10 has a link whose file was just removed,
    // 0x02 has an empty link.
    for (int type : {0x10, 0x02}) {
        sys.m_nDriveType = type;
        sys.m_strDbFile = "Current.mdb";
        EXPECT_EQ(sys.SelectDatabaseForDrive(), 0);
        EXPECT_EQ(sys.m_strDbFile, "Current.mdb");
    }
    EXPECT_EQ(sys.m_strDriveDbFile, "");
}

// Backup and current file differ in one row: F0003 was deleted after the copy was made. Whether
// F0003 can be found therefore tells which of the two is loaded after a restore.
class RestoreDatabase : public ParamDatabase {
protected:
    std::string current() const { return dataDir + "KX520A_Params.mdb"; }

    void SetUp() override {
        ParamDatabase::SetUp();
        fs::copy_file(current(), current() + ".bak");
        execOnDatabase(current(), "DELETE FROM parameter WHERE NUM = 'F0003'"); // an edit since delivery
        loadAll();
        // A marker: the restore reloads parameters, groups and custom codes but not the object
        // groups, so this entry must survive it.
        sys.m_ObjGroupList = {{"X99", "left alone"}};
    }
};

TEST_F(RestoreDatabase, PutsTheBackupInPlaceAndReloads) {
    EXPECT_EQ(sys.RestoreDefaultDatabase(), 1);
    EXPECT_TRUE(sys.m_Database.IsConnected());
    CDBPARAMETER rec;
    EXPECT_EQ(sys.FindParameter("F0003", rec), 1);
    // Five groups are in the file, and F21 is hidden from an ordinary user.
    EXPECT_EQ(sys.m_GroupList.size(), 4u);
    EXPECT_EQ(sys.m_CustomCodes.size(), 1u);
    EXPECT_EQ(groupsOf(sys.m_ObjGroupList), (std::vector<std::string>{"X99"}));
    EXPECT_TRUE(ui->calls().empty());
    EXPECT_TRUE(fs::exists(current() + ".bak"));
}

// A program that died in the middle of an edit leaves a hot journal beside the file. The restore
// puts the backup in place without it: SQLite would roll the dead edit's pages into the backup.
TEST_F(RestoreDatabase, AfterAProgramDiedDuringAnEditTheBackupIsRestoredWhole) {
    // Closed before the fork because an SQLite connection must not be carried into a child
    // process. It also leaves the file free for the child's write lock.
    sys.m_Recordset.Close();
    sys.m_Database.Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        // The flush writes the changed pages into the file in the middle of the transaction, for
        // which SQLite must first save the old pages in the journal. Without it the edit might
        // stay in memory and no hot journal would be left. If a step fails, _exit ends the child
        // without running the parent's cleanup or the remaining tests.
        if (sqlite3_open(current().c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN; DELETE FROM parameter; DELETE FROM GROUPS;", nullptr, nullptr, nullptr) !=
                SQLITE_OK ||
            sqlite3_db_cacheflush(db) != SQLITE_OK) // the edit reaches the file, its journal is hot
            _exit(2);
        // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to roll back
        // and remove the journal.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that left through _exit was not ended by a signal, so a failed preparation is told
    // apart from a failed restore.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the edit did not get as far as the crash";
    ASSERT_TRUE(fs::exists(current() + "-journal"));

    EXPECT_EQ(sys.RestoreDefaultDatabase(), 1);
    EXPECT_TRUE(ui->calls().empty());
    EXPECT_FALSE(fs::exists(current() + "-journal"));
    // Whole tables are compared with the backup, not just F0003, because pages mixed in from the
    // journal could damage rows that a single lookup would not touch.
    const std::string everything = "SELECT * FROM parameter ORDER BY NUM";
    EXPECT_EQ(query(current(), everything), query(current() + ".bak", everything));
    EXPECT_EQ(query(current(), "SELECT * FROM GROUPS"), query(current() + ".bak", "SELECT * FROM GROUPS"));
    CDBPARAMETER rec;
    EXPECT_EQ(sys.FindParameter("F0003", rec), 1);
}

// Nothing to restore still returns 1, so a caller cannot tell this case by the result: the box and
// the log line carry it. The connection must be usable afterwards, and 6 records are left: 8 less
// the hidden F2101 and the deleted F0003.
TEST_F(RestoreDatabase, WithoutABackupSaysSoAndChangesNothing) {
    fs::remove(current() + ".bak");
    EXPECT_EQ(sys.RestoreDefaultDatabase(), 1);
    EXPECT_EQ(ui->boxTexts(), (std::vector<std::string>{LoadLangString("IDS_SysParam_12")}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{LoadLangString("IDS_SysParam_13")}));
    EXPECT_TRUE(sys.m_Database.IsConnected());
    EXPECT_EQ(sys.m_ParamList.size(), 6u);
}

TEST_F(RestoreDatabase, AnUnusableBackupKeepsTheCurrentFileAndSaysSo) {
    writeWholeFile(current() + ".bak", "not a database");
    EXPECT_EQ(sys.RestoreDefaultDatabase(), 1);
    EXPECT_TRUE(sys.m_Database.IsConnected()); // the current file, reopened and reloaded
    CDBPARAMETER rec;
    EXPECT_EQ(sys.FindParameter("F0001", rec), 1);
    // Still missing, so the records come from the current file and not from the backup.
    EXPECT_EQ(sys.FindParameter("F0003", rec), 0);
    const std::string text = FormatLangString("IDS_SysParam_31", "KX520A_Params.mdb");
    EXPECT_EQ(ui->boxTexts(), (std::vector<std::string>{text}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{text}));
    // The folder must hold just the two known files, so no working copy or journal of the failed
    // attempt may remain. The names are sorted first because directory_iterator gives them in no
    // fixed order.
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(dataDir))
        leftovers.push_back(entry.path().filename().string());
    std::sort(leftovers.begin(), leftovers.end());
    EXPECT_EQ(leftovers, (std::vector<std::string>{"KX520A_Params.mdb", "KX520A_Params.mdb.bak"}));
}

TEST_F(ParamDatabase, AFileThatIsNoSqliteDatabaseIsRefusedByName) {
    // The length 20 is passed explicitly because the text begins with a zero byte, at which a
    // plain conversion to std::string would stop and give an empty string.
    writeWholeFile(dataDir + "KX620B4_Params.mdb",
                   std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(2000, '\0'));
    sys.m_strDbFile = "KX620B4_Params.mdb";
    EXPECT_EQ(sys.OpenDatabase(), 0);
    // Fails without a second message, since there is no connection to read from. The one box is
    // that of OpenDatabase, and it names the file with its full path.
    EXPECT_EQ(sys.LoadParameterTable(), 0);
    const auto boxes = ui->boxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(dataDir + "KX620B4_Params.mdb"), std::string::npos) << boxes[0];
}

} // namespace
