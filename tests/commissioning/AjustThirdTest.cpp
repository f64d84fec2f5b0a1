/*
 * Runs the jog page of the commissioning wizard against a simulated drive and compares the
 * register requests that arrive there, in order, with fixed lists. Most page tests go through
 * third(), which brings up drive and wizard, stops the page's poll timer and clears the request
 * log, so that a test starts from an empty wire and ticks the poll by hand through timer(). Button
 * presses come in as the command message a jog button sends, or as a mouse event. Where a test
 * brings up more than one wizard, it takes down wizard, link and port at the end of each pass,
 * because third() starts a new drive. The stroke arithmetic is tested on its own, without a drive.
 */
#include "WizardFixture.h"

#include "CAjustThird.h"
#include "CJOGButton.h"
#include "LangText.h"

#include "TextFit.h"
#include "platform/ui/WindowText.h"

#include <QMouseEvent>
#include <QSlider>
#include <filesystem>

using platform::MsgAnswer;
using T = CAjustThird;

namespace {

// Remembers the drive's requests as they stood when each box came up.
class WireAtBoxUi final : public platform::UserInterface {
public:
    // wireSize is kept as a callable and not as a number, because the count is wanted at the
    // moment a box opens, long after construction.
    WireAtBoxUi(std::shared_ptr<platform::UserInterface> script, std::function<size_t()> wireSize)
        : m_script(std::move(script)), m_wireSize(std::move(wireSize)) {}
    // The count is taken before the request is passed on. The script answers at once, and whatever
    // the page writes after the answer must not be in it.
    platform::MsgAnswer messageBox(const platform::MessageBoxRequest& request) override {
        wireAtBox.push_back(m_wireSize());
        return m_script->messageBox(request);
    }
    std::string openFile(const platform::FileDialogRequest& r) override { return m_script->openFile(r); }
    std::string saveFile(const platform::FileDialogRequest& r) override { return m_script->saveFile(r); }
    bool shellOpen(const std::string& target) override { return m_script->shellOpen(target); }
    // One entry per box, in the order shown: how many writes the log held when it opened.
    std::vector<size_t> wireAtBox;

private:
    std::shared_ptr<platform::UserInterface> m_script;
    std::function<size_t()> m_wireSize;
};

class AjustThirdTest : public WizardFixture {
protected:
    // The rotary wizard on its jog step with the servo on, against a KX590B (limits 3000, phase order 0,
    // over-current reference 400, linear scale 100).
    CAjustThird& third(bool linear = false, double stallAmps = 0) {
        // The drive has to be running before open(), and the sys fields below have to be set
        // before it too, since the page takes its units from them as it comes up.
        drivesim::Config c;
        c.model = "KX590B";
        c.database = std::string(KESTRION_DATA_DIR) + "/KX590B_Params.mdb";
        c.softResetMs = 300;
        // With stallAmps above 0 a held jog builds up load current over stallMs, so an
        // over-current comes after some ticks and not at once.
        c.stallAmps = stallAmps;
        c.stallMs = 200;
        startDrive(c);
        sys.m_bLinearMotor = linear ? 1 : 0;
        sys.m_nDebW1Choice = 1;
        CDebWizard& w = open();
        w.Steps().ShowStep(2);
        CAjustThird* page = w.Third();
        page->KillTimer(T::kPollTimer);                       // the test ticks it
        sys.writeRegister(MotionGuard::kRegServo, 0x8081, 1); // the wizard's servo switch
        // Drops the requests made while opening the wizard and switching the servo on. The exact
        // lists in the tests would otherwise have to begin with them.
        drive().clearRequests();
        return *page;
    }
    // Button id in the low word and notification in the high word, sent synchronously: when jog()
    // returns, the page has handled the press or release.
    void jog(CAjustThird& p, int id, bool pressed) {
        p.SendMessage(platform::ui::WM_COMMAND,
                      platform::ui::MAKEWPARAM(unsigned(id), pressed ? CJOGButton::kNotifyPressed
                                                                     : CJOGButton::kNotifyReleased));
    }
    // Calls the handler directly, so one call is one poll, whether or not the real timer is
    // running.
    static void timer(CAjustThird& p) { p.OnTimer(T::kPollTimer); }
};

} // namespace

