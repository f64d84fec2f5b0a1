// Editing the parameter database: the code editor's checks and address rule as tables, and the
// page's deletions and rename, the custom group, the editor and the logins against the delivered
// databases (and the simulated drive for the drive user).

#include "LinkCommandsFixture.h"
#include "ParaPageFixture.h"
#include "ParaRecords.h"
#include "ParamDbFixture.h"
#include "TransferScript.h"

#include "CDlgParamCustom.h"
#include "CDlgParamNewFunction.h"
#include "CDlgParamUserLogin.h"
#include "LangText.h"
#include "ParamDbEdit.h"
#include "ReportList.h"
#include "WindowMessages.h"

#include "platform/ui/QtUserInterface.h"
#include "platform/ui/WindowText.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

using platform::MsgAnswer;

namespace {

// ---- the editor's checks ----

CodeForm form(const std::string& code, const std::string& cur, const std::string& def, const std::string& min,
              const std::string& max, bool width32 = false, bool isSigned = true) {
    // The name is built from the code, so a form for H0102 cannot share a name with the records of
    // a test, whose names equal their codes. Unit and group name are filled in as well, which
    // leaves each case to break one thing on purpose.
    return {code, "name of " + code, cur, def, min, max, "ms", "a group", width32, isSigned};
}

// One row of the table: the form as typed, whether it is checked as a new code or as an edit, and
// the language key of the refusal. The key is compared instead of the translated text, so the
// table holds in each language.
struct FormCase {
    const char* what;
    CodeForm form;
    bool addMode;
    const char* refusal; // empty: accepted
};

TEST(CodeFormCheck, RefusesWithTheKeyOfTheFirstFaultAndAcceptsTheRest) {
    // H0120 is index 20, so it starts at 0x0114, and being 32 bits wide it also occupies 0x0115.
    // It serves both as a neighbour in the table and as the record under edit in each call below.
    CDBPARAMETER r32 = rec("H0120", 0x0114, 32);
    // H0106 sits at 0x0106 to block a 32-bit H0105, which would need 0x0105 and 0x0106. H0121
    // would start at 0x0115, the upper half of H0120, and so meets the other collision key.
    const std::vector<CDBPARAMETER> params = {rec("H0100", 0x0100), rec("H0106", 0x0106), r32};
    CodeForm noUnit = form("H0102", "0", "0", "0", "1");
    noUnit.unit.clear();
    CodeForm noMax = form("H0102", "0", "0", "0", "");
    // This form is used twice: a name that belongs to H0100 gets one key when adding and another
    // when editing, so the mode decides which message appears.
    CodeForm sameName = form("H0102", "0", "0", "0", "1");
    sameName.name = "H0100";
    CodeForm noGroupName = form("H0102", "0", "0", "0", "1");
    noGroupName.groupName.clear();
    const FormCase cases[] = {
        {"an empty box", noMax, true, "IDS_DlgParamNewFunction_2"},
        {"no unit", noUnit, true, ""},
        {"a code of four characters", form("H010", "0", "0", "0", "1"), true, "IDS_DlgParamNewFunction_3"},
        {"a name in use", sameName, true, "IDS_DlgParamNewFunction_48"},
        {"a code in use, in other case", form("h0100", "0", "0", "0", "1"), true,
         "IDS_DlgParamNewFunction_4"},
        {"a name of another code in edit mode", sameName, false, "IDS_DlgParamNewFunction_5"},
        {"maximum below minimum", form("H0102", "0", "0", "5", "1"), true, "IDS_DlgParamNewFunction_6"},
        {"set value above maximum", form("H0102", "9", "0", "0", "1"), true, "IDS_DlgParamNewFunction_6"},
        {"a number of twelve characters", form("H0102", "0", "0", "0", "000000000001"), true,
         "IDS_DlgParamNewFunction_6"},
        {"signed 16 bits with maximum 40000", form("H0102", "0", "0", "0", "40000"), true,
         "IDS_DlgParamNewFunction_12"},
        {"unsigned 16 bits with maximum 70000", form("H0102", "0", "0", "0", "70000", false, false), true,
         "IDS_DlgParamNewFunction_7"},
        {"unsigned with minimum -1", form("H0102", "0", "0", "-1", "5", false, false), true,
         "IDS_DlgParamNewFunction_11"},
        {"32 bits with a code in the next register", form("H0105", "0", "0", "0", "1", true), true,
         "IDS_DlgParamNewFunction_9"},
        {"32 bits after a 32-bit code", form("H0121", "0", "0", "0", "1", true), true,
         "IDS_DlgParamNewFunction_10"},
        {"no name for a new group", noGroupName, true, "IDS_DlgParamNewFunction_13"},
        // Limits the register cannot hold are refused, never stored cut to its width.
        {"signed 16 bits with minimum -70000", form("H0102", "-3", "-3", "-70000", "0"), true,
         "IDS_DlgParamNewFunction_12"},
        {"signed 16 bits with maximum 65535", form("H0102", "0", "0", "0", "65535"), true,
         "IDS_DlgParamNewFunction_12"},
        {"signed 32 bits with maximum 4294967295", form("H0130", "-3", "-3", "-5", "4294967295", true), true,
         "IDS_DlgParamNewFunction_12"},
        {"signed 32 bits with minimum -2147483649", form("H0130", "0", "0", "-2147483649", "5", true), true,
         "IDS_DlgParamNewFunction_12"},
        {"unsigned 32 bits with maximum 4294967296", form("H0130", "0", "0", "0", "4294967296", true, false),
         true, "IDS_DlgParamNewFunction_12"},
        {"a maximum with text after it", form("H0102", "0", "0", "0", "12abc"), true, "IDS_DlgParamNewFunction_6"},
        {"signed 32 bits at its ends", form("H0130", "0", "0", "-2147483648", "2147483647", true), true, ""},
        {"16 bits", form("H0102", "1", "2", "-3", "30000"), true, ""},
        {"32 bits with room", form("H0130", "0", "0", "0", "4294967295", true, false), true, ""},
        {"32 bits in edit mode over its own registers", form("H0120", "0", "0", "0", "1", true), false, ""},
    };
    // The check stops at its first fault, so a row must pass the checks that come before its own.
    // The row for h0100 keeps a name of its own for that reason: with a name in use it would end
    // at the name's key and never reach the code's.
    for (const FormCase& c : cases) {
        // The edited record is passed in add mode too. It matters for the last row, where H0120
        // overlaps 0x0114 and 0x0115 of the table only because it is that same record, and is
        // accepted.
        const CodeCheck check = checkCodeForm(c.form, c.addMode, r32, params, "KX520B_Params.mdb");
        EXPECT_EQ(check.refusal, c.refusal) << c.what;
    }
}

TEST(CodeFormCheck, StoresTheCodeUpperCasedWithItsGroupAndTheNumbersAsTheWidthReadsThem) {
    // An empty record and an empty table are enough here: nothing can collide, and on this
    // database the address follows from the code's digits alone.
    const CodeCheck check = checkCodeForm(form("f0512", "65535", "1", "0", "65535", false, false), true, {},
                                          {}, "KX520B_Params.mdb");
    ASSERT_EQ(check.refusal, "");
    EXPECT_EQ(check.code, "F0512");
    EXPECT_EQ(check.group, "F05");
    // Group 05 gives the high byte 0x05 and index 12, read as decimal, gives the low byte 0x0C.
    EXPECT_EQ(check.address, 0x050C);
    // The order is set value, default, minimum, maximum. With an unsigned 16-bit code 65535 has to
    // stay 65535; read as signed it would come back as -1.
    EXPECT_EQ(check.numberTexts, (std::vector<std::string>{"65535", "1", "0", "65535"}));
}

// The records are part of the case because on a multi-axis database the address range of an axis
// is worked out from codes already present, not from the code alone.
struct AddressCase {
    const char* code;
    const char* db;
    std::vector<CDBPARAMETER> params;
    int address;
};

TEST(CodeAddress, ReadsGroupAndIndexAsDecimalAndFollowsTheAxisOnMultiAxisDatabases) {
    // A0501 at 0x8501 puts axis A at 0x8000, so A0513 is 0x8000 + 0x050D = 0x850D. Axes lie 0x1000
    // apart, so C0502 is 0x8000 + 2 * 0x1000 + 0x0502 = 0xA502. The group 0D is no decimal number
    // and is expected as 0x0D.
    const AddressCase cases[] = {
        {"F0512", "KX520B_Params.mdb", {}, 0x050C},
        {"F1215", "KX520B_Params.mdb", {}, 0x0C0F}, // not 0x120F
        {"H0D00", "KX520B_Params.mdb", {}, 0x0D00},
        {"A0513", "KX620B3_Params.mdb", {rec("A0501", 0x8501)}, 0x850D},
        {"C0502", "KX620B3_Params.mdb", {rec("A0501", 0x8501)}, 0xA502}, // from axis A, two axes on
        {"F0512", "KX620B3_Params.mdb", {}, 0x050C},                     // nothing to go by
    };
    for (const AddressCase& c : cases)
        EXPECT_EQ(codeAddress(c.code, c.db, c.params), c.address) << c.code;
}

TEST(CodeAddress, ANewCodeOfAxisAOnTheThreeAxisDatabaseLiesInItsAxisRange) {
    // The page fixture is used as a local object, since this needs the delivered records but no
    // fixture class. The language is prepared and the database loaded before the address is asked,
    // because the axis range is derived from the loaded table.
    ParaPageFixture page;
    page.prepare("ChineseS");
    page.load("KX620B3_Params.mdb", true);
    EXPECT_EQ(codeAddress("A0513", page.sys.m_strDbFile, page.sys.m_ParamList), 0x850D);
}

TEST(OptionCheck, RefusesPromptsLimitsAndTextThatIsNoNumber) {
    // An enumerated 16-bit record with maximum 40000. The high maximum shows that the refusal of
    // 32266 comes from a limit on option values themselves and not from the record's range.
    CDBPARAMETER record = rec("F0100", 0x0100, 16, 0, 40000, 1);
    record.Options = {{0, "off"}, {1, "on"}};
    struct Case {
        const char* value;
        const char* text;
        const char* refusal;
    };
    // A box that still holds its prompt counts as not filled in, hence the case with the text
    // Value. An option text may not repeat under a second value, but a value already in use may
    // get a new text, as in the last row.
    const Case cases[] = {
        {"", "x", "IDS_DlgParamNewFunction_30"},
        {"Value", "x", "IDS_DlgParamNewFunction_33"},
        {"2", "on", "IDS_DlgParamNewFunction_34"},
        {"32266", "x", "IDS_DlgParamNewFunction_36"},
        {"1 or 1=1", "x", "IDS_DlgParamNewFunction_36"},
        {"32265", "x", ""},
        {"1", "again", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkNewOption(record, c.value, c.text, "Value", "Description").refusal, c.refusal)
            << c.value;
    // An existing value is no refusal. It is reported in a flag of its own, and the editor then
    // asks before it replaces the text, which the editing test further down answers with Yes.
    EXPECT_TRUE(checkNewOption(record, "1", "again", "V", "D").existingValue);
    record.Max = 100;
    // With the maximum lowered to 100, the 32265 accepted above is flagged as above the maximum.
    // The flag is again separate from the refusal key.
    EXPECT_TRUE(checkNewOption(record, "32265", "x", "V", "D").aboveMax);
    // An option is shown as one line of text and picked by that line, so making and splitting it
    // must be exact inverses. The value -1 checks that the minus sign is not taken for part of the
    // separator.
    EXPECT_EQ(splitOptionLine(optionLine({-1, "off"})),
              std::make_pair(std::string("-1"), std::string("off")));
}

TEST(RenameCheck, KeepsTheGroupNumberAndWantsANameCountedInCharacters) {
    // The prefix is five characters but seven bytes in UTF-8, because the Chinese character takes
    // three. Offsets counted in bytes would cut the name in the wrong place.
    const std::string old = "F01组 基本控制";
    // The name part is the same as before and only the group number differs, so the refusal can
    // come from nothing but the changed number.
    EXPECT_EQ(checkRenamedLabel(old, "F02组 基本控制"), RenameCheck::GroupChanged);
    // Only the prefix with its space is left, which is a label without a name even though the text
    // is not empty.
    EXPECT_EQ(checkRenamedLabel(old, "F01组 "), RenameCheck::NoName);
    EXPECT_EQ(checkRenamedLabel(old, old), RenameCheck::Unchanged);
    EXPECT_EQ(checkRenamedLabel(old, "F01组 新"), RenameCheck::Accept);
    EXPECT_EQ(nameOfLabel("F01组 新名"), "新名");
    // The pair is start and end in characters: five for the prefix, then two for the name, so 5 to
    // 7. An end equal to the start, as for the short label below, is an empty selection.
    EXPECT_EQ(renameSelection("F01组 新名"), std::make_pair(5, 7));
    EXPECT_EQ(renameSelection("F0"), std::make_pair(2, 2)); // a short label selects nothing
}

// ---- against the delivered databases ----

constexpr const char* kDb = "KX520B_Params.mdb";

// Base of the page tests. A test starts the page with openAs, drives it through its commands or
// dialogs, and then compares three places: the database read by separate SQL, the tables in sys,
// and what the page shows. Looking at one alone would miss a change that was stored but not
// reloaded, or the reverse.
class ParamEditTest : public ParaPageFixture, public ::testing::Test {
protected:
    // Only the language is prepared here. The database is not loaded yet, so that openAs can still
    // alter it first.
    void SetUp() override { prepare("EnglishUS"); }

    // With admin set the edit commands run without the login gate; without it the first edit opens
    // the login dialog.
    void openAs(bool admin, const std::string& sqlFirst = {}) {
        // The SQL has to run before load, because the page and sys work from the tables read there
        // and would not notice rows changed afterwards.
        if (!sqlFirst.empty())
            execOnDatabase(dbPath(), sqlFirst);
        load(kDb, false, admin);
        open();
    }
    std::string dbPath() const { return program.path() + "data/" + kDb; }
    // The count comes back as text, which is why the tests compare it with strings. A query
    // without any row makes at(0) throw and fails the test instead of reading past the end.
    std::string count(const std::string& sql) const { return query(dbPath(), sql).at(0); }
    // EXPECT is used because an ASSERT can only stand in a function that returns void. An unknown
    // code is therefore reported here, and the caller goes on with a default record.
    CDBPARAMETER record(const std::string& code) const {
        CDBPARAMETER r;
        EXPECT_EQ(sys.FindParameter(code, r), 1) << code;
        return r;
    }
    // Gives the text of a box counted from the end: 1 is the last one, 2 the one before. The count
    // starts at 1. With too few boxes shown the result is empty, so a missing message fails the
    // caller's comparison instead of the index.
    std::string box(int back = 1) const {
        const auto texts = ui->boxTexts();
        return texts.size() >= size_t(back) ? texts[texts.size() - size_t(back)] : std::string();
    }
};

TEST_F(ParamEditTest, DeletingACodeTakesItsOptionsAndRefillsItsGroup) {
    openAs(true);
    // The delete command acts on the record remembered from a right click, so setting it stands in
    // for the click on the row.
    view()->m_List->m_RClickParam = record("F0100");
    // The code must have several options to begin with; otherwise the later check for zero options
    // would hold without the deletion doing anything.
    ASSERT_GT(std::stoi(count("select count(*) from selects where NUM='F0100'")), 1);
    // The answer is queued ahead of the command, since the confirmation is asked while OnCommand
    // is still running.
    ui->answerBoxes({MsgAnswer::Yes});
    view()->OnCommand(paracmd::kDeleteCode);
    EXPECT_EQ(count("select count(*) from parameter where NUM='F0100'"), "0");
    EXPECT_EQ(count("select count(*) from selects where NUM='F0100'"), "0");
    // The neighbouring code of the same group must survive, which rules out a deletion by group or
    // by a prefix.
    EXPECT_EQ(count("select count(*) from parameter where NUM='F0101'"), "1");
    CDBPARAMETER gone;
    // The table in memory must have lost the code as well, not just the file.
    EXPECT_EQ(sys.FindParameter("F0100", gone), 0);
    EXPECT_EQ(view()->Shown().kind, ParaViewKind::Group);
    EXPECT_EQ(view()->Shown().key, "F01");
    // The list is checked to be filled before the code is looked for, because an empty list would
    // contain no F0100 either.
    const auto codes = column(1);
    EXPECT_FALSE(codes.empty());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "F0100"), 0);
    EXPECT_EQ(box(), LoadLangString("IDS_ParaView_60"));
}

