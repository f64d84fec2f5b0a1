/*
 * Drives the trial-run dialog through its own controls against a simulated drive, then compares
 * the recorded register writes, message boxes, captions and axis motion with the expected ones.
 * The drive is started first in every test, because opening the dialog already reads and writes
 * registers. Tests that check exact traffic call clearRequests() just before the action, so the
 * writes made on opening do not count. Injected faults make chosen writes fail, which shows what
 * the dialog does with its Start button and with a stop that could not be sent. The motion guard
 * in sys outlives the dialog and holds the stop still owed to the axis.
 */
#include "CommissioningFixture.h"

#include "CDlgRunJog.h"
#include "CDlgTryRun.h"
#include "CMainFrame.h"
#include "CStateButton.h"
#include "MainFrameCommands.h"

#include "TextFit.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <memory>

using drivesim::Fault;
using T = CDlgTryRun;

namespace {

// Holds one dialog at a time and small helpers that act on it by control id; they need open() to
// have run first.
class TryRunTest : public CommissioningFixture {
public:
    void TearDown() override {
        // The dialog was built on sys, so it goes before the base fixture takes its own state
        // down.
        dlg.reset();
        CommissioningFixture::TearDown();
    }
    void open() {
        // The new dialog is built before the assignment destroys an older one, so a test that
        // opens repeatedly resets dlg first.
        dlg = std::make_unique<CDlgTryRun>(sys, nullptr);
        dlg->Create(nullptr);
        dlg->InitFromDrive();
        dlg->show();
    }
    template <class W = QWidget> W* item(int id) const { return dlg->Control<W>(id); }
    void type(int id, const char* text) { item<QLineEdit>(id)->setText(text); }
    // The cast is unchecked: the id must belong to a CStateButton.
    CStateButton* button(int id) const { return static_cast<CStateButton*>(dlg->GetDlgItem(id)); }
    void click(int id) { item<QAbstractButton>(id)->click(); }
    // Gives all ten settings a value that Start accepts; a test then overwrites the one field it
    // is about.
    void fill() {
        type(T::IDC_DISTANCE, "50000");
        type(T::IDC_SPEED, "300");
        type(T::IDC_ACC, "100");
        type(T::IDC_DEC, "100");
        type(T::IDC_WAIT, "10");
        type(T::IDC_CYCLES, "3");
        type(T::IDC_REVERSAL_WAIT, "20");
        type(T::IDC_COMP_START, "0");
        type(T::IDC_COMP_END, "1000");
        type(T::IDC_COMP_STEP, "100");
    }
    // The caption tells the state: "启动" while nothing runs, "停止" while the next click would stop
    // the axis.
    std::string startText() const { return button(T::IDC_START)->text().toStdString(); }

    std::unique_ptr<CDlgTryRun> dlg;
};

TEST_F(TryRunTest, OpeningWhileTheDriveRunsSetsTheModesButNotTheEnable) {
    startDrive();
    // The register holds two's complement, so -200 is stored as 0xFFFFFF38 and the field must turn
    // it back into a signed number.
    drive().setReg32(0x0D02, static_cast<std::uint32_t>(-200));
    // Opening reads the count at 0x0D0C, while Start writes it at 0xED0C, which is the same
    // address plus 0xE000.
    drive().setReg(0x0D0C, 4);
    sys.m_nRunState = 2;
    open();
    // Comparing the whole list also proves the order and that no third write, the enable at
    // 0x0D0E, went out.
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x0C13, 2), write16(0x0C14, 1)}));
    EXPECT_EQ(dlg->GetDlgItemText(T::IDC_COMP_START), "-200");
    EXPECT_EQ(dlg->GetDlgItemText(T::IDC_CYCLES), "4");
    EXPECT_TRUE(item<QRadioButton>(T::IDC_RELATIVE)->isChecked());
    EXPECT_TRUE(dlg->IsTimerRunning(T::kTimerId));

    drive().clearRequests();
    // With run state 1 the same initialisation adds the enable write as its last step.
    sys.m_nRunState = 1;
    dlg->InitFromDrive();
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write16(0x0C13, 2), write16(0x0C14, 1), write16(0x0D0E, 1)}));
}

