// The parameter page offscreen over the delivered model databases: tree, views, ticks, styles,
// layout, language and closing.

#include "ParaPageFixture.h"

#include "CMainFrame.h"
#include "CSplitterControl.h"
#include "CStateButton.h"
#include "LangText.h"
#include "ParaButton.h"
#include "TextFit.h"
#include "TranslateWindow.h"
#include "WindowMessages.h"

#include "platform/ui/WindowText.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QToolBar>
#include <algorithm>

namespace {

// One run of a database-driven test. The language is set up before the database is loaded, and
// multiAxis and admin go to the loader and also choose which expectations apply. multiAxis has to
// match the database, because it decides the tree shape the test looks for.
struct TreeCase {
    const char* language;
    const char* db;
    bool multiAxis;
    bool admin;
};

// Builds the name GoogleTest shows for a case. Cutting the database name to 7 characters drops the
// dot, which a test name may not hold: EnglishUS with KX620B3_Params.mdb and admin gives
// EnglishUS_KX620B3_admin. multiAxis is not part of the name, so two cases in a suite that differ
// in nothing else would clash.
std::string caseName(const ::testing::TestParamInfo<TreeCase>& info) {
    return std::string(info.param.language) + "_" + std::string(info.param.db).substr(0, 7) +
           (info.param.admin ? "_admin" : "");
}

class ParaTreeTest : public ParaPageFixture, public ::testing::TestWithParam<TreeCase> {
protected:
    // The page opens last, so that the language and the model's tables are in place when its tree
    // is built.
    void SetUp() override {
        prepare(GetParam().language);
        load(GetParam().db, GetParam().multiAxis, GetParam().admin);
        open();
    }
};

TEST_P(ParaTreeTest, TreeHasTheDatabasesGroupsUnderTheirItemsAndTheCustomItemLast) {
    const TreeCase& c = GetParam();
    QTreeWidgetItem* root = view()->m_hRootItem;
    ASSERT_NE(root, nullptr);
    // The five trailing blanks are part of the root's label.
    EXPECT_EQ(root->text(0).toStdString(), std::string(c.db) + "     ");
    QTreeWidgetItem* last = root->child(root->childCount() - 1);
    EXPECT_EQ(CParaView::ItemData(last).kind, TreeItemKind::Custom);
    EXPECT_EQ(last->text(0).toStdString(), LoadLangString("IDS_ParaView_14"));
    EXPECT_EQ(view()->m_List->GetItemCount(), 0); // nothing listed before a selection

    // Group labels: number, one character, a blank, the name from character 5.
    QTreeWidgetItem* group = item(TreeItemKind::Group);
    ASSERT_NE(group, nullptr);
    const QString text = group->text(0);
    // The number comes from the item's data, not from the label, so the two can be checked against
    // each other. The character at position 3 is left unchecked.
    const std::string number = CParaView::ItemData(group).groupNo;
    EXPECT_EQ(text.left(3).toStdString(), number);
    EXPECT_EQ(text.at(4), QChar(' '));
    const auto named = std::find_if(sys.m_GroupList.begin(), sys.m_GroupList.end(),
                                    [&](const CGroupsVal& g) { return g.GroupNO == number; });
    // A fatal check, because the next line dereferences the iterator.
    ASSERT_NE(named, sys.m_GroupList.end());
    EXPECT_EQ(text.mid(5).toStdString(), named->GroupName);

    // A single-axis model hangs its groups straight under the root, and the extra child is the
    // custom item. The same count is expected for both logins, so m_GroupList itself must leave
    // out F21 when the login is not an administrator's.
    if (!c.multiAxis) {
        EXPECT_EQ(view()->m_bMultiAxisTree, 0);
        EXPECT_EQ(root->childCount(), int(sys.m_GroupList.size()) + 1);
        EXPECT_EQ(item(TreeItemKind::Group, "F21") != nullptr, c.admin);
        return;
    }
    EXPECT_EQ(view()->m_bMultiAxisTree, 1);
    // One common item, three axes and the custom item make five children. The check is fatal
    // because the lines below take children by index.
    ASSERT_EQ(root->childCount(), 1 + 3 + 1);
    EXPECT_EQ(CParaView::ItemData(root->child(0)).kind, TreeItemKind::Common);
    EXPECT_EQ(root->child(0)->text(0).toStdString(),
              LoadLangString("IDS_ParaView_324") + "  "); // "公共参数  "
    EXPECT_EQ(root->child(3)->text(0).toStdString(), LoadLangString("IDS_ParaView_327") + "  "); // "三轴  "
    // These two groups carry axis A's letter but stand under the common item, so axis A must not
    // list them again.
    EXPECT_EQ(root->child(0)->childCount(), 2); // A05, A06
    EXPECT_EQ(CParaView::ItemData(root->child(0)->child(1)).groupNo, "A06");
    for (const char* hidden : {"A09", "B09", "C09"})
        EXPECT_EQ(item(TreeItemKind::Group, hidden) != nullptr, c.admin) << hidden;
    // Child 0 is the common item, so axis B is child 2, not child 1.
    EXPECT_EQ(item(TreeItemKind::Group, "B01")->parent(), root->child(2));
}

TEST_P(ParaTreeTest, EachSelectionListsItsRowsInTheirFormats) {
    const TreeCase& c = GetParam();
    const std::vector<CDBPARAMETER>& all = sys.m_ParamList;
    // Collects codes in the order of m_ParamList. Comparing the result with the list's code column
    // therefore checks the row order as well as the choice of rows.
    auto codesWhere = [&](auto&& pred) {
        std::vector<std::string> out;
        for (const CDBPARAMETER& p : all)
            if (pred(p))
                out.push_back(p.NUM);
        return out;
    };
    const std::string group = c.multiAxis ? "B02" : "F01";
    select(TreeItemKind::Group, group);
    EXPECT_EQ(column(1), codesWhere([&](const CDBPARAMETER& p) { return p.GroupNO == group; }));
    // Each row as its record formats it.
    for (int row = 0; row < view()->m_List->GetItemCount(); ++row) {
        // The record is looked up again by the code shown in the row, so a row that pairs one
        // record's code with another's texts fails. The comparison starts at column 1, since
        // column 0 holds the tick box.
        CDBPARAMETER r;
        ASSERT_EQ(sys.FindParameter(view()->m_List->GetItemText(row, 1), r), 1);
        const RowTexts want = rowTexts(r, ParaViewKind::Group);
        for (int col = 1; col < 9; ++col)
            EXPECT_EQ(view()->m_List->GetItemText(row, col), want[size_t(col)]) << r.NUM << " col " << col;
    }

    select(TreeItemKind::Root);
    EXPECT_EQ(column(1), codesWhere([](const CDBPARAMETER&) { return true; }));

    // The codes are given in reverse, record 3 before record 1, to show that the custom view
    // follows the table's order and not the order of the custom list. In this view column 4, the
    // current value, reads "[...]" instead of a number.
    sys.m_CustomCodes = {all[3].NUM, all[1].NUM};
    select(TreeItemKind::Custom);
    EXPECT_EQ(column(1), (std::vector<std::string>{all[1].NUM, all[3].NUM}));
    EXPECT_EQ(column(4), (std::vector<std::string>{"[...]", "[...]"}));

    if (c.multiAxis) {
        // The axis index counts from 0, so 1 is axis B, whose groups are those starting with that
        // letter.
        select(TreeItemKind::Axis, {}, 1);
        EXPECT_EQ(column(1), codesWhere([](const CDBPARAMETER& p) { return p.GroupNO[0] == 'B'; }));
        select(TreeItemKind::Common);
        EXPECT_EQ(column(1),
                  codesWhere([](const CDBPARAMETER& p) { return p.GroupNO == "A05" || p.GroupNO == "A06"; }));
        select(TreeItemKind::Axis, {}, 0);
        const auto axisA = column(1);
        // rfind with position 0 matches at the start alone, which makes it a prefix test: a code
        // begins with its group's number, as F0102 does in F01.
        EXPECT_TRUE(std::none_of(axisA.begin(), axisA.end(), [](const std::string& code) {
            return code.rfind("A05", 0) == 0 || code.rfind("A06", 0) == 0;
        }));
        // Axis A's rows are those of the A groups less those of A05 and A06. The second count is a
        // subset of the first, so the unsigned subtraction cannot wrap.
        EXPECT_EQ(axisA.size(), codesWhere([](const CDBPARAMETER& p) { return p.GroupNO[0] == 'A'; }).size() -
                                    codesWhere([](const CDBPARAMETER& p) {
                                        return p.GroupNO == "A05" || p.GroupNO == "A06";
                                    }).size());
    }
}

// Both databases run in the three languages, and each has at least one case with the administrator
// login and one without, so both outcomes for the hidden groups are exercised.
INSTANTIATE_TEST_SUITE_P(Models, ParaTreeTest,
                         ::testing::Values(TreeCase{"ChineseS", "KX520A_Params.mdb", false, false},
                                           TreeCase{"ChineseT", "KX520A_Params.mdb", false, true},
                                           TreeCase{"EnglishUS", "KX520A_Params.mdb", false, false},
                                           TreeCase{"ChineseS", "KX620B3_Params.mdb", true, false},
                                           TreeCase{"ChineseT", "KX620B3_Params.mdb", true, false},
                                           TreeCase{"EnglishUS", "KX620B3_Params.mdb", true, true}),
                         caseName);

// The whole table on a page as the main frame places it on a screen 1366 pixels wide: every
// column lies inside the list, the last one (Maximum) too, and the headings and the texts of the
// code, default, unit and limit columns fit their columns, in every language.
class ParaColumnsTest : public ParaPageFixture, public ::testing::TestWithParam<TreeCase> {
protected:
    void SetUp() override {
        prepare(GetParam().language);
        load(GetParam().db, GetParam().multiAxis, GetParam().admin);
        // The width is set before the rows are listed, and the root is selected afterwards so that
        // the longest texts of the whole table are measured, not those of one group.
        open(kPageWidth, 700);
        select(TreeItemKind::Root);
    }
    // The main frame leaves the page its client width less 4 pixels.
    static constexpr int kPageWidth = 1366 - 4;
};

TEST_P(ParaColumnsTest, EveryColumnAndItsTextsShowWholeOnA1366PixelScreen) {
    const std::string& language = GetParam().language;
    ReportList* list = view()->m_List;
    ASSERT_GT(list->GetItemCount(), 0);
    QHeaderView* header = list->horizontalHeader();
    // The viewport leaves out the list's frame and any vertical scroll bar, so this is the width
    // the columns can really use.
    const int room = list->viewport()->width();
    for (int col = 0; col < header->count(); ++col)
        EXPECT_LE(header->sectionViewportPosition(col) + header->sectionSize(col), room)
            << language << ": column " << col << " \"" << list->model()->headerData(col, Qt::Horizontal).toString().toStdString()
            << "\" ends outside the list";
    // Headings are measured apart from the cells. Each clipped one is reported as its own failure,
    // so a single run names them all.
    for (const std::string& clipped : clippedTexts(header, language))
        ADD_FAILURE() << "clipped: " << clipped;
    // The delegate leaves a margin on either side of a cell's text.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QFontMetrics fm(list->font());
    // Columns 2, 3 and 4 are not measured, so a shortened text there does not fail the test.
    for (int col : {1, 5, 6, 7, 8})
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const QString text = QString::fromStdString(list->GetItemText(row, col));
            EXPECT_LE(fm.horizontalAdvance(text) + 2 * margin, header->sectionSize(col))
                << language << ": row " << row << " column " << col << " \"" << text.toStdString() << "\"";
        }
}