// A press lowers the limit to 1000 before the jog command 0x1102 goes out; the release sends the
// stop 0x1101 first and only then puts 3000 back. Comparing whole lists checks this order as well
// as the values, so the axis is never expected to jog at the high limit.
TEST_F(AjustThirdTest, AJogPressPreparesTheLimitAndReleaseRestoresIt) {
    CAjustThird& p = third();
    jog(p, T::IDC_JOG_FORWARD, true);
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write16(0xE507, 1000), write16(0xEC0F, 0), write16(0x3D53, 0x1102)}));
    EXPECT_TRUE(drive().motion().jogging);
    EXPECT_EQ(p.m_bJogActive, 1);
    // third() has killed this timer, so finding it running shows that the press started it again.
    EXPECT_TRUE(p.IsTimerRunning(T::kPollTimer)) << "every command restarts the poll";
    drive().clearRequests();
    jog(p, T::IDC_JOG_FORWARD, false);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x3D53, 0x1101), write16(0x0507, 3000)}));
    EXPECT_FALSE(drive().motion().jogging);

    drive().clearRequests();
    // This pass changes both direction and run state: the limit is now 0x0508, the command is
    // 0x1103, and it is expected twice in a row. The comparison is exact, so a single command
    // would fail it.
    sys.m_nRunState = 2;
    jog(p, T::IDC_JOG_REVERSE, true);
    jog(p, T::IDC_JOG_REVERSE, false);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x0508, 1000), write16(0xEC0F, 0),
                                                  write16(0x3D53, 0x1103), write16(0x3D53, 0x1103),
                                                  write16(0x3D53, 0x1101), write16(0x0508, 3000)}));
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

// When a preparing write gets no answer, the jog command must not follow. The page still sends one
// stop and restores the limit, because the limit was already lowered before the failing step.
TEST_F(AjustThirdTest, AFailedPreparationJogsNotAndShowsOneBox) {
    CAjustThird& p = third();
    // The silence covers one register only, so the limit write before it and the clean-up after it
    // still reach the drive. It lasts for the whole test, so repeating the request does not help.
    drive().injectFault(drivesim::Fault::silence().onRegister(0xEC0F), 0, drivesim::DriveSim::kForever);
    jog(p, T::IDC_JOG_FORWARD, true);
    EXPECT_EQ(count(write16(0x3D53, 0x1102)), 0);
    EXPECT_EQ(count(write16(0x3D53, 0x1101)), 1);
    EXPECT_EQ(count(write16(0x0507, 3000)), 1);
    EXPECT_FALSE(drive().motion().jogging);
    // Exactly one box: the clean-up that follows the failure must not add a second message.
    EXPECT_EQ(boxes(), std::vector<std::string>{LoadLangString("IDS_RegisterAccess_2")});
    EXPECT_EQ(p.m_bJogActive, 0);
}

// Covers both ways of leaving a held jog without a release: moving to another step and closing the
// wizard.
TEST_F(AjustThirdTest, AHeldJogEndsWhenTheStepChangesOrTheWizardCloses) {
    for (bool close : {false, true}) {
        CAjustThird& p = third();
        p.JogButton(true)->setFocus();
        // A press with no matching release. The button stays down, so the stop counted below can
        // only come from the step change or the close.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p.JogButton(true), &press);
        ASSERT_TRUE(drive().motion().jogging);
        if (close)
            wizard->close();
        else
            wizard->Steps().ShowStep(3);
        // Exactly one stop: leaving the page must neither forget it nor send it twice.
        EXPECT_EQ(count(write16(0x3D53, 0x1101)), 1) << close;
        EXPECT_FALSE(drive().motion().jogging) << close;
        EXPECT_FALSE(sys.m_motionGuard.active(MotionGuard::Jog));
        // The wizard goes before the link and port it talks through, and all three go before
        // third() starts the next drive.
        wizard.reset();
        link.reset();
        sys.ClosePort();
    }
}

