/*
 * Drives the CAjustFirst page against a simulated drive and checks what goes over the wire, which
 * boxes appear and what the controls show. A test opens the page, clears the request log, calls a
 * page handler directly and compares the logged requests in their exact order. Answers for message
 * boxes and file dialogs are queued before the call that brings them up. Identifications run on a
 * page timer, so tests either wait in the event loop or call PollIdentification themselves.
 */
#include "WizardFixture.h"

#include "CAjustFirst.h"
#include "CMyListCtrl.h"
#include "LangText.h"
#include "ParamListIO.h"

#include "TextFit.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"
#include "platform/ui/WindowText.h"

#include <QComboBox>
#include <filesystem>
#include <memory>

using platform::MsgAnswer;

namespace {

class AjustFirstTest : public WizardFixture {
protected:
    // The page is a child widget of the host, and a Qt parent deletes its remaining children. Were
    // the host to go first, page would be left holding a deleted object and free it again. Both go
    // before the base fixture takes down what they use.
    void TearDown() override {
        page.reset();
        host.reset();
        WizardFixture::TearDown();
    }
    // A drive whose identifications are done from the first poll on, and the page in a host.
    CAjustFirst& open(int axes = 1) {
        drivesim::Config c;
        c.model = "KX590B";
        c.database = std::string(KESTRION_DATA_DIR) + "/KX590B_Params.mdb";
        c.identifyMs = 0;
        c.softResetMs = 300;
        c.axes = axes;
        startDrive(c);
        host = std::make_unique<QWidget>();
        host->resize(806, 328);
        page = std::make_unique<CAjustFirst>(sys, host.get());
        page->setGeometry(0, 0, 806, 328);
        host->show();
        return *page;
    }
    ReportList& list() { return *page->List(0); }
    void tickAll() {
        for (int row = 0; row < list().GetItemCount(); ++row)
            list().SetCheck(row, true);
    }
    // Counts the Yes/No boxes since the start of the test. Clearing the drive's requests does not
    // reset it, so later checks in a test compare running totals.
    int offers() const {
        int n = 0;
        for (const auto& call : ui->calls())
            n += call.buttons == platform::MsgButtons::YesNo;
        return n;
    }
    // Looks the text up at the moment of the check, so the expected string follows the selected
    // language.
    std::string text(const char* key) { return LoadLangString(key); }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<CAjustFirst> page;
};

} // namespace

TEST_F(AjustFirstTest, ReadsAndWritesTheFifteenRowsThenMarksTheMotorCustom) {
    CAjustFirst& p = open();
    ASSERT_EQ(list().GetItemCount(), 15);
    drive().clearRequests();
    p.OnReadParams();
    EXPECT_EQ(wire().size(), 15u);
    EXPECT_EQ(boxes(), std::vector<std::string>{text("IDS_MtDlg_44")});

    tickAll();
    drive().clearRequests();
    // The write raises three boxes, and only the middle one is a Yes/No question: Yes there
    // accepts the soft reset. The rows take w[0] to w[14], so the custom-motor mark is w[15] and
    // the reset w[16], after every value has been sent.
    ui->answerBoxes({MsgAnswer::Ok, MsgAnswer::Yes, MsgAnswer::Ok});
    p.OnWriteParams();
    const auto w = writes();
    ASSERT_EQ(w.size(), 17u) << "15 rows, the custom-motor mark and the soft reset";
    EXPECT_EQ(w[15], write32(CAjustFirst::kRegCustomMotor, 0));
    EXPECT_EQ(w[16], write16(0x170E, 8));
    EXPECT_EQ(count(write32(CAjustFirst::kRegCustomMotor, 0)), 1) << "one attempt";
    EXPECT_EQ(offers(), 1);
}

TEST_F(AjustFirstTest, NoResetOfferWhileRunningAndNothingWrittenWithoutATick) {
    CAjustFirst& p = open();
    drive().clearRequests();
    p.OnWriteParams();
    EXPECT_EQ(writes(), std::vector<WireRequest>{}) << "not even the custom-motor mark";
    EXPECT_EQ(boxes(), std::vector<std::string>{text("IDS_MtDlg_50")});

    // With the run state at 2 the one ticked row still goes out, followed by the custom-motor
    // mark, which makes two writes. Only the reset offer is held back.
    sys.m_nRunState = 2;
    list().SetCheck(0, true);
    p.OnWriteParams();
    EXPECT_EQ(writes().size(), 2u);
    EXPECT_EQ(offers(), 0);
}

