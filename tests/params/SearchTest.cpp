// The function-code search: finding codes by name, reading and writing the ticked rows against the
// simulated drive, the records edits are checked against, and pictures in three languages.

#include "ParaPageFixture.h"

#include "CDlgSearch.h"
#include "LangText.h"
#include "ListEditing.h"
#include "ParamValueText.h"

#include "platform/ui/WindowText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>

namespace {

using drivesim::Fault;

// Joins the page fixture, which supplies the simulated drive behind `link` and the parameter list
// in `sys`, to a search window. The window is built by start(), not by the constructor, so a test
// can choose the connection first; every other helper here except record() needs that window to
// exist.
class Search : public ParaPageFixture, public ::testing::Test {
protected:
    Search() : ParaPageFixture(modelDrive("KX520B", 1)) {}

    // The language and the database come before the window, because FillAllParameters lists what
    // sys.m_ParamList holds at that moment. With `online` false the connection is left out and the
    // window is still filled.
    void start(bool online = true) {
        prepare("ChineseS");
        load("KX520B_Params.mdb", false);
        if (online)
            connect();
        dialog = std::make_unique<CDlgSearch>();
        dialog->Create(nullptr);
        dialog->FillAllParameters();
    }
    void search(const std::string& text) {
        dialog->SetDlgItemText(CDlgSearch::IDC_SEARCH_TEXT, text);
        dialog->OnSearch();
    }
    // A missing code is recorded as a failure but does not end the test: the caller goes on with
    // row 0, so later messages may concern the wrong row.
    int rowOf(const std::string& code) const {
        for (int row = 0; row < dialog->m_List->GetItemCount(); ++row)
            if (dialog->m_List->GetItemText(row, 0) == code)
                return row;
        ADD_FAILURE() << code << " is not listed";
        return 0;
    }
    // Returns a reference into sys.m_ParamList, so it holds only until another database is loaded.
    // There is no record to fall back on for an unknown code, hence the exception, which fails the
    // test.
    const CDBPARAMETER& record(const std::string& code) const {
        for (const CDBPARAMETER& r : sys.m_ParamList)
            if (r.NUM == code)
                return r;
        throw std::runtime_error(code);
    }
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (int row = 0; row < dialog->m_List->GetItemCount(); ++row)
            out.push_back(dialog->m_List->GetItemText(row, 0));
        return out;
    }

    // As a member it is destroyed before the fixture base, so the window goes while the base's own
    // members still exist.
    std::unique_ptr<CDlgSearch> dialog;
};

TEST_F(Search, FindsCodesByAPartOfTheirNameOnly) {
    start(false);
    EXPECT_EQ(dialog->m_List->GetItemCount(), int(sys.m_ParamList.size()));
    search("转速");
    // An empty result would let the loop below pass without checking anything.
    ASSERT_GT(dialog->m_List->GetItemCount(), 0);
    for (const std::string& code : codes())
        EXPECT_NE(record(code).Name.find("转速"), std::string::npos) << code;
    // m_Params follows the found rows, one record per row; other tests rely on this when they
    // index it by row number.
    EXPECT_EQ(dialog->m_Params.size(), size_t(dialog->m_List->GetItemCount()));
    search("F2401");
    EXPECT_EQ(dialog->m_List->GetItemCount(), 0) << "codes are not searched";
    // Enter in the search box searches.
    dialog->SetDlgItemText(CDlgSearch::IDC_SEARCH_TEXT, "");
    // The search for F2401 left the list empty, so a full list after this key press shows that
    // Enter ran a search, and that an empty text matches every record.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog->GetDlgItem(CDlgSearch::IDC_SEARCH_TEXT), &enter);
    EXPECT_EQ(dialog->m_List->GetItemCount(), int(sys.m_ParamList.size()));
}

