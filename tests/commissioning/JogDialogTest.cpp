/*
 * Exercises the JOG tool window, its speed and position pages and the guard that makes sure motion
 * is stopped, using real widget events against a simulated drive. Input goes in as mouse events,
 * clicks and typed text; results are read from the simulated motion, the log of wire requests and
 * the boxes shown. The recurring rule is that settings are written before a motion command, that a
 * failed setting prevents the command, and that a stop is sent however the motion ends. A stop the
 * drive did not acknowledge is remembered in `sys.m_motionGuard` and sent again before other
 * traffic. Further tests cover axis addressing, millimetre conversion, timers and the background
 * gradient.
 */
#include "CommissioningFixture.h"

#include "CDlgPosMode.h"
#include "CDlgRunJog.h"
#include "CDlgSpdMode.h"
#include "CJOGButton.h"
#include "CStateButton.h"

#include "TextFit.h"
#include "platform/ui/WindowText.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <memory>

using drivesim::Fault;
using L = JogLogic;

namespace {

// Delivers a left-button event straight to the widget, without a window system hit test, so `pos`
// may lie outside the widget. A release reports no buttons held, as Qt does for a real one.
void mouse(QWidget* w, QEvent::Type type, QPoint pos) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class JogDialogTest : public CommissioningFixture {
public:
    // The window uses the fixture's `sys` and may send stops while it is destroyed, so it goes
    // first, while the drive is still there.
    void TearDown() override {
        jog.reset();
        CommissioningFixture::TearDown();
    }

    // The JOG tool as the desktop's window, showing its first page.
    void openJog() {
        jog = std::make_unique<CDlgRunJog>(sys, nullptr);
        jog->Create(nullptr);
        jog->show();
        jog->ShowCurrentPage();
    }
    // The helpers below look controls up through the page now shown. After a page switch the same
    // id therefore resolves to the other page's control, and a pointer fetched earlier still
    // belongs to the old page.
    JogPage* page() const {
        return jog->CurrentPage() == 2 ? static_cast<JogPage*>(jog->PositionPage()) : jog->SpeedPage();
    }
    template <class W = QWidget> W* item(int id) const { return page()->Control<W>(id); }
    void type(int id, const char* text) { item<QLineEdit>(id)->setText(text); }
    void click(int id) { item<QAbstractButton>(id)->click(); }
    void press(int id = L::IDC_JOG_FORWARD) { mouse(item(id), QEvent::MouseButtonPress, {10, 10}); }
    void release(int id = L::IDC_JOG_FORWARD, QPoint at = {10, 10}) {
        mouse(item(id), QEvent::MouseButtonRelease, at);
    }
    // The ASSERT leaves just this helper; a test that calls it runs on after a failure here.
    void servoOn() {
        click(L::IDC_SERVO);
        ASSERT_TRUE(drive().motion().servoOn);
    }

    std::unique_ptr<CDlgRunJog> jog;
};

TEST_F(JogDialogTest, HoldAndReleaseOnTheSpeedPageJogsAndStops) {
    startDrive();
    openJog();
    servoOn();
    type(L::IDC_SPEED_CMD, "300");
    type(L::IDC_ACC, "100");
    type(L::IDC_DEC, "100");
    drive().clearRequests();
    press();
    // The order counts: the drive gets its mode, speed, acceleration and deceleration before the
    // command 0x1102, so that it never starts on stale settings.
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write16(0xEC0F, 0), write16(0xEC10, 300), write16(0xEC11, 100),
                                        write16(0xEC12, 100), write16(0x3D53, 0x1102)}));
    // The jog is held until full speed is reached, so that the release has a real deceleration to
    // show.
    ASSERT_TRUE(waitFor([&] { return drive().motion().speedRpm >= 300; }));
    release();
    EXPECT_EQ(count(write16(0x3D53, 0x1101)), 1);
    ASSERT_TRUE(waitFor([&] { return drive().motion().speedRpm == 0; }));
    EXPECT_FALSE(drive().motion().jogging);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(JogDialogTest, AFailedSettingSendsNoJogButAStopAndOneBox) {
    startDrive();
    openJog();
    servoOn();
    // Only writes (function 0x06) to this register go unanswered. Reads of it and writes to the
    // other settings still work, which places the failure in the middle of the sequence.
    drive().injectFault(Fault::silence().onRegister(0xEC11).onFunction(0x06), 0,
                        drivesim::DriveSim::kForever);
    drive().clearRequests();
    press();
    release();
    EXPECT_EQ(count(write16(0x3D53, 0x1102)), 0);
    // 0xEC12 follows 0xEC11 in the normal order, so its absence shows that the sequence was
    // abandoned at the failed write.
    EXPECT_EQ(count(write16(0xEC12, 100)), 0) << "the settings stop at the failure";
    // The stop may be sent more than once, so the test asks for at least one. Stopping without a
    // started jog is harmless to the expected state.
    EXPECT_GE(count(write16(0x3D53, 0x1101)), 1);
    EXPECT_EQ(boxes(), std::vector<std::string>{"写入数据错误"});
    EXPECT_EQ(ui->calls().back().caption, "JOG");
    EXPECT_FALSE(drive().motion().jogging);
}

