/*
 * Puts the digital input and output dialog on a simulated drive and checks its combos and lamps,
 * its message boxes and the requests that reach the wire. The combos are filled while the dialog
 * opens, so registers they should show are seeded before open(). Where a test looks at single
 * requests it clears the request log first, then acts, then compares. Settings are read from their
 * plain registers and, on a single-axis drive, written through aliases 0xE000 higher.
 */
#include "CommissioningFixture.h"

#include "CDiDoMoni.h"
#include "CDiDoSet.h"
#include "CDiDoWat.h"
#include "CStateButton.h"

#include "TextFit.h"
#include "platform/ui/Window.h"

#include <QComboBox>
#include <memory>

using drivesim::Fault;
using S = CDiDoSet;

namespace {

class DiDoTest : public CommissioningFixture {
public:
    // The dialog is built on sys, so it has to be destroyed before the base fixture tears down.
    void TearDown() override {
        dlg.reset();
        CommissioningFixture::TearDown();
    }
    void startMulti(int axes = 4) {
        drivesim::Config config;
        config.model = "KX620B";
        config.axes = axes;
        startDrive(config);
    }
    // Needs a started drive, because showing the page reads it. The combo helpers work only after
    // this call, as SetPage() belongs to the dialog made here.
    void open() {
        dlg = std::make_unique<CDiDoMoni>(sys, nullptr);
        dlg->Create(nullptr);
        dlg->show();
        dlg->ShowCurrentPage();
    }
    QComboBox* combo(int id) const { return dlg->SetPage()->Control<QComboBox>(id); }
    std::string shown(int id) const { return combo(id)->currentText().toStdString(); }
    // The cast is unchecked, so the id must be that of a button.
    void click(int id) { static_cast<QAbstractButton*>(dlg->SetPage()->GetDlgItem(id))->click(); }

