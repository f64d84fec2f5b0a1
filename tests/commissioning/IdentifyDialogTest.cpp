/*
 * Drives the identification dialog against a simulated drive and checks both ends: the registers
 * written on the wire and the texts and boxes the user sees. A test starts a drive, opens the
 * dialog with its timer killed, triggers a start through the dialog's logic object and then calls
 * the timer handler by hand, so results depend on a count of ticks and not on elapsed time. The
 * request log is cleared just before the step under test, which lets the write lists be compared
 * exactly. The drive has to be started before the dialog is opened in these tests, because opening
 * may already talk to it.
 */
#include "CommissioningFixture.h"

#include "CQirDisDlg.h"

#include "TextFit.h"
#include "platform/ui/WindowText.h"

#include <filesystem>
#include <memory>

using platform::MsgAnswer;
using L = IdentifyLogic;

namespace {

class IdentifyTest : public CommissioningFixture {
protected:
    // A drive whose runs are done from the first poll on.
    void startQuickDrive(const char* model = "KX520B", int axes = 1) {
        drivesim::Config c;
        c.model = model;
        c.axes = axes;
        c.identifyMs = 0;
        startDrive(c);
    }
    // The dialog was built on the fixture's `sys`, so it is destroyed before the base class takes
    // its own state down.
    void TearDown() override {
        dlg.reset();
        CommissioningFixture::TearDown();
    }
    CQirDisDlg& open() {
        dlg = std::make_unique<CQirDisDlg>(sys, nullptr);
        dlg->Create(nullptr);
        dlg->KillTimer(L::kTimerId); // the test ticks it
        dlg->show();
        return *dlg;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            dlg->Logic().OnTimer();
    }
    // Counts Yes/No boxes, the kind used to offer storing a result. Comparing a call's buttons
    // gives 0 or 1, so message boxes with other buttons add nothing.
    int offers() const {
        int n = 0;
        for (const auto& call : ui->calls())
            n += call.buttons == platform::MsgButtons::YesNo;
        return n;
    }
    std::unique_ptr<CQirDisDlg> dlg;
};

} // namespace

TEST_F(IdentifyTest, ADoneResistanceRunIsMaskedFor26RefreshesAndOfferedOnceAtThe27th) {
    startQuickDrive(); // identifies 1.25 ohm and 3.40 mH
    CQirDisDlg& d = open();
    ui->answerBoxes({MsgAnswer::Yes, MsgAnswer::Ok});
    d.Logic().OnResistanceStart();
    EXPECT_EQ(drive().reg(0x1708), 0x1400);
    ticks(26);
    EXPECT_EQ(d.GetDlgItemText(L::IDC_RL_STATUS), "0:辨识进行中");
    EXPECT_EQ(offers(), 0);
    drive().clearRequests();
    ticks(1);
    EXPECT_EQ(d.GetDlgItemText(L::IDC_RL_STATUS), "2:辨识完成");
    ASSERT_EQ(offers(), 1);
    EXPECT_NE(ui->boxTexts()[0].find("1.25(Ω)"), std::string::npos);
    EXPECT_NE(ui->boxTexts()[0].find("3.40(mH)"), std::string::npos);
    // The log was cleared just before the 27th tick, so these are that tick's writes. The two
    // values are scaled differently: 1.25 ohm goes out as 1250 thousandths, 3.40 mH as 340
    // hundredths.
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0xE031, 1250), write16(0xE032, 340)}));
    ticks(10);
    EXPECT_EQ(offers(), 1) << "once per run";
}

TEST_F(IdentifyTest, NoIsNeverAskedAgainAndAFailedReadMakesNoOffer) {
    startQuickDrive();
    CQirDisDlg& d = open();
    drive().clearRequests();
    d.Logic().OnResistanceStart();
    ticks(40);
    EXPECT_EQ(offers(), 1);
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0x170D, 1), write16(0x1708, 0x1400)}))
        << "No writes nothing";

    // From here reads of 0x3D0D get no answer for the rest of the test. The second run therefore
    // cannot raise an offer, and the count stays at the 1 left by the first run.
    drive().injectFault(drivesim::Fault::silence().onRegister(0x3D0D), 0, drivesim::DriveSim::kForever);
    d.Logic().OnResistanceStart();
    ticks(40);
    EXPECT_EQ(offers(), 1);
}

