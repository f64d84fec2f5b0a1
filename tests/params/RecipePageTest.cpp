// Recipes from the parameter page and the object page, offscreen over the delivered databases:
// files written and read back, the offline database switch by model, and the refusals that must
// leave everything as it was.

#include "ParaPageFixture.h"
#include "TransferScript.h"

#include "CParaObjFrame.h"
#include "CParaObjView.h"
#include "LangText.h"
#include "ParamValueText.h"

#include "platform/TextCodec.h"

#include <filesystem>
#include <regex>

namespace {

// The two messages are written out rather than loaded by their identifiers, so the tests that
// compare them also pin their wording. They hold for pages opened in ChineseS, the language
// start() takes by default.
constexpr const char* kIncompatible = "文件与当前库不兼容\n可能不是一个有效的参数配方!";
constexpr const char* kCannotOpen = "无法打开文件!";

// The codes come back in the order of the records, duplicates included, so comparing two results
// checks the order and the number of records as well as which ones are there.
std::vector<std::string> codesOf(const std::vector<CDBPARAMETER>& records) {
    std::vector<std::string> codes;
    for (const CDBPARAMETER& r : records)
        codes.push_back(r.NUM);
    return codes;
}

// Reads ValueText, the set value as the page words it, and not CurValue. A row can therefore match
// here while its current value is something else.
std::vector<std::string> textsOf(const std::vector<CDBPARAMETER>& records) {
    std::vector<std::string> texts;
    for (const CDBPARAMETER& r : records)
        texts.push_back(r.ValueText);
    return texts;
}

// Each test calls start() first, which loads a database and opens the page; view() and the frame
// are used after that. The tests then put ticked records straight into sys or go through the
// page's handlers, and judge by the files in folder(), the recorded boxes and the lists in sys.
class RecipePage : public ParaPageFixture, public ::testing::Test {
protected:
    // The order matters: language and database come first, then the online flag and the recipe
    // folder, and the page opens last with all of them in place. The flag alone makes no link to a
    // drive, so tests that read or write registers also call connect().
    void start(const std::string& db, bool multiAxis, bool online = false,
               const std::string& language = "ChineseS") {
        prepare(language);
        load(db, multiAxis);
        sys.m_bOnline = online ? 1 : 0;
        // The folder is made here so that it exists even in tests that write no file.
        // NothingTickedOrOfflineCurrentValuesSaveNothing asks whether it is empty, and
        // std::filesystem::is_empty throws for a path that does not exist.
        std::filesystem::create_directories(folder());
        sys.m_strRecipePath = folder();
        open();
    }
    // The path ends in a slash, so a file name is appended as it is. The slash also counts when
    // sys.m_strRecipePath is compared with this value after a recipe was opened.
    std::string folder() const { return program.path() + "recipes/"; }
    // The bytes are passed on as given, so the caller decides the code page and the line ends. The
    // full path is returned, ready for openRecipe() or for the text of an expected message.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = folder() + name;
        writeWholeFile(path, bytes);
        return path;
    }
    // The first record of the table that passes the test.
    template <class Test> CDBPARAMETER first(Test test) const {
        // The record is returned by value. A test may change its copy freely, but neither the
        // table nor the page sees the change until the copy is put into sys or handed to
        // UpdateParam.
        for (const CDBPARAMETER& r : sys.m_ParamList)
            if (test(r))
                return r;
        // ADD_FAILURE marks the test as failed but does not stop it, and unlike the ASSERT macros
        // it may stand in a function that returns a value. The caller goes on with an empty
        // record.
        ADD_FAILURE() << "no such record in " << sys.m_strDbFile;
        return {};
    }
    void openRecipe(const std::string& path) {
        // The answer is queued before the handler is called, because the handler asks for the file
        // while it runs.
        ui->answerFiles({path});
        view()->OnOpenRecipe();
    }
    // The codes of the first two signed records without options that take -5 to 480.
    std::pair<std::string, std::string> twoPlainCodes() const {
        std::vector<std::string> codes;
        // The range from -5 to 480 covers the numbers that the callers write into good rows, such
        // as 12, -5, 0 and 480, so those rows bring no range message from the table the codes were
        // taken from.
        for (const CDBPARAMETER& r : sys.m_ParamList)
            if (r.Input != 1 && r.Sign && r.Min <= -5 && r.Max >= 480 && codes.size() < 2)
                codes.push_back(r.NUM);
        // Filling up to two entries keeps codes[0] and codes[1] valid when the table has fewer
        // matches. The missing ones are then empty strings, which the callers check for before
        // they use the pair.
        codes.resize(2);
        return {codes[0], codes[1]};
    }
};

TEST_F(RecipePage, CurrentValuesAreSavedInRegisterOrderAndOpenAsTickedSetValues) {
    start("KX520B_Params.mdb", false, true);
    CDBPARAMETER low = first([](const CDBPARAMETER& r) { return r.Sign && r.Min <= -5 && r.Max >= -5; });
    // The second record must lie at a higher address than the first, since the test expects the
    // file in address order and needs to know which row comes first.
    CDBPARAMETER high = first([&](const CDBPARAMETER& r) { return r.Address > low.Address && r.Max >= 300; });
    low.CurValue = -5;
    high.CurValue = 300;
    // The records are ticked in the reverse of their address order. The expected file has the
    // lower address first, so a save that just followed the order of the ticks would fail.
    sys.m_CheckedParams = {high, low};
    // The page shows these current values.
    view()->m_List->UpdateParam(low);
    view()->m_List->UpdateParam(high);
    const std::string path = folder() + "current.txt";
    ui->answerFiles({path});
    view()->OnSaveRecipeCurrentValues();
    EXPECT_EQ(readWholeFile(path), "KX520B_Params.mdb\r\n" + low.NUM + ",-5\r\n" + high.NUM + ",300\r\n");
    // The save dialog is the first call recorded in this test and the success box comes after it,
    // so front() is the dialog and boxTexts().back() is the box.
    const auto save = ui->calls().front();
    EXPECT_EQ(save.kind, "save");
    EXPECT_EQ(save.folder, folder());
    // The proposed name is fourteen digits of date and time followed by the first eight characters
    // of the database name in brackets. KX520B_Params.mdb gives KX520B_P, while the longer model
    // name in KX620B4_Params.mdb gives KX620B4_.
    EXPECT_TRUE(std::regex_match(save.fileName, std::regex(R"(\d{14}\[KX520B_P\])"))) << save.fileName;
    EXPECT_EQ(save.defaultExt, LoadLangString("IDS_ParaView_68"));
    EXPECT_EQ(save.filter, LoadLangString("IDS_ParaView_69"));
    EXPECT_EQ(ui->boxTexts().back(), "配方文件保存成功!");

    // The ticks are emptied and the recipe folder is pointed elsewhere before reopening. The
    // checks below can then hold only if opening the file ticks its rows again and takes the
    // folder from the chosen path.
    sys.m_CheckedParams.clear();
    sys.m_strRecipePath = program.path();
    openRecipe(path);
    const std::vector<std::string> codes = {low.NUM, high.NUM};
    const std::vector<std::string> texts = {"-5", "300"};
    EXPECT_EQ(codesOf(sys.m_RecipeParams), codes);
    EXPECT_EQ(textsOf(sys.m_RecipeParams), texts);
    EXPECT_EQ(codesOf(sys.m_CheckedParams), codes);
    EXPECT_EQ(sys.m_strRecipePath, folder());
    EXPECT_EQ(frame->windowTitle().toStdString(), FormatLangString("IDS_ParaView_85", path));
    for (const CDBPARAMETER& r : view()->m_List->m_Params) {
        if (r.NUM == low.NUM) {
            EXPECT_EQ(r.ValueText, "-5") << "the page's record holds the recipe's value";
        }
    }
}