    std::unique_ptr<CDiDoMoni> dlg;
};

// A combo's text starts with the number the register holds. Register value 29 must find the entry
// "29-启动回零" wherever it stands in the list; taking 29 as a list index would show another entry.
TEST_F(DiDoTest, CombosAreMatchedByTheirNumberNotTheirPosition) {
    startDrive();
    drive().setReg(0x0601, 29);
    drive().setReg(0x0602, 3);
    drive().setReg(0x0616, 17);
    drive().setReg(0x060B, 1);
    open();
    EXPECT_EQ(shown(S::IDC_DI1), "29-启动回零");
    // An unlisted number leaves the combo without a selection, and the write further down relies
    // on that state to skip the register.
    EXPECT_EQ(combo(S::IDC_DI2)->currentIndex(), -1) << "3 is no DI function";
    EXPECT_EQ(shown(S::IDC_DO2), "17-回零完成");
    EXPECT_EQ(shown(S::IDC_DI1_LOGIC), "1-常闭");
    EXPECT_FALSE(combo(S::IDC_AXIS)->isVisibleTo(dlg->SetPage()));

    // DO2's logic "1-常闭" goes to the write alias of 0x0620.
    combo(S::IDC_DO2_LOGIC)->setCurrentIndex(1);
    drive().clearRequests();
    click(S::IDC_WRITE);
    const auto w = writes();
    // 0xE620 is 0x0620 + 0xE000. The drive stores the value in the register below, which is why
    // the last check reads 0x0620.
    EXPECT_NE(std::find(w.begin(), w.end(), write16(0xE620, 1)), w.end());
    // Were index -1 turned into 0 and sent, pressing write would wipe a function the dialog merely
    // doesn't know.
    EXPECT_EQ(std::find(w.begin(), w.end(), write16(0xE602, 0)), w.end()) << "no selection writes nothing";
    EXPECT_EQ(w.front(), write16(0xE601, 29));
    EXPECT_EQ(boxes(), std::vector<std::string>{"DI DO功能设置成功!"});
    EXPECT_EQ(drive().reg(0x0620), 1);
}

TEST_F(DiDoTest, SuccessIsShownOnlyWhenEveryAccessWorked) {
    startDrive();
    open();
    combo(S::IDC_DI1)->setCurrentIndex(1);
    // The 0 lets no matching write through first, and kForever keeps the silence up, so a repeated
    // attempt could not succeed either.
    drive().injectFault(Fault::silence().onRegister(0xE601).onFunction(0x06), 0,
                        drivesim::DriveSim::kForever);
    click(S::IDC_WRITE);
    // Comparing the whole list also proves that no success box followed the error.
    EXPECT_EQ(boxes(), std::vector<std::string>{"写入数据错误"});
    drive().clearFaults();
    // Reading uses the plain register with function 0x03, so this rule names 0x0604 and not its
    // write alias.
    drive().injectFault(Fault::silence().onRegister(0x0604).onFunction(0x03), 0,
                        drivesim::DriveSim::kForever);
    // Selected by hand and never written, so index 2 can survive the read only if the failed
    // access leaves the combo alone.
    combo(S::IDC_DI4)->setCurrentIndex(2);
    click(S::IDC_READ);
    EXPECT_EQ(boxes().back(), "读取数据错误");
    EXPECT_EQ(combo(S::IDC_DI4)->currentIndex(), 2) << "a failed read leaves its combo";
    drive().clearFaults();
    click(S::IDC_READ);
    EXPECT_EQ(boxes().back(), "DI DO功能读取成功!");
}

// An axis assignment is one bit per axis, and the combo index is the bit's number plus one: 8 is
// bit 3, so index 4, "轴4". Zero is index 0, "无效". A value with several bits set names no single
// axis and gives no selection.
TEST_F(DiDoTest, MultiAxisDrivesChooseTheAxisAndTheEffectiveAxes) {
    startMulti(4);
    drive().setReg(0x8512, 8);  // DI3 on the fourth axis
    drive().setReg(0x8513, 3);  // two bits: nothing
    drive().setReg(0x8514, 0);  // DI1: none
    drive().setReg(0x8517, 7);  // above 6: nothing
    // Each axis has its own block 0x1000 apart: 0xA301 is 0x8301 + 2 * 0x1000, the third axis.
    drive().setReg(0xA301, 28); // DI1 function of the third axis
    open();
    EXPECT_FALSE(dlg->GetDlgItem(CDiDoMoni::IDC_TAB_WATCH)->isEnabled());
    EXPECT_TRUE(combo(S::IDC_AXIS)->isVisibleTo(dlg->SetPage()));
    EXPECT_EQ(combo(S::IDC_AXIS)->count(), 4);
    EXPECT_EQ(combo(S::IDC_DI3_AXIS)->currentIndex(), 4);
    EXPECT_EQ(shown(S::IDC_DI3_AXIS), "轴4");
    EXPECT_EQ(combo(S::IDC_DI4_AXIS)->currentIndex(), -1);
    EXPECT_EQ(shown(S::IDC_DI1_AXIS), "无效");
    EXPECT_EQ(combo(S::IDC_DO2_AXIS)->currentIndex(), -1);

    combo(S::IDC_DO1_AXIS)->setCurrentIndex(2);
    drive().clearRequests();
    click(S::IDC_WRITE);
    auto w = writes();
    // The first write is DI3's assignment, since 0x8512 is the lowest of these registers; DI1's is
    // 0x8514.
    EXPECT_EQ(w.at(0), write16(0x8512, 8)) << "read back as it came";
    // Index 2 goes back as 1 << (2 - 1) = 2.
    EXPECT_NE(std::find(w.begin(), w.end(), write16(0x8516, 2)), w.end());
    EXPECT_NE(std::find(w.begin(), w.end(), write16(0x8514, 0)), w.end());

    drive().clearRequests();
    // Choosing an axis reads its settings without a click on read; the log was cleared just
    // before, so the read of 0xA301 can only come from here.
    combo(S::IDC_AXIS)->setCurrentIndex(2);
    EXPECT_EQ(dlg->SetPage()->m_axisBase, 0x2000);
    EXPECT_EQ(shown(S::IDC_DI1), "28-原点开关");
    const auto r = wire();
    EXPECT_NE(std::find(r.begin(), r.end(), read(0xA301)), r.end());
    // The monitor cannot be chosen here.
    dlg->ShowWatchPage();
    // The call is ignored: no monitor page is created and the settings page, number 0, stays
    // current.
    EXPECT_EQ(dlg->WatchPage(), nullptr);
    EXPECT_EQ(dlg->CurrentPage(), 0);
}

TEST_F(DiDoTest, TheMonitorLightsTheBitsOfTheDrive) {
    startDrive();
    open();
    dlg->ShowWatchPage();
    CDiDoWat* watch = dlg->WatchPage();
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->IsTimerRunning(CDiDoWat::kTimerId));
    // 0x1001 has bits 0 and 12 set. They belong to lamps 1965 and 1977, and the loop also checks
    // that the register's other lamps stay dark.
    drive().setReg(0x378B, 0x1001);
    watch->Refresh();
    for (const CDiDoWat::Lamp& lamp : CDiDoWat::lamps()) {
        if (lamp.reg != 0x378B)
            continue;
        EXPECT_EQ(watch->Lit(lamp.id), lamp.id == 1965 || lamp.id == 1977) << lamp.label;
    }
    EXPECT_TRUE(watch->Lit(1970)) << "servo ready";
    EXPECT_FALSE(watch->Lit(1974));