INSTANTIATE_TEST_SUITE_P(Languages, ParaColumnsTest,
                         ::testing::Values(TreeCase{"ChineseS", "KX590B_Params.mdb", false, true},
                                           TreeCase{"ChineseT", "KX590B_Params.mdb", false, true},
                                           TreeCase{"EnglishUS", "KX590B_Params.mdb", false, true},
                                           TreeCase{"ChineseS", "KX620B3_Params.mdb", true, true},
                                           TreeCase{"ChineseT", "KX620B3_Params.mdb", true, true},
                                           TreeCase{"EnglishUS", "KX620B3_Params.mdb", true, true}),
                         caseName);

// These tests share one fixed setting, the single-axis KX520A in simplified Chinese. The group and
// code literals below, such as F01 and F0102, depend on that database.
class ParaViewTest : public ParaPageFixture, public ::testing::Test {
protected:
    void SetUp() override {
        prepare("ChineseS");
        load("KX520A_Params.mdb", false);
        open();
    }
    // Reads the program's own list of ticked parameters. It is sorted because rows may be ticked
    // in a different order than the table's, so callers must sort what they compare with it.
    std::vector<std::string> checkedCodes() const {
        std::vector<std::string> out;
        for (const CDBPARAMETER& p : sys.m_CheckedParams)
            out.push_back(p.NUM);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Reads the ticks the list displays, for the rows listed at the moment and in row order. Ticks
    // in a group that is not shown appear in checkedCodes() but not here.
    std::vector<std::string> tickedRows() const {
        std::vector<std::string> out;
        for (int row = 0; row < view()->m_List->GetItemCount(); ++row)
            if (view()->m_List->GetCheck(row))
                out.push_back(view()->m_List->GetItemText(row, 1));
        return out;
    }
};

TEST_F(ParaViewTest, TicksFollowClicksAndSurviveAChangeOfView) {
    select(TreeItemKind::Group, "F01");
    // A click on a tick box: the list toggles the row, the page keeps the program's list.
    view()->m_List->model()->setData(view()->m_List->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(checkedCodes(), std::vector<std::string>{"F0102"});
    select(TreeItemKind::Group, "F02");
    // F0102 is still ticked in the program's list, but it is not a row of this group, so no box
    // may show a tick.
    EXPECT_TRUE(tickedRows().empty());
    select(TreeItemKind::Group, "F01");
    EXPECT_EQ(tickedRows(), std::vector<std::string>{"F0102"});
    select(TreeItemKind::Root);
    EXPECT_EQ(tickedRows(), std::vector<std::string>{"F0102"});
    const std::vector<std::string> codes = column(1);
    // The row is searched for by code, since its place in the whole table need not be the 2 it had
    // within its group.
    const int row = int(std::find(codes.begin(), codes.end(), "F0102") - codes.begin());
    view()->m_List->model()->setData(view()->m_List->model()->index(row, 0), Qt::Unchecked,
                                     Qt::CheckStateRole);
    EXPECT_TRUE(checkedCodes().empty());
}

TEST_F(ParaViewTest, TickAllAndClearAllOnAGroupAndOnTheWholeTable) {
    select(TreeItemKind::Group, "F02");
    // This tick-all travels as a window message while the next calls OnCommand directly, so both
    // ways in are covered. Ticking F02 first and F01 second shows that the second command adds to
    // the ticks and does not replace them.
    view()->SendMessage(platform::ui::WM_COMMAND, paracmd::kCheckAll);
    const std::vector<std::string> f02 = column(1);
    select(TreeItemKind::Group, "F01");
    view()->OnCommand(paracmd::kCheckAll);
    EXPECT_EQ(tickedRows(), column(1));
    std::vector<std::string> both = column(1);
    both.insert(both.end(), f02.begin(), f02.end());
    std::sort(both.begin(), both.end());
    EXPECT_EQ(checkedCodes(), both);
    // Clear all on a group leaves the other group's ticks.
    view()->OnCommand(paracmd::kUncheckAll);
    EXPECT_TRUE(tickedRows().empty());
    std::vector<std::string> sortedF02 = f02;
    std::sort(sortedF02.begin(), sortedF02.end());
    EXPECT_EQ(checkedCodes(), sortedF02);

    // The whole table: every row in table order, then none.
    select(TreeItemKind::Root);
    view()->OnCommand(paracmd::kCheckAll);
    // F02 is still ticked here, so equal sizes also show that its rows were not entered twice. The
    // check is fatal because the loop indexes both lists with the same counter.
    ASSERT_EQ(sys.m_CheckedParams.size(), sys.m_ParamList.size());
    for (size_t i = 0; i < sys.m_ParamList.size(); ++i)
        EXPECT_EQ(sys.m_CheckedParams[i].NUM, sys.m_ParamList[i].NUM);
    view()->OnCommand(paracmd::kUncheckAll);
    EXPECT_TRUE(sys.m_CheckedParams.empty());
    EXPECT_TRUE(tickedRows().empty());
}

TEST_F(ParaViewTest, StylesColourListTreeAndButtons) {
    select(TreeItemKind::Group, "F01");
    // Without a style file: cells in the last style's colour, buttons in the first's.
    EXPECT_EQ(view()->m_strStyle, "");
    EXPECT_EQ(view()->CellLookAt(0, 2).back, platform::ui::makeColorRef(162, 181, 205));
    // Pairs each style's setter, held as a pointer to member function, with the letter it must
    // store and the colour it must give to cells and tree.
    struct Case {
        void (CParaView::*apply)();
        const char* letter;
        platform::ui::COLORREF colour;
    } cases[] = {{&CParaView::SetStyleA, "A", platform::ui::makeColorRef(203, 216, 240)},
                 {&CParaView::SetStyleB, "B", platform::ui::makeColorRef(255, 255, 255)},
                 {&CParaView::SetStyleC, "C", platform::ui::makeColorRef(185, 211, 238)},
                 {&CParaView::SetStyleD, "D", platform::ui::makeColorRef(162, 181, 205)}};
    for (const Case& c : cases) {
        (view()->*c.apply)();
        EXPECT_EQ(view()->m_strStyle, c.letter);
        EXPECT_EQ(view()->CellLookAt(0, 2).back, c.colour) << c.letter;
        EXPECT_EQ(platform::ui::toColorRef(view()->m_Tree->palette().color(QPalette::Base)), c.colour);
        // The current value column keeps its own colour whatever the style.
        EXPECT_EQ(view()->CellLookAt(0, 4).back, platform::ui::makeColorRef(200, 240, 240));
    }
}

TEST_F(ParaViewTest, StyleLetterComesFromTheStyleFile) {
    // The style is expected to be taken up when a page opens, so the page from SetUp goes first
    // and the file is written before the new one is made. The newline in the file must not end up
    // in the letter.
    frame.reset();
    program.write("config/Style.txt", "C\n");
    open();
    EXPECT_EQ(view()->m_strStyle, "C");
    EXPECT_EQ(platform::ui::toColorRef(view()->m_List->palette().color(QPalette::Base)),
              platform::ui::makeColorRef(185, 211, 238));
}

TEST_F(ParaViewTest, SplitterRatioSurvivesAResize) {
    const QRect before = view()->m_Tree->geometry();
    // Imitates the splitter's notification that it was dragged 80 pixels to the right. The
    // structure lives on the stack, which is enough because SendMessage handles it before
    // returning.
    NMSPLITTER notify{{view()->m_Splitter, CParaView::IDC_SPLITTER, SPN_MOVED}, 80};
    view()->SendMessage(platform::ui::WM_NOTIFY, CParaView::IDC_SPLITTER,
                        reinterpret_cast<platform::ui::LPARAM>(&notify));
    // The layout works from a ratio and not from a stored width, so rounding may move the edge a
    // little; hence the tolerance of 2. A wider tree means a smaller ratio.
    EXPECT_NEAR(view()->m_Tree->width(), before.width() + 80, 2);
    const float ratio = view()->m_fWidthRatio;
    EXPECT_LT(ratio, CParaView::kInitialWidthRatio);

    frame->resize(1600, 900);
    // Compared exactly on purpose: a resize must use the stored ratio as it is. Deriving it again
    // from rounded pixel widths would let it drift with each resize.
    EXPECT_EQ(view()->m_fWidthRatio, ratio);
    const ParaLayout want = layoutControls(view()->rect(), ratio);
    EXPECT_EQ(view()->m_Tree->geometry(), want.tree);
    EXPECT_EQ(view()->m_List->geometry(), want.list);
    EXPECT_EQ(view()->GetDlgItem(paracmd::kSaveSetButton)->geometry(), want.buttons[5]);

    // A new page starts again at 3.5.
    frame.reset();
    EXPECT_EQ(open()->m_fWidthRatio, CParaView::kInitialWidthRatio);
}

// A main window that records the messages it is sent.
class RecordingMainWindow : public platform::ui::Window<QWidget> {
public:
    std::vector<unsigned> messages;

protected:
    // Answers 0 without passing the message on, so the window does nothing but keep the order in
    // which messages arrive.
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM, platform::ui::LPARAM) override {
        messages.push_back(msg);
        return 0;
    }
};

TEST_F(ParaViewTest, ClosingTellsTheMainWindowAndEndsTheAdministratorLogin) {
    auto mainWindow = std::make_unique<RecordingMainWindow>();
    // The plain pointer is taken before ownership moves to the app. It stays valid until
    // m_pMainWnd is reset at the end, so the recorded messages have to be read before that.
    RecordingMainWindow* recorder = mainWindow.get();
    app.m_pMainWnd = std::move(mainWindow);
    sys.m_bAdminLogin = 1;
    // Destroying the frame closes the page. The main window must still exist at this point to
    // receive the message.
    frame.reset();
    EXPECT_EQ(recorder->messages, std::vector<unsigned>{WM_PARAFRAME_CLOSED});
    EXPECT_EQ(sys.m_bAdminLogin, 0);
    app.m_pMainWnd.reset();
}

TEST_F(ParaViewTest, ALanguageSwitchRelabelsColumnsTipsAndButtons) {
    app.SelectLanguage("EnglishUS");
    // Columns, toolbar tips and buttons are relabelled by separate calls, made after the new
    // language is selected so that they pick up its texts.
    view()->UpdateColumnTitles();
    frame->UpdateToolTips();
    TranslateView(view(), CParaView::kTemplateId);
    // In column order. The fifth column, the current value, has the key ending in 94, so the
    // numbers do not simply follow the column index.
    const char* keys[] = {"IDS_ParaView_1", "IDS_ParaView_2",  "IDS_ParaView_3",
                          "IDS_ParaView_4", "IDS_ParaView_94", "IDS_ParaView_5",
                          "IDS_ParaView_6", "IDS_ParaView_7",  "IDS_ParaView_8"};
    for (int col = 0; col < 9; ++col)
        EXPECT_EQ(view()->m_List->model()->headerData(col, Qt::Horizontal).toString().toStdString(),
                  LoadLangString(keys[col]));
    // Spelled-out English texts are needed as well: the loop above compares two results of the
    // same lookup and would pass even if the language had not changed.
    EXPECT_EQ(LoadLangString("IDS_ParaView_94"), "Current Value");
    EXPECT_EQ(frame->ToolAction(paracmd::kCheckAll)->toolTip().toStdString(),
              LoadLangString("IDS_ParaFrame_1"));
    EXPECT_EQ(frame->ToolAction(paracmd::kCopyCurrent)->toolTip().toStdString(),
              "Copy the current values of the checked rows");
    EXPECT_EQ(view()->GetDlgItemText(paracmd::kSaveSetButton), "Save Set Values");
}

// Tiled beside other pages, the page leaves its buttons narrow: every caption still shows whole.
TEST_F(ParaViewTest, TheButtonCaptionsShowWholeOnATiledPage) {
    const int ids[] = {paracmd::kReadCheckedButton, paracmd::kWriteCheckedButton, paracmd::kWriteAll,
                       paracmd::kOpenRecipeButton,  paracmd::kSaveCurrentButton,  paracmd::kSaveSetButton};
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        app.SelectLanguage(language);
        TranslateView(view(), CParaView::kTemplateId);
        // A maximized page, two side by side and three tiled on a 1366 x 768 screen.
        for (const QSize size : {QSize(1366, 640), QSize(683, 640), QSize(455, 320)}) {
            frame->resize(size);
            for (int id : ids) {
                QWidget* button = view()->GetDlgItem(id);
                const QString text = QString::fromStdString(view()->GetDlgItemText(id));
                const ButtonCaption caption = fitButtonCaption(text, button->rect());
                const QRect room = captionRoom(button->rect());
                // The text is measured with the very font and flags the fitting chose, so wrapping
                // or a smaller font counts. It shows whole when the box it needs is no larger than
                // the room left for the caption.
                const QRect needed = QFontMetrics(caption.font).boundingRect(room, caption.flags, text);
                EXPECT_LE(needed.width(), room.width()) << language << " " << size.width() << " " << text.toStdString();
                EXPECT_LE(needed.height(), room.height()) << language << " " << size.width() << " " << text.toStdString();
            }
        }
    }
}