TEST_F(ParamEditTest, DeletingAGroupTakesItsCodesAndTheirOptionsOnly) {
    openAs(true);
    // The options of the other groups are counted beforehand, so that a condition that matches too
    // much shows up as a difference.
    const std::string before = count("select count(*) from selects where NUM not like 'F01%'");
    // For a group the target is the selected tree item, not the right-clicked record.
    select(TreeItemKind::Group, "F01");
    ui->answerBoxes({MsgAnswer::Yes});
    view()->OnCommand(paracmd::kDeleteGroup);
    EXPECT_EQ(count("select count(*) from parameter where GroupNO='F01'"), "0");
    EXPECT_EQ(count("select count(*) from groups where GroupNO='F01'"), "0");
    EXPECT_EQ(count("select count(*) from selects where NUM like 'F01%'"), "0");
    EXPECT_EQ(count("select count(*) from selects where NUM not like 'F01%'"), before);
    EXPECT_EQ(item(TreeItemKind::Group, "F01"), nullptr);
    // The group that was shown no longer exists, so the page has to fall back to the view of the
    // whole table.
    EXPECT_EQ(view()->Shown().kind, ParaViewKind::Whole);
}

TEST_F(ParamEditTest, ANoAnswerDeletesNothing) {
    openAs(true);
    view()->m_List->m_RClickParam = record("F0100");
    ui->answerBoxes({MsgAnswer::No});
    view()->OnCommand(paracmd::kDeleteCode);
    EXPECT_EQ(count("select count(*) from parameter where NUM='F0100'"), "1");
}

