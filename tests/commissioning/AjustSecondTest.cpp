/*
 * Checks the load-inertia step of the wizard: starting and stopping a run, sampling the identified
 * ratio, and writing a ratio to the drive. The CAjustSecond tests use a simulated drive, press the
 * start button and call the timer handler themselves, so one call is one sample and the tick
 * counts are exact. The page goes by sys.m_nRunState, which the tests set by hand to stand for
 * servo off, servo on or fault. The InertiaSampling rule for ending a run is also tested alone,
 * without page or drive.
 */
#include "WizardFixture.h"

#include "CAjustSecond.h"
#include "CStateButton.h"
#include "LangText.h"

#include "TextFit.h"
#include "platform/ui/WindowText.h"

#include <QLineEdit>
#include <filesystem>

using platform::MsgAnswer;
using S = CAjustSecond;

namespace {

class AjustSecondTest : public WizardFixture {
protected:
    // The rotary wizard on its load-inertia step, the drive's servo on (linear scale 100).
    // The drive's identified ratio reads 1.20 for `reads` reads into a run, then `ratio` (0: never
    // changes).
    CAjustSecond& second(bool linear = false, std::uint16_t ratio = 0, int reads = 29) {
        drivesim::Config c;
        c.model = "KX590B";
        c.database = std::string(KESTRION_DATA_DIR) + "/KX590B_Params.mdb";
        c.softResetMs = 300;
        c.identifiedRatio = ratio;
        c.inertiaReads = reads;
        startDrive(c);
        drive().setReg(0x1807, 120);
        sys.m_bLinearMotor = linear ? 1 : 0;
        sys.m_nDebW1Choice = 1;
        // The servo is switched on in the simulated drive and the run state is set separately,
        // since the page looks at the latter. Both are needed: one lets the axis move, the other
        // lets the page accept a start.
        sys.writeRegister(MotionGuard::kRegServo, 0x8081, 1);
        sys.m_nRunState = 2;
        CDebWizard& w = open();
        w.Steps().ShowStep(3);
        CAjustSecond* page = w.Second();
        page->KillTimer(S::kPollTimer); // the test ticks it
        // Drops the requests made while the wizard was opening, so a test sees only its own.
        drive().clearRequests();
        return *page;
    }
    void enter(CAjustSecond& p, const char* speed, const char* acc, const char* max, const char* min) {
        p.SetDlgItemText(S::IDC_SPEED, speed);
        p.SetDlgItemText(S::IDC_ACC, acc);
        p.SetDlgItemText(S::IDC_MAX, max);
        p.SetDlgItemText(S::IDC_MIN, min);
    }
    static void timer(CAjustSecond& p) { p.OnTimer(S::kPollTimer); }
};

} // namespace

TEST_F(AjustSecondTest, AStartWhileTheServoIsOffIsRefused) {
    CAjustSecond& p = second();
    // Only the page's view changes here; the simulated drive still has its servo on. The refusal
    // must also release the button, which the click had pressed.
    sys.m_nRunState = 1;
    p.StartButton()->click();
    EXPECT_EQ(boxes(), std::vector<std::string>{"伺服未使能!"});
    EXPECT_EQ(p.StartButton()->GetCheck(), 0);
    EXPECT_EQ(writes(), std::vector<WireRequest>{});
}

TEST_F(AjustSecondTest, AStartWritesEverySettingThenRunsAndAStopEndsIt) {
    CAjustSecond& p = second();
    enter(p, "100", "50", "20000", "0");
    p.StartButton()->click();
    // The single acceleration entry of 50 goes to two registers, 0xEC18 and 0xEC19. The positions
    // are 32-bit writes. The start command 0x1205 comes last, so the axis cannot move before all
    // its settings are in place.
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write16(0xEC17, 100), write16(0xEC18, 50), write16(0xEC19, 50),
                                        write32(0xEC15, 20000), write32(0xEC1B, 0), write16(0xEC13, 2),
                                        write16(0x1400, 0), write16(0x3D53, 0x1205)}));
    EXPECT_EQ(p.StartButton()->GetCheck(), 1);
    EXPECT_EQ(p.StartButton()->text().toStdString(), "停止");
    EXPECT_TRUE(waitFor([&] { return drive().motion().position > 100; })) << "the axis moves";
    drive().clearRequests();
    p.StartButton()->click();
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0x3D53, 0x1206)});
    EXPECT_EQ(p.StartButton()->text().toStdString(), "启动辨识");
    EXPECT_EQ(p.m_bIdentifying, 0);
}