// A jog speed above the drive's limit is refused (exception 3): it is sent once, no jog starts, the
// box names the field, the refusal and what the drive holds, and the field shows that value.
TEST_F(JogDialogTest, ASpeedTheDriveRefusesIsSentOnceAndTheFieldShowsTheDrivesValue) {
    startDrive();
    // Gives the simulated parameter a range of 0 to 6000 and a present value of 200. The 9000
    // typed below is over the limit, and 200 is what the field must fall back to.
    drive().defineParameter(0x0C10, 16, 0, 6000, 200);
    openJog();
    servoOn();
    type(L::IDC_SPEED_CMD, "9000");
    drive().clearRequests();
    press();
    release();
    // A count of one shows that a refusal is not retried, unlike a request that got no answer.
    EXPECT_EQ(count(write16(0xEC10, 9000)), 1);
    EXPECT_EQ(count(write16(0x3D53, 0x1102)), 0) << "no jog without its settings";
    EXPECT_FALSE(drive().motion().jogging);
    EXPECT_EQ(item<QLineEdit>(L::IDC_SPEED_CMD)->text().toStdString(), "200");
    EXPECT_EQ(boxes(), std::vector<std::string>{
                           "驱动器拒绝了 速度指令 = 9000（异常 3，非法数据值：超出驱动器的限值）。"
                           "驱动器当前值为 200。"});
}

TEST_F(JogDialogTest, ANumberTooLargeForItsRegisterIsRefusedAndNothingIsWritten) {
    startDrive();
    openJog();
    type(L::IDC_SPEED_CMD, "70000");
    drive().clearRequests();
    press();
    EXPECT_TRUE(writes().empty());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("速度指令"), std::string::npos) << boxes()[0];
    release();
    // Cut to 16 bits, 70000 would become 4464, a plausible speed that the drive would accept. This
    // makes sure no such wrapped value is sent.
    EXPECT_EQ(count(write16(0xEC10, 70000 & 0xFFFF)), 0);
    EXPECT_EQ(count(write16(0x3D53, 0x1102)), 0);
}