TEST_F(IdentifyTest, AnAxisOfAMultiAxisDriveUsesItsOwnRegisters) {
    drivesim::Config c;
    c.model = "KX620B";
    c.axes = 4;
    startDrive(c);
    sys.m_nCurAxis = 2;
    sys.m_nAxisOffset = 0x2000;
    CQirDisDlg& d = open();
    drive().clearRequests();
    d.Logic().OnAngleStart();
    EXPECT_EQ(writes(), (std::vector<WireRequest>{write16(0xAB0D, 1), write16(0xAB08, 0x1500)}));
    drive().clearRequests();
    ticks(1);
    EXPECT_EQ(count(read(0xAB09)), 1);
    EXPECT_EQ(count(read(0xAC09)), 1);

    drive().clearRequests();
    d.Logic().OnResistanceStart();
    // The resistance run is refused on this drive before anything is sent: a box appears and the
    // write list stays empty.
    EXPECT_EQ(boxes().back(), "当前版本不支持进行该操作!");
    EXPECT_TRUE(writes().empty());
}

TEST_F(IdentifyTest, StartsAreRefusedUnlessTheDriveIsReady) {
    startDrive();
    sys.m_nRunState = 2;
    CQirDisDlg& d = open();
    drive().clearRequests();
    d.Logic().OnInertiaStart(true);
    d.Logic().OnInertiaStart(false);
    d.Logic().OnAngleStart();
    EXPECT_EQ(boxes(), std::vector<std::string>(3, "需在reday状态下进行"));
    // Other registers may be written while a start is refused; what must not appear is a write to
    // 0x1708, the register that launches a run.
    for (const WireRequest& w : writes())
        EXPECT_NE(w.reg, 0x1708u) << "no command";
}

TEST_F(IdentifyTest, TheInertiaSettingIsWrittenInRoundedHundredthsAndReadBack) {
    startDrive();
    CQirDisDlg& d = open();
    const struct {
        const char* text;
        long value; // -1: refused
    } cases[] = {{"1.5", 150},   {"0.29", 29}, {"1.15", 115}, {"655.35", 65535},
                 {"655.36", -1}, {"-1", -1},   {"x", -1}};
    for (const auto& c : cases) {
        // Put back to 7 for each case, so that a refused text is recognised by the register still
        // holding 7 and not the value of the case before.
        drive().setReg(0x0104, 7);
        d.SetDlgItemText(L::IDC_INERTIA_SETTING, c.text);
        d.Logic().OnWriteInertiaSetting();
        EXPECT_EQ(drive().reg(0x0104), c.value < 0 ? 7 : c.value) << c.text;
    }
    drive().setReg(0x0104, 123);
    d.Logic().OnReadInertiaSetting();
    EXPECT_EQ(d.GetDlgItemText(L::IDC_INERTIA_SETTING), "1.23");
}

TEST_F(IdentifyTest, OfflineTicksShowNothing) {
    startDrive();
    CQirDisDlg& d = open();
    d.Logic().OnAngleStart();
    d.Logic().OnInertiaStart(true);
    sys.m_bOnline = 0;
    drive().clearRequests();
    // Counted after the two starts, since those may have raised boxes of their own.
    const auto before = boxes().size();
    ticks(20);
    EXPECT_EQ(boxes().size(), before);
    EXPECT_TRUE(wire().empty());
}

TEST_F(IdentifyTest, TheInertiaRunShowsItsStatusAndValue) {
    startQuickDrive();
    CQirDisDlg& d = open();
    d.Logic().OnInertiaStart(false);
    EXPECT_EQ(drive().reg(0x1708), 0x1301);
    ticks(1);
    EXPECT_EQ(d.GetDlgItemText(L::IDC_INERTIA_STATUS), "2:辨识完成");
    EXPECT_EQ(d.GetDlgItemText(L::IDC_INERTIA_VALUE), "2.50");
    // A finished run reads as status 2; once the drive has stored the result the next tick must
    // show 3.
    drive().storeIdentification();
    ticks(1);
    EXPECT_EQ(d.GetDlgItemText(L::IDC_INERTIA_STATUS), "3:辨识参数已存储");
}

// The dialog in the three languages, for review.
TEST_F(IdentifyTest, Screenshots) {
    startDrive();
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
        app.SelectLanguage(language);
        // A new dialog is built per language, after the language is selected, so its texts are
        // loaded in that language.
        CQirDisDlg& d = open();
        d.Logic().OnAngleStart();
        ticks(1);
        EXPECT_TRUE(platform::ui::renderToPng(&d, std::string(KESTRION_SCREENSHOT_DIR) + "/identify-" +
                                                      language + ".png"));
        expectTextsFit(&d, language);
    }
}