TEST_F(RecipePage, SetValuesSaveNumbersOnlyAndLeaveUnknownValuesOut) {
    start("KX520B_Params.mdb", false);
    // More than one option is required because the test takes Options[1]. Its description is set
    // as the text, and the file must hold the option's number instead.
    CDBPARAMETER choice = first([](const CDBPARAMETER& r) { return r.Input == 1 && r.Options.size() > 1; });
    choice.ValueText = choice.Options[1].DESCRIPTION;
    CDBPARAMETER typed =
        first([&](const CDBPARAMETER& r) { return r.Input == 0 && r.Address > choice.Address; });
    typed.ValueText = "3:描述";
    // This record keeps the text it was loaded with, which stands for an unknown value. It is
    // ticked like the others, yet the expected file has no row for it.
    CDBPARAMETER unknown = first([&](const CDBPARAMETER& r) { return r.Address > typed.Address; });
    sys.m_CheckedParams = {unknown, typed, choice};
    // The set values are handed to the page's own records too, so that the ticked copies and the
    // page agree when the save gathers its rows.
    for (const CDBPARAMETER& r : sys.m_CheckedParams)
        view()->m_List->UpdateParam(r);
    const std::string path = folder() + "set.txt";
    ui->answerFiles({path});
    view()->OnSaveRecipeSetValues();
    EXPECT_EQ(readWholeFile(path), "KX520B_Params.mdb\r\n" + choice.NUM + "," +
                                       std::to_string(choice.Options[1].VALUE) + "\r\n" + typed.NUM +
                                       ",3\r\n");
    openRecipe(path);
    // The option comes back as its bare number and not as its description. The file holds the
    // number without any wording, and valueTextFor leaves a bare number as it is; only a value
    // with wording after the number is turned into this database's option.
    const std::vector<std::string> texts = {std::to_string(choice.Options[1].VALUE), "3"};
    EXPECT_EQ(textsOf(sys.m_RecipeParams), texts);
}

TEST_F(RecipePage, CurrentValuesAreThoseThePageShowsAfterAWriteAndItsRefresh) {
    start("KX520B_Params.mdb", false, true);
    connect();
    // A 16-bit record takes one register, so a single setReg gives its whole value. Its range must
    // take both 3200 and 3300, the values before and after the write.
    const CDBPARAMETER record = first([](const CDBPARAMETER& r) {
        return r.Width == 16 && r.Input == 0 && r.Min <= 3200 && r.Max >= 3300;
    });
    // The register is set before the group is selected, because selecting reads the group once.
    // The row therefore starts at 3200.
    link.drive.setReg(unsigned(record.Address), 3200);
    select(TreeItemKind::Group, record.GroupNO); // read once as the group is shown
    const std::vector<std::string> codes = column(1);
    const int row = int(std::find(codes.begin(), codes.end(), record.NUM) - codes.begin());
    // If the code is not in the column, std::find returns end() and the row equals the size of the
    // column. This check stops the test before such a row is used.
    ASSERT_LT(row, int(codes.size()));
    // The tick is set in the list and the click handler is called as well, as a click by the user
    // would do both. This happens while the row still shows 3200, so a save from the record as it
    // was ticked would write the old value.
    view()->m_List->SetCheck(row);
    view()->OnListClick(row, true);
    // 3300 written to the drive; the refresh shows it.
    link.drive.setReg(unsigned(record.Address), 3300);
    view()->RefreshSelectedGroup();
    ASSERT_EQ(view()->m_List->GetItemText(row, 4), "3300");
    const std::string path = folder() + "after-write.txt";
    ui->answerFiles({path});
    view()->OnSaveRecipeCurrentValues();
    EXPECT_EQ(readWholeFile(path), "KX520B_Params.mdb\r\n" + record.NUM + ",3300\r\n");
}

TEST_F(RecipePage, NothingTickedOrOfflineCurrentValuesSaveNothing) {
    start("KX520B_Params.mdb", false);
    // The first save has a ticked record but no connection, the second a connection but no tick.
    // Each attempt thus fails for one reason, and the two boxes must come in that order.
    sys.m_CheckedParams = {sys.m_ParamList.front()};
    view()->OnSaveRecipeCurrentValues();
    sys.m_CheckedParams.clear();
    sys.m_bOnline = 1;
    view()->OnSaveRecipeCurrentValues();
    const std::vector<std::string> boxes = {"串口未连接,无法执行该操作!", LoadLangString("IDS_ParaView_70")};
    EXPECT_EQ(ui->boxTexts(), boxes);
    EXPECT_TRUE(std::filesystem::is_empty(folder()));
}

TEST_F(RecipePage, OfflineARecipeOfAnotherModelSwitchesToItsDatabaseAndLoads) {
    start("KX620B2_Params.mdb", true);
    // A code of the third axis, which only the three-axis database has.
    std::string code = first([](const CDBPARAMETER& r) { return r.NUM[0] == 'B'; }).NUM;
    code[0] = 'C';
    openRecipe(write("b3.txt", "KX620B3_Params.mdb\r\n" + code + ",5\r\n"));
    EXPECT_EQ(sys.m_strDbFile, "KX620B3_Params.mdb");
    ASSERT_EQ(codesOf(sys.m_RecipeParams), std::vector<std::string>{code});
    EXPECT_EQ(sys.m_RecipeParams[0].ValueText, "5");
    // The page's own records must have been replaced along with the table. Had the list kept those
    // of the former database, its size would differ from that of the new table.
    EXPECT_EQ(view()->m_List->m_Params.size(), sys.m_ParamList.size());
    EXPECT_EQ(view()->m_List->GetItemCount(), int(sys.m_ParamList.size()))
        << "offline the whole table is shown";
}

TEST_F(RecipePage, OfflineAKx210aRecipeSwitchesToItsOwnDatabase) {
    start("KX520B_Params.mdb", false);
    // Offline, a recipe of a quite different model may switch the database; with a drive online
    // the model family would have to match. The missing boxes also show that F0001 was found in
    // the new table, since a recipe without a single known row is refused with a message.
    openRecipe(write("a.txt", "KX210A_Params.mdb\r\nF0001,1\r\n"));
    EXPECT_EQ(sys.m_strDbFile, "KX210A_Params.mdb");
    EXPECT_FALSE(sys.m_ParamList.empty());
    EXPECT_TRUE(ui->boxTexts().empty());
}