// Each way a held jog can end without its button being let go ends it on the drive.
TEST_F(JogDialogTest, AHeldJogEndsHoweverThePressEnds) {
    startDrive();
    // Each entry ends a held jog in its own way, without the normal release over the button. They
    // share the loop below, which sets up a fresh window for each and applies the same checks
    // after it.
    const std::vector<std::pair<std::string, std::function<void(JogDialogTest&)>>> ways = {
        {"mouse up outside",
         [](JogDialogTest& t) {
             // x = 900 lies far outside the button, yet the release is delivered to it, as Qt does
             // for the widget that took the press.
             t.release(L::IDC_JOG_FORWARD, {900, 10});
         }},
        {"tab switch", [](JogDialogTest& t) { t.jog->ShowPositionPage(); }},
        {"host closed", [](JogDialogTest& t) { t.jog->close(); }},
        {"another window activated",
         [](JogDialogTest& t) {
             QWidget other;
             other.show();
             QApplication::setActiveWindow(&other);
             other.activateWindow();
             t.waitFor([&] { return !t.jog->isActiveWindow(); }, 2000);
         }},
        {"a box shown",
         [](JogDialogTest& t) {
             QDialog box(t.jog.get());
             // exec() blocks until the box is closed, so the accept is queued beforehand and runs
             // once the box's own event loop starts.
             QTimer::singleShot(0, &box, [&] { box.accept(); });
             box.exec();
         }},
        {"program quit", [](JogDialogTest& t) { t.jog.reset(); }},
    };
    for (const auto& [name, end] : ways) {
        openJog();
        // The window has to be active before the press. Otherwise the cases that work by taking
        // activation away would have nothing to change.
        jog->activateWindow();
        QApplication::setActiveWindow(jog.get());
        ASSERT_TRUE(waitFor([&] { return jog->isActiveWindow(); }, 2000)) << name;
        item(L::IDC_JOG_FORWARD)->setFocus();
        // The drive is shared by all the rounds while the window is new in each, so its run state
        // is put back to 1 before the servo is switched on again.
        drive().setRunState(1);
        servoOn();
        drive().clearRequests();
        press();
        ASSERT_TRUE(drive().motion().jogging) << name;
        end(*this);
        // Exactly one stop: closing or destroying the window can touch several stop paths, and a
        // second one must not be sent for the same jog.
        EXPECT_EQ(count(write16(0x3D53, 0x1101)), 1) << name;
        EXPECT_FALSE(drive().motion().jogging) << name;
        // These two ways end the tool itself, so the servo must be switched off as well, by one
        // write of 0 to 0x3D52.
        if (name == "host closed" || name == "program quit") {
            EXPECT_EQ(count(write16(0x3D52, 0)), 1) << name;
        }
        jog.reset();
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(JogDialogTest, AStopTheSilentDriveMissedIsTheFirstRequestOnceItAnswers) {
    startDrive();
    openJog();
    servoOn();
    press();
    // The drive falls completely silent while the jog is held, so the stop sent by the release
    // gets no acknowledgement and is recorded as owed.
    drive().injectFault(Fault::silence(), 0, drivesim::DriveSim::kForever);
    release();
    EXPECT_TRUE(sys.m_motionGuard.owes(MotionGuard::Jog));
    drive().clearFaults();
    drive().clearRequests();
    unsigned long v = 0;
    // An ordinary read is enough to trigger the debt: the owed stop goes out ahead of it, which is
    // why the log must hold at least two requests with the stop first.
    ASSERT_TRUE(sys.readRegister(0x1826, v));
    const auto w = wire();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[0], write16(0x3D53, 0x1101));
    EXPECT_FALSE(sys.m_motionGuard.owes());
    EXPECT_FALSE(drive().motion().jogging);
}

TEST_F(JogDialogTest, TheOneSecondTickAndTheEndOfTheProgramPayWhatIsOwed) {
    startDrive();
    // Records a failed jog stop directly in the guard; no motion is needed to create the debt.
    sys.m_motionGuard.stopped(MotionGuard::Jog, false);
    sys.PayOwedStops();
    EXPECT_EQ(wire(), std::vector<WireRequest>{write16(0x3D53, 0x1101)});
    // At the end a run still going and an owed servo-off are written before the port closes.
    sys.m_motionGuard.started(MotionGuard::Run);
    sys.m_motionGuard.stopped(MotionGuard::Servo, false);
    drive().clearRequests();
    {
        // settle() is handed the Modbus object and the port directly, so the test takes the lock
        // on them itself.
        std::lock_guard lock(sys.m_Lock);
        sys.m_motionGuard.settle(sys.m_Modbus, sys.m_Port, sys.m_nStation, 10);
    }
    // The run is stopped (0x1206) before the servo is switched off, whatever order the debts were
    // recorded in here: run first, then servo.
    EXPECT_EQ(wire(), (std::vector<WireRequest>{write16(0x3D53, 0x1206), write16(0x3D52, 0)}));
}

TEST_F(JogDialogTest, AFiveSecondHoldNeverTripsTheDrivesWatchdog) {
    drivesim::Config config;
    // The simulated watchdog allows three timer periods. The hold below outlasts that only if the
    // page keeps polling in time.
    config.watchdogMs = 3 * L::kTimerMs;
    startDrive(config);
    openJog();
    servoOn();
    press();
    spin(5000); // the page's timer polls the drive meanwhile
    const auto m = drive().motion();
    EXPECT_TRUE(m.jogging);
    EXPECT_EQ(m.watchdogTrips, 0);
    release();
}

TEST_F(JogDialogTest, TheFourthAxisOfAMultiAxisDriveUsesItsOwnRegisters) {
    drivesim::Config config;
    config.model = "KX620B";
    config.axes = 4;
    startDrive(config);
    sys.m_nCurAxis = 3;
    // The axis index sits in the top four bits of the address: 3 << 12 is 0x3000.
    sys.m_nAxisOffset = 3 << 12;
    openJog();
    EXPECT_GE(count(read(0xBC0F)), 1) << "the position is read at the axis's address";
    auto* axis = item<QComboBox>(L::IDC_AXIS);
    ASSERT_EQ(axis->count(), 4);
    EXPECT_EQ(axis->currentIndex(), 3);
    drive().clearRequests();
    press();
    release();
    const auto w = writes();
    ASSERT_GE(w.size(), 4u);
    // The four jog settings occupy consecutive registers, so the first writes must be 0xB70F,
    // 0xB710, 0xB711 and 0xB712 in that order.
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(w[i].reg, 0xB70F + i);

    // Choosing the current axis is refused; an axis write that fails ten times is reported once.
    axis->setCurrentIndex(2);
    axis->setCurrentIndex(3);
    drive().injectFault(Fault::silence().onRegister(0x1700).onFunction(0x76), 0,
                        drivesim::DriveSim::kForever);
    drive().clearRequests();
    const auto before = boxes().size();
    axis->setCurrentIndex(1);
    auto b = boxes();
    // Drops the boxes raised by the earlier choices, so that the counts below cover the failed one
    // alone. Index 1 is the axis the texts call 2.
    b.erase(b.begin(), b.begin() + static_cast<long>(before));
    EXPECT_EQ(count({0x76, 0x1700, 1}), 10);
    EXPECT_EQ(std::count(b.begin(), b.end(), "选择轴2失败!"), 1);
    EXPECT_EQ(std::count(b.begin(), b.end(), "当前选择:轴2!"), 0);
    EXPECT_NE(std::find(boxes().begin(), boxes().end(), "请选择其它轴!"), boxes().end());
}

TEST_F(JogDialogTest, ALinearDriveShowsAndSendsMillimetres) {
    startDrive();
    sys.m_bLinearMotor = 1;
    drive().setReg(0x002A, 500); // factor 5.0
    drive().placeAxis(12000);
    openJog();
    // With the factor 5.0, 12000 units * 5.0 / 1000 gives 60 mm.
    EXPECT_EQ(page()->GetDlgItemText(L::IDC_FB_POSITION), "60");
    EXPECT_EQ(page()->GetDlgItemText(L::IDC_UNIT_FB_POSITION), "mm");
    jog->ShowPositionPage();
    type(L::IDC_POS1, "61");
    type(L::IDC_POS2, "0");
    drive().clearRequests();
    click(L::IDC_START);
    // The reverse conversion: 61 mm * 1000 / 5.0 gives 12200 units.
    EXPECT_EQ(count(write32(0xEC15, 12200)), 1);
    EXPECT_EQ(count(write16(0x3D53, 0x1205)), 1);
    // The same button stops the run, so it is unchecked again before the lead is changed.
    click(L::IDC_START);

    // A lead of 0: the start is refused with a message and nothing is written.
    drive().setReg(0x002A, 0);
    jog->ShowPositionPage();
    drive().clearRequests();
    const auto before = boxes().size();
    click(L::IDC_START);
    // Converting millimetres back to units divides by the lead, which has no result for 0. The
    // start must end before its first write and leave the button unchecked.
    EXPECT_TRUE(writes().empty());
    ASSERT_EQ(boxes().size(), before + 1);
    EXPECT_FALSE(static_cast<CStateButton*>(item(L::IDC_START))->GetCheck());
}

TEST_F(JogDialogTest, TheServoIsRefusedInAFaultOrWithoutMainPower) {
    startDrive();
    openJog();
    // The state is set in `sys`, not in the drive, because the refusal is decided on the program's
    // side. State 3 gives the fault text and state 0 the main power text, in the order of the two
    // clicks.
    sys.m_nRunState = 3;
    click(L::IDC_SERVO);
    sys.m_nRunState = 0;
    click(L::IDC_SERVO);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"驱动器故障，请先排查故障后再执行该操作!",
                                                 "主电源未接通,无法执行该操作!"}));
    EXPECT_EQ(count(write16(0x3D52, 0x8081)), 0);
}

