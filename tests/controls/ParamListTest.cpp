/*
 * Drives the parameter list as a user would: a double click opens an edit or a drop-down, and
 * Enter, a pick, a click elsewhere or a command ends it. An accepted value must reach the cell,
 * the list's m_Params, the application's m_ParamList and the ticked m_CheckedParams; a refused one
 * must leave them alone. Ends are posted as well as direct, so the tests call settle before they
 * look at the result. Message boxes go to a scripted interface that records them. The last test
 * draws pictures of the editors in three languages.
 */
#include "CMyListCtrl.h"
#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"

#include "CVeltraneApp.h"
#include "LangText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

constexpr int kCodeCol = 1;
constexpr int kValueCol = 3;

// With sign 1 the limits and the value compare as signed numbers, with 0 as unsigned. The value
// "5" is the text fill puts in the cell.
CDBPARAMETER numeric(const std::string& code, int sign, int min, int max) {
    CDBPARAMETER p;
    p.NUM = code;
    p.Name = code + " name";
    p.Sign = sign;
    p.Min = min;
    p.Max = max;
    p.ValueText = "5";
    return p;
}

// A record with Input 1 opens the drop-down instead of the edit. Its third option has no
// description, so the drop-down shows two entries.
CDBPARAMETER enumerated(const std::string& code) {
    CDBPARAMETER p = numeric(code, 0, 0, 2);
    p.Input = 1;
    p.Options = {{0, "0: Off"}, {1, "1: On"}, {2, ""}};
    p.ValueText = "0: Off";
    return p;
}

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& pos,
               Qt::MouseButton button = Qt::LeftButton) {
    // The button is given both as the cause and as the one held, which suits the presses and
    // double clicks sent here.
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void pressKey(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Hands the event to the widget without moving the real focus, so it works whether or not the
// window is active.
void loseFocus(QWidget* target) {
    QFocusEvent event(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(target, &event);
}

// Lets posted messages and queued calls run.
void settle() {
    // More than one pass, because a call that runs in one pass may post another.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A host as the parameter page builds it: tick and index, code, name, value, unit; the code
// two columns left of the value.
class ParamList : public ::testing::Test {
protected:
    // Declared ahead of app, so the folder exists before the application does and outlives it.
    TempProgramDir program;
    CVeltraneApp app;
    ScopedScriptedUi ui;
    // A reference into app, so it has to come after app in the declarations.
    CSysParam& sys = app.m_SysParam;
    std::unique_ptr<CMyListCtrl> list;
    std::vector<std::pair<int, bool>> ticks;

    // Row 0 is signed, row 1 unsigned and row 2 has options. The list also gets a row F9999, which
    // has no record here on purpose.
    const std::vector<CDBPARAMETER> records = {numeric("F0001", 1, -100, 100), numeric("F0002", 0, 0, 1000),
                                               enumerated("F0003")};

    // The order matters: the language file is written before SelectLanguage needs it, and the
    // records are in the application before the list is created. A later test expects three
    // entries in the list's m_Params without having set them.
    void SetUp() override {
        app.InitAppDir();
        sys.m_Config.SetPath("");
        program.write("Language/english_US.ini", "[String]\nIDS_MyListCtrl_1=between %d and %d\n"
                                                 "IDS_MyListCtrl_2=Range\nIDS_MyListCtrl_3=Empty\n"
                                                 "IDS_MyListCtrl_4=No value\n");
        app.SelectLanguage("EnglishUS");
        sys.m_ParamList = records;
        list = std::make_unique<CMyListCtrl>();
        fill(*list, {"F0001", "F0002", "F0003", "F9999"});
        // Connected after the rows are filled, so ticks holds only what a test causes.
        list->onCheckChanged = [this](int row, bool checked) { ticks.emplace_back(row, checked); };
        list->resize(600, 300);
        list->show();
    }

    static void fill(CMyListCtrl& l, const std::vector<std::string>& codes) {
        l.InsertColumn(0, "No.", LVCFMT_LEFT, 60);
        l.InsertColumn(1, "Code", LVCFMT_LEFT, 80);
        l.InsertColumn(2, "Name", LVCFMT_LEFT, 160);
        l.InsertColumn(3, "Value", LVCFMT_RIGHT, 120);
        l.InsertColumn(4, "Unit", LVCFMT_LEFT, 60);
        for (size_t i = 0; i < codes.size(); ++i) {
            // InsertItem returns the row it really used, and the cells are written to that one.
            const int row = l.InsertItem(int(i), std::to_string(i + 1));
            l.SetItemText(row, kCodeCol, codes[i]);
            l.SetItemText(row, 2, codes[i] + " name");
            l.SetItemText(row, kValueCol, codes[i] == "F0003" ? "0: Off" : "5");
        }
    }

    // In viewport coordinates, which is why the mouse events go to the viewport and not to the
    // list.
    QPoint cellCentre(int row, int col) const { return list->GetSubItemRect(row, col).center(); }
    void doubleClick(int row, int col) {
        sendMouse(list->viewport(), QEvent::MouseButtonDblClick, cellCentre(row, col));
    }
    // The editor is kept and hidden when it closes, so both a null pointer and a hidden widget
    // mean closed. isHidden looks at the widget's own state and not at its window's.
    bool editOpen() const { return list->m_Edit && !list->m_Edit->isHidden(); }
    bool comboOpen() const { return list->m_Combo && !list->m_Combo->isHidden(); }

    // Opens the value of row, types text and presses Enter; the focus loss that follows posts a
    // second end, as it does when the box is hidden.
    void typeAndEnter(int row, const std::string& text) {
        doubleClick(row, kValueCol);
        // In a helper this ends only the helper; the calling test goes on with its own checks.
        ASSERT_TRUE(editOpen());
        list->m_Edit->setText(QString::fromStdString(text));
        pressKey(list->m_Edit, Qt::Key_Return);
        loseFocus(list->m_Edit);
        settle();
    }
};

TEST_F(ParamList, EnterThenFocusLossAcceptsOnce) {
    // The record is in the ticked list beforehand, so accepting the value must replace it and not
    // add a second one.
    sys.m_CheckedParams = {numeric("F0001", 1, -100, 100)};
    typeAndEnter(0, "-12");
    EXPECT_FALSE(editOpen());
    EXPECT_EQ(list->GetItemText(0, kValueCol), "-12");
    EXPECT_TRUE(list->GetCheck(0));
    // A single entry shows that the end posted by the focus loss did not accept the value again.
    EXPECT_EQ(ticks, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_TRUE(ui->calls().empty());
    // The record is updated in all three places, and replaced by code in the ticked list.
    ASSERT_EQ(sys.m_CheckedParams.size(), 1u);
    EXPECT_EQ(sys.m_CheckedParams[0].ValueText, "-12");
    EXPECT_EQ(sys.m_ParamList[0].ValueText, "-12");
    EXPECT_EQ(list->m_Params[0].ValueText, "-12");
    // With no editor open there is nothing to finish, and the call returns 0.
    EXPECT_EQ(list->OnEditDone(), 0);

    typeAndEnter(0, "7");
    ASSERT_EQ(sys.m_CheckedParams.size(), 1u);
    EXPECT_EQ(sys.m_CheckedParams[0].ValueText, "7");
}

TEST_F(ParamList, AValueOutOfRangeShowsOneMessageAndChangesNothing) {
    // An unsigned record: -1 is 4294967295; a string past 32 bits is not cut down into range.
    for (const char* text : {"1001", "-1", "4294967306"}) {
        SCOPED_TRACE(text);
        // 4294967306 is 2^32 + 10; cut to 32 bits it would be 10 and pass the range 0 to 1000.
        typeAndEnter(1, text);
        EXPECT_EQ(list->GetItemText(1, kValueCol), "5");
        EXPECT_FALSE(editOpen());
    }
    const auto calls = ui->calls();
    // Three refused values give three boxes, so the focus loss after Enter adds none.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "between 0 and 1000");
    EXPECT_EQ(calls[0].caption, "Range");
    EXPECT_EQ(calls[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(list->GetCheck(1));
    EXPECT_TRUE(ticks.empty());
    EXPECT_TRUE(sys.m_CheckedParams.empty());
    EXPECT_EQ(sys.m_ParamList[1].ValueText, "5");

    // The limits of an unsigned record are shown as it compares them.
    list->m_Params[1].Max = -1;
    // As an unsigned limit, -1 is 4294967295, and the typed value is one above it. Only the list's
    // own copy of the record was changed, so the check uses that copy.
    typeAndEnter(1, "4294967296");
    EXPECT_EQ(ui->boxTexts().back(), "between 0 and 4294967295");
}

TEST_F(ParamList, EscapeDoesNotCancelAndBadCharactersRestoreSilently) {
    doubleClick(0, kValueCol);
    // Not a whole number. Unlike a value out of range, it is dropped without a box when Enter ends
    // the edit.
    list->m_Edit->setText("1.5");
    pressKey(list->m_Edit, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(editOpen());
    pressKey(list->m_Edit, Qt::Key_Return);
    settle();
    EXPECT_FALSE(editOpen());
    EXPECT_EQ(list->GetItemText(0, kValueCol), "5");
    EXPECT_TRUE(ui->calls().empty());
}

TEST_F(ParamList, AnEmptyValueIsRefusedWithItsOwnMessage) {
    typeAndEnter(0, "");
    ASSERT_EQ(ui->boxTexts(), std::vector<std::string>{"Empty"});
    EXPECT_EQ(list->GetItemText(0, kValueCol), "5");
}

TEST_F(ParamList, AClickElsewhereEndsTheEditWithTheSameChecks) {
    doubleClick(0, kValueCol);
    list->m_Edit->setText("500");
    // The press lands on another row while the edit is open. 500 is above the limit of 100, so the
    // old value comes back with the range message.
    sendMouse(list->viewport(), QEvent::MouseButtonPress, cellCentre(2, 2));
    settle();
    EXPECT_FALSE(editOpen());
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"between -100 and 100"});
    EXPECT_EQ(list->GetItemText(0, kValueCol), "5");

    doubleClick(0, kValueCol);
    list->m_Edit->setText("50");
    sendMouse(list->viewport(), QEvent::MouseButtonPress, cellCentre(2, 2));
    settle();
    EXPECT_EQ(list->GetItemText(0, kValueCol), "50");
    EXPECT_TRUE(list->GetCheck(0));
    // The press that ended the edit also did its normal work and noted the record of the row it
    // hit.
    EXPECT_EQ(list->m_ClickParam.NUM, "F0003");
}

// A command ends the open editor at once, as Enter or a pick would, and is told whether the
// value was taken; the end the editor posted later finds nothing to do.
TEST_F(ParamList, ACommandEndsTheOpenEditorAtOnce) {
    // Nothing open counts as success, so a command can go ahead.
    EXPECT_TRUE(list->CommitOpenEditor()) << "no editor open";
    // The recorded boxes are never cleared between cases, so each row lists those of the earlier
    // rows too. The order of the rows is therefore part of the expectation.
    const struct {
        const char* typed;
        bool taken;
        const char* shown;
        std::vector<std::string> boxes;
    } cases[] = {
        {"50", true, "50", {}},
        {"500", false, "5", {"between -100 and 100"}},
        {"", false, "5", {"between -100 and 100", "Empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Puts the cell back by hand; this writes the text only, not the record.
        list->SetItemText(0, kValueCol, "5");
        doubleClick(0, kValueCol);
        ASSERT_TRUE(editOpen());
        list->m_Edit->setText(c.typed);
        // Posts an end that has not run yet when CommitOpenEditor is called. After settle it must
        // add no further box and change no cell.
        loseFocus(list->m_Edit);
        EXPECT_EQ(list->CommitOpenEditor(), c.taken);
        EXPECT_FALSE(editOpen());
        settle();
        EXPECT_EQ(list->GetItemText(0, kValueCol), c.shown);
        EXPECT_EQ(ui->boxTexts(), c.boxes);
    }
    // Still the value of the first case: the resets touched only the cell, and the two refused
    // values never reached the record.
    EXPECT_EQ(sys.m_ParamList[0].ValueText, "50");

    // A pick whose posted end has not arrived yet is taken.
    doubleClick(2, kValueCol);
    ASSERT_TRUE(comboOpen());
    list->m_Combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for the user's choice, so the test
    // emits it. Without a settle, the end it posts is still waiting.
    emit list->m_Combo->activated(1);
    EXPECT_TRUE(list->CommitOpenEditor());
    EXPECT_FALSE(comboOpen());
    EXPECT_EQ(list->GetItemText(2, kValueCol), "1: On");
    EXPECT_EQ(sys.m_ParamList[2].ValueText, "1: On");
    settle();
    // Row 0 was ticked by the first case only; a refused value neither ticks nor unticks.
    EXPECT_EQ(ticks, (std::vector<std::pair<int, bool>>{{0, true}, {2, true}}));
}

// The list taking the focus with nothing chosen (as when a dialog closes over a refilled list)
// marks no cell: the first row's first cell looks like the second row's.
TEST_F(ParamList, TheFocusMarksNoCellOfTheFirstRow) {
    // The first column holds the row number, so it is blanked in both rows. Any remaining
    // difference between the pictures must then come from a focus mark.
    list->SetItemText(0, 0, "");
    list->SetItemText(1, 0, "");
    list->activateWindow();
    list->setFocus(Qt::ActiveWindowFocusReason);
    settle();
    // Without the focus the comparison would prove nothing, so the test stops here.
    ASSERT_TRUE(list->hasFocus());
    const QImage first = list->viewport()->grab(list->GetSubItemRect(0, 0)).toImage();
    const QImage second = list->viewport()->grab(list->GetSubItemRect(1, 0)).toImage();
    EXPECT_TRUE(first == second) << "the first row's first cell is marked";
}

TEST_F(ParamList, APickTicksTheRowAndAnUnchangedPickChangesNothing) {
    doubleClick(2, kValueCol);
    ASSERT_TRUE(comboOpen());
    EXPECT_FALSE(editOpen());
    ASSERT_EQ(list->m_Combo->count(), 2); // the option without a description is left out
    EXPECT_EQ(list->m_Combo->currentText(), "0: Off");

    // Index 0 is the value the cell already shows, so the drop-down closes without a tick or a
    // change to the ticked list.
    emit list->m_Combo->activated(0);
    settle();
    EXPECT_FALSE(comboOpen());
    EXPECT_FALSE(list->GetCheck(2));
    EXPECT_TRUE(sys.m_CheckedParams.empty());

    doubleClick(2, kValueCol);
    list->m_Combo->setCurrentIndex(1);
    emit list->m_Combo->activated(1);
    // The pick and the focus loss each ask for an end; the single entry in ticks below shows that
    // only one took effect.
    loseFocus(list->m_Combo);
    settle();
    EXPECT_FALSE(comboOpen());
    EXPECT_EQ(list->GetItemText(2, kValueCol), "1: On");
    EXPECT_TRUE(list->GetCheck(2));
    ASSERT_EQ(sys.m_CheckedParams.size(), 1u);
    EXPECT_EQ(sys.m_CheckedParams[0].ValueText, "1: On");
    EXPECT_EQ(sys.m_ParamList[2].ValueText, "1: On");
    EXPECT_EQ(ticks, (std::vector<std::pair<int, bool>>{{2, true}}));
}

TEST_F(ParamList, WithoutRecordsAnEditFillsTheCellButNoCodeLessRecordReachesTheLists) {
    // Emptied before bare is created, so that list starts without records.
    sys.m_ParamList.clear();
    CMyListCtrl bare;
    fill(bare, {"F0001"});
    bare.resize(600, 200);
    bare.show();
    // Column 2 opens an edit here, although with records a numeric row opens one in the value
    // column only.
    sendMouse(bare.viewport(), QEvent::MouseButtonDblClick, bare.GetSubItemRect(0, 2).center());
    ASSERT_TRUE(bare.m_Edit && !bare.m_Edit->isHidden());
    bare.m_Edit->setText("77");
    pressKey(bare.m_Edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(bare.GetItemText(0, 2), "77");
    EXPECT_TRUE(bare.GetCheck(0));
    // Set when the edit was opened without a record. The cell and the tick change, but there is no
    // code under which to store the value.
    EXPECT_EQ(bare.m_bNoRecord, 1);
    EXPECT_TRUE(sys.m_CheckedParams.empty());
    EXPECT_TRUE(sys.m_ParamList.empty());

    // A record with an empty NUM is ignored, since the lists are searched by code.
    CMyListCtrl::AddCheckedParam(CDBPARAMETER{});
    EXPECT_TRUE(sys.m_CheckedParams.empty());
}

TEST_F(ParamList, ARowWithoutARecordOpensNothingOnceRecordsWereFound) {
    // A first edit that succeeds leaves a current record behind, which the row without a record
    // must not reuse.
    doubleClick(0, kValueCol);
    list->m_Edit->setText("9");
    pressKey(list->m_Edit, Qt::Key_Return);
    settle();
    // Cleared so that the check at the end speaks only of the second double click.
    sys.m_CheckedParams.clear();

    doubleClick(3, kValueCol); // F9999 is not among the records
    EXPECT_FALSE(editOpen());
    EXPECT_FALSE(comboOpen());
    // The record of the first edit has been dropped, so OnEditDone has nothing to write and F0001
    // keeps its "9".
    EXPECT_TRUE(list->m_CurParam.NUM.empty());
    EXPECT_EQ(list->OnEditDone(), 0);
    EXPECT_TRUE(sys.m_CheckedParams.empty());
    EXPECT_EQ(sys.m_ParamList[0].ValueText, "9");
}

TEST_F(ParamList, ADoubleClickOutsideTheValueColumnOfANumericRowOpensNothing) {
    for (int col : {0, 1, 2, 4}) {
        doubleClick(0, col);
        EXPECT_FALSE(editOpen()) << col;
        // The clicked column is noted even when nothing opens.
        EXPECT_EQ(list->m_nCol, col);
    }
    EXPECT_EQ(list->m_bNoRecord, 0);
}

TEST_F(ParamList, APressBelowTheLastRowIsSwallowed) {
    list->SetItemSelected(1, true);
    // A point under row 3, the last one, so it belongs to no row.
    const QPoint below(20, list->GetSubItemRect(3, 0).bottom() + 40);
    sendMouse(list->viewport(), QEvent::MouseButtonPress, below);
    sendMouse(list->viewport(), QEvent::MouseButtonPress, below, Qt::RightButton);
    // Neither button clears the selection made above, as a press on empty space in a list normally
    // would.
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{1});
    sendMouse(list->viewport(), QEvent::MouseButtonDblClick, below);
    // A double click that hits no cell sets both to -1, so no earlier cell stays current.
    EXPECT_EQ(list->m_nRow, -1);
    EXPECT_EQ(list->m_nCol, -1);
    EXPECT_FALSE(editOpen());

    sendMouse(list->viewport(), QEvent::MouseButtonPress, cellCentre(1, 2), Qt::RightButton);
    EXPECT_EQ(list->m_RClickParam.NUM, "F0002");
}

TEST_F(ParamList, TheTickedListAndTheRecordsAreKeptByCode) {
    CDBPARAMETER a = numeric("F0001", 1, -100, 100), b = numeric("F0002", 0, 0, 1000);
    CMyListCtrl::AddCheckedParam(a);
    CMyListCtrl::AddCheckedParam(b);
    a.ValueText = "9";
    // The same code again with a new value: it replaces the entry at index 0, and the count stays
    // at 2.
    CMyListCtrl::AddCheckedParam(a);
    ASSERT_EQ(sys.m_CheckedParams.size(), 2u);
    EXPECT_EQ(sys.m_CheckedParams[0].ValueText, "9");
    // An unknown code removes nothing. The next call finds F0001 by its code and leaves F0002
    // alone.
    CMyListCtrl::RemoveCheckedParam(numeric("F0077", 0, 0, 0));
    CMyListCtrl::RemoveCheckedParam(a);
    ASSERT_EQ(sys.m_CheckedParams.size(), 1u);
    EXPECT_EQ(sys.m_CheckedParams[0].NUM, "F0002");

    // Updates replace a record of the same code and never add one.
    CMyListCtrl::UpdateSysParam(a);
    list->UpdateParam(numeric("F0077", 0, 0, 0));
    EXPECT_EQ(sys.m_ParamList[0].ValueText, "9");
    EXPECT_EQ(sys.m_ParamList.size(), 3u);
    EXPECT_EQ(list->m_Params.size(), 3u);

    // Replaces the list's records without rebuilding its rows.
    list->SetParams({b});
    ASSERT_EQ(list->m_Params.size(), 1u);
    EXPECT_EQ(list->GetItemCount(), 4); // the rows shown stay
}

TEST_F(ParamList, ListKeepsItsRowsCellsTicksAndColours) {
    ReportList& l = *list;
    EXPECT_EQ(l.GetItemCount(), 4);
    EXPECT_EQ(l.GetColumnCount(), 5);
    // An index past the end is brought back to it: with four rows, 99 becomes 4. Inserting at 0
    // then moves F0001 down to row 1.
    EXPECT_EQ(l.InsertItem(99, "last"), 4);
    EXPECT_EQ(l.InsertItem(0, "first"), 0);
    EXPECT_EQ(l.GetItemText(1, kCodeCol), "F0001");
    EXPECT_TRUE(l.DeleteItem(0));
    // After the deletion five rows are left, so row 10 does not exist. Bad rows and columns give
    // false or an empty text.
    EXPECT_FALSE(l.DeleteItem(10));
    EXPECT_FALSE(l.SetItemText(0, 9, "x"));
    EXPECT_EQ(l.GetItemText(9, 0), "");

    l.SetCheck(3, true);
    l.SetCheck(3, true); // no change, no second notification
    l.SetCheck(3, false);
    EXPECT_EQ(ticks, (std::vector<std::pair<int, bool>>{{3, true}, {3, false}}));
    // The user's click on the tick box goes the same way.
    l.model()->setData(l.model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    // Setting the check role on the model, as the view does for a click, must end in the same
    // state that GetCheck reads.
    EXPECT_TRUE(l.GetCheck(2));

    l.SetItemColors(1, 2, platform::ui::makeColorRef(255, 0, 0), std::nullopt);
    EXPECT_EQ(l.model()->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // nullopt leaves the background unset, so the role returns no value and the view uses its
    // default. The neighbouring cell keeps its default text colour too.
    EXPECT_FALSE(l.model()->index(1, 2).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(l.model()->index(1, 3).data(Qt::ForegroundRole).isValid());

    // The hit test must give back the cell whose rectangle supplied the point.
    const auto hit = l.SubItemHitTest(cellCentre(2, kValueCol));
    EXPECT_EQ(hit.row, 2);
    EXPECT_EQ(hit.col, kValueCol);
    EXPECT_TRUE(l.GetSubItemRect(2, kValueCol).contains(cellCentre(2, kValueCol)));

    l.DeleteAllItems();
    EXPECT_EQ(l.GetItemCount(), 0);
}

// ---- pictures, for review ----

std::string screenshotPath(const std::string& name) {
    // Does nothing if the folder is already there, so it can run before each picture.
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    return std::string(KESTRION_SCREENSHOT_DIR) + "/" + name;
}

// One run of the picture test: the name SelectLanguage takes, the file it needs, and the texts for
// five columns and four rows.
struct LanguageCase {
    const char* name;
    const char* file;
    const char* headings[5];
    const char* names[4];
};

const LanguageCase kLanguages[] = {
    {"EnglishUS",
     "english_US.ini",
     {"No.", "Code", "Name", "Value", "Unit"},
     {"Speed loop gain", "Torque limit", "Control mode", "Reserved"}},
    {"ChineseS",
     "chinese_S.ini",
     {"序号", "功能码", "名称", "设定值", "单位"},
     {"速度环增益", "转矩限制", "控制模式", "保留"}},
    {"ChineseT",
     "chinese_T.ini",
     {"序號", "功能碼", "名稱", "設定值", "單位"},
     {"速度環增益", "轉矩限制", "控制模式", "保留"}},
};

TEST_F(ParamList, PicturesOfTheEditorTheDropDownAndTheRangeMessage) {
    for (const LanguageCase& lang : kLanguages) {
        // Copies the real language file into the temporary folder before it is selected. For
        // English this replaces the short file from SetUp.
        program.write(std::string("Language/") + lang.file,
                      readWholeFile(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language/" + lang.file));
        app.SelectLanguage(lang.name);

        QWidget window;
        window.resize(620, 260);
        // A child of window but declared after it, so it is destroyed first and window does not
        // delete it.
        CMyListCtrl l(&window);
        l.setGeometry(10, 10, 600, 240);
        l.InsertColumn(0, lang.headings[0], LVCFMT_LEFT, 60);
        l.InsertColumn(1, lang.headings[1], LVCFMT_LEFT, 80);
        l.InsertColumn(2, lang.headings[2], LVCFMT_LEFT, 200);
        l.InsertColumn(3, lang.headings[3], LVCFMT_RIGHT, 140);
        l.InsertColumn(4, lang.headings[4], LVCFMT_LEFT, 80);
        l.SetGridLines(true);
        const char* codes[] = {"F0001", "F0002", "F0003", "F9999"};
        for (int i = 0; i < 4; ++i) {
            l.InsertItem(i, std::to_string(i + 1));
            l.SetItemText(i, 1, codes[i]);
            l.SetItemText(i, 2, lang.names[i]);
            // Row 2 is F0003, whose value is the text of an option.
            l.SetItemText(i, 3, i == 2 ? "0: Off" : "5");
        }
        l.SetCheck(1, true);
        window.show();

        sendMouse(l.viewport(), QEvent::MouseButtonDblClick, l.GetSubItemRect(0, 3).center());
        ASSERT_TRUE(l.m_Edit && !l.m_Edit->isHidden());
        l.m_Edit->setText("-12");
        EXPECT_TRUE(platform::ui::renderToPng(
            &window, screenshotPath(std::string("list-edit-") + lang.name + ".png")));
        // Ends the edit before the next double click, so the second picture shows the drop-down
        // alone.
        pressKey(l.m_Edit, Qt::Key_Return);
        settle();

        sendMouse(l.viewport(), QEvent::MouseButtonDblClick, l.GetSubItemRect(2, 3).center());
        settle(); // the list drops down
        ASSERT_TRUE(l.m_Combo && !l.m_Combo->isHidden());
        QPixmap picture = window.grab();
        // The opened drop-down is a window of its own, which window.grab leaves out. It is grabbed
        // separately and painted at its place, mapped through screen coordinates to those of
        // window.
        if (QWidget* popup = l.m_Combo->view()->window(); popup->isVisible()) {
            QPainter painter(&picture);
            painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        EXPECT_TRUE(picture.save(
            QString::fromStdString(screenshotPath(std::string("list-combo-") + lang.name + ".png"))));
        l.OnComboDone(0);

        // Built from the same two texts as the real range message, with the limits of F0001. It is
        // shown with show and not exec, which would wait for an answer.
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(LoadLangString("IDS_MyListCtrl_2")),
                        QString::fromStdString(FormatLangString("IDS_MyListCtrl_1", -100LL, 100LL)));
        box.show();
        EXPECT_TRUE(
            platform::ui::renderToPng(&box, screenshotPath(std::string("list-range-") + lang.name + ".png")));
    }
}

} // namespace