// Answers the login dialog the gate opens, once it is up.
void answerLogin(const std::string& user, const std::string& password) {
    // A timer of zero fires once an event loop runs, which here is the loop of the modal dialog
    // opened inside the command. So answerLogin must be called before the command. The strings are
    // captured by value because this function has returned by then.
    QTimer::singleShot(0, [user, password] {
        // A failed ASSERT leaves only this lambda, not the test. Without a login dialog the
        // failure is recorded and the test goes on to its own checks.
        auto* dialog = dynamic_cast<CDlgParamUserLogin*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->m_editUser->setText(QString::fromStdString(user));
        dialog->m_editPassword->setText(QString::fromStdString(password));
        dialog->OnLogin();
        // A successful login closes the dialog by itself, a refused one leaves it open. It is then
        // rejected here, as the command would otherwise wait in the dialog's loop forever.
        if (dialog->isVisible())
            dialog->reject();
    });
}

TEST_F(ParamEditTest, TheAdministratorLoginGatesTheEditsAndEndsWithThePage) {
    // Opened without administrator rights, so the gate is active. The accepted names and the
    // password are then set in sys, where the login dialog compares them.
    openAs(false);
    sys.m_strLoginUser = "tirvu";
    sys.m_strLoginPsw = "tirvu";
    sys.m_strLoginDriveUser = "moskel";
    view()->m_List->m_RClickParam = record("F0100");
    answerLogin("tirvu", "wrong");
    view()->OnCommand(paracmd::kDeleteCode);
    // After the refused login neither the flag nor the database may have changed. No answer was
    // queued for a confirmation, as the command must not get that far.
    EXPECT_EQ(sys.m_bAdminLogin, 0);
    EXPECT_EQ(count("select count(*) from parameter where NUM='F0100'"), "1");
    EXPECT_EQ(box(), LoadLangString("IDS_DlgParamUserLogin_3"));

    answerLogin("tirvu", "tirvu");
    // Two boxes follow each other: the login's success message takes Ok, then the deletion's
    // question takes Yes. The order of the answers has to match.
    ui->answerBoxes({MsgAnswer::Ok, MsgAnswer::Yes});
    view()->OnCommand(paracmd::kDeleteCode);
    EXPECT_EQ(sys.m_bAdminLogin, 1);
    EXPECT_EQ(count("select count(*) from parameter where NUM='F0100'"), "0");

    // Destroying the frame takes the page with it, and the administrator flag in sys, which lives
    // longer, has to be cleared on the way.
    frame.reset();
    EXPECT_EQ(sys.m_bAdminLogin, 0);
}