TEST_F(JogDialogTest, ThePositionPageTracksTheRangeAndSetsItAsTheRunPositions) {
    startDrive();
    openJog();
    jog->ShowPositionPage();
    JogLogic& logic = page()->Logic();
    // The comma operator places the axis and then ticks, once per position. The visit to 55 after
    // 50 is what would expose a minimum that simply follows the position.
    for (double p : {100.0, 50.0, 55.0})
        drive().placeAxis(p), logic.OnTimer();
    EXPECT_EQ(page()->GetDlgItemText(L::IDC_MAX), "100");
    EXPECT_EQ(page()->GetDlgItemText(L::IDC_MIN), "50") << "the minimum does not creep up";
    click(L::IDC_RESET_RANGE);
    // After the reset the next tick starts a new record, so a single position is both maximum and
    // minimum.
    drive().placeAxis(70);
    logic.OnTimer();
    EXPECT_EQ(page()->GetDlgItemText(L::IDC_MAX), "70");
    EXPECT_EQ(page()->GetDlgItemText(L::IDC_MIN), "70");

    type(L::IDC_MAX, "1000");
    type(L::IDC_MIN, "-500");
    drive().clearRequests();
    click(L::IDC_SET_RANGE);
    const auto w = wire();
    ASSERT_GE(w.size(), 4u);
    // The minimum is written first and travels as 32-bit two's complement, -500 being 0xFFFFFE0C.
    // Both registers are then read back, the maximum first, and those values fill the two position
    // fields.
    EXPECT_EQ(w[0], write32(0xEC1B, static_cast<std::uint32_t>(-500)));
    EXPECT_EQ(w[1], write32(0xEC15, 1000));
    EXPECT_EQ(w[2], read(0xEC15));
    EXPECT_EQ(w[3], read(0xEC1B));
    EXPECT_EQ(page()->GetDlgItemText(L::IDC_POS1), "1000");
    EXPECT_EQ(page()->GetDlgItemText(L::IDC_POS2), "-500");
    EXPECT_EQ(boxes().back(), "行程范围已设置!");
}

