// The parameter page's transfer commands with their dialogs, offscreen, against the simulated
// drive. Modal dialogs are answered by a script that looks at the active modal window.

#include "ParaPageFixture.h"
#include "ParaRecords.h"
#include "TransferScript.h"

#include "CDlgParamCompare.h"
#include "CDlgParamUpload.h"
#include "CDlgParamUploadList.h"
#include "DriveFamily.h"
#include "LangText.h"
#include "ListEditing.h"
#include "ParamTransferDlg.h"
#include "ReportList.h"

#include "platform/ui/WindowText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>

namespace {

using drivesim::Fault;
using platform::MsgAnswer;
using Request = ParaPageFixture::Request;
// Compared with Request::function, so that reads in the recorded traffic never count as writes.
constexpr int kWrite = 0x06;
// Index of the list column with the set values, as column(), GetItemText() and typeAndTab() take
// it. Column 1 holds the codes.
constexpr int kSet = 3;

// What the script saw of the dialogs.
struct Seen {
    // One entry for each list the script answered, in order. Empty therefore means that the
    // command stopped before it asked for confirmation.
    std::vector<std::vector<std::string>> listCodes; // of each confirmation list
    std::vector<std::string> failureLines;           // of the last transfer dialog
    std::string buttonText;                          // its button once the run finished
    // Counts only the transfer dialogs that the script itself closed. One that closes by itself
    // leaves this at 0.
    int transfers = 0;
};

// A test calls start() first, because show() works on the page that open() creates. A derived
// class can pass another drive configuration through the constructor.
class ParaTransferPage : public ParaPageFixture, public ::testing::Test {
protected:
    explicit ParaTransferPage(drivesim::Config config = {}) : ParaPageFixture(std::move(config)) {}

    // With online false the page opens without a connection. That is enough for tests that end at
    // a confirmation list or only edit the page.
    void start(bool online = true) {
        prepare("ChineseS");
        if (online)
            connect();
        open();
    }

    // The rows on the page and in the table, one tree item per group; the first group selected.
    void show(const std::vector<CDBPARAMETER>& rows) {
        // The table, the list control and the group list must hold the same rows before the tree
        // is built and a group selected. An empty vector is not allowed, since rows.front() picks
        // the group.
        sys.m_ParamList = rows;
        view()->m_List->SetParams(rows);
        sys.m_GroupList.clear();
        // Adds a group only at its first row, so the groups keep the order of the table: rows of
        // F01, F01 and F02 give the two entries F01 and F02.
        for (const CDBPARAMETER& r : rows)
            if (std::none_of(sys.m_GroupList.begin(), sys.m_GroupList.end(),
                             [&](const CGroupsVal& g) { return g.GroupNO == r.GroupNO; }))
                sys.m_GroupList.push_back({r.GroupNO, "g"});
        view()->BuildGroupTree();
        select(TreeItemKind::Group, rows.front().GroupNO);
        // Cleared last, so that traffic() afterwards holds only what the test's own command sent.
        link.drive.clearRequests();
    }

    // Ticks the rows of the list as it stands now. To tick the rows of every group, select the
    // root first.
    void tickAll() {
        for (int row = 0; row < view()->m_List->GetItemCount(); ++row)
            view()->m_List->SetCheck(row);
    }

    // A script that accepts (or cancels) confirmation lists and closes each transfer dialog once
    // its run has finished, unless it closes by itself.
    std::unique_ptr<ModalScript> script(Seen& seen, bool acceptList = true, bool closeTransfers = true,
                                        std::function<void(ParamTransferDlg*)> atEnd = {}) {
        // The settings are captured by copy but seen by reference, so the Seen object must outlive
        // the script. The function may meet the same dialog many times while it is open, so each
        // branch has to cope with being called again.
        return std::make_unique<ModalScript>([=, &seen](QWidget* modal) {
            if (auto* list = dynamic_cast<CDlgParamUploadList*>(modal)) {
                std::vector<std::string> codes;
                for (const CDBPARAMETER& r : list->m_Params)
                    codes.push_back(r.NUM);
                seen.listCodes.push_back(codes);
                // Rejecting ends the command at its confirmation, so a test can check what would
                // be written without any transfer.
                acceptList ? list->accept() : list->reject();
            } else if (auto* transfer = dynamic_cast<ParamTransferDlg*>(modal)) {
                // While the run is still going, or when the dialog is expected to close itself,
                // nothing is touched and nothing is recorded; a later call looks again.
                if (!transfer->m_bDone || !closeTransfers)
                    return;
                ++seen.transfers;
                seen.failureLines = transfer->FailureLines();
                // Runs before the dialog is closed, while its controls can still be read.
                if (atEnd)
                    atEnd(transfer);
                transfer->OnCancel();
            } else if (auto* dialog = dynamic_cast<QDialog*>(modal)) {
                // A dialog of any other kind is dismissed, so that it cannot block the test in its
                // modal loop.
                dialog->reject();
            }
        });
    }