TEST_F(ParaViewTest, ReadAndWriteCommandsAreGreyedOffline) {
    sys.m_bOnline = 0;
    // Changing m_bOnline does not by itself grey anything in this test; the toolbar is told to
    // take up the new state, here and again after going online.
    frame->UpdateToolBarStates();
    EXPECT_FALSE(frame->ToolAction(paracmd::kReadChecked)->isEnabled());
    EXPECT_FALSE(frame->ToolAction(paracmd::kWriteChecked)->isEnabled());
    EXPECT_TRUE(frame->ToolAction(paracmd::kCheckAll)->isEnabled());
    // The menu is built afresh for the caller, who owns it, and it reflects the link state at the
    // time of the call.
    std::unique_ptr<QMenu> menu(view()->BuildListMenu());
    int greyed = 0;
    // Separators are skipped when counting greyed commands, but they do count among the 20 entries
    // checked below.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->isEnabled())
            ++greyed;
    EXPECT_EQ(greyed, 3);
    EXPECT_EQ(menu->actions().size(), 20);
    sys.m_bOnline = 1;
    frame->UpdateToolBarStates();
    EXPECT_TRUE(frame->ToolAction(paracmd::kReadChecked)->isEnabled());
    EXPECT_EQ(frame->ToolBar()->windowTitle(), "Param Bar");
}