// Enter where the user is: in the list or its drop-down it ends the edit, on a focused button it
// presses it. None of them searches again, so the ticks and typed values stay.
TEST_F(Search, EnterOutsideTheSearchBoxKeepsTheTicksAndTypedValues) {
    start();
    dialog->show();
    const std::vector<std::string> listed = codes();
    const CDBPARAMETER& plain = record("F0008");
    // 3250 must be a plain number inside the code's limits, otherwise the edit would be refused
    // and the rest of the test would prove nothing.
    ASSERT_TRUE(plain.Input == 0 && plain.Min <= 3250 && plain.Max >= 3250);
    // At least two options are needed because the test later picks the one at index 1.
    const auto enumerated = std::find_if(sys.m_ParamList.begin(), sys.m_ParamList.end(), [](const CDBPARAMETER& r) {
        return r.Input == 1 && r.Width == 16 && r.Options.size() >= 2;
    });
    ASSERT_NE(enumerated, sys.m_ParamList.end());
    const int plainRow = rowOf(plain.NUM);
    const int optionRow = rowOf(enumerated->NUM);
    // The drive starts at 3240, different from the 3250 typed next, so a later write can be seen
    // in the register.
    link.drive.setReg(unsigned(plain.Address), 3240);
    ASSERT_TRUE(typeAndTab(*dialog->m_List, plainRow, CDlgSearch::kValueColumn, "3250"));
    // Lets the posted end of the edit run. The test never ticks the row itself: the edit does, and
    // the next line depends on that.
    QApplication::processEvents();
    ASSERT_TRUE(dialog->m_List->GetCheck(plainRow));

    // Sends the key straight to the widget, whichever one has the focus, then runs whatever the
    // key press posted, so the caller sees the finished result.
    auto enterOn = [](QWidget* widget) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        QApplication::processEvents();
    };
    // The codes alone would not prove much, since a search with an empty box lists every code
    // again; a lost tick or a lost typed value gives such a search away.
    auto kept = [&] {
        EXPECT_EQ(codes(), listed) << "searched again";
        EXPECT_TRUE(dialog->m_List->GetCheck(plainRow));
        EXPECT_EQ(dialog->m_List->GetItemText(plainRow, CDlgSearch::kValueColumn), "3250");
    };
    {
        SCOPED_TRACE("the list");
        enterOn(dialog->m_List);
        kept();
    }
    {
        SCOPED_TRACE("the list's drop-down");
        const QPoint at = dialog->m_List->GetSubItemRect(optionRow, CDlgSearch::kValueColumn).center();
        // An item view takes its mouse events on the viewport, and GetSubItemRect gives the cell
        // in those coordinates, so the event goes there and not to the list itself.
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(at),
                                QPointF(dialog->m_List->viewport()->mapToGlobal(at)), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog->m_List->viewport(), &doubleClick);
        ASSERT_TRUE(dialog->m_List->m_Combo && !dialog->m_List->m_Combo->isHidden());
        dialog->m_List->m_Combo->setCurrentIndex(1);
        // Taken before Enter closes the drop-down, to compare with what the row shows afterwards.
        const std::string picked = dialog->m_List->m_Combo->currentText().toStdString();
        enterOn(dialog->m_List->m_Combo);
        kept();
        EXPECT_TRUE(dialog->m_List->m_Combo->isHidden()) << "Enter ends the pick";
        EXPECT_EQ(dialog->m_List->GetItemText(optionRow, CDlgSearch::kValueColumn), picked);
        EXPECT_TRUE(dialog->m_List->GetCheck(optionRow));
    }
    {
        SCOPED_TRACE("the focused Write button");
        link.drive.clearRequests();
        enterOn(dialog->GetDlgItem(CDlgSearch::IDC_WRITE));
        kept();
        // The register held 3240 until now, as typing alone sends nothing; 3250 can only come from
        // the write.
        EXPECT_EQ(link.drive.reg(unsigned(plain.Address)), 3250) << "Enter pressed the button";
        EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_MtDlg_56"));
    }
    {
        SCOPED_TRACE("the focused Read button");
        // 3260 differs from the 3250 in the row, so seeing it there proves a read took place. The
        // shown value is meant to change here, which is why kept() is not used.
        link.drive.setReg(unsigned(plain.Address), 3260);
        enterOn(dialog->GetDlgItem(CDlgSearch::IDC_READ));
        EXPECT_EQ(codes(), listed);
        EXPECT_TRUE(dialog->m_List->GetCheck(plainRow));
        EXPECT_EQ(dialog->m_List->GetItemText(plainRow, CDlgSearch::kValueColumn), "3260");
        EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_MtDlg_44"));
    }
}