    // Returns the words in the order sent, with repeats. A value sent twice shows up twice, which
    // is how the tests tell one attempt from a retry.
    std::vector<unsigned> writesTo(unsigned reg) const {
        std::vector<unsigned> values;
        for (const Request& r : traffic())
            if (r.function == kWrite && r.reg == reg)
                values.push_back(r.word);
        return values;
    }
};

TEST_F(ParaTransferPage, ReadTickedRowsMergesTheValuesOnTheUserInterfaceThread) {
    start();
    std::vector<CDBPARAMETER> rows = {rec("F0100", 0x100), rec("F0101", 0x101, 16, 1),
                                      rec("F0102", 0x102, 16, 0, 100), rec("F0103", 0x103)};
    // The three values cover three outcomes: 5 is taken as it is, 0xFFFF in the signed row F0101
    // becomes -1, and 500 lies above the limit 100 of F0102.
    link.drive.setReg(0x100, 5);
    link.drive.setReg(0x101, 0xFFFF);
    link.drive.setReg(0x102, 500);
    show(rows);
    view()->m_List->SetCheck(0);
    view()->m_List->SetCheck(1);
    view()->m_List->SetCheck(2);
    Seen seen;
    auto s = script(seen);
    view()->OnReadChecked();

    ASSERT_EQ(sys.m_RunDataList.size(), 3u);
    EXPECT_EQ(sys.m_RunDataList[1].m_nValue, -1);
    const auto& page = view()->m_List->m_Params;
    EXPECT_EQ(page[0].ValueText, "5");
    EXPECT_EQ(page[1].ValueText, "-1");
    EXPECT_EQ(page[2].ValueText, kUnknownValueText); // out of range: reported, not merged
    EXPECT_EQ(page[3].ValueText, kUnknownValueText); // not ticked
    // The refused 500 stays in the ticked list and in the visible column, while the table row
    // keeps its unknown value. The two places differ on purpose in these checks.
    ASSERT_EQ(sys.m_CheckedParams.size(), 3u);
    EXPECT_EQ(sys.m_CheckedParams[2].ValueText, "500");
    EXPECT_EQ(column(kSet), (std::vector<std::string>{"5", "-1", "500", kUnknownValueText}));
    // The same value is reported twice, in different words: by the page in a message box and by
    // the dialog in its own list.
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"F0102 的读取值超出范围 0 ~ 100: 500"});
    EXPECT_EQ(seen.failureLines, std::vector<std::string>{"F0102 超出范围 0 ~ 100: 500"});
}

TEST_F(ParaTransferPage, ReadOf250TickedRowsOfTheWholeTable) {
    start();
    std::vector<CDBPARAMETER> rows;
    for (int i = 0; i < 250; ++i) {
        // Codes run from F0100 to F0199, F0200 to F0299 and F0300 to F0349, so the rows span three
        // groups; i = 249 gives F0349 at register 0x10F9.
        rows.push_back(rec(fmt::format("F{:02d}{:02d}", 1 + i / 100, i % 100), 0x1000 + i));
        // A different value in each register shows up any shift between rows: row 10 must read 70,
        // while its neighbours hold 63 and 77.
        link.drive.setReg(0x1000u + unsigned(i), std::uint16_t(i * 7));
    }
    show(rows);
    // show() leaves the first group selected, which has only 100 of the rows. The root lists all
    // 250, so tickAll() reaches them.
    select(TreeItemKind::Root);
    tickAll();
    // No script answers in this test, so the automatic close is what ends the dialog's modal loop.
    sys.m_bAutoClose = 1; // a clean run closes by itself
    view()->OnReadChecked();
    ASSERT_EQ(sys.m_RunDataList.size(), 250u);
    std::vector<std::string> expected;
    for (int i = 0; i < 250; ++i) {
        EXPECT_EQ(sys.m_RunDataList[size_t(i)].m_nValue, i * 7);
        EXPECT_EQ(view()->m_List->m_Params[size_t(i)].ValueText, std::to_string(i * 7));
        expected.push_back(std::to_string(i * 7));
    }
    EXPECT_EQ(column(kSet), expected);
}

TEST_F(ParaTransferPage, TheAutomaticCloseBoxIsWrittenAtOnce) {
    start(false);
    // Points the settings at a file in the test's program folder, which the checks below read back
    // through the same object.
    sys.m_Config.SetPath((program.path() + "config.ini").c_str());
    CDlgParamUpload dlg(sys);
    auto* box = dynamic_cast<QCheckBox*>(dlg.GetDlgItem(CDlgParamUpload::IDC_AUTOCLOSE));
    ASSERT_NE(box, nullptr);
    box->click();
    EXPECT_EQ(sys.m_bAutoClose, 1);
    // The default passed is the opposite of the expected value, here and after the second click. A
    // missing entry would return that default and fail the check.
    EXPECT_EQ(sys.m_Config.GetInt("Dialog", "Close1s", 0), 1);
    box->click();
    EXPECT_EQ(sys.m_Config.GetInt("Dialog", "Close1s", 1), 0);
}

TEST_F(ParaTransferPage, NothingTickedOnThePageIsNotRead) {
    start();
    show({rec("F0100", 0x100), rec("F0200", 0x200)});
    select(TreeItemKind::Group, "F02");
    view()->m_List->SetCheck(0);
    // The tick made in F02 now belongs to a page that is not shown. The read must look at the
    // visible group only, so it finds nothing ticked.
    select(TreeItemKind::Group, "F01");
    link.drive.clearRequests();
    Seen seen;
    auto s = script(seen);
    view()->OnReadChecked();
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"未勾选需要读取的功能码!"});
    EXPECT_EQ(seen.transfers, 0);
    EXPECT_TRUE(traffic().empty());
}