// Refused recipes: the database, the ticks, the recipe and the caption stay as they were.
TEST_F(RecipePage, RefusedOrUnreadableRecipesChangeNothing) {
    struct Case {
        const char* name;
        bool online;
        std::string content; // empty: no file at all
        const char* message;
    };
    // The second case names a database that can be opened offline. It is refused here because the
    // flag says online and the KX620B3 belongs to another family than the KX520B in use.
    const Case cases[] = {
        {"unknown model", false, "KX999A_Params.mdb\r\nF0001,1\r\n", kIncompatible},
        {"other family online", true, "KX620B3_Params.mdb\r\nA0001,1\r\n", kIncompatible},
        {"unreadable", false, "", kCannotOpen},
    };
    start("KX520B_Params.mdb", false);
    const std::string title = frame->windowTitle().toStdString();
    for (const Case& c : cases) {
        // The flag is set anew for each case after the page has been opened, so the decision
        // depends on its state at the time the recipe is opened and not on what it was when the
        // page was built.
        sys.m_bOnline = c.online ? 1 : 0;
        const CDBPARAMETER ticked = sys.m_ParamList.front();
        // The ticks and the recipe are filled with one known record before each case. With empty
        // lists, a refusal that wrongly cleared them could not be told from one that left them
        // alone.
        sys.m_CheckedParams = {ticked};
        sys.m_RecipeParams = {ticked};
        const size_t boxes = ui->boxTexts().size();
        // An empty content stands for a file that is not written at all, so the handler gets a
        // path that cannot be opened.
        openRecipe(c.content.empty() ? folder() + "missing.txt" : write("r.txt", c.content));
        EXPECT_EQ(sys.m_strDbFile, "KX520B_Params.mdb") << c.name;
        EXPECT_EQ(codesOf(sys.m_CheckedParams), std::vector<std::string>{ticked.NUM}) << c.name;
        EXPECT_EQ(codesOf(sys.m_RecipeParams), std::vector<std::string>{ticked.NUM}) << c.name;
        EXPECT_EQ(frame->windowTitle().toStdString(), title) << c.name;
        ASSERT_EQ(ui->boxTexts().size(), boxes + 1) << c.name;
        EXPECT_EQ(ui->boxTexts().back(), c.message) << c.name;
    }
}

TEST_F(RecipePage, ARecipeOfAnEarlierInstallationOpensWithItsUserRows) {
    start("KX520B_Params.mdb", false);
    const std::string a = sys.m_ParamList[0].NUM, b = sys.m_ParamList[1].NUM;
    // The user row's marker is two Chinese characters and Param with a comma. In GB18030 that is 4
    // + 5 + 1 = 10 bytes, the same length as UserParam and its comma, so the code starts at byte
    // 10 in both. In UTF-8 the marker would take 12 bytes, which is why the position has to be
    // counted in the old code page.
    const std::string text = "KX520B_Params.mdb\r\n"
                             "参数Param," +
                             a + ",1\r\n" + b + ",0\r\n";
    openRecipe(write("old.txt", platform::encodeGb18030(text)));
    EXPECT_EQ(codesOf(sys.m_RecipeParams), (std::vector<std::string>{a, b}));
    EXPECT_EQ(textsOf(sys.m_RecipeParams), (std::vector<std::string>{"1", "0"}));
}

// A recipe of an earlier installation in another language, its last row without a line end,
// opens whole: the option row by its number, shown as this database words it.
TEST_F(RecipePage, ALegacyRecipeWithAnOptionInAnotherLanguageOpensWhole) {
    start("KX520B_Params.mdb", false);
    const CDBPARAMETER option =
        first([](const CDBPARAMETER& r) { return r.Input == 1 && r.Options.size() > 1; });
    std::vector<CDBPARAMETER> plain;
    // The option row has to stand among ordinary rows, so three records without options are
    // gathered: two go before it and one after. The last of them ends the file without a line end.
    for (const CDBPARAMETER& r : sys.m_ParamList)
        if (r.Input != 1 && plain.size() < 3)
            plain.push_back(r);
    ASSERT_EQ(plain.size(), 3u);
    const CSelectVal& chosen = option.Options[1];
    std::vector<std::string> values;
    // The lowest allowed value of each record is used, so the rows are in range whatever the table
    // says and no box may appear.
    for (const CDBPARAMETER& r : plain)
        values.push_back(std::to_string(r.Min));
    // The option row is line 5, after a blank line.
    const std::string text = "KX520B_Params.mdb\r\n" + plain[0].NUM + "," + values[0] + "\r\n" +
                             plain[1].NUM + "," + values[1] + "\r\n\r\n" + option.NUM + "," +
                             std::to_string(chosen.VALUE) + "-Speed mode\r\n" + plain[2].NUM + "," +
                             values[2];
    openRecipe(write("legacy.txt", platform::encodeGb18030(text)));
    EXPECT_TRUE(ui->boxTexts().empty());
    EXPECT_EQ(codesOf(sys.m_RecipeParams),
              (std::vector<std::string>{plain[0].NUM, plain[1].NUM, option.NUM, plain[2].NUM}));
    // The option row was written with its number and a foreign wording, and is expected with the
    // description from this database. The other rows keep their numbers as text. All four are
    // expected in the order of the file, with the blank line leaving no trace.
    EXPECT_EQ(textsOf(sys.m_RecipeParams),
              (std::vector<std::string>{values[0], values[1], chosen.DESCRIPTION, values[2]}));
}

// A wizard's parameter file keeps 16-bit values in their unsigned form: 65531 is -5 of a signed
// record, checked and shown as such, with no range box.
TEST_F(RecipePage, ASixteenBitSignedValueInItsUnsignedFormOpensAsTheSignedValue) {
    start("KX520B_Params.mdb", false);
    // The range has to include -5. The value 65531 has the same 16 bits, as 65531 - 65536 = -5, so
    // a range check made on the unsigned number would bring up a box that the test does not allow.
    const CDBPARAMETER s16 = first([](const CDBPARAMETER& r) {
        return r.Width == 16 && r.Sign && r.Input != 1 && r.Min <= -5 && r.Max >= -5;
    });
    const size_t boxes = ui->boxTexts().size();
    openRecipe(write("wizard.txt", "KX520B_Params.mdb\r\n" + s16.NUM + ",65531\r\n"));
    ASSERT_EQ(codesOf(sys.m_RecipeParams), std::vector<std::string>{s16.NUM});
    EXPECT_EQ(textsOf(sys.m_RecipeParams), std::vector<std::string>{"-5"});
    EXPECT_EQ(ui->boxTexts().size(), boxes);
}