// The rename's edit box while it is open.
QLineEdit* renameEditor(CParaView* view) {
    // The search covers nested children, since the editor belongs to the tree's viewport and not
    // to the tree itself. It gives null when no editor is open, so callers assert on it.
    return view->m_Tree->findChild<QLineEdit*>();
}

TEST_F(ParamEditTest, RenamingAGroupStoresTheNameExactlyAndSelectsItForTyping) {
    openAs(true);
    select(TreeItemKind::Group, "F01");
    const std::string oldLabel = item(TreeItemKind::Group, "F01")->text(0).toStdString();
    view()->OnCommand(paracmd::kRenameGroup);
    QLineEdit* edit = renameEditor(view());
    ASSERT_NE(edit, nullptr);
    // Only the name is selected, so typing replaces it and leaves the group prefix alone. A
    // changed prefix would be refused.
    EXPECT_EQ(edit->selectedText().toStdString(), nameOfLabel(oldLabel));
    // The apostrophe would end a text literal in SQL if it were pasted in unescaped, so this name
    // also checks how the value is stored.
    const std::string label = groupOfLabel(oldLabel) + ": It's mine";
    edit->setText(QString::fromStdString(label));
    // Emitting the two signals does what Enter does in the editor. commitData comes first because
    // it hands the text to the item, and closeEditor then ends the edit.
    QAbstractItemDelegate* delegate = view()->m_Tree->itemDelegate();
    emit delegate->commitData(edit);
    emit delegate->closeEditor(edit);
    // The table holds the bare name without the group prefix, while the tree item shows prefix and
    // name together.
    EXPECT_EQ(query(dbPath(), "select GroupName from groups where GroupNO='F01'"),
              std::vector<std::string>{"It's mine"});
    EXPECT_EQ(item(TreeItemKind::Group, "F01")->text(0).toStdString(), label);
    EXPECT_EQ(box(), "It's mine");
}

// One way a rename can end without effect. The statement in sqlFirst runs before the page loads,
// which lets a case prepare a database that refuses the update.
struct RenameCase {
    const char* what;
    const char* newName; // after the label's group prefix; null: Escape
    const char* sqlFirst;
    const char* box; // language key of the box shown, or empty
};

// ParamEditTest is already a gtest Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base and make the class ambiguous.
class RenameRefusalTest : public ParamEditTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameRefusalTest, KeepsTheOldLabelAndTheDatabase) {
    const RenameCase& c = GetParam();
    openAs(true, c.sqlFirst);
    select(TreeItemKind::Group, "F01");
    const std::string oldLabel = item(TreeItemKind::Group, "F01")->text(0).toStdString();
    const auto stored = query(dbPath(), "select GroupName from groups where GroupNO='F01'");
    view()->OnCommand(paracmd::kRenameGroup);
    QLineEdit* edit = renameEditor(view());
    ASSERT_NE(edit, nullptr);
    QAbstractItemDelegate* delegate = view()->m_Tree->itemDelegate();
    if (c.newName) {
        // A name starting with F02 is used as the whole label, to change the group number. Others
        // get the old prefix of five characters, so refused becomes F01: refused, and an empty
        // name leaves just the prefix. Cutting by bytes works here because the English prefix is
        // plain ASCII.
        const std::string text =
            std::string(c.newName).rfind("F02", 0) == 0 ? c.newName : oldLabel.substr(0, 5) + c.newName;
        edit->setText(QString::fromStdString(text));
        emit delegate->commitData(edit);
        emit delegate->closeEditor(edit);
    } else {
        // Escape closes the editor without commitData, so the text typed here must not reach the
        // item.
        edit->setText("F01: typed then cancelled");
        emit delegate->closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
    }
    EXPECT_EQ(item(TreeItemKind::Group, "F01")->text(0).toStdString(), oldLabel);
    EXPECT_EQ(query(dbPath(), "select GroupName from groups where GroupNO='F01'"), stored);
    // An empty key means that this case makes no statement about boxes. Otherwise only the start
    // is compared, so the shown text may go on after the translated sentence.
    if (*c.box) {
        EXPECT_EQ(box().rfind(LoadLangString(c.box), 0), 0u) << box();
    }
    // The item may be editable only while the rename runs. If the flag stayed set after a refusal,
    // the tree itself could open an editor without the command.
    EXPECT_FALSE(item(TreeItemKind::Group, "F01")->flags() & Qt::ItemIsEditable);
}