TEST_F(JogDialogTest, ARunStartsOnlyWithItsSettingsAndAlwaysStops) {
    startDrive();
    openJog();
    servoOn();
    jog->ShowPositionPage();
    type(L::IDC_POS1, "200000");
    type(L::IDC_POS2, "0");
    type(L::IDC_RUN_SPEED, "1000");
    type(L::IDC_RUN_ACC, "20");
    type(L::IDC_RUN_DEC, "20");
    type(L::IDC_WAIT, "300");
    auto* start = static_cast<CStateButton*>(item(L::IDC_START));

    // The silence lasts for ten matching requests. The retries of the first click use them up, so
    // the second click finds the drive answering again.
    drive().injectFault(Fault::silence().onRegister(0xEC18).onFunction(0x06), 0, 10);
    drive().clearRequests();
    click(L::IDC_START);
    EXPECT_EQ(count(write16(0x3D53, 0x1205)), 0);
    EXPECT_FALSE(start->GetCheck());
    EXPECT_EQ(start->text().toStdString(), "启动");

    drive().clearRequests();
    click(L::IDC_START);
    EXPECT_EQ(count(write16(0x3D53, 0x1205)), 1);
    EXPECT_EQ(start->text().toStdString(), "停止");
    EXPECT_FALSE(item(L::IDC_JOG_FORWARD)->isEnabled());
    // The run goes out to 200000 and back to 0, so the end position alone would not show that the
    // far end was reached. The peak is collected while the wait polls.
    double highest = 0;
    ASSERT_TRUE(waitFor([&] {
        const auto m = drive().motion();
        highest = std::max(highest, m.position);
        return !m.running;
    }));
    EXPECT_NEAR(highest, 200000, 1);
    EXPECT_NEAR(drive().motion().position, 0, 1);

    // The stop goes out even when nothing else would; a failed stop keeps the button on "停止".
    drive().injectFault(Fault::silence().onRegister(0x3D53), 0, 10);
    click(L::IDC_START);
    EXPECT_EQ(start->text().toStdString(), "停止");
    EXPECT_TRUE(start->GetCheck());
    EXPECT_TRUE(sys.m_motionGuard.owes(MotionGuard::Run));
    drive().clearRequests();
    click(L::IDC_START);
    EXPECT_EQ(wire().front(), write16(0x3D53, 0x1206)) << "the owed stop goes first";
    // Two stops are expected: the one still owed from the failed click, then the one of this
    // click.
    EXPECT_EQ(count(write16(0x3D53, 0x1206)), 2);
    EXPECT_EQ(start->text().toStdString(), "启动");
    EXPECT_TRUE(item(L::IDC_JOG_FORWARD)->isEnabled());
}