TEST_F(TryRunTest, StartWritesEverySettingAndRunsTheAxisStopStopsIt) {
    startDrive();
    open();
    // The axis has to turn in this test, so the servo goes on first; the caption alone changes
    // without it, as the failed-stop test shows.
    click(T::IDC_SERVO);
    ASSERT_TRUE(drive().motion().servoOn);
    fill();
    type(T::IDC_DISTANCE, "-5000");
    drive().clearRequests();
    click(T::IDC_START);
    // The 32-bit displacement goes low word first: -5000 is 0xFFFFEC78.
    const std::vector<WireRequest> settings{
        write32(0xEC15, 0xFFFFEC78), write32(0xED06, 100), write32(0xED02, 0),  write32(0xED04, 1000),
        write16(0xEC18, 100),        write16(0xEC19, 100), write16(0xEC1A, 10), write16(0xED0C, 3),
        write16(0xED0D, 20),         write16(0xEC17, 300)};
    // The start command 0x1205 comes last, after the ten settings and the write to 0x0C0F, so the
    // drive cannot move on half-written settings.
    auto expected = settings;
    expected.push_back(write16(0x0C0F, 1));
    expected.push_back(write16(0x3D53, 0x1205));
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(startText(), "停止");
    ASSERT_TRUE(waitFor([&] { return drive().motion().running && drive().motion().speedRpm != 0; }));

    drive().clearRequests();
    click(T::IDC_START);
    // A stop sends the same settings again and differs only in the final command, 0x1206 instead
    // of 0x1205.
    expected = settings;
    expected.push_back(write16(0x0C0F, 1));
    expected.push_back(write16(0x3D53, 0x1206));
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(startText(), "启动");
    // The speed is waited for, not read once, because the axis needs time to come to rest.
    ASSERT_TRUE(waitFor([&] { return drive().motion().speedRpm == 0; }));
    EXPECT_FALSE(sys.m_motionGuard.active(MotionGuard::Run));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TryRunTest, AFailedSettingStartsNothingAndShowsOneBox) {
    startDrive();
    open();
    fill();
    // Silence hits only single-register writes (function 0x06) to 0xEC18, the fifth setting in
    // order, so the four 32-bit writes before it still succeed.
    drive().injectFault(Fault::silence().onRegister(0xEC18).onFunction(0x06), 0,
                        drivesim::DriveSim::kForever);
    drive().clearRequests();
    click(T::IDC_START);
    EXPECT_EQ(count(write16(0x3D53, 0x1205)), 0);
    EXPECT_EQ(count(write16(0x0C0F, 1)), 0);
    // One box appears for the whole failed start, however often the silent write was tried.
    EXPECT_EQ(boxes(), std::vector<std::string>{"写入数据错误"});
    EXPECT_EQ(ui->calls().back().caption, "JOG");
    EXPECT_EQ(startText(), "启动");
    // The click had pressed the button in, so the failure has to release it as well as keep the
    // caption.
    EXPECT_FALSE(button(T::IDC_START)->GetCheck());
}

// A displacement the drive refuses (above its limit: exception 3) is sent once, nothing starts,
// the box names the refusal, and the field shows what the drive holds.
TEST_F(TryRunTest, ASettingTheDriveRefusesIsSentOnceAndItsFieldShowsTheDrivesValue) {
    startDrive();
    // The limits are defined at 0x0C15 and apply to the write at 0xEC15; 500000 is above the
    // 100000 maximum and 2000 is the value the drive keeps.
    drive().defineParameter(0x0C15, 32, -100000, 100000, 2000);
    open();
    fill();
    type(T::IDC_DISTANCE, "500000");
    drive().clearRequests();
    click(T::IDC_START);
    // An exception is an answer, so the write is not repeated; only silence leads to further
    // attempts.
    EXPECT_EQ(count(write32(0xEC15, 500000)), 1);
    EXPECT_EQ(count(write16(0x3D53, 0x1205)), 0);
    // fill() and the typed 500000 had replaced the field's text, so 2000 can only have been put
    // there after the refusal.
    EXPECT_EQ(dlg->GetDlgItemText(T::IDC_DISTANCE), "2000");
    EXPECT_EQ(boxes(), std::vector<std::string>{
                           "驱动器拒绝了 单次位移量 = 500000（异常 3，非法数据值：超出驱动器的限值）。"
                           "驱动器当前值为 2000。"});
    EXPECT_EQ(ui->calls().back().caption, "试运行") << "captioned as this window";
    EXPECT_EQ(startText(), "启动");
}