// The trigger aborts each update of the groups table, so the last case passes the label checks and
// fails only in the database. The tree must then go back to the stored name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameRefusalTest,
    ::testing::Values(
        RenameCase{"escape", nullptr, "", ""},
        RenameCase{"group changed", "F02: other", "", "IDS_ParaView_81"},
        RenameCase{"no name", "", "", "IDS_ParaView_82"},
        RenameCase{"statement fails", "refused",
                   "CREATE TRIGGER no_rename BEFORE UPDATE ON GROUPS BEGIN SELECT RAISE(ABORT, 'no'); END;",
                   ""}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in a case name, so group changed
        // becomes group_changed.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(ParamEditTest, TheCustomGroupAddsEachCodeOnceAndTellsThePageWhenItCloses) {
    openAs(false);
    // The custom group is emptied in the file and then reloaded, because the dialog works from the
    // codes in sys and would otherwise still list the delivered ones.
    execOnDatabase(dbPath(), "delete from CUSTOMS");
    reloadTables(sys, kReloadCustoms);
    // Held by pointer because the end of the dialog is part of the test: its destruction is what
    // makes the page show the custom group.
    auto dialog = std::make_unique<CDlgParamCustom>(sys, view());
    ReportList* all = dialog->m_ListAll;
    ASSERT_EQ(all->GetItemCount(), int(sys.m_ParamList.size()));

    // A short search selects rows but adds nothing until a row is clicked.
    dialog->m_editSearch->setText("F010");
    // The search did select rows, so the zero below comes from the missing click and not from an
    // empty selection.
    EXPECT_FALSE(all->GetSelectedItems().empty());
    dialog->OnAdd();
    EXPECT_EQ(count("select count(*) from CUSTOMS"), "0");

    // A whole code is enough.
    dialog->m_editSearch->setText("F0102");
    ASSERT_EQ(all->GetSelectedItems().size(), 1u);
    dialog->OnAdd();
    EXPECT_EQ(query(dbPath(), "select NUM from CUSTOMS"), std::vector<std::string>{"F0102"});
    // The list of custom codes is filled together with the table: its column 1 holds the name
    // belonging to the code.
    EXPECT_EQ(dialog->m_ListCustom->GetItemText(0, 1), record("F0102").Name);

    // F0102 is already in the group when all codes are added. The total and the distinct count
    // both have to equal the table's size; a second F0102 would raise only the total.
    dialog->OnAddAll();
    EXPECT_EQ(count("select count(*) from CUSTOMS"), std::to_string(sys.m_ParamList.size()));
    EXPECT_EQ(count("select count(distinct NUM) from CUSTOMS"), std::to_string(sys.m_ParamList.size()));
    EXPECT_EQ(dialog->m_ListCustom->GetItemCount(), int(sys.m_ParamList.size()));

    // Delete takes the selected rows once a row was clicked; a click past the end is no click.
    dialog->m_ListCustom->SetItemSelected(0, true);
    // Rows count from 0, so the item count is the first index past the end. Row 0 is selected at
    // this point, but without a valid click the deletion must leave it.
    dialog->OnRightClicked(dialog->m_ListCustom->GetItemCount());
    dialog->OnDelete();
    EXPECT_EQ(count("select count(*) from CUSTOMS where NUM='F0102'"), "1");
    // Row 0 is F0102, the code that was added first, and now the click is a valid one.
    dialog->OnRightClicked(0);
    dialog->OnDelete();
    EXPECT_EQ(count("select count(*) from CUSTOMS where NUM='F0102'"), "0");

    dialog->OnRemoveAll();
    EXPECT_EQ(count("select count(*) from CUSTOMS"), "0");
    // The codes in memory are cleared along with the table; the page would otherwise keep showing
    // a group that no longer has rows.
    EXPECT_TRUE(sys.m_CustomCodes.empty());

    dialog->m_editSearch->setText("F0101");
    dialog->OnAdd();
    // Closing the dialog switches the page to the custom view, although it was showing something
    // else while the dialog was open.
    dialog.reset();
    EXPECT_EQ(view()->Shown().kind, ParaViewKind::Custom);
    EXPECT_EQ(column(1), std::vector<std::string>{"F0101"});
}

// The SQL of a case changes the shape of the parameter table before it is loaded, so one save
// routine is tried against both sets of columns.
struct NewCodeCase {
    const char* what;
    const char* sqlFirst;
};

class NewCodeTest : public ParamEditTest, public ::testing::WithParamInterface<NewCodeCase> {};

TEST_P(NewCodeTest, ANewCodeOfAMissingGroupCreatesTheGroupAndTakesTheTemplatesOptions) {
    // Group F05 is removed with its codes first, so the save has to create the group row as well
    // as the code.
    openAs(true,
           std::string("delete from parameter where GroupNO='F05'; delete from groups where GroupNO='F05';") +
               GetParam().sqlFirst);
    // The mode flag is set before the dialog is built, as the dialog takes its mode from the page:
    // 1 adds a code, 0 edits the right-clicked one.
    view()->m_bAddCode = 1;
    CDlgParamNewFunction dialog(sys, view());
    // The template supplies the fields not typed below, among them the input kind and the options
    // of F0100.
    dialog.OnTemplatePicked("F0100");
    dialog.SetDlgItemText(CDlgParamNewFunction::IDC_CODE, "f0512");
    dialog.SetDlgItemText(CDlgParamNewFunction::IDC_NAME, "Tom's mode");
    dialog.SetDlgItemText(CDlgParamNewFunction::IDC_GROUP_NAME, "Extras 'n' more");
    dialog.OnSave();
    EXPECT_EQ(box(), "F0512" + LoadLangString("IDS_DlgParamNewFunction_15"));
    // Each row comes back as one string with its fields joined by a bar. The address 1292 is
    // 0x050C, that is 5 * 256 + 12, and the input kind 1 comes from the template.
    EXPECT_EQ(query(dbPath(), "select GroupNO, Name, Address, Input from parameter where NUM='F0512'"),
              std::vector<std::string>{"F05|Tom's mode|1292|1"});
    EXPECT_EQ(query(dbPath(), "select GroupName from groups where GroupNO='F05'"),
              std::vector<std::string>{"Extras 'n' more"});
    // Both queries sort by value, so the copied options can be compared row by row whatever order
    // they were inserted in.
    EXPECT_EQ(query(dbPath(), "select VALUE, DESCRIPTION from selects where NUM='F0512' order by VALUE"),
              query(dbPath(), "select VALUE, DESCRIPTION from selects where NUM='F0100' order by VALUE"));
    EXPECT_NE(item(TreeItemKind::Group, "F05"), nullptr);
    EXPECT_EQ(view()->Shown().key, "F05");
    EXPECT_EQ(column(1), std::vector<std::string>{"F0512"});
}