TEST_F(Search, ReadsAndWritesTheTickedRowsAndStopsAtTheFirstFailure) {
    start();
    search("指令");
    // Rows 0 and 2 are ticked with an unticked row between them, so the test also shows that
    // values land by row number and not by position among the ticked rows.
    ASSERT_GE(dialog->m_List->GetItemCount(), 3);
    const std::vector<std::string> listed = codes();
    const CDBPARAMETER& first = record(listed[0]);
    const CDBPARAMETER& third = record(listed[2]);
    dialog->m_List->SetCheck(0);
    dialog->m_List->SetCheck(2);
    link.drive.setReg(unsigned(first.Address), 11);
    link.drive.setReg(unsigned(third.Address), 33);
    dialog->ReadListedParameters();
    EXPECT_EQ(dialog->m_List->GetItemText(0, 2), "11");
    EXPECT_EQ(dialog->m_List->GetItemText(2, 2), "33");
    // Index 2 is the listed row, although it is only the second one read.
    EXPECT_EQ(dialog->m_Params[2].CurValue, 33);
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_MtDlg_44"));

    // Values the drive takes: inside each record's limits.
    dialog->m_List->SetItemText(0, 2, std::to_string(first.Min + 1));
    dialog->m_List->SetItemText(2, 2, std::to_string(third.Min + 2));
    dialog->WriteListedParameters();
    // The register gives the raw 16 bits, and a limit may be negative. With Min = -5, the value -4
    // is held as 65532, and the cast turns it back into -4.
    EXPECT_EQ(int16_t(link.drive.reg(unsigned(first.Address))), first.Min + 1);
    EXPECT_EQ(int16_t(link.drive.reg(unsigned(third.Address))), third.Min + 2);
    EXPECT_EQ(dialog->m_Params[2].CurValue, third.Min + 2);
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_MtDlg_56"));

    // The first ticked row fails all ten attempts: a read or a write ends there.
    const std::pair<void (CDlgSearch::*)(), const char*> runs[] = {
        {&CDlgSearch::ReadListedParameters, "IDS_MtDlg_40"},
        {&CDlgSearch::WriteListedParameters, "IDS_MtDlg_48"}};
    // Read and write follow the same rule, so both run through the same checks, each with its own
    // message. The fault is set anew for each run because the ten attempts of the previous one
    // used it up.
    for (const auto& [run, failure] : runs) {
        link.drive.injectFault(Fault::silence().onRegister(unsigned(first.Address)), 0, 10);
        link.drive.clearRequests();
        (dialog.get()->*run)();
        EXPECT_EQ(ui->boxTexts().back(), LoadLangString(failure));
        for (const Request& r : traffic())
            EXPECT_NE(r.reg, unsigned(third.Address)) << failure << ": no row after the failure is sent";
        // Exactly ten: fewer would mean the retries ended early, more would mean something was
        // sent after the row had failed.
        EXPECT_EQ(traffic().size(), 10u) << failure;
    }
}

// A value typed into a row and left with Tab is taken before Write sends the ticked rows: the
// drive gets what the row shows. A value outside the code's limits is refused with its message,
// and the write stops before any request.
TEST_F(Search, WriteTakesTheValueStillOpenInTheEditorFirst) {
    start();
    const CDBPARAMETER& code = record("F0008");
    // Max below 65535 keeps Max + 1 within 16 bits, so the large value is refused for the code's
    // limit and not because the register cannot hold it.
    ASSERT_TRUE(code.Input == 0 && code.Min <= 3250 && code.Max >= 3250 && code.Max < 65535);
    const std::string tooLarge = std::to_string(code.Max + 1);
    const struct {
        std::string typed;
        std::uint16_t drive; // what the drive holds afterwards
        std::string shown;   // the row's value
        std::string box;     // the last message
    } cases[] = {
        {"3250", 3250, "3250", LoadLangString("IDS_MtDlg_56")},
        {tooLarge, 3240, "3240", FormatLangString("IDS_MyListCtrl_1", code.Min, code.Max)},
    };
    auto* write = dynamic_cast<QPushButton*>(dialog->GetDlgItem(CDlgSearch::IDC_WRITE));
    ASSERT_NE(write, nullptr);
    dialog->show();
    const int row = rowOf("F0008");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        link.drive.setReg(unsigned(code.Address), 3240);
        dialog->m_List->SetItemText(row, CDlgSearch::kValueColumn, "3240");
        // Ticked by hand in both cases, so when nothing is sent for the refused value, the reason
        // is the refusal and not a missing tick.
        dialog->m_List->SetCheck(row);
        link.drive.clearRequests();
        // No events are processed between Tab and the click, so the end of the edit is still
        // waiting in the queue. The write has to finish the edit itself or it would send the old
        // 3240.
        ASSERT_TRUE(typeAndTab(*dialog->m_List, row, CDlgSearch::kValueColumn, c.typed));
        write->click();
        EXPECT_EQ(link.drive.reg(unsigned(code.Address)), c.drive);
        EXPECT_EQ(dialog->m_List->GetItemText(row, CDlgSearch::kValueColumn), c.shown);
        EXPECT_EQ(ui->boxTexts().back(), c.box);
        // Only the refused case expects the drive to stay at 3240.
        if (c.drive == 3240) {
            EXPECT_TRUE(traffic().empty()) << "a refused value stops the write";
        }
        // The end the focus loss posted finds nothing left to do.
        QApplication::processEvents();
        EXPECT_EQ(dialog->m_List->GetItemText(row, CDlgSearch::kValueColumn), c.shown);
    }
}