// A damaged recipe (old code page, CR LF) is refused with its name and line; a file larger than
// any recipe is refused before it is read. The ticks, the recipe and the caption stay.
TEST_F(RecipePage, DamagedOrOversizedRecipesAreRefusedWithFileAndLine) {
    start("KX520B_Params.mdb", false);
    const std::string a = sys.m_ParamList[0].NUM, b = sys.m_ParamList[1].NUM;
    struct Case {
        const char* name;
        std::string rows;
        int line;
    };
    const Case cases[] = {
        {"bad number", a + ",1\r\n" + b + ",3O0\r\n", 3},
        {"full-width digit", a + ",6１0\r\n", 2},
        {"old non-finite text", a + ",1.#QO\r\n", 2},
        {"overlong line", a + ",1\r\n" + b + "," + std::string(124, '7') + "\r\n", 3},
        {"wrong field count", a + ",1,2\r\n", 2},
        {"last row cut before its value", a + ",1\r\n" + b + ",", 3},
        {"option without its number", a + ",1\r\n" + b + ",Speed mode\r\n", 3},
    };
    const std::string title = frame->windowTitle().toStdString();
    // The ticked record is the third of the table, while the rows name the first and second. If
    // any row of a refused file were applied, its code would show up in the lists.
    const CDBPARAMETER ticked = sys.m_ParamList[2];
    for (const Case& c : cases) {
        sys.m_CheckedParams = {ticked};
        sys.m_RecipeParams = {ticked};
        const std::string path =
            write("damaged.txt", platform::encodeGb18030("KX520B_Params.mdb\r\n" + c.rows));
        openRecipe(path);
        EXPECT_EQ(codesOf(sys.m_CheckedParams), std::vector<std::string>{ticked.NUM}) << c.name;
        EXPECT_EQ(codesOf(sys.m_RecipeParams), std::vector<std::string>{ticked.NUM}) << c.name;
        EXPECT_EQ(frame->windowTitle().toStdString(), title) << c.name;
        ASSERT_FALSE(ui->boxTexts().empty()) << c.name;
        EXPECT_EQ(ui->boxTexts().back(), FormatLangString("IDS_FileDamaged_1", path, c.line)) << c.name;
        EXPECT_EQ(ui->calls().back().caption, LoadLangString("IDS_FileDamaged_3")) << c.name;
    }
    // The body alone is 16 x 1048576 = 16777216 line feeds, and the first line adds 19 bytes, so
    // the file is just over 16 MiB. The 16 in the expected message is that limit. The lists still
    // hold what the last case of the loop left in them.
    const std::string path = write("huge.txt", "KX520B_Params.mdb\r\n" + std::string(16u << 20, '\n'));
    openRecipe(path);
    EXPECT_EQ(codesOf(sys.m_RecipeParams), std::vector<std::string>{ticked.NUM});
    EXPECT_EQ(ui->boxTexts().back(), FormatLangString("IDS_FileDamaged_2", path, 16));
}

// A recipe of many rows, some 0 and some equal, opens the same whatever its line ends: CR LF of
// Windows, LF, CR alone of old Macs, or a mix; in the old code page as earlier installations
// wrote it.
TEST_F(RecipePage, ARecipeOpensTheSameWhateverItsLineEnds) {
    start("KX520B_Params.mdb", false);
    std::vector<std::string> codes, values;
    for (const CDBPARAMETER& r : sys.m_ParamList)
        if (r.Input != 1 && r.Min <= 0 && r.Max >= 100 && codes.size() < 40) {
            codes.push_back(r.NUM);
            // The size is read after the code was added, so it counts from 1. Every fifth row gets
            // 0, the other odd ones 100 and the other even ones 1: the first seven values are 100,
            // 1, 100, 1, 0, 1, 100. Zeros and repeated values would reveal rows dropped as empty
            // or as duplicates.
            values.push_back(std::to_string(codes.size() % 5 == 0 ? 0 : codes.size() % 2 ? 100 : 1));
        }
    ASSERT_EQ(codes.size(), 40u);
    const std::pair<const char*, std::vector<std::string>> endings[] = {
        {"CR LF", {"\r\n"}}, {"LF", {"\n"}}, {"CR", {"\r"}}, {"mixed", {"\r\n", "\r", "\n", "\r"}}};
    for (const auto& [name, ends] : endings) {
        SCOPED_TRACE(name);
        // Both lists are emptied before each pass, so a pass cannot succeed on the rows that the
        // previous one loaded.
        sys.m_CheckedParams.clear();
        sys.m_RecipeParams.clear();
        std::string text = "KX520B_Params.mdb" + ends[0];
        // The database line has already used ends[0], so row i takes the ending after it and wraps
        // round. In the mixed case the lines end in CR LF, CR, LF, CR, then CR LF again. With a
        // single ending the remainder is 0 each time.
        for (size_t i = 0; i < codes.size(); ++i)
            text += codes[i] + "," + values[i] + ends[(i + 1) % ends.size()];
        const std::string path = write("many.txt", platform::encodeGb18030(text));
        openRecipe(path);
        EXPECT_TRUE(ui->boxTexts().empty()) << ::testing::PrintToString(ui->boxTexts());
        EXPECT_EQ(codesOf(sys.m_RecipeParams), codes);
        EXPECT_EQ(textsOf(sys.m_RecipeParams), values);
        EXPECT_EQ(codesOf(sys.m_CheckedParams), codes);
        EXPECT_EQ(frame->windowTitle().toStdString(), FormatLangString("IDS_ParaView_85", path));
    }
}

// A recipe that gives the page no row, or whose row of a parameter without options carries text
// after its number, is refused with a message naming the line, the code and why: the ticks, the
// set values and the caption stay.
TEST_F(RecipePage, ARecipeWithoutRowsOrWithTextAfterAValueChangesNothing) {
    start("KX520B_Params.mdb", false);
    const auto [a, b] = twoPlainCodes();
    ASSERT_FALSE(a.empty() || b.empty());
    const std::string path = folder() + "r.txt";
    const std::string db = "KX520B_Params.mdb";
    const std::string noRows = FormatLangString("IDS_FileDamaged_4", path);
    // The expected text is built in two steps: the inner message gives the reason with code,
    // database and value, and the outer one adds the file and the line.
    const auto noNumber = [&](int line, const std::string& code, const std::string& value) {
        return FormatLangString("IDS_FileDamaged_5", path, line,
                                FormatLangString("IDS_FileDamaged_6", code, db, value));
    };
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"only the database line", "KX520B_Params.mdb\r\n", noRows},
        {"the database line without its end", "KX520B_Params.mdb", noRows},
        {"blank lines only", "KX520B_Params.mdb\r\n\r\n  \r\n", noRows},
        {"rows of no parameter of this database", "KX520B_Params.mdb\r\n\r\nZ9901,1\r\nZ9902,0\r\n",
         FormatLangString("IDS_FileDamaged_7", path, db, "Z9901", 3)},
        {"a range", "KX520B_Params.mdb\r\n" + a + ",0\r\n" + b + ",480-5\r\n", noNumber(3, b, "480-5")},
        {"a colon", "KX520B_Params.mdb\r\n" + a + ",300:7\r\n" + b + ",0\r\n", noNumber(2, a, "300:7")},
        {"a negative range", "KX520B_Params.mdb\r" + a + ",0\r" + b + ",-5-3\r", noNumber(3, b, "-5-3")},
    };
    const CDBPARAMETER ticked = sys.m_ParamList[2];
    const std::string title = frame->windowTitle().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys.m_CheckedParams = {ticked};
        sys.m_RecipeParams = {ticked};
        // The set values on the page are compared as well as the lists in sys, because a row could
        // be written into the page's records before a later row causes the refusal.
        const std::vector<std::string> shown = textsOf(view()->m_List->m_Params);
        const size_t boxes = ui->boxTexts().size();
        openRecipe(write("r.txt", platform::encodeGb18030(c.text)));
        EXPECT_EQ(codesOf(sys.m_CheckedParams), std::vector<std::string>{ticked.NUM});
        EXPECT_EQ(codesOf(sys.m_RecipeParams), std::vector<std::string>{ticked.NUM});
        EXPECT_EQ(textsOf(view()->m_List->m_Params), shown);
        EXPECT_EQ(frame->windowTitle().toStdString(), title);
        // A wrong number of boxes fails this case and moves on to the next, where an ASSERT would
        // end the whole test. It also keeps back() from being read when there was no box.
        if (ui->boxTexts().size() != boxes + 1) {
            ADD_FAILURE() << "one message expected";
            continue;
        }
        EXPECT_EQ(ui->boxTexts().back(), c.message);
        EXPECT_EQ(ui->calls().back().caption, LoadLangString("IDS_FileDamaged_3"));
    }
}