TEST_F(ParaViewTest, ClearRecipeEmptiesTheRecipeAndListsTheWholeTable) {
    // One record is enough to make the recipe non-empty, so that clearing it can be seen.
    sys.m_RecipeParams = {sys.m_ParamList.front()};
    view()->SendMessage(platform::ui::WM_COMMAND, paracmd::kClearRecipe);
    EXPECT_TRUE(sys.m_RecipeParams.empty());
    EXPECT_EQ(view()->m_List->GetItemCount(), int(sys.m_ParamList.size()));
}

TEST_F(ParaViewTest, TheCustomGroupsDialogClosingListsTheCustomGroupAgain) {
    sys.m_CustomCodes = {"F0103"};
    // Another group is selected first, so the custom item can become current only through the
    // message.
    select(TreeItemKind::Group, "F01");
    view()->SendMessage(WM_CUSTOMGROUP_CLOSED);
    EXPECT_EQ(CParaView::ItemData(view()->m_Tree->currentItem()).kind, TreeItemKind::Custom);
    EXPECT_EQ(column(1), std::vector<std::string>{"F0103"});
}

TEST_F(ParaViewTest, TheMainFrameOpensThePageAndItsPageKeysReachIt) {
    // The fixture's page is closed first, because the main frame opens one of its own.
    frame.reset();
    app.m_pMainWnd = CreateMainFrame();
    CMainFrame* main = MainFrame();
    ASSERT_NE(main, nullptr);
    // Stops the status timer so that its periodic work cannot interfere with the test.
    main->KillTimer(CMainFrame::kStatusTimer);
    ASSERT_NE(main->m_pParaFrame, nullptr);
    CParaView* page = main->m_pParaFrame->View();
    EXPECT_NE(page->m_hRootItem, nullptr);
    // Making the item current is what lists its rows, as a click in the tree would. The walk
    // covers nested items too.
    for (QTreeWidgetItemIterator it(page->m_Tree); *it; ++it)
        if (CParaView::ItemData(*it).groupNo == "F02")
            page->m_Tree->setCurrentItem(*it);
    ASSERT_GT(page->m_List->GetItemCount(), 0);
    // The page is made the active subwindow first, so that the main frame has a page to pass the
    // key command to.
    main->MdiClient()->setActiveSubWindow(main->m_pParaFrame);
    // The shortcut's signal is emitted directly, which needs neither a key event nor keyboard
    // focus in an offscreen run.
    for (QShortcut* shortcut : main->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence("Ctrl+1"))
            emit shortcut->activated();
    // Nothing was ticked before, so the number of ticked parameters must equal the number of rows
    // listed. That shows Ctrl+1 reached the page as tick-all.
    EXPECT_EQ(sys.m_CheckedParams.size(), size_t(page->m_List->GetItemCount()));
    EXPECT_TRUE(page->m_List->GetCheck(0));
    // Destroys the main frame, after which main must not be used.
    app.m_pMainWnd.reset();
    EXPECT_EQ(sys.m_bAdminLogin, 0);
}