TEST_F(AjustSecondTest, AFailedSettingStartsNothing) {
    CAjustSecond& p = second();
    enter(p, "100", "50", "20000", "0");
    // 0xEC18 is the second setting written, so the failure comes in the middle of the list. The
    // start command must then stay unsent and the button must return to its idle text.
    drive().injectFault(drivesim::Fault::silence().onRegister(0xEC18), 0, drivesim::DriveSim::kForever);
    p.StartButton()->click();
    EXPECT_EQ(count(write16(0x3D53, 0x1205)), 0);
    EXPECT_EQ(p.StartButton()->GetCheck(), 0);
    EXPECT_EQ(p.StartButton()->text().toStdString(), "启动辨识");
}

TEST_F(AjustSecondTest, LinearPositionsAreMillimetres) {
    CAjustSecond& p = second(true);
    EXPECT_EQ(p.GetDlgItemText(S::IDC_UNIT_POSITION), "mm");
    enter(p, "100", "50", "250", "0");
    p.StartButton()->click();
    // Entered millimetres are sent multiplied by 1000, so 250 becomes 250000. Reading back divides
    // by the same factor: 123456 is shown as 123, without the fraction.
    EXPECT_EQ(count(write32(0xEC15, 250000)), 1);
    // Ends the run first, so that the axis stays where placeAxis puts it.
    p.StartButton()->click();
    drive().placeAxis(123456);
    timer(p);
    EXPECT_EQ(p.GetDlgItemText(S::IDC_POSITION), "123");
}

struct SampleCase {
    const char* name;
    std::uint16_t ratio; // what the drive identifies after 29 reads; 0: no change
    // The tick on which the run must have ended. When done and failed are both false, the run
    // stops without a box.
    int ticks;
    int runState;
    bool done, failed;
};

TEST_F(AjustSecondTest, SamplingEndsAtAChangeAFailureOrAFault) {
    const SampleCase cases[] = {{"change", 125, 30, 2, true, false},
                                {"no change", 0, 50, 2, false, true},
                                {"fault", 0, 3, 3, false, false}};
    for (const SampleCase& c : cases) {
        CAjustSecond& p = second(false, c.ratio);
        enter(p, "100", "50", "20000", "0");
        p.StartButton()->click();
        // Only the case that finds a change needs this answer: Yes there writes the new ratio,
        // 1.25 as 125, to 0xE104.
        ui->answerBoxes({MsgAnswer::Yes});
        drive().clearRequests();
        const size_t before = boxes().size();
        // Set after the click, because a start is accepted only in run state 2. The fault case
        // then switches to 3 while the run is going.
        sys.m_nRunState = c.runState;
        for (int i = 0; i < c.ticks - 1; ++i) {
            timer(p);
            // In the fault case the run is already over after the first tick. Its further ticks
            // make sure that the stop command is not sent again, as the count of one below
            // requires.
            ASSERT_EQ(p.m_bIdentifying, c.runState == 2 ? 1 : 0) << c.name << " tick " << i;
        }
        timer(p);
        EXPECT_EQ(p.m_bIdentifying, 0) << c.name;
        EXPECT_EQ(p.StartButton()->GetCheck(), 0) << c.name;
        EXPECT_EQ(count(write16(0x3D53, 0x1206)), 1) << c.name;
        const auto texts = boxes();
        if (c.done) {
            ASSERT_FALSE(texts.empty());
            EXPECT_NE(texts.back().find("1.25"), std::string::npos);
            EXPECT_EQ(count(write16(0xE104, 125)), 1);
        } else if (c.failed) {
            EXPECT_EQ(texts.back(), "惯量辨识失败,检查辨识速度是否过小");
        } else {
            EXPECT_EQ(texts.size(), before) << "a fault stops silently";
        }
        // Each case gets its own drive from second(), so the wizard, link and port of this one are
        // released here. The recorded boxes stay, which is why the fault case compares with the
        // count taken before.
        wizard.reset();
        link.reset();
        sys.ClosePort();
    }
}