// A value the drive refuses (F0012 above its limit: exception 3) is sent once, the write ends
// there with a box naming the refusal, why and what the drive holds, and the row shows that value.
TEST_F(Search, AValueTheDriveRefusesIsSentOnceAndTheRowShowsTheDrivesValue) {
    start();
    const CDBPARAMETER& code = record("F0012");
    const int row = rowOf("F0012");
    link.drive.setReg(unsigned(code.Address), 450);
    // Setting the text directly goes round the editor and its limit check. 30000 also fits 16
    // bits, so the value reaches the drive and the drive does the refusing.
    dialog->m_List->SetItemText(row, CDlgSearch::kValueColumn, "30000");
    dialog->m_List->SetCheck(row);
    link.drive.clearRequests();
    dialog->WriteListedParameters();
    std::vector<Request> writes;
    // Only function 0x06, the single-register write, is counted, as reading back the drive's value
    // adds requests of its own. One entry shows that a refusal is not retried, unlike the silence
    // that costs ten attempts.
    for (const Request& r : traffic())
        if (r.function == 0x06)
            writes.push_back(r);
    EXPECT_EQ(writes, (std::vector<Request>{{0x06, unsigned(code.Address), 30000}}));
    EXPECT_EQ(link.drive.reg(unsigned(code.Address)), 450);
    EXPECT_EQ(dialog->m_List->GetItemText(row, CDlgSearch::kValueColumn), "450");
    EXPECT_EQ(ui->boxTexts().back(),
              "驱动器拒绝了 F0012 (额定电流) = 30000（异常 3，非法数据值：超出驱动器的限值）。"
              "驱动器当前值为 450。");
}

// A value its register cannot hold is never sent cut to 16 or 32 bits: the write stops before any
// request and the box names the value and the register's range.
TEST_F(Search, AValueTheRegisterCannotHoldIsNotSent) {
    start();
    const CDBPARAMETER* u16 = nullptr;
    const CDBPARAMETER* s16 = nullptr;
    const CDBPARAMETER* u32 = nullptr;
    const CDBPARAMETER* s32 = nullptr;
    for (const CDBPARAMETER& r : sys.m_ParamList) {
        // `first` is a reference to one of the four pointers, so the assignment below fills that
        // pointer, and only for the first plain-number record of its kind. Any width other than 16
        // counts as 32 here.
        const CDBPARAMETER*& first = r.Width == 16 ? (r.Sign ? s16 : u16) : (r.Sign ? s32 : u32);
        if (!first && r.Input == 0)
            first = &r;
    }
    ASSERT_TRUE(u16 && s16 && u32 && s32);
    // Values just past or well past each range. Cut to 16 bits, 70000 would arrive as 4464, 65536
    // as 0, -5 as 65531 and -40000 as 25536; as a signed 32-bit value 4294967295 would become -1.
    const std::pair<const CDBPARAMETER*, const char*> cases[] = {
        {u16, "70000"},      {u16, "65536"},      {u16, "-5"}, {s16, "-40000"},     {s16, "65536"},
        {s32, "2147483648"}, {s32, "4294967295"}, {u32, "-1"}, {u32, "-2147483648"}};
    for (const auto& [code, typed] : cases) {
        SCOPED_TRACE(code->NUM + " " + typed);
        const int row = rowOf(code->NUM);
        link.drive.setReg(unsigned(code->Address), 7);
        // A 32-bit value takes two registers, so the second is watched too; for the 16-bit codes
        // it must simply stay untouched.
        link.drive.setReg(unsigned(code->Address) + 1, 0);
        dialog->m_List->SetItemText(row, CDlgSearch::kValueColumn, typed);
        dialog->m_List->SetCheck(row);
        link.drive.clearRequests();
        dialog->WriteListedParameters();
        EXPECT_EQ(link.drive.reg(unsigned(code->Address)), 7);
        EXPECT_EQ(link.drive.reg(unsigned(code->Address) + 1), 0);
        EXPECT_TRUE(traffic().empty());
        EXPECT_EQ(ui->boxTexts().back(), valueDoesNotFitText(*code, typed));
        // Leaves only the next case's row ticked. A bad row still ticked could stop the next write
        // first, and the box would then name the wrong code.
        dialog->m_List->SetCheck(row, false);
    }
}

