// The fault information dialog and the soft-reset dialog against the simulated drive, with
// pictures of both in each language for review.

#include "LinkCommandsFixture.h"

#include "CDlgSoftH0D00Reset.h"
#include "CMyProgressCtrl.h"
#include "CQirErrDlg.h"
#include "HanText.h"
#include "LangText.h"
#include "ReportList.h"
#include "StatusTick.h"
#include "WindowTexts.h"

#include "platform/ui/WindowText.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>

using platform::MsgAnswer;

namespace {

using drivesim::Fault;
using drivesim::FaultRecord;

// Runs the main loop until the scripted user was shown a box with this text, for at most a
// few seconds; true when it was.
bool waitForBox(ScriptedUserInterface& ui, const std::string& text) {
    // Events have to be processed while waiting, because the boxes awaited here come from work the
    // dialog does on its timers. A plain sleep would hold that work up until the limit.
    QElapsedTimer timer;
    timer.start();
    auto shown = [&] {
        // Kept in a local, so that begin and end belong to one list. The whole text must match,
        // and a box shown before the wait began counts too.
        const auto texts = ui.boxTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    while (!shown() && timer.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Looks once more after the loop, so a box shown in the last pass before the limit still
    // counts.
    return shown();
}

// Ten records that differ by row, so that a cell filled from the wrong record shows. The axis
// counts from 0 here, while the dialog's rows count it from 1.
std::vector<FaultRecord> tenRecords(int axis) {
    std::vector<FaultRecord> records;
    for (int i = 0; i < 10; ++i) {
        FaultRecord r;
        // The axis goes into the top four bits and the fault number into the lower ones. Axis 1
        // with i = 0 gives 0x1000 | 10 = 0x100A, which the history shows as "2-Er.010".
        r.code = static_cast<std::uint16_t>(axis << 12 | (10 + i));
        // Value, current and voltage are whole numbers that the list scales: for i = 9, 1009
        // becomes "100.9" and 259 becomes "2.59A"; 3100 becomes "310.0V" in each row.
        r.value = static_cast<std::uint32_t>(1000 + i);
        r.speed = static_cast<std::int16_t>(-100 * i);
        r.current = static_cast<std::uint16_t>(250 + i);
        r.voltage = 3100;
        r.statusWord1 = 0x1F;
        r.statusWord2 = static_cast<std::uint16_t>(i);
        records.push_back(r);
    }
    return records;
}

class FaultDialogTest : public LinkCommandsTest {
protected:
    // Destroying the dialog can still write the saved index to the drive, so it has to go before
    // the base fixture is torn down.
    void TearDown() override {
        dialog.reset();
        LinkCommandsTest::TearDown();
    }
    // Creates the dialog without showing it, so a test decides when the first show happens. The
    // fixture keeps ownership; the reference is good until the dialog is reset or open() is called
    // again.
    CQirErrDlg& open() {
        dialog = std::make_unique<CQirErrDlg>(sys);
        dialog->Create(nullptr);
        return *dialog;
    }
    std::unique_ptr<CQirErrDlg> dialog;
};

TEST_F(FaultDialogTest, ShowsNameCauseAndRemedyOfARaisedFault) {
    link->drive.raiseFault(12);
    CQirErrDlg& d = open();
    d.SetFaultText("Er.12");
    d.ShowCurrentView();
    d.ShowCurrentFault();
    EXPECT_EQ(d.GetDlgItemText(CQirErrDlg::IDC_FAULT_TEXT), "Er.12");
    EXPECT_EQ(d.GetDlgItemText(CQirErrDlg::IDC_NAME), "过压");
    EXPECT_EQ(d.GetDlgItemText(CQirErrDlg::IDC_CAUSE),
              "母线电压超过保护值\n减速时间过短导致再生能量过大\n制动电阻未接或阻值过大");
    EXPECT_EQ(d.GetDlgItemText(CQirErrDlg::IDC_REMEDY),
              "延长减速时间\n检查制动电阻接线及阻值\n检查输入电源电压");
    // The dialog is not shown here, so isVisible() would be false for any child. isVisibleTo()
    // tells whether the axis list would appear together with the dialog.
    EXPECT_FALSE(d.GetDlgItem(CQirErrDlg::IDC_FAULT_AXES)->isVisibleTo(&d)) << "single-axis";
}

TEST_F(FaultDialogTest, AResetThatSucceedsOnTheTenthAttemptRefreshesTheFault) {
    link->drive.raiseFault(12);
    CQirErrDlg& d = open();
    d.ShowCurrentFault();
    ASSERT_EQ(d.GetDlgItemText(CQirErrDlg::IDC_NAME), "过压");
    // Nine refusals are queued for the reset register, so the tenth write is the first one
    // accepted.
    link->drive.injectFault(Fault::exception(4).onRegister(0x1701), 0, 9);
    d.OnReset();
    // Nine refused writes and the accepted one make ten.
    EXPECT_EQ(writesTo(0x1701).size(), 10u);
    EXPECT_EQ(d.GetDlgItemText(CQirErrDlg::IDC_NAME), "") << "the fault is gone";
    EXPECT_TRUE(ui->boxTexts().empty());

    // The reset above cleared the fault, so it is raised again. Ten refusals now use up every
    // attempt.
    link->drive.raiseFault(12);
    link->drive.injectFault(Fault::exception(4).onRegister(0x1701), 0, 10);
    d.OnReset();
    // Comparing the whole list also proves that the ten failures give one message, not one each.
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{"写入数据错误"});
}

TEST_F(FaultDialogTest, TheHistoryGivesTenRowsAndSetsTheIndexOneByOne) {
    link->drive.setFaultHistory(0, tenRecords(0));
    // The first record's speed never answers: its cell stays empty instead of showing another's.
    link->drive.injectFault(Fault::exception(4).onRegister(0x182D), 0, 5);
    CQirErrDlg& d = open();
    // Create alone has already written the index once, before any history is asked for. This is
    // the first 0 in the full sequence checked below.
    EXPECT_EQ(writesTo(0x1829), std::vector<unsigned>{0}) << "set up: the index goes to 0";
    d.ShowHistoryView();
    // This box comes at the end of the reading, so it serves as the signal that all rows are in.
    ASSERT_TRUE(waitForBox(*ui, LoadLangString("IDS_QirErrDlg_4")));
    auto* list = static_cast<ReportList*>(d.GetDlgItem(CQirErrDlg::IDC_HISTORY));
    ASSERT_EQ(list->GetItemCount(), 10);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(list->GetItemText(row, 0), FormatText("%2d", row));
    EXPECT_EQ(list->GetItemText(0, 1), "1-Er.010");
    EXPECT_EQ(list->GetItemText(0, 3), "");
    // Row 1 has its own speed, -100 * 1, so the five failures were spent on row 0 and shifted
    // nothing into the next rows.
    EXPECT_EQ(list->GetItemText(1, 3), "-100rpm");
    EXPECT_EQ(list->GetItemText(9, 1), "1-Er.019");
    EXPECT_EQ(list->GetItemText(9, 2), "100.9");
    EXPECT_EQ(list->GetItemText(9, 4), "2.59A");
    EXPECT_EQ(list->GetItemText(9, 5), "310.0V");
    EXPECT_EQ(list->GetItemText(9, 7), "H9");
    // The first 0 is from Create, then 0 to 9 select the ten records in turn, and the last 0 puts
    // the index back after the reading: twelve writes.
    EXPECT_EQ(writesTo(0x1829), (std::vector<unsigned>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_FALSE(d.IsTimerRunning(CQirErrDlg::kHistoryTimer));
    // The row counter is back at 0 with the timer stopped, so another reading would start from the
    // first record.
    EXPECT_EQ(d.m_nHistoryCount, 0);
}

TEST_F(FaultDialogTest, ALinkLostDuringTheHistoryStopsTheReadWithAMessage) {
    link->drive.setFaultHistory(0, tenRecords(0));
    CQirErrDlg& d = open();
    d.ShowHistoryView();
    auto* list = static_cast<ReportList*>(d.GetDlgItem(CQirErrDlg::IDC_HISTORY));
    QElapsedTimer timer;
    timer.start();
    // Waits for three rows so that the link is lost in the middle of the reading, not before it
    // has begun.
    while (list->GetItemCount() < 3 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    sys.m_bOnline = 0; // as the status poll finds it
    ASSERT_TRUE(waitForBox(*ui, "未连接"));
    EXPECT_FALSE(d.IsTimerRunning(CQirErrDlg::kHistoryTimer));
    // Rows already read may stay; what counts is that the list was not completed.
    EXPECT_LT(list->GetItemCount(), 10);
}

TEST_F(FaultDialogTest, ClosingSetsTheIndexToZeroAndDestroyingGivesBackTheOneRead) {
    // Set before the dialog is made, because Create reads the index it will later give back.
    link->drive.setReg(0x1829, 4);
    CQirErrDlg& d = open();
    EXPECT_EQ(d.m_nSavedIndex, 4);
    d.show();
    d.close();
    EXPECT_FALSE(d.isVisible());
    dialog.reset();
    // In order: 0 from Create, 0 from closing, and 4 from the destructor. Closing alone does not
    // restore the saved index, since a closed dialog can be shown again.
    EXPECT_EQ(writesTo(0x1829), (std::vector<unsigned>{0, 0, 4}));
}

TEST_F(FaultDialogTest, ADialogMadeOfflineNeverAddressesRegisterZero) {
    sys.m_bOnline = 0;
    CQirErrDlg& d = open();
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_DlgSoftWarning_1")});
    // The register address must be valid even though the setup was skipped. Left at 0, it would
    // send the write made on closing to register zero.
    EXPECT_EQ(d.m_nRegIndex, 0x1829);
    d.ReadHistory();
    d.show();
    d.close();
    dialog.reset();
    EXPECT_FALSE(addressed(0x0000));
    // The write on closing goes out although the state is offline. The destructor adds none,
    // because no index was saved.
    EXPECT_EQ(writesTo(0x1829), std::vector<unsigned>{0}) << "closing only; nothing was read to give back";
}

TEST_F(FaultDialogTest, ADialogMadeOfflineSetsItselfUpAtTheFirstShowOnline) {
    sys.m_bOnline = 0;
    CQirErrDlg& d = open();
    sys.m_bOnline = 1;
    // Create ran offline and left the setup undone, so this show has to make the columns and set
    // the index.
    d.show();
    auto* list = static_cast<ReportList*>(d.GetDlgItem(CQirErrDlg::IDC_HISTORY));
    EXPECT_EQ(list->GetColumnCount(), 8);
    // A single write shows that the setup ran once, at the show and not at Create.
    EXPECT_EQ(writesTo(0x1829), std::vector<unsigned>{0});
}

class MultiAxisFaultDialogTest : public MultiAxisLinkCommandsTest {
protected:
    // As in the single-axis fixture, the dialog goes first because its destructor can write to the
    // drive.
    void TearDown() override {
        dialog.reset();
        MultiAxisLinkCommandsTest::TearDown();
    }
    std::unique_ptr<CQirErrDlg> dialog;
};

TEST_F(MultiAxisFaultDialogTest, ASelectedAxisWithoutFaultShowsTheFirstFaultyOne) {
    // The simulated drive counts axes from 0, so 2 and 3 appear in the list as axes 3 and 4.
    link->drive.raiseFault(16, 2);
    link->drive.raiseFault(12, 3);
    dialog = std::make_unique<CQirErrDlg>(sys);
    dialog->Create(nullptr);
    dialog->FillFaultAxes();
    auto* axes = static_cast<QComboBox*>(dialog->GetDlgItem(CQirErrDlg::IDC_FAULT_AXES));
    // Only axes with a fault are listed, so a place in this list is not an axis number: entry 0
    // stands for axis 3.
    ASSERT_EQ(axes->count(), 2);
    EXPECT_EQ(axes->itemText(0).toStdString(), "3轴故障");
    EXPECT_EQ(axes->itemText(1).toStdString(), "4轴故障");
    dialog->ShowCurrentFault(); // axis 1 is chosen and has no fault
    EXPECT_EQ(dialog->GetDlgItemText(CQirErrDlg::IDC_NAME), "超速");
    EXPECT_EQ(axes->currentIndex(), 0);

    axes->setCurrentIndex(1);
    // The handler is called directly after the new entry is set, and it has to turn the list place
    // into an axis: entry 1 becomes 3, counted from 0.
    dialog->OnFaultAxisChanged();
    EXPECT_EQ(dialog->m_nFaultAxis, 3);
    EXPECT_EQ(dialog->GetDlgItemText(CQirErrDlg::IDC_NAME), "过压");
    // The reset goes to the chosen axis's register.
    dialog->OnReset();
    // Each axis has its registers 0x1000 further on: 0x8B01 + 3 * 0x1000 = 0xBB01.
    EXPECT_EQ(writesTo(0x8B01 + 3 * 0x1000), std::vector<unsigned>{1});
    EXPECT_EQ(link->drive.reg(kRegFaultSummary + 4), 0);
}

TEST_F(MultiAxisFaultDialogTest, TheHistoryOfAnotherAxisReadsItsOwnRegisters) {
    link->drive.setFaultHistory(1, tenRecords(1));
    dialog = std::make_unique<CQirErrDlg>(sys);
    dialog->Create(nullptr);
    auto* axes = static_cast<QComboBox*>(dialog->GetDlgItem(CQirErrDlg::IDC_HISTORY_AXIS));
    ASSERT_EQ(axes->count(), 4) << "a four-axis variant";
    axes->setCurrentIndex(1);
    dialog->ShowHistoryView();
    ASSERT_TRUE(waitForBox(*ui, LoadLangString("IDS_QirErrDlg_4")));
    auto* list = static_cast<ReportList*>(dialog->GetDlgItem(CQirErrDlg::IDC_HISTORY));
    EXPECT_EQ(list->GetItemText(0, 1), "2-Er.010");
    // This member counts from 1, unlike m_nFaultAxis, which held 3 for the fourth axis. List entry
    // 1 therefore gives 2.
    EXPECT_EQ(dialog->m_nHistoryAxis, 2);
    // The second axis has its index register at 0x8C29 + 0x1000 = 0x9C29, and it too ends at 0
    // after the reading.
    EXPECT_EQ(writesTo(0x8C29 + 0x1000).back(), 0u);
}

// A multi-axis drive on its second axis, then, after a disconnect, a single-axis drive: the
// status bar and the fault history (set up on the first drive) name the one axis of the drive
// connected and read its registers.
TEST_F(MultiAxisFaultDialogTest, ASingleAxisDriveAfterAMultiAxisOneOnAxisTwoIsOnItsOneAxis) {
    // Status ticks until the axis pane names the axis, 5 s at most (a busy machine ticks slowly).
    auto ticks = [this](int axis) {
        frame->SetTimer(CMainFrame::kStatusTimer, 20);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000 &&
               frame->PaneText(StatusTick::kPaneAxis) != FormatLangString("IDS_MainFrm_80", axis))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // Stopped again, so that no status tick runs while the test changes the drive or the
        // dialog.
        frame->KillTimer(CMainFrame::kStatusTimer);
    };
    // The selection counts from 0 and the axis pane from 1, so 1 here shows as axis 2.
    frame->OnSelectAxis(1);
    ticks(2);
    ASSERT_EQ(frame->PaneText(StatusTick::kPaneAxis), FormatLangString("IDS_MainFrm_80", 2));
    // Made while the multi-axis drive is connected, so the dialog holds that drive's setup when
    // the other one takes its place.
    dialog = std::make_unique<CQirErrDlg>(sys);
    dialog->Create(nullptr);

    // The port is closed before the simulated drive behind it is destroyed and replaced.
    sys.ClosePort();
    link.reset();
    link.emplace(drivesim::Config{}, false); // a KX520B
    std::vector<FaultRecord> records = tenRecords(0);
    records.front().code = 0; // the newest record holds no fault: its row names the axis in use
    link->drive.setFaultHistory(0, records);
    ASSERT_EQ(sys.ReopenPort(), 1);
    ASSERT_EQ(sys.IdentifyDrive(), 1);
    ticks(1);
    ASSERT_EQ(sys.m_bMultiAxis, 0);
    EXPECT_EQ(frame->PaneText(StatusTick::kPaneAxis), FormatLangString("IDS_MainFrm_80", 1));

    dialog->ShowHistoryView();
    ASSERT_TRUE(waitForBox(*ui, LoadLangString("IDS_QirErrDlg_4")));
    auto* list = static_cast<ReportList*>(dialog->GetDlgItem(CQirErrDlg::IDC_HISTORY));
    ASSERT_EQ(list->GetItemCount(), 10);
    // An axis number kept from the first drive would show here as a leading 2.
    EXPECT_EQ(list->GetItemText(0, 1), "1-Er.000");
    EXPECT_EQ(list->GetItemText(1, 1), "1-Er.011");
    // Writes to this register show that the dialog moved from the multi-axis index registers to
    // the single-axis one. The check for an empty list has to come before back().
    const std::vector<unsigned> index = writesTo(0x1829);
    ASSERT_FALSE(index.empty()) << "the single-axis index register";
    EXPECT_EQ(index.back(), 0u);
}

// ---- soft reset ----

struct RefusalCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    int online;
    int sampling;
    int runState;
    const char* key; // null: the literal text
};

class SoftResetRefusals : public LinkCommandsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SoftResetRefusals, ShowTheirTextAndWriteNothing) {
    const RefusalCase& c = GetParam();
    sys.m_bOnline = c.online;
    sys.m_bScopeSampling = c.sampling;
    sys.m_nRunState = c.runState;
    CDlgSoftH0D00Reset d(sys);
    d.OnReset();
    EXPECT_EQ(ui->boxTexts(),
              std::vector<std::string>{c.key ? LoadLangString(c.key) : "示波器采样中,禁止执行该操作!"});
    EXPECT_EQ(ui->calls()[0].caption, "提示");
    // No request at all, not even a read: the refusal is decided from the state held in sys.
    EXPECT_TRUE(link->drive.requests().empty());
    EXPECT_FALSE(d.IsTimerRunning(CDlgSoftH0D00Reset::kCountdownTimer));
}

// Each row departs from the permitted state (online, not sampling, run state 0) in one value only,
// so the text shown can be traced to that one condition.
INSTANTIATE_TEST_SUITE_P(Table, SoftResetRefusals,
                         ::testing::Values(RefusalCase{"Offline", 0, 0, 0, "IDS_DlgSoftH0D00Reset_1"},
                                           RefusalCase{"Sampling", 1, 1, 0, nullptr},
                                           RefusalCase{"Running", 1, 0, 2, "IDS_DlgSoftH0D00Reset_8"}),
                         [](const auto& info) { return std::string(info.param.name); });

class SoftReset : public LinkCommandsTest {
protected:
    drivesim::Config driveConfig() const override {
        drivesim::Config config;
        config.softResetMs = 60000; // silent until the test is over
        return config;
    }
};

TEST_F(SoftReset, WritesOnceCountsSixTicksAndReconnectsAfterTheDrivesSilence) {
    std::vector<bool> searches;
    // Stands in for the port search and records the silent flag of each call, so the test can
    // check how often and in what way a search was asked for.
    sys.m_portSearch = [&](CSysParam&, bool silent) { searches.push_back(silent); };
    sys.m_softResetPending = 1;
    CDlgSoftH0D00Reset d(sys);
    d.OnReset();
    EXPECT_EQ(writesTo(0x170E), std::vector<unsigned>{8});
    EXPECT_TRUE(d.IsTimerRunning(CDlgSoftH0D00Reset::kCountdownTimer));
    EXPECT_FALSE(d.GetDlgItem(CDlgSoftH0D00Reset::IDC_RESET)->isEnabled());
    EXPECT_NE(operationLog().find(LoadLangString("IDS_DlgSoftH0D00Reset_3")), std::string::npos);

    // The status poll finds the drive silent.
    EXPECT_EQ(sys.PollDriveState(), 0);
    // Must hold before the ticks: the search at the end is for a drive that is offline, and
    // closing the dialog online makes none.
    ASSERT_EQ(sys.m_bOnline, 0);
    for (int tick = 0; tick < 5; ++tick)
        d.OnTimer(CDlgSoftH0D00Reset::kCountdownTimer);
    // The bar is one behind the ticks: five ticks give 4, and the sixth gives 5 and ends the
    // countdown.
    EXPECT_EQ(d.m_progress->GetPos(), 4);
    EXPECT_TRUE(searches.empty());
    d.OnTimer(CDlgSoftH0D00Reset::kCountdownTimer);
    EXPECT_EQ(d.m_progress->GetPos(), 5);
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_DlgSoftH0D00Reset_5")});
    // One search, and a silent one.
    EXPECT_EQ(searches, std::vector<bool>{true});
    EXPECT_TRUE(sys.m_Port.m_bOpened);
    EXPECT_EQ(sys.m_softResetPending, 0);
    EXPECT_FALSE(d.IsTimerRunning(CDlgSoftH0D00Reset::kCountdownTimer));
    EXPECT_TRUE(d.GetDlgItem(CDlgSoftH0D00Reset::IDC_RESET)->isEnabled());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// The counterpart of the countdown: no reset is sent and the link stays online, so closing has
// only the flag to clear.
TEST_F(LinkCommandsTest, ClosingTheSoftResetDialogOnlineClearsThePendingFlagWithoutASearch) {
    bool searched = false;
    sys.m_portSearch = [&](CSysParam&, bool) { searched = true; };
    sys.m_softResetPending = 1;
    CDlgSoftH0D00Reset d(sys);
    d.show();
    d.close();
    EXPECT_EQ(sys.m_softResetPending, 0);
    EXPECT_FALSE(searched);
    EXPECT_FALSE(d.isVisible());
}

// ---- pictures ----

class FaultDialogPictures : public LinkCommandsTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string language() const override { return GetParam(); }
};

TEST_P(FaultDialogPictures, ShowBothViewsAndTheSoftResetDialog) {
    link->drive.raiseFault(12);
    link->drive.setFaultHistory(0, tenRecords(0));
    const std::string dir = std::string(KESTRION_SCREENSHOT_DIR) + "/";
    // Makes missing parent folders too, and an existing folder is no error.
    std::filesystem::create_directories(dir);
    CQirErrDlg d(sys);
    d.Create(nullptr);
    d.SetFaultText("Er.12");
    d.ShowCurrentFault();
    d.show();
    EXPECT_FALSE(d.GetDlgItemText(CQirErrDlg::IDC_CAUSE).empty()) << "the language's fault file";
    EXPECT_TRUE(platform::ui::renderToPng(&d, dir + "FaultDialog_current_" + GetParam() + ".png"));
    // The parameter is a char pointer, so it is made a string to compare the characters and not
    // the addresses.
    const bool english = std::string(GetParam()) == "EnglishUS";
    // Only English is held to this; for both Chinese languages the condition is false whatever the
    // text.
    for (const std::string& text : windowTexts(&d))
        EXPECT_FALSE(english && containsHan(text)) << text;
    d.ShowHistoryView();
    ASSERT_TRUE(waitForBox(*ui, LoadLangString("IDS_QirErrDlg_4")));
    // Checked again because the history view brings in texts, such as the rows, that were not
    // there before.
    for (const std::string& text : windowTexts(&d))
        EXPECT_FALSE(english && containsHan(text)) << text;
    for (const std::string& text : ui->boxTexts())
        EXPECT_FALSE(english && containsHan(text)) << text;
    EXPECT_TRUE(platform::ui::renderToPng(&d, dir + "FaultDialog_history_" + GetParam() + ".png"));

    CDlgSoftH0D00Reset reset(sys);
    // Sets the bar by hand, so the picture shows a countdown under way without a reset being sent.
    reset.m_progress->SetPos(3);
    reset.show();
    EXPECT_TRUE(platform::ui::renderToPng(&reset, dir + "SoftReset_" + GetParam() + ".png"));
    // Hidden and not closed, because closing runs the dialog's own ending, which clears the
    // pending flag and may search for the port.
    reset.hide();
}

// Each value serves as the fixture's language, as part of the picture file names and as the test
// name, so it must suit all three.
INSTANTIATE_TEST_SUITE_P(Languages, FaultDialogPictures,
                         ::testing::Values("ChineseS", "ChineseT", "EnglishUS"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