TEST_F(TryRunTest, AStopGoesOutEvenWhenTheMotionModeWriteFails) {
    startDrive();
    open();
    fill();
    click(T::IDC_START);
    // The write to 0x0C0F precedes the command in a stop, so its failure must not keep 0x1206 from
    // being sent.
    drive().injectFault(Fault::silence().onRegister(0x0C0F).onFunction(0x06), 0,
                        drivesim::DriveSim::kForever);
    drive().clearRequests();
    click(T::IDC_START);
    EXPECT_EQ(count(write16(0x3D53, 0x1206)), 1);
    EXPECT_EQ(startText(), "启动");
    // A stop that cannot be written leaves the button at "停止".
    drive().clearFaults();
    // With the faults gone this click starts a new run, which the next stop then fails to end.
    click(T::IDC_START);
    ASSERT_EQ(startText(), "停止");
    drive().injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    click(T::IDC_START);
    EXPECT_EQ(startText(), "停止");
    EXPECT_TRUE(button(T::IDC_START)->GetCheck());
    // The guard still owes the stop, so it can be sent later even though the dialog could not.
    EXPECT_TRUE(sys.m_motionGuard.owes(MotionGuard::Run));
}

TEST_F(TryRunTest, ATypedValueOutsideItsRegisterIsRefused) {
    startDrive();
    open();
    fill();
    type(T::IDC_SPEED, "70000");
    drive().clearRequests();
    click(T::IDC_START);
    // 70000 exceeds the 16-bit maximum of 65535. Speed is the last setting sent, so an empty list
    // shows that the values are checked before the first write.
    EXPECT_TRUE(writes().empty());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("速度值"), std::string::npos) << boxes()[0];
    EXPECT_EQ(startText(), "启动");
}

TEST_F(TryRunTest, TheTimerShowsPositionAndSpeedAndStopsItselfOffline) {
    startDrive();
    drive().placeAxis(-1234);
    open();
    ASSERT_TRUE(waitFor([&] { return dlg->GetDlgItemText(T::IDC_FB_POSITION) == "-1234"; }, 3000));
    EXPECT_EQ(dlg->GetDlgItemText(T::IDC_FB_SPEED), "0");
    click(T::IDC_SERVO);
    EXPECT_EQ(button(T::IDC_SERVO)->text().toStdString(), "伺服ON");
    sys.m_bOnline = 0;
    // The dialog's own timer notices the offline flag on a later tick and stops; nothing here
    // stops it directly.
    ASSERT_TRUE(waitFor([&] { return !dlg->IsTimerRunning(T::kTimerId); }, 3000));
    EXPECT_FALSE(button(T::IDC_SERVO)->GetCheck());
    EXPECT_EQ(button(T::IDC_SERVO)->text().toStdString(), "伺服ON") << "its text stays";
}

TEST_F(TryRunTest, ClosingOfflineWithAFailingEnableResetKeepsTheDialog) {
    startDrive();
    open();
    sys.m_bOnline = 0;
    drive().injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    drive().clearRequests();
    dlg->close();
    EXPECT_EQ(count(write16(0x3D52, 0)), 0) << "no servo-off while offline";
    // The enable reset is still tried while offline, and the silent drive uses up every attempt.
    EXPECT_EQ(count(write16(0x0D0E, 0)), RegisterAccess::kAttempts);
    EXPECT_EQ(boxes(), std::vector<std::string>{"写入数据错误"});
    EXPECT_EQ(ui->calls().back().caption, "JOG");
    // A failed reset cancels the close, so the dialog stays open.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(startText(), "启动");
}