// The order matters here: the jog has to stop before the question is asked, because a box waits
// for the user while the axis would go on pushing.
TEST_F(AjustThirdTest, OverCurrentStopsTheJogBeforeAskingAndSwapsThePhases) {
    struct Case {
        unsigned order;
        MsgAnswer answer;
        std::vector<WireRequest> after; // the writes after the prompt
    };
    // Yes swaps phase order 0 to 4 and 4 to 0. An order that is neither, such as 7, is not
    // rewritten, though 0x3D52 is still sent. No leaves the order alone. In all four cases both
    // limits go back to 3000 at the end.
    const Case cases[] = {
        {0,
         MsgAnswer::Yes,
         {write16(0x3D52, 0), write16(0xE11D, 4), write16(0xE507, 3000), write16(0xE508, 3000)}},
        {4,
         MsgAnswer::Yes,
         {write16(0x3D52, 0), write16(0xE11D, 0), write16(0xE507, 3000), write16(0xE508, 3000)}},
        {7, MsgAnswer::Yes, {write16(0x3D52, 0), write16(0xE507, 3000), write16(0xE508, 3000)}},
        {0, MsgAnswer::No, {write16(0xE507, 3000), write16(0xE508, 3000)}},
    };
    for (const Case& c : cases) {
        CAjustThird& p = third();
        // Installing nullptr is the way to get hold of the current interface. The spy then wraps
        // it, so the scripted answers keep working.
        auto previous = platform::setUserInterface(nullptr);
        auto spy = std::make_shared<WireAtBoxUi>(previous, [this] { return writes().size(); });
        platform::setUserInterface(spy);
        drive().setReg(0x011D, static_cast<std::uint16_t>(c.order));
        drive().setLoadCurrent(3.0); // 300 against the reference 400
        // The current is already too high on this tick, but no jog is held, so the page must stay
        // quiet.
        timer(p);
        EXPECT_EQ(spy->wireAtBox.size(), 0u) << "no jog held, no prompt";
        jog(p, T::IDC_JOG_FORWARD, true);
        // Cleared after the press, so that the first write in the log is the stop and not the jog
        // command.
        drive().clearRequests();
        // Yes leads to a second box, which needs its own answer; after No there is none. The
        // answers are queued first because the boxes open inside the tick.
        if (c.answer == MsgAnswer::Yes)
            ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::No});
        else
            ui->answerBoxes({MsgAnswer::No});
        timer(p);
        ASSERT_EQ(spy->wireAtBox.size(), c.answer == MsgAnswer::Yes ? 2u : 1u) << c.order;
        const auto w = writes();
        // One write in the log when the first box opened. Together with the next check, this
        // proves that the stop was out before the user was asked.
        ASSERT_EQ(spy->wireAtBox[0], 1u);
        EXPECT_EQ(w[0], write16(0x3D53, 0x1101)) << "the jog stops before the prompt";
        EXPECT_EQ(std::vector<WireRequest>(w.begin() + 1, w.end()), c.after) << c.order;
        // The jog press had restarted the poll, so the tick that raised the prompt must have
        // stopped it.
        EXPECT_FALSE(p.IsTimerRunning(T::kPollTimer));
        EXPECT_EQ(p.m_bJogActive, 0);
        // Put back before the next pass, which would otherwise wrap this spy in another one.
        platform::setUserInterface(previous);
        wizard.reset();
        link.reset();
        sys.ClosePort();
    }
}

TEST_F(AjustThirdTest, TheStrokeRangeFollowsThePositionsReached) {
    CAjustThird& p = third();
    // 100 sets both ends, 150 raises the maximum, and 120 lies between them and must change
    // neither.
    for (double counts : {100.0, 150.0, 120.0}) {
        drive().placeAxis(counts);
        timer(p);
    }
    EXPECT_EQ(p.GetDlgItemText(T::IDC_MAX), "150");
    EXPECT_EQ(p.GetDlgItemText(T::IDC_MIN), "100") << "the minimum never creeps up";
    drive().clearRequests();
    p.OnSetStrokeRange();
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write32(0xEC1B, 100), write32(0xEC15, 150)}));
    // After a reset the next position becomes both ends, so 130 replaces 100 and 150 instead of
    // being merged with them.
    p.ResetStrokeRange();
    drive().placeAxis(130);
    timer(p);
    EXPECT_EQ(p.GetDlgItemText(T::IDC_MIN), "130");
    EXPECT_EQ(p.GetDlgItemText(T::IDC_MAX), "130");
}