TEST_F(ParaTransferPage, TheWriteGuardStopsALockedDriveWithoutADriveUserLogin) {
    start();
    std::vector<CDBPARAMETER> rows = {rec("F0100", 0x100)};
    // The row has a set value, so the lack of one cannot be the reason that nothing is written.
    rows[0].ValueText = "9";
    show(rows);
    tickAll();
    link.drive.setWriteLock(true);
    Seen seen;
    // The second argument rejects the confirmation list. It matters only for the second write, as
    // the first must stop before a list opens.
    auto s = script(seen, false);
    view()->OnWriteChecked();
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_ParaView_87")});
    EXPECT_TRUE(seen.listCodes.empty());

    // With a login the password goes again and the list opens; cancelling it writes nothing.
    sys.m_bDriveUserLogin = 1;
    link.drive.clearRequests();
    view()->OnWriteChecked();
    // seen collects over both calls, so exactly one entry also shows that the first call opened no
    // list.
    EXPECT_EQ(seen.listCodes, std::vector<std::vector<std::string>>{{"F0100"}});
    EXPECT_EQ(writesTo(0x100), std::vector<unsigned>{});
    // Exactly one write goes to the password register, although the list was cancelled: the
    // unlocking comes before the confirmation.
    EXPECT_EQ(writesTo(unsigned(sys.m_nRegPassword)), std::vector<unsigned>{0});
}

// A KX520B that refuses a value outside its code's limits with exception 3, as the drive does.
class ParaRefusedWrite : public ParaTransferPage {
protected:
    ParaRefusedWrite() : ParaTransferPage(modelDrive("KX520B", 1)) {}
};

// A recipe's F0012=30000 (limits 10..20000) is written after the page's warning; the drive
// refuses it: the write goes once, its line names the refusal, why and what the drive holds, and
// the row shows the drive's value instead of the refused one. The recipe's other row is written.
TEST_F(ParaRefusedWrite, ARecipeValueTheDriveRefusesIsSentOnceAndTheRowShowsTheDrivesValue) {
    // The steps of start() are spelled out here because the database has to be loaded between
    // prepare() and connect().
    prepare("ChineseS");
    load("KX520B_Params.mdb", false);
    connect();
    open();
    select(TreeItemKind::Group, "F00");
    const std::string path = program.path() + "refused.txt";
    // The recipe's first line names its database; each further line is a code and its value,
    // separated by a comma.
    writeWholeFile(path, "KX520B_Params.mdb\r\nF0000,5\r\nF0012,30000\r\n");
    // The answer is queued before the command runs, since the file question comes up inside
    // OnOpenRecipe().
    ui->answerFiles({path});
    view()->OnOpenRecipe();
    ASSERT_NE(ui->boxTexts().back().find("F0012"), std::string::npos) << "the page warns first";
    link.drive.clearRequests();
    Seen seen;
    {
        auto s = script(seen);
        // The test ticks no row itself. The write works from what opening the recipe has left
        // ticked.
        view()->OnWriteChecked();
    }
    EXPECT_EQ(writesTo(0x000C), std::vector<unsigned>{30000}) << "a refused value is sent once";
    EXPECT_EQ(link.drive.reg(0x0000), 5);
    // The register still holds the drive's own 450, the same number that the failure line and the
    // row must show afterwards.
    EXPECT_EQ(link.drive.reg(0x000C), 450);
    EXPECT_EQ(seen.failureLines,
              std::vector<std::string>{"驱动器拒绝了 F0012 (额定电流) = 30000（异常 3，非法数据值："
                                       "超出驱动器的限值）。驱动器当前值为 450。"});
    const std::vector<std::string> codes = column(1);
    // If the code is not in the column, find() returns the end and row equals codes.size(). The
    // assertion below stops the test before that index is used.
    const auto row = std::find(codes.begin(), codes.end(), "F0012") - codes.begin();
    ASSERT_LT(size_t(row), codes.size());
    EXPECT_EQ(column(kSet)[size_t(row)], "450");
    // The value must be corrected in both lists, because either copy could otherwise bring 30000
    // back.
    for (const auto* list : {&sys.m_CheckedParams, &sys.m_RecipeParams})
        for (const CDBPARAMETER& r : *list) {
            if (r.NUM == "F0012") {
                EXPECT_EQ(r.ValueText, "450")
                    << "a next write sends what the drive holds, not the refused value";
            }
        }
}

TEST_F(ParaTransferPage, WriteTickedRowsClosesByItselfAfterACleanRunOnly) {
    start();
    std::vector<CDBPARAMETER> rows = {rec("F0100", 0x100), rec("F0101", 0x101), rec("F0102", 0x102)};
    rows[0].ValueText = "11";
    // This value cannot be written. The row stays unticked in the first run, which is therefore
    // clean, and is ticked for the second.
    rows[1].ValueText = "abc";
    rows[2].ValueText = "13";
    show(rows);
    view()->m_List->SetCheck(0);
    view()->m_List->SetCheck(2);
    sys.m_bAutoClose = 1;
    Seen seen;
    {
        // The inner scope removes this script before the second half installs its own watcher, so
        // the two never answer the same dialog.
        auto s = script(seen, true, false); // the dialog must close itself
        view()->OnWriteChecked();
    }
    EXPECT_EQ(link.drive.reg(0x100), 11);
    EXPECT_EQ(link.drive.reg(0x102), 13);
    EXPECT_EQ(seen.transfers, 0);

    // A failure keeps the dialog open over its lines, automatic close or not.
    view()->m_List->SetCheck(1);
    // A default time point stands for not finished yet. The watcher stores the time at which it
    // first sees the finished dialog and measures from there.
    std::chrono::steady_clock::time_point doneAt{};
    bool stayedOpen = false;
    auto watch = onFinishedTransfers([&](ParamTransferDlg* transfer) {
        const auto now = std::chrono::steady_clock::now();
        if (doneAt == std::chrono::steady_clock::time_point{})
            doneAt = now;
        // Four ticks of its timer, twice what a clean run waits.
        if (now - doneAt > std::chrono::milliseconds(4 * ParamTransferDlg::kTimerMs)) {
            // Set only if the dialog is still there after the wait. Had it closed itself, the
            // watcher would not be called again and the flag would stay false.
            stayedOpen = true;
            seen.failureLines = transfer->FailureLines();
            seen.buttonText = transfer->GetDlgItemText(CDlgParamUpload::IDC_BUTTON);
            transfer->OnCancel();
        }
    });
    view()->OnWriteChecked();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(seen.failureLines, std::vector<std::string>{"写入 F0101 (F0101) 失败"});
    // Finished, the button no longer offers to cancel: it reads as the dialog's own OK.
    EXPECT_EQ(seen.buttonText, ReadLangRaw("DIALOG", "IDD138_1261"));
    EXPECT_NE(seen.buttonText, LoadLangString("IDS_DlgParamUpload_6"));
}