// Offline, a recipe of another model with a bad row, or with no row of that model's table, is
// refused before the database switches: the database, its table, the ticks, the set values and
// the title stay as the recipe before left them.
TEST_F(RecipePage, ARefusedRecipeOfAnotherModelLeavesTheDatabaseAndThePageAsTheyWere) {
    start("KX520A_Params.mdb", false);
    const auto [a, b] = twoPlainCodes();
    ASSERT_FALSE(a.empty() || b.empty());
    // A good recipe is opened first, so that the refused ones meet a page with ticks, set values
    // and a recipe title of its own. Both values lie in the range that twoPlainCodes() asks for.
    const std::string before = write("before.txt", "KX520A_Params.mdb\r\n" + a + ",12\r\n" + b + ",-5\r\n");
    openRecipe(before);
    ASSERT_EQ(codesOf(sys.m_CheckedParams), (std::vector<std::string>{a, b}));
    const std::string title = frame->windowTitle().toStdString();
    ASSERT_EQ(title, FormatLangString("IDS_ParaView_85", before));
    const std::vector<std::string> codes = codesOf(sys.m_ParamList);
    const std::vector<std::string> shown = textsOf(view()->m_List->m_Params);
    const std::vector<std::string> recipe = textsOf(sys.m_RecipeParams);
    // The rows are judged by the table of the database the recipe would switch to.
    const std::string path = folder() + "other.txt";
    const std::string other = "KX590A_Params.mdb";
    // The two bad values get different messages. 480-5 has the shape of an option row, a number, a
    // separator and more, so it can be refused only by looking at the record, which has no
    // options. 3abc has no such shape and counts as damage whatever the record is.
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a range on line 2", "KX590A_Params.mdb\r\n" + a + ",480-5\r\n" + b + ",0\r\n",
         FormatLangString("IDS_FileDamaged_5", path, 2, FormatLangString("IDS_FileDamaged_6", a, other, "480-5"))},
        {"text after a value on line 3", "KX590A_Params.mdb\r\n" + a + ",0\r\n" + b + ",3abc\r\n",
         FormatLangString("IDS_FileDamaged_1", path, 3)},
        {"no row of that model", "KX590A_Params.mdb\r\nZ9901,1\r\n",
         FormatLangString("IDS_FileDamaged_7", path, other, "Z9901", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = ui->boxTexts().size();
        openRecipe(write("other.txt", c.text));
        // The name of the database and the codes of its table are both checked, since a switch
        // that was begun and taken back in part could leave one of them changed.
        EXPECT_EQ(sys.m_strDbFile, "KX520A_Params.mdb");
        EXPECT_EQ(codesOf(sys.m_ParamList), codes);
        EXPECT_EQ(codesOf(sys.m_CheckedParams), (std::vector<std::string>{a, b}));
        EXPECT_EQ(textsOf(sys.m_RecipeParams), recipe);
        EXPECT_EQ(textsOf(view()->m_List->m_Params), shown);
        EXPECT_EQ(frame->windowTitle().toStdString(), title);
        ASSERT_EQ(ui->boxTexts().size(), boxes + 1);
        EXPECT_EQ(ui->boxTexts().back(), c.message);
    }
    // The same recipe mended switches and loads.
    openRecipe(write("other.txt", "KX590A_Params.mdb\r\n" + a + ",480\r\n"));
    EXPECT_EQ(sys.m_strDbFile, "KX590A_Params.mdb");
    EXPECT_EQ(textsOf(sys.m_RecipeParams), std::vector<std::string>{"480"});
}

// A recipe row its 32-bit register cannot hold (2147483648 of a signed code) opens with the range
// message and fails at the write with its line: nothing of it reaches the drive, never as
// 0x80000000; the row beside it is written.
TEST_F(RecipePage, A32BitValueItsRegisterCannotHoldIsRefusedWithItsLineAndNeverSent) {
    start("KX520B_Params.mdb", false, true);
    connect();
    // The highest value of the chosen record is that of a signed 32-bit number, so 2147483648 is
    // beyond it by one. It is both out of the parameter's range and impossible to hold in the
    // register.
    const CDBPARAMETER wide = first([](const CDBPARAMETER& r) {
        return r.Width == 32 && r.Sign && r.Input == 0 && r.Rw == 0 && r.Max == INT32_MAX;
    });
    // The second record comes from the same group because the test shows just that one group
    // before it writes. It proves that the refused row does not stop the write of its neighbour.
    const CDBPARAMETER plain = first([&](const CDBPARAMETER& r) {
        return r.GroupNO == wide.GroupNO && r.Width == 16 && r.Input == 0 && r.Rw == 0 && r.Min <= 7 &&
               r.Max >= 7;
    });
    const auto reg = unsigned(wide.Address);
    // A 32-bit value takes two registers, the low word first. They start at 0x1234 and 0, which
    // neither of the refused values would leave there: 2147483648 would put 0x8000 into the
    // second.
    link.drive.setReg(reg, 0x1234);
    link.drive.setReg(reg + 1, 0);
    const std::pair<const char*, long long> values[] = {{"2147483648", 2147483648LL},
                                                        {"4294967295", 4294967295LL}};
    for (const auto& [value, number] : values) {
        SCOPED_TRACE(value);
        // The neighbour is set back to 3 for each pass. Without this the 7 written in the first
        // pass would still be there in the second and prove nothing.
        link.drive.setReg(unsigned(plain.Address), 3);
        const std::string path = write("wide.txt", "KX520B_Params.mdb\r\n" + wide.NUM + "," + value + "\r\n" +
                                                       plain.NUM + ",7\r\n");
        const size_t boxes = ui->boxTexts().size();
        openRecipe(path);
        const std::vector<std::string> shown = ui->boxTexts();
        const std::string range = FormatLangString("IDS_SysParam_15", wide.NUM, wide.Min, wide.Max, number);
        // Just the boxes added by this opening are compared. The range message does not refuse the
        // recipe: both rows are ticked afterwards, and the value fails later, at the write.
        EXPECT_EQ(std::vector<std::string>(shown.begin() + long(boxes), shown.end()),
                  std::vector<std::string>{range});
        ASSERT_EQ(codesOf(sys.m_CheckedParams), (std::vector<std::string>{wide.NUM, plain.NUM}));
        view()->FillParamList(wide.GroupNO); // the group the user opens to write it
        link.drive.clearRequests();
        std::vector<std::string> lines;
        {
            // The callback has to be in place before the write starts, and the inner block limits
            // how long it lives. It copies the failure lines before it closes the dialog, so that
            // they can still be checked afterwards.
            auto closer = onFinishedTransfers([&](ParamTransferDlg* transfer) {
                lines = transfer->FailureLines();
                transfer->OnCancel();
            });
            view()->OnWriteChecked();
        }
        EXPECT_EQ(lines, std::vector<std::string>{valueDoesNotFitText(wide, value)});
        EXPECT_EQ(link.drive.reg(reg), 0x1234);
        EXPECT_EQ(link.drive.reg(reg + 1), 0);
        EXPECT_EQ(link.drive.reg(unsigned(plain.Address)), 7);
        // The registers above show that no value changed. The requests are looked at too, because
        // a write of the value already there would leave the registers as they were.
        for (const Request& r : traffic())
            if (r.function == 0x06 || r.function == 0x10) {
                EXPECT_NE(r.reg, reg) << "nothing is sent to " << wide.NUM;
                EXPECT_NE(r.reg, reg + 1) << "nothing is sent to " << wide.NUM;
            }
    }
}