// At scale 100 a millimetre is 1000 counts, so the axis runs from -50 to 400 mm. The range written
// is 10 mm shorter at each end: -40 mm gives -40000 and 390 mm gives 390000.
TEST_F(AjustThirdTest, ALinearStrokeIsNarrowedAndRefusedWhenItCannotBeWritten) {
    CAjustThird& p = third(true);
    EXPECT_EQ(p.GetDlgItemText(T::IDC_UNIT_FIRST), "mm");
    for (double counts : {-50000.0, 400000.0}) {
        drive().placeAxis(counts);
        timer(p);
    }
    EXPECT_EQ(p.GetDlgItemText(T::IDC_FB_POSITION), "400");
    drive().clearRequests();
    p.OnSetStrokeRange();
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write32(0xEC1B, static_cast<std::uint32_t>(-40000)),
                                                  write32(0xEC15, 390000)}));
    // The same range is now refused, with a box and nothing written. No tick comes between, so
    // OnSetStrokeRange must look at this register itself.
    drive().setReg(0x002A, 0);
    drive().clearRequests();
    p.OnSetStrokeRange();
    EXPECT_EQ(writes(), std::vector<WireRequest>{});
    EXPECT_EQ(boxes().back(), LoadLangString("IDS_AjustThird_5"));
}

struct StrokeCase {
    // min and max are in the unit the page shows, low and high in drive counts. low and high mean
    // something only where ok is true.
    int min, max;
    bool linear;
    unsigned long scale;
    bool ok;
    long low, high;
};

TEST(StrokeRange, CountsOfTheRangeOrARefusal) {
    // Linear ends move in by 10 and are multiplied by 100000 / scale: at scale 200, -50 becomes
    // -40 * 500 = -20000. A range of 15 would cross over (10 to 5) and one of 20 would be empty
    // (10 to 10), so both are refused, as is scale 0, which cannot be divided by. Rotary ranges
    // pass unchanged and ignore the scale.
    const StrokeCase cases[] = {{100, 150, false, 0, true, 100, 150},
                                {-50, 400, true, 100, true, -40000, 390000},
                                {-50, 400, true, 200, true, -20000, 195000},
                                {0, 15, true, 100, false, 0, 0},
                                {0, 20, true, 100, false, 0, 0},
                                {0, 400, true, 0, false, 0, 0}};
    for (const StrokeCase& c : cases) {
        long low = 0, high = 0;
        EXPECT_EQ(strokeRangeCounts(c.min, c.max, c.linear, c.scale, low, high), c.ok)
            << c.min << " " << c.max;
        if (c.ok) {
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(high, c.high);
        }
    }
}

TEST_F(AjustThirdTest, PlusAndMinusStepTheJogSpeed) {
    startKx590();
    // Set before open(), so that the page starts from 1000; third() would leave no room for this.
    drive().setReg(0x0C10, 1000);
    sys.m_nDebW1Choice = 1;
    CDebWizard& w = open();
    w.Steps().ShowStep(2);
    CAjustThird& p = *w.Third();
    drive().clearRequests();
    p.OnSpeedUp();
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0xEC10, 1050)});
    EXPECT_EQ(p.GetDlgItemText(T::IDC_JOG_SPEED), "1050");
    // The slider stays at 1000 while text and register move on to 1050.
    EXPECT_EQ(p.Control<QSlider>(T::IDC_SPEED_SLIDER)->value(), 1000);
    // One step is 50, so stepping down from 40 would pass zero. The expected write is 40 again,
    // not a negative value wrapped to 16 bits.
    p.Control<QSlider>(T::IDC_SPEED_SLIDER)->setValue(40);
    drive().clearRequests();
    p.OnSpeedDown();
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0xEC10, 40)});
}