// The write's last status counts the rows written: a ticked row never read or set, or a
// read-only one, is passed over unsent and named as such, never counted as written.
TEST_F(ParaTransferPage, TheWritesEndCountsOnlyTheRowsItSent) {
    start();
    // Without automatic close the clean cases also stay open until the script has read the status.
    sys.m_bAutoClose = 0;
    constexpr const char* kUnset = kUnknownValueText;
    // The expected text is a part for the rows taken up and, if rows were passed over, a second
    // part with their number. For "11", unset and "ro:12" that is 1 written and 2 passed over. For
    // "11", "abc" and unset it is 2 taken up, 1 failing among them, and 1 passed over.
    const struct Case {
        std::vector<std::string> texts; // the rows' set values; "ro:" marks a read-only row
        std::string status;
    } cases[] = {
        {{"11", kUnset, "ro:12"},
         FormatLangString("IDS_DlgParamUpload_5", 1) + FormatLangString("IDS_DlgParamUpload_12", 2)},
        {{kUnset, "ro:12"},
         FormatLangString("IDS_DlgParamUpload_5", 0) + FormatLangString("IDS_DlgParamUpload_12", 2)},
        {{"11", "abc", kUnset},
         FormatLangString("IDS_DlgParamUpload_4", 2, 1) + FormatLangString("IDS_DlgParamUpload_12", 1)},
        {{"11", "12"}, FormatLangString("IDS_DlgParamUpload_5", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::vector<CDBPARAMETER> rows;
        for (const std::string& text : c.texts) {
            // The code and register follow from the rows added so far: the first is F0110 at
            // 0x110, the second F0111 at 0x111.
            CDBPARAMETER r = rec("F01" + std::to_string(10 + rows.size()), 0x110 + int(rows.size()));
            r.Rw = text.starts_with("ro:") ? 1 : 0;
            // Drops the three characters of the mark, so that "ro:12" becomes a read-only row with
            // the value 12. It has a value that could be sent, so only its read-only flag can keep
            // it back.
            r.ValueText = r.Rw ? text.substr(3) : text;
            link.drive.setReg(unsigned(r.Address), 7);
            rows.push_back(r);
        }
        show(rows);
        tickAll();
        Seen seen;
        std::string status;
        {
            // The status is fetched at the end of the run but before the script closes the dialog,
            // because the dialog is out of reach once OnWriteChecked() returns.
            auto s = script(seen, true, true, [&](ParamTransferDlg* transfer) {
                status = transfer->GetDlgItemText(ParamWriteDlg::IDC_STATUS);
            });
            view()->OnWriteChecked();
        }
        EXPECT_EQ(seen.transfers, 1);
        EXPECT_EQ(status, c.status);
        // Nothing passed over was sent, and no line names it.
        for (const CDBPARAMETER& r : rows)
            if (r.Rw || r.ValueText == kUnset) {
                EXPECT_TRUE(writesTo(unsigned(r.Address)).empty()) << r.NUM;
            }
        // Only "abc" may produce a failure line, so the third case expects one and the others
        // none.
        EXPECT_EQ(seen.failureLines.size(),
                  size_t(std::count(c.texts.begin(), c.texts.end(), std::string("abc"))));
    }
}

// A finished write closes on Enter or Escape as its OK button does. The button has the focus,
// drawn so that the user sees it.
TEST_F(ParaTransferPage, AFinishedWriteClosesOnEnterOrEscapeAndShowsItsFocusedButton) {
    start();
    std::vector<CDBPARAMETER> rows = {rec("F0100", 0x100), rec("F0101", 0x101)};
    rows[0].ValueText = "11";
    rows[1].ValueText = "12";
    show(rows);
    tickAll();
    sys.m_bAutoClose = 0;
    // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so both
    // are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        int seenDone = 0;
        bool buttonFocused = false, focusDrawn = false;
        auto watch = onFinishedTransfers([&](ParamTransferDlg* transfer) {
            // A second call for the same dialog means that the key did not close it. Closing it
            // here lets the test fail on seenDone instead of hanging.
            if (++seenDone > 1) { // the key left it open
                transfer->OnCancel();
                return;
            }
            auto* button = transfer->Control<QPushButton>(CDlgParamUpload::IDC_BUTTON);
            buttonFocused = transfer->focusWidget() == button;
            // The button is drawn with the focus and again without it. Equal pictures would mean
            // that the user cannot tell where the focus is.
            const QImage withFocus = button->grab().toImage();
            button->clearFocus();
            focusDrawn = withFocus != button->grab().toImage();
            // The comparison took the focus away; without giving it back, the key press would not
            // arrive at the button as it does for a user.
            button->setFocus(Qt::OtherFocusReason);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // Goes to the widget with the focus, as a real key press would, and to the dialog if
            // none has it. sendEvent() handles the event before it returns, so the event can live
            // on the stack.
            QApplication::sendEvent(transfer->focusWidget() ? transfer->focusWidget() : transfer, &press);
        });
        view()->OnWriteChecked();
        EXPECT_EQ(seenDone, 1) << "the key did not close the finished dialog";
        EXPECT_TRUE(buttonFocused);
        EXPECT_TRUE(focusDrawn) << "no focus to be seen on the button";
        EXPECT_EQ(link.drive.reg(0x100), 11);
    }
}

// A set value typed and left with Tab is taken before a write, whether the page's button (which
// takes the focus) or the toolbar (which does not) starts it: the drive gets what the row shows.
// A value outside the code's limits is refused with its message and nothing is written.
TEST_F(ParaTransferPage, AWriteTakesTheSetValueStillOpenInTheEditorFirst) {
    start();
    // The limits are 0 to 5000. Of the typed values, 3250 and 3260 pass, while 5001 is one too
    // high and must leave the stored 3240 in the row.
    CDBPARAMETER code = rec("F0100", 0x100, 16, 0, 5000);
    code.ValueText = "3240";
    const struct {
        bool toolBar;
        const char* typed;
        std::vector<unsigned> writes;
        const char* shown;
    } cases[] = {
        {false, "3250", {3250}, "3250"},
        {true, "3260", {3260}, "3260"},
        {false, "5001", {}, "3240"},
        {true, "5001", {}, "3240"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.toolBar ? "toolbar " : "button ") + c.typed);
        // Each case starts again from the row with 3240 and with an empty request record.
        show({code, rec("F0101", 0x101)});
        view()->m_List->SetCheck(0);
        // The box texts add up over all cases. The count taken here lets the check below compare
        // only the boxes of this case.
        const size_t boxesBefore = ui->boxTexts().size();
        Seen seen;
        auto answers = script(seen);
        ASSERT_TRUE(typeAndTab(*view()->m_List, 0, kSet, c.typed));
        if (c.toolBar)
            frame->ToolAction(paracmd::kWriteChecked)->trigger();
        else
            dynamic_cast<QAbstractButton*>(view()->GetDlgItem(CParaView::IDC_WRITE_CHECKED))->click();
        EXPECT_EQ(writesTo(0x100), c.writes);
        EXPECT_EQ(view()->m_List->GetItemText(0, kSet), c.shown);
        if (c.writes.empty()) {
            const std::vector<std::string> boxes = ui->boxTexts();
            EXPECT_EQ(std::vector<std::string>(boxes.begin() + std::ptrdiff_t(boxesBefore), boxes.end()),
                      std::vector<std::string>{FormatLangString("IDS_MyListCtrl_1", 0, 5000)});
            EXPECT_TRUE(seen.listCodes.empty()) << "the write stops before its confirmation";
        }
        // Delivers what the editor posted when it was left. The cell is then checked again, since
        // a late end of the edit must not change the value already taken or refused.
        QApplication::processEvents();
        EXPECT_EQ(view()->m_List->GetItemText(0, kSet), c.shown);
    }
}