TEST_F(JogDialogTest, TheTimerRaisesNoBoxOnALockedDrive) {
    startDrive();
    drive().setWriteLock(true);
    sys.m_bDriveUserLogin = 0;
    openJog();
    for (int i = 0; i < 20; ++i)
        page()->Logic().OnTimer();
    jog->ShowPositionPage();
    for (int i = 0; i < 20; ++i)
        page()->Logic().OnTimer();
    EXPECT_TRUE(boxes().empty());
    // Twenty ticks on each page make 40 in all, and one check in five ticks gives at least 8
    // reads.
    EXPECT_GE(count(read(0x3D16)), 8) << "the access check runs every fifth tick";
}

TEST_F(JogDialogTest, PagesSitOverThePlaceholderAndEnterOrEscapeDoNothing) {
    openJog();
    const QRect placeholder = jog->GetDlgItem(CDlgRunJog::IDC_PLACEHOLDER)->geometry();
    EXPECT_EQ(jog->SpeedPage()->geometry(), placeholder);
    EXPECT_TRUE(jog->SpeedPage()->IsTimerRunning(L::kTimerId));
    jog->ShowPositionPage();
    EXPECT_EQ(jog->PositionPage()->geometry(), placeholder);
    EXPECT_FALSE(jog->SpeedPage()->IsTimerRunning(L::kTimerId)) << "only the shown page's timer runs";
    EXPECT_TRUE(jog->PositionPage()->IsTimerRunning(L::kTimerId));

    auto* start = static_cast<CStateButton*>(item(L::IDC_START));
    // Keys are sent to the window, to an edit field and to a button, since in Qt each of them
    // could handle Enter or Escape in its own way: closing a dialog or pressing a default button.
    for (QWidget* target :
         {static_cast<QWidget*>(jog.get()), item(L::IDC_POS1), static_cast<QWidget*>(start)}) {
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &down);
        }
    }
    EXPECT_TRUE(jog->isVisible());
    EXPECT_FALSE(start->GetCheck()) << "Enter pressed no button";
}

TEST(JogBackground, TheGradientRunsFromTopToBottomAndCopesWithOneRow) {
    // The last row must hit the end colour exactly, so a position is i out of n - 1: row 1 of 3
    // lies halfway, where (217 + 130) / 2 = 173.5 rounds to 174. With a single row n - 1 is 0, and
    // the top colour is expected.
    const VerticalGradient& g = CDlgRunJog::kBackground;
    struct Case {
        int i, n;
        QColor colour;
    };
    for (const Case& c : {Case{0, 1, QColor(217, 236, 235)}, Case{0, 2, QColor(217, 236, 235)},
                          Case{1, 2, QColor(130, 182, 235)}, Case{1, 3, QColor(174, 209, 235)},
                          Case{2, 3, QColor(130, 182, 235)}})
        EXPECT_EQ(g.row(c.i, c.n), c.colour) << c.i << "/" << c.n;
    for (int height : {1, 2, 3}) {
        QImage image(4, height, QImage::Format_RGB32);
        QPainter painter(&image);
        g.paint(painter, image.rect());
        // Painting is ended before the pixels are read, so the image holds the finished result.
        painter.end();
        EXPECT_EQ(QColor(image.pixel(0, height - 1)), g.row(height - 1, height)) << height;
    }
}

// Both pages of a single-axis and a multi-axis drive in the three languages, for review.
TEST_F(JogDialogTest, Screenshots) {
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        app.SelectLanguage(language);
        for (int multi = 0; multi < 2; ++multi) {
            sys.m_bMultiAxis = static_cast<unsigned char>(multi);
            sys.m_nAxisVariant = 4;
            sys.m_nCurAxis = 1;
            openJog();
            const std::string base =
                std::string(KESTRION_SCREENSHOT_DIR) + "/jog-" + language + (multi ? "-multi" : "-single");
            EXPECT_TRUE(platform::ui::renderToPng(jog.get(), base + "-speed.png"));
            expectTextsFit(jog.get(), language);
            jog->ShowPositionPage();
            EXPECT_TRUE(platform::ui::renderToPng(jog.get(), base + "-position.png"));
            expectTextsFit(jog.get(), language);
            // The window goes before the next language or axis setting is chosen, so the next one
            // is built entirely under the new setting.
            jog.reset();
        }
    }
}

} // namespace
