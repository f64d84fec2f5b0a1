// The object dictionary page offscreen on the delivered bus database: its tree and rows, editing
// and ticking two sub-indices of one index, read results, the object memory buttons against the
// simulated drive, the group edits, and pictures in the three languages.

#include "ParaPageFixture.h"
#include "ParamDbFixture.h"
#include "TransferScript.h"

#include "CDlgParamCustom.h"
#include "CDlgParamNewFunction.h"
#include "CParaObjFrame.h"
#include "CParaObjView.h"
#include "LangText.h"

#include "platform/ui/WindowText.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

using platform::MsgAnswer;

namespace {

constexpr const char* kBusDb = "KX670B6_Params.mdb";

// Delivers a left-button event synchronously; the handler has run when this returns. The position
// is in the target's own coordinates, so for a list the target must be its viewport, which is
// where item views receive the mouse.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& pos) {
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Sends the press alone, without a release or modifiers, which is enough to end an edit with
// Return.
void pressKey(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The six-axis model that matches the bus database, with a reset that takes no time.
drivesim::Config busDrive() {
    drivesim::Config c = modelDrive("KX670B", 6);
    c.softResetMs = 0;
    return c;
}

// Opens the real page on a program prepared in a temporary state. A test calls start first and
// then connect if it needs the drive; tests that must change the database before it is loaded do
// the steps of start themselves.
class ObjPage : public ParaPageFixture, public ::testing::Test {
protected:
    ObjPage() : ParaPageFixture(busDrive()) {}

    void start(const std::string& language = "EnglishUS", const std::string& db = kBusDb,
               bool admin = false) {
        // The order matters: the database file must be in place before it is loaded, and the
        // object groups must be loaded before the frame is built, because its view fills the tree
        // from them.
        prepare(language);
        load(db, true, admin);
        ASSERT_EQ(sys.LoadObjGroups(), 1);
        objFrame = std::make_unique<CParaObjFrame>();
        // Size and visibility give the rows real positions, which typeValue needs for its double
        // click.
        objFrame->resize(1200, 700);
        objFrame->show();
    }
    CParaObjView* page() const { return objFrame->View(); }
    std::string dbPath() const { return program.path() + "data/" + kBusDb; }

    // The tree item of a group, or null.
    QTreeWidgetItem* groupItem(const std::string& group) const {
        QTreeWidgetItem* root = page()->m_hRootItem;
        // A missing root ends the loop at once, so the function returns null instead of following
        // it.
        for (int i = 0; root && i < root->childCount(); ++i)
            if (CParaObjView::ItemGroup(root->child(i)) == group)
                return root->child(i);
        return nullptr;
    }
    std::string groupOf(const std::string& index, int sub) const {
        // When the object is missing, findObjectRow returns -1, which turns into a huge index; at
        // then throws and the test fails instead of reading outside the list.
        return sys.m_ObjParamList.at(size_t(findObjectRow(sys.m_ObjParamList, index, sub))).GroupNO;
    }
    // The list row of an object, or -1.
    int rowOf(const std::string& index, int sub) const {
        CMyListCtrlObj* list = page()->m_List;
        // Goes by the texts the list shows, index and sub-index, so it finds a row just when its
        // group is the one displayed.
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 1) == index && list->GetItemText(row, 2) == std::to_string(sub))
                return row;
        return -1;
    }
    void typeValue(int row, const std::string& text) {
        CMyListCtrlObj* list = page()->m_List;
        // Scrolls first, because the click below needs the cell's rectangle within the visible
        // viewport.
        list->scrollTo(list->model()->index(row, 4));
        sendMouse(list->viewport(), QEvent::MouseButtonDblClick, list->GetSubItemRect(row, 4).center());
        // The double click must have opened the editor. A failed ASSERT leaves this helper but not
        // the test that called it.
        ASSERT_TRUE(list->m_Edit && !list->m_Edit->isHidden());
        list->m_Edit->setText(QString::fromStdString(text));
        // Return commits the text. The events that follow from it are processed before the caller
        // looks at the result.
        pressKey(list->m_Edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    const CDBPARAMETER& ticked(const std::string& index, int sub) const {
        // The reference points into the list of ticked objects, so take what is needed from it
        // before a tick is added or removed.
        return sys.m_CheckedObjects.at(size_t(findObjectRow(sys.m_CheckedObjects, index, sub)));
    }

    // As a member of the derived class it is destroyed before the fixture it was built on, so the
    // page never outlives the program state below it.
    std::unique_ptr<CParaObjFrame> objFrame;
};

TEST_F(ObjPage, TheTreeHoldsTheObjectGroupsAndTheFirstGroupIsShown) {
    start();
    ASSERT_FALSE(sys.m_ObjGroupList.empty());
    EXPECT_EQ(page()->m_hRootItem->text(0).toStdString(), objRootLabel());
    EXPECT_EQ(page()->m_hRootItem->childCount(), int(sys.m_ObjGroupList.size()));
    const CGroupsVal& first = sys.m_ObjGroupList.front();
    EXPECT_EQ(page()->m_hRootItem->child(0)->text(0).toStdString(), first.GroupNO + first.GroupName);
    CMyListCtrlObj* list = page()->m_List;
    ASSERT_GT(list->GetItemCount(), 0);
    // Looks up each displayed row in the object table, which shows that no row of another group
    // slipped into the list.
    for (int row = 0; row < list->GetItemCount(); ++row)
        EXPECT_EQ(groupOf(list->GetItemText(row, 1), std::stoi(list->GetItemText(row, 2))), first.GroupNO);
}

TEST_F(ObjPage, AnEmptyObjectTableGivesTheRootAlone) {
    // This database has no object groups, yet loading them still returns 1: an empty table is no
    // failure.
    start("EnglishUS", "KX620B3_Params.mdb");
    EXPECT_EQ(page()->m_Tree->topLevelItemCount(), 1);
    EXPECT_EQ(page()->m_hRootItem->childCount(), 0);
    EXPECT_EQ(page()->m_List->GetItemCount(), 0);
    EXPECT_EQ(page()->ShowAll(), 0);
}

TEST_F(ObjPage, TwoSubIndicesOfOneIndexAreEditedTickedAndReadApart) {
    start();
    // Selecting the group that holds 607D brings both sub-indices into the list, or rowOf would
    // return -1.
    page()->m_Tree->setCurrentItem(groupItem(groupOf("607D", 2)));
    const int first = rowOf("607D", 1), second = rowOf("607D", 2);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    typeValue(second, "1234");
    CMyListCtrlObj* list = page()->m_List;
    // Committing a value ticks its row by itself, and just that one, although the other row has
    // the same index.
    EXPECT_TRUE(list->GetCheck(second));
    EXPECT_FALSE(list->GetCheck(first));
    ASSERT_EQ(sys.m_CheckedObjects.size(), 1u);
    EXPECT_EQ(ticked("607D", 2).CurValue, 1234);
    const auto inTable = [&](int sub) {
        return sys.m_ObjParamList[size_t(findObjectRow(sys.m_ObjParamList, "607D", sub))].CurValue;
    };
    // The typed value lands in three places: the list, the ticked entries and the program's object
    // table.
    EXPECT_EQ(inTable(2), 1234);
    EXPECT_NE(inTable(1), 1234);
    EXPECT_TRUE(page()->RowHighlighted(second));

    // A value beyond 32 bits is refused before it could wrap into the range.
    typeValue(first, "4294967296");
    EXPECT_FALSE(list->GetCheck(first));

    // Read results reach each sub-index; a value outside its limits is logged, not merged.
    list->SetCheck(first, true);
    // Both results have state 0 and so count as read: -7 for sub-index 1, and 99 for sub-index 2,
    // whose maximum is lowered to 50 below.
    sys.m_RunDataList = {{-7, 0, "607D", 1}, {99, 0, "607D", 2}};
    CDBPARAMETER narrow = sys.m_ObjParamList[size_t(findObjectRow(sys.m_ObjParamList, "607D", 2))];
    narrow.Max = 50;
    // The range check uses the list's own records, so the narrowed limit has to be put there and
    // not into the object table.
    list->m_Params[size_t(findObjectRow(list->m_Params, "607D", 2))] = narrow;
    // One of two results is merged: -7 fits, 99 is above 50.
    EXPECT_EQ(page()->ApplyReadValues(), 1);
    EXPECT_EQ(page()->ApplyReadValuesToTicked(), 1);
    page()->ShowTickedValues();
    EXPECT_EQ(list->GetItemText(first, 4), "-7");
    // The refused 99 is held by the ticked entry, yet the row goes on showing 1234.
    EXPECT_EQ(list->GetItemText(second, 4), "1234");
    EXPECT_EQ(ticked("607D", 2).CurValue, 99);
    const std::string message = FormatLangString("IDS_ParaView_73", std::string("607D"), narrow.Min, 50, 99);
    ASSERT_FALSE(ui->boxTexts().empty());
    EXPECT_EQ(ui->boxTexts().back(), message);
    std::ifstream log(program.path() + "Kestrion.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find(message), std::string::npos);
}

TEST_F(ObjPage, TicksComeBackWhenThePageIsOpenedAgainAndClosingEndsTheLogin) {
    start("EnglishUS", kBusDb, true);
    page()->m_List->SetCheck(0, true);
    const std::string index = page()->m_List->GetItemText(0, 1);
    // Destroying the frame closes the page. The ticks are kept in the program's list, not in the
    // page, which is how they outlive it.
    objFrame.reset();
    EXPECT_EQ(sys.m_bAdminLogin, 0);
    ASSERT_EQ(sys.m_CheckedObjects.size(), 1u);
    // The second page is built from the program's state alone, and must find the tick of row 0
    // there.
    objFrame = std::make_unique<CParaObjFrame>();
    EXPECT_TRUE(page()->m_List->GetCheck(0));
    EXPECT_EQ(page()->m_List->GetItemText(0, 1), index);
}

TEST_F(ObjPage, StoreAndRestoreButtonsTellTheOutcome) {
    start();
    connect();
    page()->OnCommand(objcmd::kStoreButton);
    ASSERT_FALSE(ui->boxTexts().empty());
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_ParaObjView_1"));
    page()->OnCommand(objcmd::kRestoreButton);
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_ParaObjView_2"));
    // Ten silences use up every attempt at writing the object memory, so the button must show the
    // failure text.
    link.drive.injectFault(drivesim::Fault::silence().onFunction(0xA6), 0, 10);
    page()->OnCommand(objcmd::kStoreButton);
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_ParaObjView_3"));
}

TEST_F(ObjPage, GroupDeleteAndRenameChangeOnlyTheObjectTables) {
    // Does the steps of start by hand, since the group of the same number has to be inserted after
    // the file is prepared and before it is loaded.
    prepare("EnglishUS");
    execOnDatabase(dbPath(), "insert into groups (GroupNO, GroupName) values ('O10', 'codes');");
    load(kBusDb, true, true);
    ASSERT_EQ(sys.LoadObjGroups(), 1);
    objFrame = std::make_unique<CParaObjFrame>();
    const int groups = page()->m_hRootItem->childCount();
    ASSERT_NE(groupItem("O10"), nullptr);

    page()->m_Tree->setCurrentItem(groupItem("O10"));
    // Stands in for the start of a label edit, which would remember the text before it is changed.
    page()->m_strOldLabel = groupItem("O10")->text(0).toStdString();
    // The edited label holds number and name together. The number O10 is cut off and the rest
    // stored as the name.
    EXPECT_EQ(page()->OnTreeEndLabelEdit("O10It's mine"), 1);
    EXPECT_EQ(query(dbPath(), "select GroupName from ObjGroups where GroupNO='O10'"),
              std::vector<std::string>{"It's mine"});
    EXPECT_EQ(query(dbPath(), "select GroupName from groups where GroupNO='O10'"),
              std::vector<std::string>{"codes"});
    // A label that no longer begins with the group's own number is refused, so an edit cannot
    // renumber a group.
    EXPECT_EQ(page()->OnTreeEndLabelEdit("O11other"), 0);
    // Moves the table out of the way, so that a correct label meets a failing statement; the edit
    // must then be refused as well.
    execOnDatabase(dbPath(), "alter table ObjGroups rename to Gone;");
    EXPECT_EQ(page()->OnTreeEndLabelEdit("O10refused"), 0);
    execOnDatabase(dbPath(), "alter table Gone rename to ObjGroups;");

    // The answer is queued before the command, because the question appears and is answered while
    // OnCommand runs.
    ui->answerBoxes({MsgAnswer::Yes});
    page()->OnCommand(objcmd::kDeleteGroup);
    EXPECT_EQ(query(dbPath(), "select count(*) from ObjParameter where GroupNO='O10'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(query(dbPath(), "select count(*) from groups where GroupNO='O10'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(page()->m_hRootItem->childCount(), groups - 1);
    EXPECT_EQ(groupItem("O10"), nullptr);
    // The deleted entries must leave the list's records too, not just the tree and the database.
    EXPECT_EQ(findObjectRow(page()->m_List->m_Params, "1010", 1), -1);
}

TEST_F(ObjPage, ReadAndWriteTheTickedSubIndicesThroughTheTransferDialogs) {
    start();
    connect();
    page()->m_Tree->setCurrentItem(groupItem(groupOf("607D", 1)));
    const int first = rowOf("607D", 1), second = rowOf("607D", 2);
    const int word = rowOf("6040", 0); // a 16-bit object
    // The object 6040 has to be in the same group as 607D, as all three rows are ticked in one
    // displayed list.
    ASSERT_GE(word, 0);
    CMyListCtrlObj* list = page()->m_List;
    for (int row : {first, second, word})
        list->SetCheck(row, true);
    // Sets values in the drive that differ in sign and size. The signed -100000 is stored as its
    // 32-bit pattern and must come back as "-100000".
    link.drive.defineObject(0x607D, 1, 32, std::uint32_t(-100000));
    link.drive.defineObject(0x607D, 2, 32, 200000);
    link.drive.defineObject(0x6040, 0, 16, 0x0F);
    link.drive.clearRequests();
    int transfers = 0;
    // Closes each transfer dialog once it has finished; otherwise the modal dialog would keep
    // OnCommand from returning. The script object must stay alive as long as transfers are
    // started.
    auto script = onFinishedTransfers([&](ParamTransferDlg* dlg) {
        ++transfers;
        dlg->OnCancel();
    });
    page()->OnCommand(objcmd::kReadButton);
    EXPECT_EQ(transfers, 1);
    EXPECT_EQ(list->GetItemText(first, 4), "-100000");
    EXPECT_EQ(list->GetItemText(second, 4), "200000");
    EXPECT_EQ(list->GetItemText(word, 4), "15");
    int reads = 0;
    for (const auto& f : askedOf(link.drive, sys.m_Port))
        reads += f.size() > 1 && f[1] == 0xA3;
    // One 0xA3 request for each ticked object, so a 32-bit object is fetched with a single request
    // and not word by word.
    EXPECT_EQ(reads, 3);

    // The values typed go out with 0xA6 and the drive holds them.
    typeValue(second, "4321");
    link.drive.clearRequests();
    page()->OnCommand(objcmd::kWriteButton);
    EXPECT_EQ(transfers, 2);
    EXPECT_EQ(link.drive.object(0x607D, 2), 4321u);
    EXPECT_EQ(link.drive.object(0x607D, 1), std::uint32_t(-100000));
    int writes = 0;
    for (const auto& f : askedOf(link.drive, sys.m_Port))
        writes += f.size() > 1 && f[1] == 0xA6;
    // All three ticked objects are written, not just the edited one. Sub-index 1 goes out with the
    // value read before, which is why the drive still holds -100000.
    EXPECT_EQ(writes, 3);

    // A locked drive without a drive-user login gets the guard and nothing is written.
    link.drive.setWriteLock(true);
    link.drive.clearRequests();
    page()->OnCommand(objcmd::kWriteButton);
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_ParaView_87"));
    // The count stays at two: the guard stops the command before a transfer dialog opens.
    EXPECT_EQ(transfers, 2);
}

// A typed value is read by the rule of every value text and sent as the row's register holds
// it: a signed 16-bit object's 65531 is -5, as on the parameter page and in a recipe.
TEST_F(ObjPage, ATypedValueIsReadByTheOneRuleOfValueTexts) {
    start();
    connect();
    // The typed text and the bit pattern expected in the drive. For a signed 16-bit object "65531"
    // means 65531 - 65536 = -5, so it gives the same 0xFFFB as "-5".
    const struct Case {
        const char* index;
        unsigned object;
        int sub, width, sign;
        const char* typed;
        std::uint32_t sent;
    } cases[] = {
        {"6040", 0x6040, 0, 16, 1, "65531", 0xFFFB},
        {"6040", 0x6040, 0, 16, 1, "-5", 0xFFFB},
        {"607D", 0x607D, 2, 32, 0, "4294967295", 0xFFFFFFFF},
        {"607D", 0x607D, 2, 32, 1, "-2147483648", 0x80000000},
    };
    int transfers = 0;
    auto script = onFinishedTransfers([&](ParamTransferDlg* dlg) {
        ++transfers;
        dlg->OnCancel();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        page()->m_Tree->setCurrentItem(groupItem(groupOf(c.index, c.sub)));
        const int row = rowOf(c.index, c.sub);
        ASSERT_GE(row, 0);
        CMyListCtrlObj* list = page()->m_List;
        // Limits that let every case through the range check.
        CDBPARAMETER& record = list->m_Params[size_t(findObjectRow(list->m_Params, c.index, c.sub))];
        // The width is checked and not set: the cases depend on the database declaring it as they
        // expect.
        ASSERT_EQ(record.Width, c.width);
        record.Sign = c.sign;
        record.Min = c.sign ? INT32_MIN : 0;
        // For an unsigned record -1 stands for 4294967295, the largest 32-bit value.
        record.Max = c.sign ? INT32_MAX : -1;
        // Starts the object at 7, which no case sends, so a write that never arrives cannot pass.
        link.drive.defineObject(c.object, unsigned(c.sub), c.width, 7);
        typeValue(row, c.typed);
        ASSERT_TRUE(list->GetCheck(row));
        page()->OnCommand(objcmd::kWriteButton);
        EXPECT_EQ(link.drive.object(c.object, unsigned(c.sub)), c.sent);
    }
    // Ticks of earlier cases remain, but each write command still opens a single dialog.
    EXPECT_EQ(transfers, int(std::size(cases)));
}

TEST_F(ObjPage, CtrlSevenOpensTheCustomGroupsAndCtrlEightTheCodeEditor) {
    start("EnglishUS", kBusDb, true);
    std::vector<std::string> opened;
    // Notes which dialog opened and rejects it at once; without that its modal loop would not end.
    ModalScript script([&](QWidget* modal) {
        if (dynamic_cast<CDlgParamCustom*>(modal))
            opened.push_back("custom");
        else if (dynamic_cast<CDlgParamNewFunction*>(modal))
            opened.push_back("editor");
        static_cast<QDialog*>(modal)->reject();
    });
    // Sends the command itself and no key press, so this covers what the commands open and not the
    // mapping of the keys.
    page()->SendMessage(platform::ui::WM_COMMAND, platform::ui::WPARAM(objcmd::kCustomGroups));
    // Queued ahead for a question that may come up while the editor command runs.
    ui->answerBoxes({MsgAnswer::No});
    page()->SendMessage(platform::ui::WM_COMMAND, platform::ui::WPARAM(objcmd::kEditFunctionCodes));
    EXPECT_EQ(opened, (std::vector<std::string>{"custom", "editor"}));
}

// Takes WithParamInterface and not TestWithParam, because ObjPage already derives from
// testing::Test and a second such base would be ambiguous.
class ObjPagePictures : public ObjPage, public ::testing::WithParamInterface<const char*> {};

TEST_P(ObjPagePictures, RenderOnlineInTheLanguage) {
    start(GetParam());
    connect();
    page()->m_List->SetCheck(0, true);
    // Headings fit their columns.
    QHeaderView* header = page()->m_List->horizontalHeader();
    for (int col = 0; col < 9; ++col) {
        const QString heading = page()->m_List->model()->headerData(col, Qt::Horizontal).toString();
        // Eight pixels are added to the text's width, so a heading must fit with some margin in
        // every language.
        EXPECT_LE(header->fontMetrics().horizontalAdvance(heading) + 8, header->sectionSize(col))
            << heading.toStdString();
    }
    // Online, reading and writing are enabled on the toolbar.
    objFrame->UpdateToolBarStates();
    EXPECT_TRUE(objFrame->ToolAction(objcmd::kReadChecked)->isEnabled());
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    // The language becomes part of the file name, as in ObjPage_EnglishUS.png, so the three runs
    // do not overwrite each other's picture.
    EXPECT_TRUE(platform::ui::renderToPng(objFrame.get(), dir + "/ObjPage_" + GetParam() + ".png"));
}

// The last argument names each run after its language. GoogleTest accepts letters, digits and
// underscores there, which these values keep to.
INSTANTIATE_TEST_SUITE_P(Languages, ObjPagePictures, ::testing::Values("ChineseS", "ChineseT", "EnglishUS"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