TEST_F(AjustSecondTest, AFailedRatioReadInTheTimerShowsNoBox) {
    CAjustSecond& p = second();
    enter(p, "100", "50", "20000", "0");
    p.StartButton()->click();
    drive().injectFault(drivesim::Fault::silence().onRegister(0x1807), 0, drivesim::DriveSim::kForever);
    // One unanswered read is not a result: the run goes on and waits for the next tick.
    timer(p);
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    EXPECT_EQ(p.m_bIdentifying, 1);
}

TEST_F(AjustSecondTest, AKnownRatioIsRoundedToHundredthsAndNeedsTheLink) {
    CAjustSecond& p = second();
    p.OnChoice(false);
    // 0.29 is the telling value: in double arithmetic 0.29 * 100 comes out just below 29, so
    // cutting off the fraction would send 28.
    for (auto [text, raw] : {std::pair{"0.29", 29u}, {"3.25", 325u}}) {
        p.SetDlgItemText(S::IDC_SET_VALUE, text);
        drive().clearRequests();
        p.OnWriteRatio();
        EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0xE104, raw)}) << text;
    }
    // 655.36 would become 65536, one more than a 16-bit register holds, which makes 655.35 the
    // largest ratio that fits. Negative numbers and text that is no number are turned away as
    // well.
    for (const char* bad : {"-1", "655.36", "abc"}) {
        p.SetDlgItemText(S::IDC_SET_VALUE, bad);
        drive().clearRequests();
        p.OnWriteRatio();
        EXPECT_EQ(writes(), std::vector<WireRequest>{}) << bad;
    }
    sys.m_bOnline = 0;
    p.SetDlgItemText(S::IDC_SET_VALUE, "1.00");
    p.OnWriteRatio();
    EXPECT_EQ(boxes().back(), "串口未连接!");
    EXPECT_EQ(writes(), std::vector<WireRequest>{});
}

struct SamplingCase {
    std::vector<double> samples;
    InertiaSampling::Step last;
};

TEST(InertiaSampling, DoneAtThirtyWithAChangeFailedAtFifty) {
    const auto repeat = [](int n, double v) { return std::vector<double>(static_cast<size_t>(n), v); };
    // The 30th sample is the first that differs, and it ends the run as Done. The same change at
    // sample 11 gives Continue, so a change alone is not enough that early. With no change at all,
    // sample 49 still continues and sample 50 fails.
    auto changed = repeat(29, 1.20);
    changed.push_back(1.25);
    auto early = repeat(10, 1.20);
    early.push_back(1.25);
    const SamplingCase cases[] = {{changed, InertiaSampling::Step::Done},
                                  {early, InertiaSampling::Step::Continue},
                                  {repeat(50, 1.20), InertiaSampling::Step::Failed},
                                  {repeat(49, 1.20), InertiaSampling::Step::Continue}};
    for (const SamplingCase& c : cases) {
        InertiaSampling s;
        InertiaSampling::Step step = InertiaSampling::Step::Continue;
        // Only the step returned for the final sample is kept and compared.
        for (double v : c.samples)
            step = s.add(v);
        EXPECT_EQ(step, c.last) << c.samples.size();
    }
}

// The page in the three languages, rotary and linear, for review.
TEST_F(AjustSecondTest, Screenshots) {
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"})
        for (bool linear : {false, true}) {
            app.SelectLanguage(language);
            CAjustSecond& p = second(linear);
            // One tick by hand fills in the polled values before the picture is taken, as second()
            // has stopped the timer.
            timer(p);
            EXPECT_TRUE(platform::ui::renderToPng(wizard.get(),
                                                  std::string(KESTRION_SCREENSHOT_DIR) + "/ajust-second-" +
                                                      language + (linear ? "-linear.png" : "-rotary.png")));
            expectTextsFit(wizard.get(), language);
            wizard.reset();
            link.reset();
            sys.ClosePort();
        }
}