TEST_F(TryRunTest, QuittingDuringARunStopsTheAxis) {
    startDrive();
    open();
    click(T::IDC_SERVO);
    fill();
    click(T::IDC_START);
    ASSERT_TRUE(waitFor([&] { return drive().motion().running; }));
    // The dialog is destroyed in mid-run without a Stop click, so the axis may still be turning
    // afterwards.
    dlg.reset();
    {
        // settle() works on the shared Modbus port, so sys's lock is held for it and released
        // before the wait.
        std::lock_guard lock(sys.m_Lock);
        sys.m_motionGuard.settle(sys.m_Modbus, sys.m_Port, sys.m_nStation, 10);
    }
    EXPECT_TRUE(waitFor([&] { return drive().motion().speedRpm == 0 && !drive().motion().running; }));
}

// The drive's side: with the trial run enabled, run mode 0 goes out and back the set count.
TEST_F(TryRunTest, RunModeZeroGoesOutAndBackTheBackAndForthCount) {
    startDrive();
    ASSERT_TRUE(sys.writeRegister(0x0D0E, 1));
    ASSERT_TRUE(sys.writeRegister(0xEC13, 0));
    ASSERT_TRUE(sys.writeDoubleRegister(0xEC15, 20000));
    ASSERT_TRUE(sys.writeRegister(0xEC17, 60));
    ASSERT_TRUE(sys.writeRegister(0xEC18, 10));
    ASSERT_TRUE(sys.writeRegister(0xEC19, 10));
    ASSERT_TRUE(sys.writeRegister(0xED0C, 3));
    ASSERT_TRUE(sys.writeRegister(0xED0D, 20));
    ASSERT_TRUE(sys.writeRegister(0x3D52, 0x8081));
    ASSERT_TRUE(sys.writeRegister(0x3D53, 0x1205));
    int trips = 0;
    bool out = false;
    unsigned long v = 0;
    ASSERT_TRUE(waitFor([&] {
        // A failed read only ends this poll; the next one tries again.
        if (!sys.readDoubleRegister(0x180F, v))
            return false;
        // Narrowing to 32 bits first makes the sign come out right: 0xFFFFFFFF becomes -1 even
        // where unsigned long has 64 bits.
        const auto at = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        // Two thresholds keep one trip from counting twice: samples of 19500, 19990 and 19200 add
        // one, and the next trip counts only after the position has dropped below 1000.
        if (!out && at > 19000) {
            out = true;
            ++trips;
        } else if (out && at < 1000) {
            out = false;
        }
        return !drive().motion().running;
    }));
    EXPECT_EQ(trips, 3);
    EXPECT_EQ(std::lround(drive().motion().position), 0);
}

// The main frame's trial run: closed online it writes the servo off and the enable reset, is
// forgotten and deleted, and the JOG command is free again.
TEST_F(TryRunTest, ClosingTheFramesTrialRunDeletesItAndFreesJog) {
    startDrive();
    sys.m_strDbFile = "KX590B_Params.mdb";
    app.m_pMainWnd = CreateMainFrame();
    CMainFrame* frame = MainFrame();
    ASSERT_NE(frame, nullptr);
    // Without its status timer the frame adds no polling of its own between the steps.
    frame->KillTimer(CMainFrame::kStatusTimer);
    frame->OnTryRun();
    ASSERT_NE(frame->m_pTryRunDlg, nullptr);
    // A QPointer turns null when its object is deleted, so the test can ask about the dialog after
    // it is gone.
    QPointer<CDlgTryRun> tool = frame->m_pTryRunDlg;
    drive().clearRequests();
    tool->close();
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x3D52, 0), write16(0x0D0E, 0)}));
    EXPECT_EQ(frame->m_pTryRunDlg, nullptr);
    // No event loop runs here, so the postponed deletion is delivered by hand.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tool.isNull());
    frame->ApplyUpdateRules();
    EXPECT_TRUE(frame->CommandAction(kCmdJog)->isEnabled());
    app.m_pMainWnd.reset();
}

TEST_F(TryRunTest, Screenshots) {
    startDrive();
    drive().placeAxis(52000);
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        // The language is chosen before open(), so the dialog is built with its texts.
        app.SelectLanguage(language);
        open();
        fill();
        EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), std::string(KESTRION_SCREENSHOT_DIR) + "/tryrun-" +
                                                             language + ".png"));
        expectTextsFit(dlg.get(), language);
        dlg.reset();
    }
}

} // namespace