// A recipe as earlier installations write it ("%s,%d"), here of a database whose F0400 takes the
// whole unsigned 32-bit range: a value of 2147483648 and above stands in its negative form, opens
// as the value it was written for, with no range box, and is written as its pattern. F0027 (to
// 2147483647) gets the range box for 4294967295, as there, and the drive judges it. Numbers neither
// form holds refuse the file with its line, the code and the range of a file's values. Saved
// again, the file holds the values as it did.
TEST_F(RecipePage, AnUnsigned32BitValueInItsSignedFormOpensAsTheValueItWasWrittenFor) {
    // start() is not used here, since the table has to be altered between loading the database and
    // opening the page. The new maximum goes into the database first, and the table is then loaded
    // again so that the page opens with it.
    prepare("ChineseS");
    load("KX520B_Params.mdb", false);
    ASSERT_EQ(sys.ExcuteSqlCommand("update parameter set Max = 4294967295 where NUM = 'F0400'"), 1);
    ASSERT_EQ(sys.LoadParameterTable(), 1);
    std::filesystem::create_directories(folder());
    sys.m_strRecipePath = folder();
    open();
    connect();
    const CDBPARAMETER wide = first([](const CDBPARAMETER& r) { return r.NUM == "F0400"; });
    const CDBPARAMETER narrow = first([](const CDBPARAMETER& r) { return r.NUM == "F0027"; });
    ASSERT_TRUE(wide.Width == 32 && !wide.Sign && narrow.Width == 32 && !narrow.Sign);
    // Puts the 32-bit value together from two registers, the low word at the record's address and
    // the high word after it. For 0x80000000 the drive holds 0 and then 0x8000.
    const auto held = [&](const CDBPARAMETER& r) {
        return std::uint32_t(link.drive.reg(unsigned(r.Address))) |
               std::uint32_t(link.drive.reg(unsigned(r.Address) + 1)) << 16;
    };
    // A negative number in the file is the value less 4294967296, so -5 stands for 4294967291, or
    // 0xFFFFFFFB. The last case is out of the parameter's range but fits its register, so it
    // brings a box and is still written.
    const struct {
        const CDBPARAMETER& record;
        const char* value;
        const char* shown;
        std::uint32_t written;
        bool outOfRange;
    } cases[] = {
        {wide, "-1", "4294967295", 0xFFFFFFFFu, false},
        {wide, "-2147483648", "2147483648", 0x80000000u, false},
        {wide, "-5", "4294967291", 0xFFFFFFFBu, false},
        {wide, "4294967295", "4294967295", 0xFFFFFFFFu, false},
        {wide, "30000", "30000", 30000u, false},
        {narrow, "-1", "4294967295", 0xFFFFFFFFu, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.NUM + "," + c.value);
        // The register pair starts at 0x1234, which is none of the expected values, so the check
        // after the write cannot pass on an old value.
        link.drive.setReg32(unsigned(c.record.Address), 0x1234);
        const size_t boxes = ui->boxTexts().size();
        openRecipe(write("legacy.txt", "KX520B_Params.mdb\r\n" + c.record.NUM + "," + c.value + "\r\n"));
        ASSERT_EQ(codesOf(sys.m_RecipeParams), std::vector<std::string>{c.record.NUM});
        EXPECT_EQ(textsOf(sys.m_RecipeParams), std::vector<std::string>{c.shown});
        const std::vector<std::string> all = ui->boxTexts();
        const std::vector<std::string> shown(all.begin() + long(boxes), all.end());
        EXPECT_EQ(shown, c.outOfRange
                             ? std::vector<std::string>{FormatLangString(
                                   "IDS_SysParam_15", c.record.NUM, c.record.Min, c.record.Max, 4294967295LL)}
                             : std::vector<std::string>{});
        view()->FillParamList(c.record.GroupNO);
        {
            auto closer = onFinishedTransfers([](ParamTransferDlg* transfer) { transfer->OnCancel(); });
            view()->OnWriteChecked();
        }
        EXPECT_EQ(held(c.record), c.written);
    }

    // The set value and, read from the drive, the current value save as they were read.
    openRecipe(write("legacy.txt", "KX520B_Params.mdb\r\nF0400,-1\r\n"));
    // The drive is given the same value as the set value just opened, and the group is read again.
    // Both kinds of save must then turn 4294967295 back into -1 and produce the same bytes.
    link.drive.setReg32(unsigned(wide.Address), 0xFFFFFFFFu);
    select(TreeItemKind::Group, wide.GroupNO);
    view()->RefreshSelectedGroup();
    for (const bool current : {false, true}) {
        const std::string path = folder() + (current ? "current.txt" : "set.txt");
        ui->answerFiles({path});
        current ? view()->OnSaveRecipeCurrentValues() : view()->OnSaveRecipeSetValues();
        EXPECT_EQ(readWholeFile(path), "KX520B_Params.mdb\r\nF0400,-1\r\n") << path;
    }

    // These are the first numbers outside what a file may hold. The lower limit is that of the
    // signed form, -2147483648, and the upper one that of the unsigned form, 4294967295, so the
    // message names a range wider than either form alone.
    for (const long long value : {4294967296LL, -2147483649LL}) {
        SCOPED_TRACE(value);
        const std::string path =
            write("beyond.txt", "KX520B_Params.mdb\r\nF0400," + std::to_string(value) + "\r\n");
        openRecipe(path);
        EXPECT_EQ(ui->boxTexts().back(),
                  FormatLangString("IDS_FileDamaged_5", path, 2,
                                   valueOutOfRangeText("F0400", INT32_MIN, UINT32_MAX, value)));
        EXPECT_EQ(textsOf(sys.m_RecipeParams), std::vector<std::string>{"4294967295"}) << "the recipe stays";
    }
}

// ---- object page ----

class ObjectRecipe : public RecipePage {
protected:
    // The parameter page is opened first and stays open beside the object page. The object groups
    // have to be loaded before the object frame is made, since its page shows them.
    void startObjects(const std::string& language = "ChineseS") {
        start("KX670B6_Params.mdb", true, false, language);
        ASSERT_EQ(sys.LoadObjGroups(), 1);
        objFrame = std::make_unique<CParaObjFrame>();
        objFrame->resize(1200, 700);
        objFrame->show();
    }
    // Valid after startObjects() has run; until then the frame pointer is null.
    CParaObjView* page() const { return objFrame->View(); }
    // Being a member of the derived fixture, the frame is destroyed before the members of the base
    // fixtures, so what they hold outlives the object page.
    std::unique_ptr<CParaObjFrame> objFrame;
};