// The page in the three languages, rotary and linear, for review.
TEST_F(AjustThirdTest, Screenshots) {
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"})
        for (bool linear : {false, true}) {
            // The language is chosen before the page is built, as its texts are loaded then.
            app.SelectLanguage(language);
            CAjustThird& p = third(linear);
            drive().placeAxis(linear ? 123456 : 2000);
            timer(p);
            EXPECT_TRUE(platform::ui::renderToPng(wizard.get(),
                                                  std::string(KESTRION_SCREENSHOT_DIR) + "/ajust-third-" +
                                                      language + (linear ? "-linear.png" : "-rotary.png")));
            expectTextsFit(wizard.get(), language);
            wizard.reset();
            link.reset();
            sys.ClosePort();
        }
}

TEST_F(AjustThirdTest, AStopLostWithTheLinkGoesOutFirstWhenItIsBack) {
    CAjustThird& p = third();
    jog(p, T::IDC_JOG_FORWARD, true);
    ASSERT_TRUE(drive().motion().jogging);
    // No register is named, so the drive answers nothing at all, as with a pulled cable.
    drive().injectFault(drivesim::Fault::silence(), 0, drivesim::DriveSim::kForever);
    jog(p, T::IDC_JOG_FORWARD, false);
    // The stop got no answer, so the guard keeps it as a debt instead of taking the axis as
    // stopped.
    EXPECT_TRUE(sys.m_motionGuard.owes(MotionGuard::Jog));
    drive().clearFaults();
    drive().clearRequests();
    timer(p);
    ASSERT_FALSE(wire().empty());
    // wire() includes reads, unlike writes(), so this shows the owed stop going out ahead of the
    // tick's own polling as well.
    EXPECT_EQ(wire().front(), write16(0x3D53, 0x1101));
    EXPECT_FALSE(drive().motion().jogging);
    EXPECT_FALSE(sys.m_motionGuard.owes(MotionGuard::Jog));
}

TEST_F(AjustThirdTest, AJogAgainstAHardStopEndsInThePrompt) {
    CAjustThird& p = third(false, 3.0); // climbs to 300 against the reference 400
    // Queued before the jog, because the box opens inside one of the ticks below.
    ui->answerBoxes({MsgAnswer::No});
    jog(p, T::IDC_JOG_FORWARD, true);
    // The load needs time to climb, so the poll is ticked until the page gives the jog up, within
    // the limit of waitFor.
    ASSERT_TRUE(waitFor([&] {
        timer(p);
        return p.m_bJogActive == 0;
    }));
    EXPECT_FALSE(drive().motion().jogging);
    EXPECT_EQ(boxes(), std::vector<std::string>{LoadLangString("IDS_AjustThird_1")});
}

// Here the page is destroyed with the jog still held and no release sent, so the stop has to come
// from the teardown itself.
TEST_F(AjustThirdTest, ProgramEndStopsAHeldJog) {
    startKx590();
    sys.ClosePort(); // the program below has the port
    {
        // A second program state in its own block. Its destructor has run before the checks below,
        // so they see everything the shutdown sends.
        CSysParam program;
        program.m_Config.SetPath("");
        program.m_nComNum = SimLink::kCom;
        program.m_nBaud = 57600;
        program.m_nStation = 1;
        program.m_strProtocol = "8-N-2";
        ASSERT_TRUE(program.ReopenPort());
        program.m_bOnline = 1;
        program.m_nRunState = 1;
        program.writeRegister(MotionGuard::kRegServo, 0x8081, 1);
        auto host = std::make_unique<QWidget>();
        auto* page = new CAjustThird(program, host.get());
        page->OnJog(T::IDC_JOG_FORWARD, true);
        ASSERT_TRUE(drive().motion().jogging);
        drive().clearRequests();
        // The page's host goes first, while program and its open port still exist to carry the
        // stop.
        host.reset();
    }
    EXPECT_EQ(count(write16(0x3D53, 0x1101)), 1);
    EXPECT_FALSE(drive().motion().jogging);
}