// A set value still open when another group is chosen is taken for its own code; the end the
// editor posted does not land in the row of the new group that takes its place.
TEST_F(ParaTransferPage, ChoosingAnotherGroupTakesTheOpenValueForItsOwnCode) {
    start(false);
    CDBPARAMETER first = rec("F0100", 0x100);
    first.ValueText = "1";
    CDBPARAMETER other = rec("F0200", 0x200);
    other.ValueText = "2";
    // F01 is selected first, so row 0 is F0100 now and becomes F0200 after the change of group.
    // This shared row number is what the test depends on.
    show({first, other});
    ASSERT_TRUE(typeAndTab(*view()->m_List, 0, kSet, "7"));
    select(TreeItemKind::Group, "F02");
    // Lets the posted end of the edit arrive while the new group is already shown. If it went by
    // row number alone, F0200 would now read 7 instead of 2.
    QApplication::processEvents();
    ASSERT_EQ(view()->m_List->GetItemText(0, 1), "F0200");
    EXPECT_EQ(view()->m_List->GetItemText(0, kSet), "2");
    EXPECT_FALSE(view()->m_List->GetCheck(0));
    std::vector<std::string> ticked;
    for (const CDBPARAMETER& r : sys.m_CheckedParams)
        ticked.push_back(r.NUM);
    // The test never ticks a row itself: taking the typed value ticked F0100, although its group
    // is no longer shown.
    EXPECT_EQ(ticked, std::vector<std::string>{"F0100"});
    EXPECT_EQ(view()->m_List->m_Params.front().ValueText, "7");
}