    // A jogging motor is rotating.
    ASSERT_TRUE(sys.writeRegister(0x3D52, 0x8081));
    // 300 rpm at 50 ms per 1000 rpm is reached in about 15 ms. The rotation lamp still needs
    // polling, because the motor starts from standstill.
    ASSERT_TRUE(sys.writeRegister(0xEC10, 300));
    ASSERT_TRUE(sys.writeRegister(0xEC11, 50));
    ASSERT_TRUE(sys.writeRegister(0x3D53, 0x1102));
    ASSERT_TRUE(waitFor([&] {
        watch->Refresh();
        return watch->Lit(1974);
    }));
    EXPECT_TRUE(watch->Lit(1962)) << "servo enabled";
    ASSERT_TRUE(sys.writeRegister(0x3D53, 0x1101));

    // A dead link is not polled and shows every lamp off.
    sys.m_bOnline = 0;
    // The drive still holds 0x1001, so lamps that go dark now do so because of the offline flag,
    // not because of a new reading.
    drive().clearRequests();
    watch->Refresh();
    EXPECT_TRUE(wire().empty());
    for (const CDiDoWat::Lamp& lamp : CDiDoWat::lamps())
        EXPECT_FALSE(watch->Lit(lamp.id)) << lamp.label;

    // Closing hides the dialog but keeps the object, so watch is still valid for the timer check.
    dlg->close();
    EXPECT_FALSE(watch->IsTimerRunning(CDiDoWat::kTimerId));
}

// Two drives in three languages give six pictures of the settings page; the monitor adds three,
// for the single-axis drive only, as WatchPage() is null on a multi-axis one.
TEST_F(DiDoTest, Screenshots) {
    for (int multi = 0; multi < 2; ++multi) {
        if (multi)
            startMulti(4);
        else
            startDrive();
        drive().setReg(0x378B, 0x1001);
        for (const char* language : {"ChineseS", "ChineseT", "EnglishUS"}) {
            app.SelectLanguage(language);
            open();
            const std::string base =
                std::string(KESTRION_SCREENSHOT_DIR) + "/dido-" + language + (multi ? "-multi" : "-single");
            EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), base + "-set.png"));
            expectTextsFit(dlg.get(), language);
            if (!multi) {
                dlg->ShowWatchPage();
                dlg->WatchPage()->Refresh();
                EXPECT_TRUE(platform::ui::renderToPng(dlg.get(), base + "-watch.png"));
                expectTextsFit(dlg.get(), language);
            }
            dlg.reset();
        }
        // The port is closed before the simulated link behind it goes, and the axis flag is
        // cleared so that it doesn't carry over to another drive.
        sys.ClosePort();
        link.reset();
        sys.m_bMultiAxis = 0;
    }
}

} // namespace
