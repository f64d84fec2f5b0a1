/*
 * Runs the homing dialog against a simulated drive and checks its seven settings, the servo
 * button, the status line and what closing sends. A test starts the drive before open(), which
 * reads the settings and starts the timer that polls the homing status. Tests that compare whole
 * request lists stop this timer or don't let it tick in between, since a poll would add a read to
 * the log. Typed values reach the drive only on a click on write or on Enter.
 */
#include "CommissioningFixture.h"

#include "CDlgHoming.h"
#include "CStateButton.h"

#include "TextFit.h"
#include "platform/ui/Window.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

using drivesim::Fault;
using H = CDlgHoming;

namespace {

class HomingTest : public CommissioningFixture {
public:
    // The dialog refers to sys, so it goes first, before the base fixture tears down.
    void TearDown() override {
        dlg.reset();
        CommissioningFixture::TearDown();
    }
    // As the main frame opens it: read, timer 1, shown.
    void open() {
        dlg = std::make_unique<CDlgHoming>(sys, nullptr);
        dlg->Create(nullptr);
        dlg->ReadHomingParams();
        dlg->SetTimer(H::kTimerId, 500);
        dlg->show();
    }
    // Only fills the field; nothing is sent by this alone.
    void type(int id, const char* text) { dlg->Control<QLineEdit>(id)->setText(text); }
    QComboBox* combo(int id) const { return dlg->Control<QComboBox>(id); }
    CStateButton* servo() const { return static_cast<CStateButton*>(dlg->GetDlgItem(H::IDC_SERVO)); }
    void click(int id) { static_cast<QAbstractButton*>(dlg->GetDlgItem(id))->click(); }
    // sendEvent delivers the key before it returns, so the writes it causes are already in the log
    // afterwards.
    void enterIn(int id) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dlg->GetDlgItem(id), &press);
    }
    std::string status() const { return dlg->GetDlgItemText(H::IDC_STATUS); }

    std::unique_ptr<CDlgHoming> dlg;
};

// The order in which the dialog reads and writes: high speed, low speed, ramp, start by
// communication, start method, mode, limit. Tests compare against it exactly, so a new setting or
// a changed order has to be entered here too.
const std::vector<unsigned> kOrder{0x0B04, 0x0B05, 0x0B06, 0x170C, 0x0B00, 0x0B01, 0x0B02};

TEST_F(HomingTest, ReadsAndWritesTheSevenSettingsInOrderEnterWritesToo) {
    startDrive();
    for (auto [reg, value] : {std::pair{0x0B04u, 500},
                              {0x0B05u, 50},
                              {0x0B06u, 200},
                              {0x170Cu, 0},
                              {0x0B00u, 3},
                              {0x0B01u, 8},
                              {0x0B02u, 5}})
        drive().setReg(reg, static_cast<std::uint16_t>(value));
    open();
    std::vector<WireRequest> reads;
    for (unsigned reg : kOrder)
        reads.push_back(read(reg));
    // Equality of the whole log holds because the event loop hasn't run since open(), so the timer
    // has not polled yet.
    EXPECT_EQ(wire(), reads);
    EXPECT_EQ(dlg->GetDlgItemText(H::IDC_HIGH_SPEED), "500");
    EXPECT_EQ(dlg->GetDlgItemText(H::IDC_RAMP), "200");
    EXPECT_EQ(combo(H::IDC_START_METHOD)->currentIndex(), 3);
    EXPECT_EQ(combo(H::IDC_MODE)->currentIndex(), 8);
    EXPECT_EQ(combo(H::IDC_LIMIT)->currentIndex(), 5);

    // From here on a status poll could slip between the expected requests.
    dlg->KillTimer(H::kTimerId);
    drive().clearRequests();
    click(H::IDC_READ);
    EXPECT_EQ(wire(), reads);
    EXPECT_EQ(boxes(), std::vector<std::string>{"读取成功!"});

    type(H::IDC_LOW_SPEED, "60");
    drive().clearRequests();
    // Enter in one field writes all seven settings, not just the edited one.
    enterIn(H::IDC_LOW_SPEED);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{
                            write16(0x0B04, 500), write16(0x0B05, 60), write16(0x0B06, 200),
                            write16(0x170C, 0), write16(0x0B00, 3), write16(0x0B01, 8), write16(0x0B02, 5)}));
    EXPECT_EQ(boxes().back(), "写入成功!");

    // A combo's choice goes out at once.
    combo(H::IDC_MODE)->setCurrentIndex(2);
    // Cleared after the selection changes, so the single write expected below is the one made by
    // OnComboChanged.
    drive().clearRequests();
    dlg->OnComboChanged(H::IDC_MODE);
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0x0B01, 2)});
}