TEST_F(ParaViewTest, ButtonsStartAsTheLinkIsAndAPressedOneIsDrawnOnePixelOn) {
    // Reading needs the link and so starts disabled, while opening a recipe does not depend on it.
    EXPECT_FALSE(view()->GetDlgItem(CParaView::IDC_READ_CHECKED)->isEnabled());
    EXPECT_TRUE(view()->GetDlgItem(paracmd::kOpenRecipeButton)->isEnabled());

    auto* button = static_cast<CStateButton*>(view()->GetDlgItem(paracmd::kOpenRecipeButton));
    // Paints the button into an image filled with magenta, so that a pixel the button leaves
    // untouched can be recognised. The state is passed in directly, with no mouse press needed.
    auto draw = [&](unsigned state) {
        QImage image(button->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        button->DrawItem(painter, button->rect(), state);
        return image;
    };
    const QImage up = draw(0);
    const QImage down = draw(CStateButton::ODS_SELECTED);
    EXPECT_EQ(up.pixelColor(2, 2), platform::ui::toQColor(buttonFace(""))); // the first style's face
    // The pressed drawing moves one pixel right and down, which leaves the top left corner
    // unpainted.
    EXPECT_EQ(down.pixelColor(0, 0), QColor(Qt::magenta));
    // Stays clear of the border and leaves room for the shift. For a button 100 wide, x runs from
    // 2 to 96, so x + 1 is at most 97 and inside the image. Every third pixel is sampled, and the
    // fatal check stops at the first difference instead of reporting hundreds.
    const QRect inner = up.rect().adjusted(2, 2, -3, -3);
    for (int y = inner.top(); y <= inner.bottom(); y += 3)
        for (int x = inner.left(); x <= inner.right(); x += 3)
            ASSERT_EQ(down.pixel(x + 1, y + 1), up.pixel(x, y)) << x << "," << y;
}

} // namespace