TEST_F(AjustFirstTest, ATypedValueOutsideTheRowsWidthIsNotWritten) {
    CAjustFirst& p = open();
    int row = -1;
    // The loop has no break, so it settles on the last 16-bit row whose Input is not 1. 70000 is
    // above 65535, the largest value 16 bits can hold.
    for (int i = 0; i < list().GetItemCount(); ++i)
        if (p.Params()[static_cast<size_t>(i)].Width == 16 && p.Params()[static_cast<size_t>(i)].Input != 1)
            row = i;
    ASSERT_GE(row, 0);
    list().SetItemText(row, param_list::kValueColumn, "70000");
    list().SetCheck(row, true);
    drive().clearRequests();
    p.OnWriteParams();
    EXPECT_EQ(writes(), std::vector<WireRequest>{});
}

TEST_F(AjustFirstTest, AnIdentificationStartsOnlyWhenReadyAndPollsOnlyAfterAGoodStart) {
    CAjustFirst& p = open();
    sys.m_nRunState = 2;
    drive().clearRequests();
    p.OnStartIdentification(CAjustFirst::Angle);
    EXPECT_EQ(writes(), std::vector<WireRequest>{});
    EXPECT_EQ(boxes(), std::vector<std::string>{text("IDS_QirDisDlg_7")});

    sys.m_nRunState = 1;
    p.OnStartIdentification(CAjustFirst::PhaseOrder);
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0x1708, 0x1600)}) << "no enable for the phase order";
    EXPECT_EQ(p.m_bPolling, 1);
    EXPECT_TRUE(p.IsTimerRunning(CAjustFirst::kTimerId));

    // Polling is still on from the phase-order start above, so the failed start has to turn it off
    // and not merely leave it alone. The timer from that earlier start keeps ticking, which is why
    // the flag must stop the polls.
    drive().injectFault(drivesim::Fault::silence().onRegister(0x1708), 0, drivesim::DriveSim::kForever);
    p.OnStartIdentification(CAjustFirst::Angle);
    EXPECT_EQ(p.m_bPolling, 0);
    // With the fault gone a poll would be answered again, so a quiet wire over the next 700 ms
    // means that the page sends none.
    drive().clearFaults();
    drive().clearRequests();
    spin(700);
    EXPECT_EQ(wire(), std::vector<WireRequest>{}) << "the running timer does not poll";
}

TEST_F(AjustFirstTest, ADoneResistanceRunKillsTheTimerAndOffersTheValuesOnce) {
    CAjustFirst& p = open();
    drive().clearRequests();
    p.OnStartIdentification(CAjustFirst::Resistance);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x170D, 1), write16(0x1708, 0x1400)}));
    // Queued before the event loop runs, because the box comes up from a timer tick inside
    // waitFor.
    ui->answerBoxes({MsgAnswer::No});
    ASSERT_TRUE(waitFor([&] { return offers() == 1; }));
    EXPECT_FALSE(p.IsTimerRunning(CAjustFirst::kTimerId));
    EXPECT_EQ(p.GetDlgItemText(CAjustFirst::IDC_RL_STATUS), text("IDS_QirDisDlg_3"));
    EXPECT_NE(boxes()[0].find("1.25"), std::string::npos);
    EXPECT_NE(boxes()[0].find("3.40"), std::string::npos);
    spin(700);
    EXPECT_EQ(offers(), 1);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x170D, 1), write16(0x1708, 0x1400)})) << "No";

    // A failed read of the values makes no offer.
    drive().injectFault(drivesim::Fault::silence().onRegister(0x3D0C), 0, drivesim::DriveSim::kForever);
    // The timer was killed when the run ended, so from here on the test polls by hand.
    p.PollIdentification();
    EXPECT_EQ(offers(), 1);
    drive().clearFaults();

    // Yes writes both values and offers the soft reset, which reboots the drive.
    drive().clearRequests();
    ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::Ok});
    p.PollIdentification();
    // One offer was declined earlier; this poll adds two, first for the values and then for the
    // reset.
    EXPECT_EQ(offers(), 3);
    // The two registers have different scales: the 1.25 shown in the box is written as 1250, in
    // thousandths, and the 3.40 as 340, in hundredths.
    EXPECT_EQ(writes(),
              (std::vector<WireRequest>{write16(0xE031, 1250), write16(0xE032, 340), write16(0x170E, 8)}));
}