TEST_F(HomingTest, SuccessIsShownOnlyWhenEveryAccessWorked) {
    startDrive();
    drive().setReg(0x0B05, 40);
    drive().setReg(0x0B01, 4);
    open();
    dlg->KillTimer(H::kTimerId);
    // The drive's values change after the dialog was filled. A field that still shows 40 was left
    // alone, while 77 would mean that the failed read got through.
    drive().setReg(0x0B05, 77);
    drive().setReg(0x0B01, 6);
    drive().injectFault(Fault::silence().onRegister(0x0B05).onFunction(0x03), 0,
                        drivesim::DriveSim::kForever);
    drive().clearRequests();
    drive().injectFault(Fault::silence().onRegister(0x0B01).onFunction(0x03), 0,
                        drivesim::DriveSim::kForever);
    click(H::IDC_READ);
    // Two reads fail, yet one box reports them together.
    EXPECT_EQ(boxes(), std::vector<std::string>{"读取数据错误"});
    EXPECT_EQ(dlg->GetDlgItemText(H::IDC_LOW_SPEED), "40") << "a failed read leaves its control";
    EXPECT_EQ(combo(H::IDC_MODE)->currentIndex(), 4) << "a failed read leaves its combo";
    EXPECT_EQ(count(read(0x0B05)), 1) << "one attempt";

    drive().clearFaults();
    // 0x0B06 is third in the order, so four more writes must follow the failed one to reach the
    // seven counted below.
    drive().injectFault(Fault::silence().onRegister(0x0B06).onFunction(0x06), 0,
                        drivesim::DriveSim::kForever);
    drive().clearRequests();
    click(H::IDC_WRITE);
    EXPECT_EQ(boxes().back(), "写入数据错误");
    EXPECT_EQ(writes().size(), 7u) << "the other settings still go out";
}

TEST_F(HomingTest, ATypedValueOutsideItsRegisterIsRefused) {
    startDrive();
    open();
    // 70000 is above 65535, the most a 16-bit register holds. Cut to 16 bits it would go out as
    // 70000 - 65536 = 4464, a speed nobody typed.
    type(H::IDC_HIGH_SPEED, "70000");
    drive().clearRequests();
    click(H::IDC_WRITE);
    // One bad field holds back the whole write, including the settings that are valid.
    EXPECT_TRUE(writes().empty());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("高速搜索零点速度"), std::string::npos) << boxes()[0];
}

// The drive refuses a low search speed above its limit (exception 3): that write goes once, the
// box says the drive refused the value and why, and the field shows what the drive holds; the
// other settings are still written.
TEST_F(HomingTest, ASettingTheDriveRefusesShowsTheRefusalAndTheDrivesValue) {
    startDrive();
    // Limits the 16-bit low speed to 0 to 1000 and lets it hold 10, so 3000 passes the dialog's
    // own range check and is turned down by the drive.
    drive().defineParameter(H::kRegLowSpeed, 16, 0, 1000, 10);
    open();
    dlg->KillTimer(H::kTimerId);
    type(H::IDC_LOW_SPEED, "3000");
    type(H::IDC_RAMP, "150");
    drive().clearRequests();
    click(H::IDC_WRITE);
    EXPECT_EQ(count(write16(H::kRegLowSpeed, 3000)), 1) << "a refused value is sent once";
    // The refused write counts among the seven. The ramp comes after it in the order, so its new
    // value proves that the sequence went on.
    EXPECT_EQ(writes().size(), 7u);
    EXPECT_EQ(drive().reg(H::kRegRamp), 150);
    EXPECT_EQ(drive().reg(H::kRegLowSpeed), 10);
    EXPECT_EQ(dlg->GetDlgItemText(H::IDC_LOW_SPEED), "10");
    EXPECT_EQ(boxes().back(), "驱动器拒绝了 低速搜索零点速度 = 3000（异常 3，非法数据值：超出驱动器的限值）。"
                              "驱动器当前值为 10。");

    // In English the same, with the field's English name.
    app.SelectLanguage("EnglishUS");
    // An open dialog keeps its old texts after a language change until this call.
    dlg->Retranslate();
    type(H::IDC_LOW_SPEED, "2000");
    click(H::IDC_WRITE);
    EXPECT_EQ(dlg->GetDlgItemText(H::IDC_LOW_SPEED), "10");
    const std::string english = boxes().back();
    EXPECT_EQ(english, "The drive refused Low search speed = 2000 (exception 3, illegal data value: outside "
                       "the limits the drive holds). The drive holds 10.");
}

// The motion mode in 0x0C0F has to be set before 0x3D52 switches the servo on, and the list
// comparison checks that order. Switching off leaves the mode as it is; closing the dialog resets
// it.
TEST_F(HomingTest, TheServoSetsTheMotionModeFirstOffWritesOnlyTheServo) {
    startDrive();
    open();
    drive().clearRequests();
    click(H::IDC_SERVO);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x0C0F, 1), write16(0x3D52, 0x8081)}));
    EXPECT_EQ(servo()->text().toStdString(), "伺服ON");
    EXPECT_TRUE(drive().motion().servoOn);
    drive().clearRequests();
    click(H::IDC_SERVO);
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0x3D52, 0)});
    EXPECT_EQ(servo()->text().toStdString(), "伺服OFF");
}