TEST_F(ObjectRecipe, ObjectsRoundTripWithLargeSubIndicesAndNegativeValues) {
    startObjects();
    ASSERT_FALSE(page()->m_List->m_Params.empty());
    // The second object is a copy of the page's first one with its own sub-index and the next
    // address. The signed flag and the lower limit of -100 make -7 a valid value, and the copy
    // must be in the page's list for the reopened row to find it.
    CDBPARAMETER wide = page()->m_List->m_Params.front();
    wide.SubAddress = 12;
    wide.Sign = 1;
    wide.Min = -100;
    wide.Address += 1;
    page()->m_List->m_Params.push_back(wide);
    CDBPARAMETER plain = page()->m_List->m_Params.front();
    plain.CurValue = plain.Min;
    wide.CurValue = -7;
    // The ticks are again given in reverse, and the file is expected with the lower address first.
    // Each row is the code, the sub-index and the value with a blank between them, so a sub-index
    // of two digits needs no fixed column.
    sys.m_CheckedObjects = {wide, plain};
    const std::string path = folder() + "objects.txt";
    ui->answerFiles({path});
    page()->OnSaveRecipe();
    EXPECT_EQ(readWholeFile(path), "KX670B6_Params.mdb\r\n" + plain.NUM + " " +
                                       std::to_string(plain.SubAddress) + " " + std::to_string(plain.Min) +
                                       "\r\n" + wide.NUM + " 12 -7\r\n");
    EXPECT_EQ(ui->calls().front().filter, LoadLangString("IDS_ParaView_91"));
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_ParaView_72"));

    sys.m_CheckedObjects.clear();
    ui->answerFiles({path});
    page()->OnOpenRecipe();
    ASSERT_EQ(sys.m_RecipeObjects.size(), 2u);
    EXPECT_EQ(sys.m_RecipeObjects[1].SubAddress, 12);
    EXPECT_EQ(sys.m_RecipeObjects[1].CurValue, -7);
    EXPECT_EQ(sys.m_CheckedObjects.size(), 2u);
    EXPECT_EQ(objFrame->windowTitle().toStdString(), FormatLangString("IDS_ParaView_85", path));
    EXPECT_EQ(page()->m_List->GetItemCount(), int(page()->m_List->m_Params.size())) << "every row is shown";
}

// An object recipe as a KX670B6 installation writes it ("%s %d %d": an unsigned 32-bit value of
// 2147483648 and above in its negative form) opens with the values it was written for, shown
// unsigned and with no range box, and saves again as it was.
TEST_F(ObjectRecipe, AnUnsigned32BitObjectInItsSignedFormOpensAsTheValueItWasWrittenFor) {
    startObjects();
    // Finds an object by code and sub-index 0, since one code can occur with several sub-indices.
    // A missing object fails the test and gives an empty record, which the check on width and
    // range below then stops at.
    const auto object = [&](const std::string& code) {
        for (const CDBPARAMETER& r : page()->m_List->m_Params)
            if (r.NUM == code && r.SubAddress == 0)
                return r;
        ADD_FAILURE() << "no object " << code;
        return CDBPARAMETER{};
    };
    for (const char* code : {"607F", "6081", "6083"}) {
        const CDBPARAMETER r = object(code);
        // Max is compared by its bits. As a signed number the limit 4294967295 of such an object
        // would read as -1, so the cast is needed to recognise it.
        ASSERT_TRUE(r.Width == 32 && !r.Sign && static_cast<std::uint32_t>(r.Max) == 0xFFFFFFFFu) << code;
    }
    const std::string text = "KX670B6_Params.mdb\r\n607F 0 -1\r\n6081 0 -2147483648\r\n6083 0 1000\r\n";
    const size_t boxes = ui->boxTexts().size();
    ui->answerFiles({write("legacy.txt", platform::encodeGb18030(text))});
    page()->OnOpenRecipe();
    EXPECT_EQ(ui->boxTexts().size(), boxes);
    ASSERT_EQ(codesOf(sys.m_RecipeObjects), (std::vector<std::string>{"607F", "6081", "6083"}));
    const std::uint32_t expected[] = {0xFFFFFFFFu, 0x80000000u, 1000u};
    // CurValue is cast to unsigned before comparing, because it holds the 32-bit pattern: the -1
    // of the file must be 0xFFFFFFFF and -2147483648 must be 0x80000000.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<std::uint32_t>(sys.m_RecipeObjects[i].CurValue), expected[i]) << i;
    for (int row = 0; row < page()->m_List->GetItemCount(); ++row)
        if (page()->m_List->GetItemText(row, 1) == "607F" && page()->m_List->GetItemText(row, 2) == "0") {
            EXPECT_EQ(page()->m_List->GetItemText(row, 4), "4294967295");
        }

    const std::string path = folder() + "again.txt";
    ui->answerFiles({path});
    page()->OnSaveRecipe();
    // The rows stand in the file in the order in which they are saved again, and the text is plain
    // ASCII, the same bytes in GB18030 as in UTF-8. The whole file can therefore be compared.
    EXPECT_EQ(readWholeFile(path), text);
}

// A damaged object recipe, one that gives the page no row, or one with a number its object's
// register would read as another value, is refused with a message naming the line, the object and
// why.
TEST_F(ObjectRecipe, ADamagedOrEmptyObjectRecipeLeavesTheTicksAsTheyWere) {
    startObjects();
    const CDBPARAMETER ticked = page()->m_List->m_Params.front();
    const std::string title = objFrame->windowTitle().toStdString();
    const std::string row = ticked.NUM + " " + std::to_string(ticked.SubAddress) + " 5";
    const std::string path = folder() + "objects.txt";
    // Builds the expected refusal for a number out of range. The object is named by code and
    // sub-index with a colon between them, and the limits are passed in because they depend on the
    // case: those of the register, or those of any number in a file.
    const auto outside = [&](int line, int sub, long long low, long long high, long long value) {
        return FormatLangString("IDS_FileDamaged_5", path, line,
                                valueOutOfRangeText(ticked.NUM + ":" + std::to_string(sub), low, high, value));
    };
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a value that is no number", "KX670B6_Params.mdb\r\n" + row + "\r\n" + ticked.NUM + " 0 1.#QO\r\n",
         FormatLangString("IDS_FileDamaged_1", path, 3)},
        {"only the database line", "KX670B6_Params.mdb\r\n", FormatLangString("IDS_FileDamaged_4", path)},
        {"objects of no row of the page", "KX670B6_Params.mdb\r9999 0 5\r",
         FormatLangString("IDS_FileDamaged_7", path, "KX670B6_Params.mdb", "9999:0", 2)},
        // Numbers the object's 32-bit register would read as other values, never taken cut.
        {"4294967295 of a signed 32-bit object",
         "KX670B6_Params.mdb\r\n" + row + "\r\n" + ticked.NUM + " 77 4294967295\r\n",
         outside(3, 77, INT32_MIN, INT32_MAX, 4294967295LL)},
        {"2147483648 of a signed 32-bit object", "KX670B6_Params.mdb\r\n" + ticked.NUM + " 77 2147483648\r\n",
         outside(2, 77, INT32_MIN, INT32_MAX, 2147483648LL)},
        // Beyond every value a file holds, whatever the object.
        {"-2147483649 of an unsigned 32-bit object",
         "KX670B6_Params.mdb\r\n" + ticked.NUM + " 78 -2147483649\r\n",
         outside(2, 78, INT32_MIN, UINT32_MAX, -2147483649LL)},
        {"4294967296 of an unsigned 32-bit object",
         "KX670B6_Params.mdb\r\n" + ticked.NUM + " 78 4294967296\r\n",
         outside(2, 78, INT32_MIN, UINT32_MAX, 4294967296LL)},
    };
    // Two objects are added to the page under the ticked object's code, a signed one with
    // sub-index 77 and an unsigned one with 78. The cases refer to them by these numbers, so they
    // have to be in the list before the loop starts.
    CDBPARAMETER s32 = ticked;
    s32.Width = 32;
    s32.Sign = 1;
    s32.SubAddress = 77;
    CDBPARAMETER u32 = s32;
    u32.Sign = 0;
    u32.SubAddress = 78;
    page()->m_List->m_Params.push_back(s32);
    page()->m_List->m_Params.push_back(u32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are reset for each case, so that what one case might leave behind is not
        // blamed on the next.
        sys.m_CheckedObjects = {ticked};
        sys.m_RecipeObjects = {ticked};
        const size_t boxes = ui->boxTexts().size();
        ui->answerFiles({write("objects.txt", c.text)});
        page()->OnOpenRecipe();
        EXPECT_EQ(codesOf(sys.m_CheckedObjects), std::vector<std::string>{ticked.NUM});
        EXPECT_EQ(codesOf(sys.m_RecipeObjects), std::vector<std::string>{ticked.NUM});
        EXPECT_EQ(objFrame->windowTitle().toStdString(), title);
        if (ui->boxTexts().size() != boxes + 1) {
            ADD_FAILURE() << "one message expected";
            continue;
        }
        EXPECT_EQ(ui->boxTexts().back(), c.message);
    }
    // Its rows in CR alone open as they do in CR LF.
    ui->answerFiles({write("objects.txt", "KX670B6_Params.mdb\r" + row + "\r")});
    page()->OnOpenRecipe();
    ASSERT_EQ(sys.m_RecipeObjects.size(), 1u);
    EXPECT_EQ(sys.m_RecipeObjects[0].CurValue, 5);
}