// The second case adds a column Rw to the table. An insert that listed its values by position for
// one shape of the table would fail on the other.
INSTANTIATE_TEST_SUITE_P(Tables, NewCodeTest,
                         ::testing::Values(NewCodeCase{"plain", ""},
                                           NewCodeCase{"withRw",
                                                       "ALTER TABLE parameter ADD COLUMN Rw INTEGER;"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The editor shows an unsigned 32-bit code's limits and values above 2147483647 unsigned, as the
// parameter page does, the minimum too.
TEST_F(ParamEditTest, TheEditorShowsAnUnsigned32BitMinimumUnsigned) {
    openAs(true);
    view()->m_bAddCode = 0;
    // The record is a copy and is changed only in memory. Input 0 makes it a plain number, so the
    // boxes show its limits as digits.
    CDBPARAMETER code = record("F0100");
    code.Width = 32;
    code.Sign = 0;
    code.Input = 0;
    // The limits are kept as signed 32-bit patterns: INT32_MIN is 0x80000000 and reads unsigned as
    // 2147483648, and -1 is 0xFFFFFFFF and reads as 4294967295.
    code.Min = INT32_MIN;
    code.Max = -1;
    code.CurValue = -1;
    view()->m_List->m_RClickParam = code;
    CDlgParamNewFunction dialog(sys, view());
    EXPECT_EQ(dialog.GetDlgItemText(CDlgParamNewFunction::IDC_MIN), "2147483648");
    EXPECT_EQ(dialog.GetDlgItemText(CDlgParamNewFunction::IDC_MAX), "4294967295");
    EXPECT_EQ(dialog.GetDlgItemText(CDlgParamNewFunction::IDC_SET), "4294967295");
}

TEST_F(ParamEditTest, EditingACodeUpdatesItsRowAndItsOptionsByValueOnly) {
    openAs(true);
    view()->m_bAddCode = 0;
    view()->m_List->m_RClickParam = record("F0100");
    CDlgParamNewFunction dialog(sys, view());
    EXPECT_EQ(dialog.GetDlgItemText(CDlgParamNewFunction::IDC_CODE), "F0100");
    // Only the unit is changed, with an apostrophe in it, and the save has to write it unaltered.
    dialog.SetDlgItemText(CDlgParamNewFunction::IDC_UNIT, "it's");
    dialog.OnSave();
    EXPECT_EQ(query(dbPath(), "select Unit from parameter where NUM='F0100'"),
              std::vector<std::string>{"it's"});

    // The options of the whole table are counted, not just those of F0100, so a deletion that
    // reaches other codes is noticed.
    const std::string options = count("select count(*) from selects");
    // Placed in a condition as it stands, this text would be true for each row. The value box must
    // be read as a number, and since this is none, nothing may be deleted.
    dialog.SetDlgItemText(CDlgParamNewFunction::IDC_OPTION_VALUE, "1 or 1=1");
    dialog.OnDeleteOption();
    EXPECT_EQ(count("select count(*) from selects"), options);
    EXPECT_EQ(box(), "1 or 1=1" + LoadLangString("IDS_DlgParamNewFunction_45"));

    // Picking a line loads its value 1 into the boxes, and the new text typed next then belongs to
    // that value.
    dialog.OnOptionPicked("[1]->x");
    dialog.SetDlgItemText(CDlgParamNewFunction::IDC_OPTION_TEXT, "Bob's choice");
    // Value 1 already exists, so the editor asks before it replaces the text. Yes turns the
    // addition into an update of that row.
    ui->answerBoxes({MsgAnswer::Yes});
    dialog.OnAddOption();
    EXPECT_EQ(query(dbPath(), "select DESCRIPTION from selects where NUM='F0100' and VALUE=1"),
              std::vector<std::string>{"Bob's choice"});
    // The dialog's own record has to follow the database, since the editor goes on working with it
    // after the change.
    EXPECT_EQ(dialog.m_Param.Options.at(1).DESCRIPTION, "Bob's choice");

    dialog.SetDlgItemText(CDlgParamNewFunction::IDC_OPTION_VALUE, "1");
    dialog.OnDeleteOption();
    EXPECT_EQ(count("select count(*) from selects where NUM='F0100' and VALUE=1"), "0");
}

TEST_F(ParamEditTest, AfterAnEditTicksWriteTheSetValuesThePageStillShows) {
    openAs(true);
    connect();
    select(TreeItemKind::Group, "F01");
    CParaView* page = view();
    std::vector<std::string> values;
    // The minimum is used as the set value because it lies in the record's range by definition, so
    // the write has no reason to refuse it.
    for (int row = 0; row < 3; ++row) {
        // Set values typed into three ticked rows, each its record's minimum.
        CDBPARAMETER r = record(page->m_List->GetItemText(row, 1));
        r.ValueText = std::to_string(r.Min);
        values.push_back(r.ValueText);
        page->m_List->UpdateParam(r);
        page->m_List->SetCheck(row);
        // The ticked records are kept in a list of the class, apart from the rows. That list has
        // to stay in step with the rows when the table is reloaded after the edit.
        CMyListCtrl::AddCheckedParam(r);
    }
    page->m_bAddCode = 0;
    page->m_List->m_RClickParam = record("F0105");
    {
        // The dialog lives in a block of its own, so it is gone before the page is used again.
        CDlgParamNewFunction dialog(sys, page);
        dialog.SetDlgItemText(CDlgParamNewFunction::IDC_UNIT, "mm");
        dialog.OnSave();
    }
    // Column 3 holds the set values. Only the first three rows were typed into, so the rest is cut
    // off before comparing.
    std::vector<std::string> shown = column(3);
    shown.resize(3);
    EXPECT_EQ(shown, values);

    link.drive.clearRequests();
    // The transfer dialog would wait for the user when it is done, so this closes it. The returned
    // object is kept in a variable to hold it until the write has run.
    auto closer = onFinishedTransfers([](ParamTransferDlg* transfer) { transfer->OnCancel(); });
    page->OnWriteChecked();
    std::vector<std::string> written;
    // Function 0x06 writes one register. The word is turned into a signed number, so a minimum of
    // -5 sent as 0xFFFB compares equal to the text -5.
    for (const Request& r : traffic())
        if (r.function == 0x06)
            written.push_back(std::to_string(int16_t(r.word)));
    EXPECT_EQ(written, values) << "each ticked row writes the set value it shows";
}

TEST_F(ParamEditTest, AfterACodeEditItsGroupIsSelectedAndFollowsTheDriveWithinTwoTicks) {
    openAs(true);
    connect();
    select(TreeItemKind::Group, "F01");
    CParaView* page = view();
    page->m_bAddCode = 0;
    page->m_List->m_RClickParam = record("F0105");
    {
        CDlgParamNewFunction dialog(sys, page);
        dialog.SetDlgItemText(CDlgParamNewFunction::IDC_UNIT, "mm");
        dialog.OnSave();
    }
    ASSERT_NE(page->m_Tree->currentItem(), nullptr);
    EXPECT_EQ(CParaView::ItemData(page->m_Tree->currentItem()).groupNo, "F01");

    // Every plain row of the group, changed behind the page's back.
    std::vector<std::pair<int, std::string>> changed;
    for (int row = 0; row < page->m_List->GetItemCount(); ++row) {
        const CDBPARAMETER r = record(page->m_List->GetItemText(row, 1));
        // Options are shown as text and wider records need more than one register, so neither can
        // be compared with a single number set below.
        if (r.Input != 0 || r.Width != 16)
            continue;
        // The value depends on the row, so a value shown in the wrong row is noticed: with minimum
        // 0, row 2 gets 3. It lies above the minimum and is never 0.
        const int value = static_cast<int>(std::max<long long>(r.Min, 0)) + row + 1;
        link.drive.setReg(static_cast<unsigned>(r.Address), static_cast<std::uint16_t>(value));
        changed.emplace_back(row, std::to_string(value));
    }
    // Without a plain row in the group the loop at the end would check nothing and still pass.
    ASSERT_FALSE(changed.empty());
    // The main frame's tick refreshes the page twice.
    page->RefreshSelectedGroup();
    page->RefreshSelectedGroup();
    for (const auto& [row, value] : changed)
        EXPECT_EQ(page->m_List->GetItemText(row, 4), value) << page->m_List->GetItemText(row, 1);
}

TEST_F(ParamEditTest, TheLastOptionOfACodeStays) {
    // Only option 0 of F0101 is left before the page loads, so the deletion below meets the last
    // one.
    openAs(true, "delete from selects where NUM='F0101' and VALUE<>0;");
    view()->m_bAddCode = 0;
    view()->m_List->m_RClickParam = record("F0101");
    CDlgParamNewFunction dialog(sys, view());
    dialog.SetDlgItemText(CDlgParamNewFunction::IDC_OPTION_VALUE, "0");
    dialog.OnDeleteOption();
    EXPECT_EQ(count("select count(*) from selects where NUM='F0101'"), "1");
    EXPECT_EQ(box(), LoadLangString("IDS_DlgParamNewFunction_44"));
}

// ---- logins ----

class DriveLoginTest : public ParamEditTest {
protected:
    DriveLoginTest() : ParamEditTest() {}
    // The base prepares sys first, then the accepted logins are set and the drive is connected.
    // The drive starts locked, so the drive user needs a password unless a test lifts the lock.
    void SetUp() override {
        ParamEditTest::SetUp();
        sys.m_strLoginUser = "tirvu";
        sys.m_strLoginPsw = "tirvu";
        sys.m_strLoginDriveUser = "moskel";
        connect();
        link.drive.setWriteLock(true);
    }
    std::string login(const std::string& user, const std::string& password) {
        CDlgParamUserLogin dialog(sys);
        dialog.m_editUser->setText(QString::fromStdString(user));
        dialog.m_editPassword->setText(QString::fromStdString(password));
        // The requests are cleared directly before each login, so traffic() afterwards shows the
        // last attempt alone. The dialog is never shown; OnLogin runs directly and its last box is
        // the result.
        link.drive.clearRequests();
        dialog.OnLogin();
        return box();
    }
};

TEST_F(DriveLoginTest, TheDriveUserReadsTheLockAndWritesThePasswordOnce) {
    EXPECT_EQ(login("moskel", "0"), LoadLangString("IDS_DlgParamUserLogin_1"));
    // First one register is read at 0x3D16 to learn whether the drive is locked, then the password
    // 0 is written to 0x0C07. An exact match also rules out repeated requests.
    EXPECT_EQ(traffic(), (std::vector<Request>{{0x03, 0x3D16, 1}, {0x06, 0x0C07, 0}}));
    EXPECT_EQ(sys.m_bDriveUserLogin, 1);
    EXPECT_EQ(sys.m_nDrivePassword, 0);
    // The two logins are separate flags: the drive user does not become administrator.
    EXPECT_EQ(sys.m_bAdminLogin, 0);
}

TEST_F(DriveLoginTest, TextThatIsNoNumberSendsNothing) {
    EXPECT_EQ(login("moskel", "abc"), LoadLangString("IDS_DlgParamUserLogin_6"));
    EXPECT_TRUE(traffic().empty());
    EXPECT_EQ(sys.m_bDriveUserLogin, 0);
}

TEST_F(DriveLoginTest, ALockedPasswordShowsItsOwnMessage) {
    EXPECT_EQ(login("moskel", "77"), LoadLangString("IDS_DlgParamUserLogin_3"));
    EXPECT_EQ(login("moskel", "77"), LoadLangString("IDS_DlgParamUserLogin_3"));
    // The same wrong password gets the ordinary message twice. On the third try the drive has
    // locked the password, and the user has to be told that instead.
    EXPECT_EQ(login("moskel", "77"), LoadLangString("IDS_SysParam_27"));
    EXPECT_EQ(traffic().size(), 2u); // one read, one write: no retries
    EXPECT_EQ(sys.m_bDriveUserLogin, 0);
}

TEST_F(DriveLoginTest, AnUnlockedDriveNeedsNoPasswordAndTheAdministratorNeedsNoDrive) {
    link.drive.setWriteLock(false);
    EXPECT_EQ(login("moskel", "0"), LoadLangString("IDS_DlgParamUserLogin_5"));
    // One request means that the lock was read and no password was written.
    EXPECT_EQ(traffic().size(), 1u);
    EXPECT_EQ(login("tirvu", "tirvu"), LoadLangString("IDS_DlgParamUserLogin_1"));
    EXPECT_TRUE(traffic().empty());
    EXPECT_EQ(sys.m_bAdminLogin, 1);
    // The password is valid but the user is neither of the two known names, so it gets the same
    // message as a wrong password.
    EXPECT_EQ(login("nobody", "tirvu"), LoadLangString("IDS_DlgParamUserLogin_3"));
}

TEST_F(LinkCommandsTest, TheMainFramesLoginCommandLogsTheAdministratorIn) {
    sys.m_strLoginUser = "tirvu";
    sys.m_strLoginPsw = "secret";
    std::string shownUser;
    // Capturing by reference works because the command below returns only after the dialog has
    // closed, while the locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CDlgParamUserLogin*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The user box is read before anything is typed, to show that the dialog fills in the
        // configured user. Only the password is entered here.
        shownUser = dialog->m_editUser->text().toStdString();
        dialog->m_editPassword->setText("secret");
        dialog->OnLogin();
        if (dialog->isVisible())
            dialog->reject();
    });
    frame->OnCommand(kCmdUserLogin);
    EXPECT_EQ(shownUser, "tirvu");
    EXPECT_EQ(sys.m_bAdminLogin, 1);
    EXPECT_TRUE(link->drive.requests().empty());
}

// ---- pictures ----

class EditDialogPictures : public ParaPageFixture, public ::testing::TestWithParam<const char*> {};

TEST_P(EditDialogPictures, RenderInTheLanguage) {
    prepare(GetParam());
    load(kDb, false, true);
    open();
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    const std::string lang = GetParam();

    // The user is set before the dialog is built, so that the picture shows the box filled in.
    sys.m_strLoginUser = "tirvu";
    CDlgParamUserLogin login(sys);
    login.show();
    EXPECT_TRUE(platform::ui::renderToPng(&login, dir + "/DlgParamUserLogin_" + lang + ".png"));

    auto custom = std::make_unique<CDlgParamCustom>(sys, view());
    custom->show();
    // One code is added so that the picture shows a row in the custom list too.
    custom->m_editSearch->setText("F0102");
    custom->OnAdd();
    EXPECT_TRUE(platform::ui::renderToPng(custom.get(), dir + "/DlgParamCustom_" + lang + ".png"));
    // The dialog changes the page when it goes, so it is destroyed before the page is set up for
    // the next pictures.
    custom.reset();

    view()->m_bAddCode = 1;
    CDlgParamNewFunction add(sys, view());
    add.show();
    EXPECT_TRUE(platform::ui::renderToPng(&add, dir + "/DlgParamNewFunction_add_" + lang + ".png"));
    view()->m_bAddCode = 0;
    // The first record is only a fallback; the loop replaces it with F0100, a code with options,
    // if the table has it.
    view()->m_List->m_RClickParam = sys.m_ParamList.front();
    for (const CDBPARAMETER& r : sys.m_ParamList)
        if (r.NUM == "F0100")
            view()->m_List->m_RClickParam = r;
    CDlgParamNewFunction edit(sys, view());
    edit.show();
    EXPECT_TRUE(platform::ui::renderToPng(&edit, dir + "/DlgParamNewFunction_edit_" + lang + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, EditDialogPictures,
                         ::testing::Values("ChineseS", "ChineseT", "EnglishUS"));

// A database edited into thousands of impossible rows (minimum above maximum) gives one message
// that a 1366x768 screen holds whole, its OK button on it, in every language.
class RefusedRowsBox : public ParaPageFixture, public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedRowsBox, FitsTheScreen) {
    prepare(GetParam());
    // One transaction around the 3000 inserts spares the database a commit for each row.
    std::string rows = "BEGIN;";
    // The codes run from H10000 to H12999 and the addresses upwards from 0x2000, so no two rows
    // clash with each other. The values 5 and 9 are the limits that contradict one another.
    for (int i = 0; i < 3000; ++i)
        rows += "INSERT INTO parameter VALUES ('H" + std::to_string(10000 + i) + "','F01','x'," +
                std::to_string(0x2000 + i) + ",0,0,5,9,'',0,16,0);";
    execOnDatabase(program.path() + "data/" + kDb, rows + "COMMIT;");
    sys.m_strDbFile = kDb;
    sys.OpenAndLoadDatabase(false);
    // Exactly one box may appear for the 3000 refused rows. The ASSERT also guards the access to
    // the first call below.
    ASSERT_EQ(ui->calls().size(), 1u);
    const ScriptedUserInterface::Call call = ui->calls()[0];
    // The scripted interface only records calls, so a real message box is built from the recorded
    // text, caption, buttons and icon in order to have something to measure.
    const std::unique_ptr<QMessageBox> box =
        platform::ui::createMessageBox({call.text, call.caption, call.buttons, call.icon});
    box->show();
    // The size is taken after show, when the layout has adapted the box to its text.
    const QSize size = box->size();
    EXPECT_LE(size.width(), 1366);
    EXPECT_LE(size.height(), 768 - 40); // the task bar's share
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::ui::renderToPng(box.get(), dir + "/RefusedRowsBox_" + std::string(GetParam()) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, RefusedRowsBox, ::testing::Values("ChineseS", "ChineseT", "EnglishUS"));

} // namespace