TEST_F(AjustFirstTest, AMultiAxisDrivePollsTheCurrentAxisButCommandsTheFixedRegisters) {
    CAjustFirst& p = open();
    sys.m_bMultiAxis = 1;
    sys.m_nAxisOffset = 0x2000;
    drive().setReg(0xAC09, 1234);
    drive().clearRequests();
    p.OnStartIdentification(CAjustFirst::Angle);
    // Killing the timer leaves exactly one poll, the one made by hand, so the expected request
    // list is fixed. The start commands keep 0x170D and 0x1708 although an axis offset is set;
    // only the two reads move. The raw 1234 is in tenths and shows as 123.4.
    p.KillTimer(CAjustFirst::kTimerId);
    p.PollIdentification();
    EXPECT_EQ(wire(), (std::vector<WireRequest>{write16(0x170D, 1), write16(0x1708, 0x1500), read(0xAB09),
                                                read(0xAC09)}));
    EXPECT_EQ(p.GetDlgItemText(CAjustFirst::IDC_ANGLE), "123.4");
}

TEST_F(AjustFirstTest, ThePhaseFindingComboReadsOneRegisterAndWritesItsAlias) {
    CAjustFirst& p = open();
    auto* combo = p.Control<QComboBox>(CAjustFirst::IDC_PHASE_MODE);
    EXPECT_EQ(combo->currentIndex(), -1);
    // 5 matches no entry. It comes after 0, so the -1 shows that the old selection is cleared, not
    // just kept.
    for (auto [value, index] : {std::pair{1, 1}, {0, 0}, {5, -1}}) {
        drive().setReg(0x0331, static_cast<std::uint16_t>(value));
        p.LoadPhaseFindingMode();
        EXPECT_EQ(combo->currentIndex(), index) << value;
    }
    drive().clearRequests();
    p.OnPhaseFindingModeChange(1);
    EXPECT_EQ(writes(), std::vector<WireRequest>{write16(0xE331, 1)});
    // Offline, the change sends nothing, so the count stays at the one write made above.
    sys.m_bOnline = 0;
    p.OnPhaseFindingModeChange(0);
    EXPECT_EQ(writes().size(), 1u);
}

TEST_F(AjustFirstTest, LoadTicksOnlyTheRowsTheFileSetsAndSaveWritesEveryRow) {
    CAjustFirst& p = open();
    const std::string in = program.path() + "in.txt";
    ASSERT_TRUE(platform::writeFileAtomic(in, "KX590B_Params.mdb\r\nF0008,1500\r\n"));
    ui->answerFiles({in});
    p.OnLoadFromFile();
    int ticked = 0;
    for (int row = 0; row < list().GetItemCount(); ++row)
        if (list().GetCheck(row)) {
            ++ticked;
            EXPECT_EQ(list().GetItemText(row, 0), "F0008");
            EXPECT_EQ(list().GetItemText(row, param_list::kValueColumn), "1500");
        }
    EXPECT_EQ(ticked, 1);

    const std::string out = program.path() + "out.txt";
    ui->answerFiles({out});
    p.OnSaveToFile();
    std::string bytes;
    ASSERT_TRUE(platform::readFileBytes(out, bytes));
    // Sixteen line ends are the 15 rows plus one leading line, like the database name that heads
    // the file loaded above. Rows without a tick are saved too.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 16);
    EXPECT_NE(bytes.find("F0008,1500\r\n"), std::string::npos);
}

// The page in the three languages, for review.
TEST_F(AjustFirstTest, Screenshots) {
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        app.SelectLanguage(language);
        page.reset();
        host.reset();
        // open() starts a new drive for each language, so the old page, its host, the link and the
        // port are released first. The language is selected before the page is built again.
        link.reset();
        sys.ClosePort();
        CAjustFirst& p = open();
        p.LoadPhaseFindingMode();
        p.OnStartIdentification(CAjustFirst::Angle);
        p.KillTimer(CAjustFirst::kTimerId);
        p.PollIdentification();
        EXPECT_TRUE(platform::ui::renderToPng(host.get(), std::string(KESTRION_SCREENSHOT_DIR) +
                                                              "/ajust-first-" + language + ".png"));
        expectTextsFit(host.get(), language);
    }
}