TEST_F(ParaTransferPage, CancelAsksFirstAndClosesOnceTheWorkerHasEnded) {
    start();
    std::vector<CDBPARAMETER> rows = {rec("F0100", 0x100), rec("F0101", 0x101), rec("F0102", 0x102)};
    for (CDBPARAMETER& r : rows)
        r.ValueText = "4";
    // The dialog is built directly, without the page's command, so that its pacing and pause hook
    // can be set before it runs.
    CDlgParamUpload dlg(sys);
    dlg.m_Params = rows;
    // The pause lasts an hour: only the stop can end the run before the watchdog does.
    dlg.m_pacing = {2, std::chrono::hours(1)};
    // Atomic because the hook may set it from the run's worker while the watcher reads it on the
    // user interface thread.
    std::atomic<bool> pausing{false};
    dlg.m_onPause = [&](int) { pausing = true; };
    // Used in this order: the first question is answered with Cancel, the second with Ok.
    ui->answerBoxes({MsgAnswer::Cancel, MsgAnswer::Ok});
    bool asked = false;
    ModalScript watch([&](QWidget* modal) {
        // Waits until the run is in its pause, where just the first row has been sent. asked is
        // set before OnCancel(), so a later or nested call does not ask again.
        if (modal != &dlg || !pausing || asked)
            return;
        asked = true;
        dlg.OnCancel(); // Cancel: the run goes on
        EXPECT_FALSE(dlg.m_bStop.requested());
        dlg.OnCancel(); // OK: stop; the dialog closes when the worker has ended
        // While the worker winds down the button is disabled, so the user cannot ask for the stop
        // again.
        EXPECT_FALSE(dlg.GetDlgItem(CDlgParamUpload::IDC_BUTTON)->isEnabled());
    });
    dlg.DoModal();
    // m_bDone says that the worker has ended and m_outcome.finished that it got through all rows.
    // After a stop the first is true and the second false.
    EXPECT_TRUE(dlg.m_bDone);
    EXPECT_FALSE(dlg.m_outcome.finished);
    EXPECT_EQ(writesTo(0x100), std::vector<unsigned>{4});
    EXPECT_EQ(writesTo(0x101), std::vector<unsigned>{});
    EXPECT_EQ(ui->boxTexts(), (std::vector<std::string>{LoadLangString("IDS_DlgParamUpload_7"),
                                                        LoadLangString("IDS_DlgParamUpload_7")}));
    // Shows that the stopped run has released the shared lock. It is unlocked again at once so
    // that this check does not keep it.
    ASSERT_TRUE(sys.m_Lock.try_lock());
    sys.m_Lock.unlock();
}

struct WriteAllCase {
    // Becomes the suffix of the test's name in GoogleTest, so it must be unique in the suite and
    // made of letters and digits.
    const char* name;
    bool multi;
    // Each group gives one row, whose code is the group with "01" appended: A05 would give A0501.
    std::vector<const char*> groups;
    std::vector<const char*> written;
};

class ParaWriteAll : public ParaTransferPage, public ::testing::WithParamInterface<WriteAllCase> {};

TEST_P(ParaWriteAll, LeavesOutTheFamilysGroupsInTableOrder) {
    const WriteAllCase& c = GetParam();
    start(false);
    sys.m_bMultiAxis = c.multi ? 1 : 0;
    std::vector<CDBPARAMETER> rows;
    int address = 0x100;
    for (const char* group : c.groups)
        rows.push_back(rec(std::string(group) + "01", address++));
    show(rows);
    Seen seen;
    // The list is rejected as soon as its codes are recorded, which is why the test needs no
    // connection.
    auto s = script(seen, false);
    view()->OnWriteAll();
    std::vector<std::string> expected(c.written.begin(), c.written.end());
    ASSERT_EQ(seen.listCodes.size(), 1u);
    EXPECT_EQ(seen.listCodes[0], expected);
}