// An unsigned 32-bit value above 2147483647 that was not read shows as the table holds it, the
// way the parameter page shows it, and the untouched row is sent as it stands.
TEST_F(Search, AnUnreadUnsignedValueAboveTheSignedRangeShowsAndIsSentUnsigned) {
    start();
    // A non-const iterator, because the test changes the record in sys.m_ParamList itself.
    auto u32 = std::find_if(sys.m_ParamList.begin(), sys.m_ParamList.end(),
                            [](const CDBPARAMETER& r) { return r.Width == 32 && !r.Sign && r.Input == 0; });
    ASSERT_NE(u32, sys.m_ParamList.end());
    u32->CurValue = -1; // the pattern of 4294967295
    // The limit gets the same pattern, 4294967295 when read as unsigned, so the value sits on its
    // limit and not above it.
    u32->Max = -1;
    // The window was filled in start(), before the record changed, so it has to be filled again.
    dialog->FillAllParameters();
    const int row = rowOf(u32->NUM);
    EXPECT_EQ(dialog->m_List->GetItemText(row, CDlgSearch::kValueColumn), "4294967295");
    EXPECT_EQ(dialog->m_List->GetItemText(row, CDlgSearch::kValueColumn), formatValue(*u32, u32->CurValue));
    dialog->m_List->SetCheck(row);
    link.drive.clearRequests();
    dialog->WriteListedParameters();
    // Sent as it stands: whether it is inside the drive's own limits is the drive's answer.
    EXPECT_NE(ui->boxTexts().back(), valueDoesNotFitText(*u32, "-1"));
    bool sent = false;
    // Looks for a write of several registers (function 0x10): bytes 2 and 3 are the address, high
    // byte first, and bytes 7 to 10 the two data registers. The size is tested first so that byte
    // 10 exists. All four data bytes are 0xFF, so the order of the two registers does not matter.
    for (const auto& f : askedOf(link.drive, sys.m_Port))
        sent = sent || (f.size() >= 11 && f[1] == 0x10 && unsigned(f[2] << 8 | f[3]) == unsigned(u32->Address) &&
                        f[7] == 0xFF && f[8] == 0xFF && f[9] == 0xFF && f[10] == 0xFF);
    EXPECT_TRUE(sent);
}

TEST_F(Search, NothingTickedOrOfflineSendsNothing) {
    start(false);
    dialog->ReadListedParameters();
    dialog->WriteListedParameters();
    // Only the flag changes and the rows stay unticked. The first two calls met both conditions
    // and reported being offline, so that check comes first; the next two get as far as the
    // missing ticks.
    sys.m_bOnline = 1;
    dialog->ReadListedParameters();
    dialog->WriteListedParameters();
    const std::vector<std::string> boxes = {LoadLangString("IDS_MtDlg_36"), LoadLangString("IDS_MtDlg_46"),
                                            LoadLangString("IDS_MtDlg_42"), LoadLangString("IDS_MtDlg_50")};
    // Comparing the whole list also shows that each call opens exactly one box.
    EXPECT_EQ(ui->boxTexts(), boxes);
    EXPECT_TRUE(link.drive.requests().empty());
}

TEST_F(Search, EditsAreCheckedAgainstTheDatabaseInUseWhenTheWindowOpens) {
    start(false);
    // The window was opened on another model's database. Filling it again must replace the listed
    // rows and also the records the list control checks edits against, which are m_List->m_Params
    // and not the dialog's m_Params.
    load("KX210A_Params.mdb", false);
    dialog->FillAllParameters();
    EXPECT_EQ(codes().size(), sys.m_ParamList.size());
    // Stops here if the sizes differ, since the loop indexes both lists together.
    ASSERT_EQ(dialog->m_List->m_Params.size(), sys.m_ParamList.size());
    for (size_t i = 0; i < sys.m_ParamList.size(); ++i) {
        EXPECT_EQ(dialog->m_List->m_Params[i].NUM, sys.m_ParamList[i].NUM);
        EXPECT_EQ(dialog->m_List->m_Params[i].Max, sys.m_ParamList[i].Max) << sys.m_ParamList[i].NUM;
    }
}