// A recipe whose lines read well but do not fit the database in use is refused whole, and the box
// says which line, which code and why, not that the file is damaged: a value the register cannot
// hold, a value the parameter does not take, codes the database does not hold. A damaged line
// still says so. Nothing of the file is applied to either page.
TEST_F(ObjectRecipe, ARecipeThatDoesNotFitIsRefusedByItsLineCodeAndReason) {
    // The page opens in English because the messages below are written out in full. They pin the
    // wording itself, including how the inner reason is set into the outer sentence.
    startObjects("EnglishUS");
    const CDBPARAMETER plain = first([](const CDBPARAMETER& r) { return r.Input == 0 && r.Rw == 0; });
    const std::string path = folder() + "r.txt";
    const std::string notLoaded = "The file " + path + " cannot be loaded because of line ";
    const std::string db = "KX670B6_Params.mdb";
    struct Case {
        const char* name;
        bool objects;
        std::string rows; // after line 1
        std::string message;
    };
    // The limits named depend on what refuses the number. -1 is a number that a file may hold, so
    // the 16-bit object is judged by its register and gives 0 to 65535. 4294967296 is beyond every
    // form, so the message gives the limits of a file's values instead, even for an unsigned
    // object.
    const Case cases[] = {
        {"16-bit unsigned object given -1", true, "6083 0 1000\r\n6040 0 -1\r\n",
         notLoaded + "3: Value of 6040:0 out of range (minimum 0, maximum 65535): -1. Nothing was loaded."},
        {"32-bit signed object given 4294967295", true, "607A 0 4294967295\r\n",
         notLoaded +
             "2: Value of 607A:0 out of range (minimum -2147483648, maximum 2147483647): 4294967295. "
             "Nothing was loaded."},
        {"32-bit unsigned object beyond every form", true, "6083 0 1000\r\n607F 0 4294967296\r\n",
         notLoaded +
             "3: Value of 607F:0 out of range (minimum -2147483648, maximum 4294967295): 4294967296. "
             "Nothing was loaded."},
        {"user row beyond every form", true, "UserParam,A0513,4294967296\r\n",
         notLoaded +
             "2: Value of A0513:0 out of range (minimum -2147483648, maximum 4294967295): 4294967296. "
             "Nothing was loaded."},
        {"objects not in the database", true, "9999 0 5\r\n9998 0 5\r\n",
         "The recipe " + path + " has no row for a parameter on this page: none of its codes is in the database " +
             db + " (the first, 9999:0, is on line 2). Nothing was loaded."},
        {"damaged object line", true, "6083 0 1000\r\n6040 x 1\r\n",
         "The file " + path + " cannot be read at line 3 (it is damaged or incomplete). Nothing was loaded."},
        {"parameter without options given a range", false, plain.NUM + ",480-5\r\n",
         notLoaded + "2: " + plain.NUM + " takes a whole number in the database " + db +
             ", not 480-5. Nothing was loaded."},
        {"parameter beyond every form", false, plain.NUM + ",0\r\n" + plain.NUM + ",-2147483649\r\n",
         notLoaded + "3: Value of " + plain.NUM +
             " out of range (minimum -2147483648, maximum 4294967295): -2147483649. Nothing was loaded."},
        {"parameters not in the database", false, "Z9901,1\r\n",
         "The recipe " + path + " has no row for a parameter on this page: none of its codes is in the database " +
             db + " (the first, Z9901, is on line 2). Nothing was loaded."},
        {"damaged parameter line", false, plain.NUM + ",3O0\r\n",
         "The file " + path + " cannot be read at line 2 (it is damaged or incomplete). Nothing was loaded."},
    };
    // The set text and the current value are joined into one string, so a change to either of them
    // shows up in the comparison.
    const auto values = [](const std::vector<CDBPARAMETER>& records) {
        std::vector<std::string> texts;
        for (const CDBPARAMETER& r : records)
            texts.push_back(r.ValueText + "/" + std::to_string(r.CurValue));
        return texts;
    };
    // Collects what opening a recipe could change on both pages: ticks, recipes, the values shown,
    // both titles and the database name. Being plain lists of strings, two such states can be
    // compared in one step.
    const auto state = [&] {
        return std::vector<std::vector<std::string>>{
            codesOf(sys.m_CheckedParams), codesOf(sys.m_RecipeParams), codesOf(sys.m_CheckedObjects),
            codesOf(sys.m_RecipeObjects), values(view()->m_List->m_Params), values(page()->m_List->m_Params),
            {frame->windowTitle().toStdString(), objFrame->windowTitle().toStdString(), sys.m_strDbFile}};
    };
    // All four lists get a record, so that a refusal on one page that cleared the lists of the
    // other would be noticed.
    sys.m_CheckedParams = sys.m_RecipeParams = {plain};
    sys.m_CheckedObjects = sys.m_RecipeObjects = {page()->m_List->m_Params.front()};
    // The state is taken once, before the first case, and not renewed. If one case changed
    // something, the cases after it would fail too, so the first failure is the one to look at.
    const auto before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = ui->boxTexts().size();
        ui->answerFiles({write("r.txt", db + "\r\n" + c.rows)});
        // The parameter page and the object page each read their own form of row, so the flag
        // decides which of them gets the file. The state check that follows covers both pages
        // either way.
        c.objects ? page()->OnOpenRecipe() : view()->OnOpenRecipe();
        EXPECT_EQ(state(), before);
        ASSERT_EQ(ui->boxTexts().size(), boxes + 1);
        EXPECT_EQ(ui->boxTexts().back(), c.message);
        EXPECT_EQ(ui->calls().back().caption, "File not loaded");
    }
}

} // namespace