// The family decides, not the number alone: F21 and F24 are left out for a single axis, while B21
// and B24 are written for several. F09, F10 and F12 are written in the first case, but A09, A10,
// A12 and F12 are not in the second.
INSTANTIATE_TEST_SUITE_P(Families, ParaWriteAll,
                         ::testing::Values(WriteAllCase{"SingleAxis",
                                                        false,
                                                        {"F00", "F01", "F09", "F10", "F12", "F21", "F24"},
                                                        {"F0101", "F0901", "F1001", "F1201"}},
                                           WriteAllCase{
                                               "MultiAxis",
                                               true,
                                               {"A00", "A01", "A09", "A10", "A12", "B21", "B24", "F12"},
                                               {"A0101", "B2101", "B2401"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParaTransferPage, CopyOfOneAxisGroupPastesIntoTheSameGroupOfAnother) {
    start(false);
    std::vector<CDBPARAMETER> rows = {rec("A0512", 0x8512), rec("A0520", 0x8520, 32, 0, -1),
                                      rec("B0512", 0x9512), rec("B0520", 0x9520, 32, 0, -1),
                                      rec("B0601", 0x9601), rec("F0100", 0x100)};
    rows[0].CurValue = 15;
    // The value does not fit a signed int and is stored as -1294967296. The paste must turn it
    // back into 3000000000, because the code is unsigned.
    rows[1].CurValue = static_cast<int>(3000000000u);
    show(rows);
    sys.m_CheckedParams = {rows[5]}; // a tick of another page
    tickAll();
    view()->OnCopyCurrentValues();
    EXPECT_EQ(view()->m_CopiedCodes, (std::vector<std::string>{"A0512", "A0520"}));

    // The copied rows come from group 05 of axis A, so group 06 of axis B must refuse them with a
    // message and stay unchanged.
    select(TreeItemKind::Group, "B06");
    view()->OnPasteToSetValues();
    select(TreeItemKind::Group, "B05");
    view()->OnPasteToSetValues();
    const auto& page = view()->m_List->m_Params;
    // Rows 2 and 3 of the table are B0512 and B0520. Each takes the value of the copied code that
    // differs only in the axis letter, so A0512 goes to B0512.
    EXPECT_EQ(page[2].ValueText, "15");
    EXPECT_EQ(page[3].ValueText, "3000000000"); // the unsigned code's value, as its current value shows
    // The paste replaces the ticks: neither F0100 from the other page nor the ticked rows of A05
    // remain.
    ASSERT_EQ(sys.m_CheckedParams.size(), 2u);
    EXPECT_EQ(sys.m_CheckedParams[0].NUM, "B0512");
    EXPECT_EQ(sys.m_CheckedParams[1].NUM, "B0520");
    EXPECT_TRUE(view()->m_List->GetCheck(0) && view()->m_List->GetCheck(1));
    EXPECT_EQ(column(kSet), (std::vector<std::string>{"15", "3000000000"}));

    select(TreeItemKind::Root);
    view()->OnCopyCurrentValues();
    // One message for each of the four commands, in order: copied, wrong group for the paste,
    // pasted, and copying refused for the root.
    EXPECT_EQ(ui->boxTexts(), (std::vector<std::string>{"复制成功!", "请选择正确的组号！", "粘贴成功！",
                                                        "当前选择列表不支持复制！"}));
    EXPECT_EQ(view()->m_CopiedCodes.size(), 2u); // the refused copy kept the last one
}

// Sets up a drive with four axes and its database. It derives from the page fixture directly,
// since it uses the loaded table instead of rows made by show().
class ParaFactoryRestore : public ParaPageFixture, public ::testing::Test {
protected:
    ParaFactoryRestore() : ParaPageFixture(modelDrive("KX620B", 4)) {}
    void SetUp() override {
        prepare("ChineseS");
        load("KX620B4_Params.mdb", true);
        connect();
        sys.m_nAxisVariant = 4;
        open();
        link.drive.clearRequests();
    }
    std::vector<Request> restores() const {
        std::vector<Request> out;
        // The top hexadecimal digit selects the axis, so the mask lets one comparison find the
        // command of each: 0x8B06 and 0xBB06 both become 0x0B06.
        for (const Request& r : traffic())
            if ((r.reg & 0x0FFF) == 0x0B06)
                out.push_back(r);
        return out;
    }
};

TEST_F(ParaFactoryRestore, EveryAxisTakesItsDefaultsAgain) {
    const CDBPARAMETER* a = nullptr;
    const CDBPARAMETER* d = nullptr;
    // Picks the first code of one register in the first and in the last axis, so a restore that
    // stops early is noticed. The pointers refer into m_ParamList, which must not change while
    // they are used.
    for (const CDBPARAMETER& p : sys.m_ParamList) {
        if (!a && p.GroupNO == "A01" && p.Width == 16)
            a = &p;
        if (!d && p.GroupNO == "D01" && p.Width == 16)
            d = &p;
    }
    ASSERT_TRUE(a && d);
    // One above the default, so the register visibly differs until the restore puts the default
    // back.
    link.drive.setReg(unsigned(a->Address), std::uint16_t(a->DefaultValue + 1));
    link.drive.setReg(unsigned(d->Address), std::uint16_t(d->DefaultValue + 1));

    // Answering No must end the command before anything is sent, hence the empty traffic.
    ui->answerBoxes({MsgAnswer::No});
    view()->OnRestoreFactoryDefaults();
    EXPECT_TRUE(traffic().empty());

    ui->answerBoxes({MsgAnswer::Yes});
    view()->OnRestoreFactoryDefaults();
    // One write of 1 for each axis, in the order of the axes.
    EXPECT_EQ(restores(),
              (std::vector<Request>{
                  {kWrite, 0x8B06, 1}, {kWrite, 0x9B06, 1}, {kWrite, 0xAB06, 1}, {kWrite, 0xBB06, 1}}));
    EXPECT_EQ(link.drive.reg(unsigned(a->Address)), std::uint16_t(a->DefaultValue));
    EXPECT_EQ(link.drive.reg(unsigned(d->Address)), std::uint16_t(d->DefaultValue));
    EXPECT_EQ(ui->boxTexts().back(), "已恢复出厂值!");

    // One axis refuses: the others are still told, once each, and the failure is reported.
    link.drive.clearRequests();
    // The fault lasts, so a second attempt on axis B would fail as well and would show up in the
    // count.
    link.drive.injectFault(Fault::exception(4).onRegister(0x9B06), 0, drivesim::DriveSim::kForever);
    ui->answerBoxes({MsgAnswer::Yes});
    view()->OnRestoreFactoryDefaults();
    // Four requests mean that the failing axis was tried once and the two after it were still
    // told. Stopping at the failure would give 2, and one retry 5.
    EXPECT_EQ(restores().size(), 4u);
    EXPECT_EQ(ui->boxTexts().back(), "参数恢复失败!");
}

TEST_F(ParaTransferPage, FactoryRestoreOfASingleAxisDriveAndOffline) {
    start();
    ui->answerBoxes({MsgAnswer::Yes});
    view()->OnRestoreFactoryDefaults();
    // A drive with a single axis takes the command at a different register, and the whole traffic
    // consists of this one write.
    EXPECT_EQ(traffic(), (std::vector<Request>{{kWrite, 0x1706, 1}}));
    // Only the flag is cleared; the simulated drive stays attached. The empty traffic below shows
    // that the command goes by the flag.
    sys.m_bOnline = 0;
    link.drive.clearRequests();
    view()->OnRestoreFactoryDefaults();
    EXPECT_TRUE(traffic().empty());
    EXPECT_EQ(ui->boxTexts().back(), "串口未打开!");
}

TEST_F(ParaTransferPage, CompareShowsDefaultsBesideTheValuesRead) {
    start();
    CDBPARAMETER s = rec("F0100", 0x100, 16, 1);
    s.DefaultValue = -1;
    CDBPARAMETER u = rec("F0101", 0x101, 32, 0, -1);
    u.DefaultValue = 7;
    // The compare takes the ticked codes as the database in use holds them.
    for (const CDBPARAMETER& r : {s, u}) {
        // Removes a row with the same code first, so that the compare finds just one entry for it,
        // with the default set here.
        std::erase_if(sys.m_ParamList, [&](const CDBPARAMETER& p) { return p.NUM == r.NUM; });
        sys.m_ParamList.push_back(r);
    }
    sys.m_CheckedParams = {s, u};
    link.drive.setReg(0x100, 0xFFFF);
    link.drive.setReg32(0x101, 123456);
    std::vector<std::vector<std::string>> shown;
    ModalScript watch([&](QWidget* modal) {
        auto* dlg = dynamic_cast<CDlgParamCompare*>(modal);
        // Other dialogs, and a compare dialog whose list does not exist yet, are left for a later
        // call.
        if (!dlg || !dlg->m_List)
            return;
        shown.clear();
        // Takes the code, the default and the value read, which are columns 0, 2 and 3.
        for (int row = 0; row < dlg->m_List->GetItemCount(); ++row)
            shown.push_back({dlg->m_List->GetItemText(row, 0), dlg->m_List->GetItemText(row, 2),
                             dlg->m_List->GetItemText(row, 3)});
        const std::string dir = KESTRION_SCREENSHOT_DIR;
        std::filesystem::create_directories(dir);
        platform::ui::renderToPng(dlg, dir + "/ParamCompare.png");
        dlg->reject();
    });
    view()->OnCommand(paracmd::kCompare);
    EXPECT_EQ(shown,
              (std::vector<std::vector<std::string>>{{"F0100", "-1", "-1"}, {"F0101", "7", "123456"}}));

    // The drive stops answering altogether. The defaults come from the database and must still be
    // shown, with the failure text in place of each value read.
    link.drive.injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    view()->OnCommand(paracmd::kCompare);
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"F0100", "-1", "读取失败"},
                                                            {"F0101", "7", "读取失败"}}));
}