TEST_F(Search, ANegativeOptionReadFromTheDriveShowsItsDescriptionAndAnUnknownValueItsNumber) {
    start();
    search("误差补偿状态");
    ASSERT_EQ(dialog->m_List->GetItemCount(), 1);
    const CDBPARAMETER& status = dialog->m_Params[0];
    ASSERT_EQ(status.Sign, 1);
    dialog->m_List->SetCheck(0);
    // Puts a raw register value in the drive, reads the ticked row and returns the text it then
    // shows.
    const auto readAs = [&](std::uint16_t reg) {
        link.drive.setReg(unsigned(status.Address), reg);
        dialog->ReadListedParameters();
        return dialog->m_List->GetItemText(0, 2);
    };
    const std::string negative = readAs(0xFFFF);
    // rfind with position 0 matches only at the start, so the text must begin with -1. The
    // register's 0xFFFF is -1 because the record is signed.
    EXPECT_EQ(negative.rfind("-1", 0), 0u) << negative;
    EXPECT_NE(negative.find("补偿值错误"), std::string::npos) << negative;
    EXPECT_EQ(dialog->m_Params[0].CurValue, -1);
    // No option stands for 1, so the bare number is shown.
    EXPECT_EQ(readAs(1), "1");
}

// ValueText needs no window: it takes a record and the raw bits. Signed 16-bit 0xFFFF is -1 and
// finds its option, while 0xFFFE is -2, has none and shows as the number.
TEST(SearchValueText, AnOptionMatchesInTheRecordsSignednessElseTheNumberShows) {
    CDBPARAMETER r;
    r.Input = 1;
    r.Width = 16;
    r.Sign = 1;
    r.Options = {{-1, "-1-关闭"}, {1, "1-打开"}};
    EXPECT_EQ(CDlgSearch::ValueText(r, 0xFFFF), "-1-关闭");
    EXPECT_EQ(CDlgSearch::ValueText(r, 1), "1-打开");
    EXPECT_EQ(CDlgSearch::ValueText(r, 0xFFFE), "-2");
    // The same 0xFFFF in an unsigned record is 65535, which matches no option.
    r.Sign = 0;
    r.Options = {{2, "2-中"}};
    EXPECT_EQ(CDlgSearch::ValueText(r, 0xFFFF), "65535");
    // In an unsigned 32-bit record an option stored as -1 has the same bits as 0xFFFFFFFF, so it
    // matches although the value itself reads as 4294967295.
    r.Width = 32;
    r.Options = {{-1, "全部"}};
    EXPECT_EQ(CDlgSearch::ValueText(r, 0xFFFFFFFF), "全部");
}

// `name` selects the language and also ends the test name and the picture's file name, so it must
// stay plain letters and digits. `headings` are in column order.
struct Language {
    const char* name;
    std::vector<std::string> headings;
};

// Search already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SearchPictures : public Search, public ::testing::WithParamInterface<Language> {};

TEST_P(SearchPictures, ShowsTheListInEachLanguage) {
    // start() is not used because it always prepares ChineseS. No connection is made, as the
    // picture needs only the database.
    prepare(GetParam().name);
    load("KX520B_Params.mdb", false);
    dialog = std::make_unique<CDlgSearch>();
    dialog->Create(nullptr);
    dialog->FillAllParameters();
    std::vector<std::string> headings;
    for (int column = 0; column < dialog->m_List->GetColumnCount(); ++column)
        headings.push_back(
            dialog->m_List->model()->headerData(column, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(headings, GetParam().headings);
    search("速度");
    dialog->m_List->SetCheck(0);
    dialog->show();
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    // Does nothing when the folder already exists, so the three languages can share it.
    std::filesystem::create_directories(dir);
    // Checks only that the picture was written, for example as Search_EnglishUS.png; its content
    // is not compared with anything.
    EXPECT_TRUE(platform::ui::renderToPng(dialog.get(), dir + "/Search_" + GetParam().name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, SearchPictures,
                         ::testing::Values(Language{"ChineseS", {"编号", "名称", "值"}},
                                           Language{"ChineseT", {"編號", "名稱", "值"}},
                                           Language{"EnglishUS", {"Code", "Name", "Value"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