// Done is bit 1, value 2, whatever the other bits say: 0x1003 & 2 is 2, so done, and 0x0001 & 2 is
// 0, so still waiting.
TEST_F(HomingTest, TheStatusShowsOnlyBitOneAsDone) {
    startDrive();
    open();
    for (auto [word, text] : {std::pair{0x0002, "回零完成!"},
                              {0x0001, "正在等待回零..."},
                              {0x0000, "正在等待回零..."},
                              {0x1003, "回零完成!"}}) {
        drive().setReg(0x378F, static_cast<std::uint16_t>(word));
        // The text changes only when the 500 ms timer polls, so the wait allows for several ticks.
        EXPECT_TRUE(waitFor([&] { return status() == text; }, 3000)) << word << " shows " << status();
    }
}

TEST_F(HomingTest, AHomingRunOnTheDriveEndsDone) {
    startDrive();
    drive().placeAxis(40000);
    open();
    type(H::IDC_LOW_SPEED, "300");
    type(H::IDC_RAMP, "50");
    // The first write carries start 0, so the settings arrive without setting off a run. The servo
    // comes next, and only the second write, with start 1, begins homing.
    type(H::IDC_COMM_START, "0");
    combo(H::IDC_START_METHOD)->setCurrentIndex(3);
    click(H::IDC_WRITE);
    click(H::IDC_SERVO);
    type(H::IDC_COMM_START, "1");
    click(H::IDC_WRITE);
    // Waiting for the run to begin first makes sure that the done text comes from this run.
    ASSERT_TRUE(waitFor([&] { return drive().motion().running; }, 3000));
    ASSERT_TRUE(waitFor([&] { return status() == "回零完成!"; }));
    EXPECT_EQ(std::lround(drive().motion().position), 0);
}

TEST_F(HomingTest, ServoOffAbortsAHomingRun) {
    startDrive();
    // Ten times as far out as in the test above, so the axis is still on its way when the servo
    // goes off.
    drive().placeAxis(400000);
    drive().setReg(0x0B00, 3);
    drive().setReg(0x0B05, 100);
    ASSERT_TRUE(sys.writeRegister(0x3D52, 0x8081));
    ASSERT_TRUE(sys.writeRegister(0x170C, 1));
    ASSERT_TRUE(waitFor([&] { return drive().motion().speedRpm != 0; }, 3000));
    ASSERT_TRUE(sys.writeRegister(0x3D52, 0));
    spin(100);
    unsigned long word = 0;
    ASSERT_TRUE(sys.readRegister(0x378F, word));
    EXPECT_EQ(word & 2, 0u);
    EXPECT_FALSE(drive().motion().running);
    // An axis away from zero shows that the run was broken off and not just finished early.
    EXPECT_NE(std::lround(drive().motion().position), 0);
}

TEST_F(HomingTest, ClosingSwitchesOffAndResetsTheMotionModeTheTimerSkipsADeadLink) {
    startDrive();
    open();
    click(H::IDC_SERVO);
    drive().clearRequests();
    dlg->close();
    // The servo goes off before the motion mode is reset, the reverse of switching on.
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x3D52, 0), write16(0x0C0F, 0)}));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->IsTimerRunning(H::kTimerId));
    // The text without dots is the resting one; a timer tick puts the dots there. That difference
    // shows further down that the timer really ran.
    EXPECT_EQ(status(), "正在等待回零");
    EXPECT_EQ(servo()->text().toStdString(), "伺服OFF");

    dlg->SetTimer(H::kTimerId, 100);
    sys.m_bOnline = 0;
    // The drive would report done, so a tick that read it in spite of the dead link would change
    // the text.
    drive().setReg(0x378F, 2);
    drive().clearRequests();
    ASSERT_TRUE(waitFor([&] { return status() == "正在等待回零..."; }, 3000));
    // Time for about three more ticks at 100 ms, none of which may send a request.
    spin(300);
    EXPECT_TRUE(wire().empty());
}

TEST_F(HomingTest, Screenshots) {
    startDrive();
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        // Chosen before open(), so the new dialog comes up in that language and needs no
        // Retranslate().
        app.SelectLanguage(language);
        open();
        combo(H::IDC_MODE)->setCurrentIndex(5);
        combo(H::IDC_LIMIT)->setCurrentIndex(4);
        EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), std::string(KESTRION_SCREENSHOT_DIR) + "/homing-" +
                                                             language + ".png"));
        expectTextsFit(dlg.get(), language);
        dlg.reset();
    }
}

} // namespace