// The lines of a transfer dialog's report that it does not show whole: each must fit the list's
// width, wrapped onto as many lines as it takes.
std::vector<std::string> linesCut(const QListWidget* list) {
    std::vector<std::string> cut;
    const QFontMetrics fm(list->font());
    // Qt's common style keeps this margin plus one pixel on either side of an item's text. The
    // text is measured against the width that is left.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int i = 0; i < list->count(); ++i) {
        const QRect shown = list->visualItemRect(list->item(i));
        const QString text = list->item(i)->text();
        // The height given is far larger than any line needs, so only the width forces wrapping
        // and the result is the height the whole text takes.
        const QRect needed =
            fm.boundingRect(QRect(0, 0, shown.width() - margins, 100000), Qt::TextWordWrap, text);
        // right() is the last pixel inside the rectangle, so a value equal to the viewport's width
        // is already outside. The second test catches text that wraps onto more lines than the
        // item has room for.
        if (shown.right() >= list->viewport()->width() || needed.height() > shown.height())
            cut.push_back(text.toStdString());
    }
    return cut;
}

// The read and the write dialog after a run with failures, in each language, for review; every
// line of their reports shows whole.
class ParaTransferPictures : public ParaPageFixture, public ::testing::TestWithParam<const char*> {};

TEST_P(ParaTransferPictures, DialogsAfterARunWithFailures) {
    prepare(GetParam());
    connect();
    open();
    std::vector<CDBPARAMETER> rows;
    for (int i = 0; i < 6; ++i) {
        rows.push_back(rec("F010" + std::to_string(i), 0x100 + i, 16, 0, 100));
        rows.back().ValueText = std::to_string(i);
    }
    rows[2].ValueText = "abc";
    rows[5].Rw = 1; // passed over by the write, and its status says so
    // Outside the limits 0 to 100, so the read has a failure to report; "abc" in row 2 gives the
    // write one.
    link.drive.setReg(0x104, 500);
    // Does by hand what ParaTransferPage::show() does, as this class derives from the page fixture
    // only.
    sys.m_ParamList = rows;
    view()->m_List->SetParams(rows);
    sys.m_GroupList = {{"F01", "g"}};
    view()->BuildGroupTree();
    select(TreeItemKind::Group, "F01");
    for (int row = 0; row < view()->m_List->GetItemCount(); ++row)
        view()->m_List->SetCheck(row);
    // Stays in force for the read and for the write that follows.
    link.drive.injectFault(Fault::exception(2).onRegister(0x103), 0, drivesim::DriveSim::kForever);

    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    std::vector<std::string> pictures;
    auto watch = onFinishedTransfers(
        [&](ParamTransferDlg* transfer) {
            // The number is the count of pictures taken so far. The read runs first, so 0 marks
            // the read dialog and 1 the write dialog.
            const std::string name =
                dir + "/ParamTransfer_" + std::to_string(pictures.size()) + "_" + GetParam() + ".png";
            EXPECT_TRUE(platform::ui::renderToPng(transfer, name));
            pictures.push_back(name);
            // The pictures are only of use with report lines in them, so an empty report fails
            // here instead of passing the check for cut lines.
            EXPECT_FALSE(transfer->FailureLines().empty());
            EXPECT_EQ(linesCut(transfer->m_ListBox), std::vector<std::string>{}) << name;
            transfer->OnCancel();
        },
        [&](CDlgParamUploadList* list) {
            EXPECT_TRUE(platform::ui::renderToPng(list, dir + "/ParamUploadList_" + GetParam() + ".png"));
        });
    view()->OnReadChecked();
    view()->OnWriteChecked();
    // Exactly two finished dialogs were seen, one for each command. The confirmation list is not
    // counted here.
    EXPECT_EQ(pictures.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Languages, ParaTransferPictures,
                         ::testing::Values("ChineseS", "ChineseT", "EnglishUS"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
