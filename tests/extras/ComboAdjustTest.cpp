// The register combo box against the simulated drive: reads, writes, retries and failures.

#include "CComBoxAdjust.h"
#include "SerialLinkFixture.h"

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

using drivesim::Fault;
using platform::ui::MAKEWPARAM;
using platform::ui::WM_COMMAND;

namespace {

constexpr unsigned kRegister = 0x0300; // an ordinary parameter of the simulated drive

// The five items give the indexes 0 to 4, which are also the values the tests expect in the
// register. The combo is destroyed before the base fixture's members, since it belongs to the
// derived class.
class ComboAdjust : public SerialLinkFixture {
protected:
    void SetUp() override {
        SerialLinkFixture::SetUp();
        startDrive();
        ASSERT_EQ(sys.ReopenPort(), 1);
        for (const char* item : {"off", "speed", "torque", "position", "mixed"})
            combo.addItem(item);
        combo.SetRegister(kRegister, 1, 2, 3, 4);
        // Comes last, so that requests sent while the port was opened don't count in the tests.
        link->drive.clearRequests();
    }
    // Counts through askedOf, so a request the link sent again after refusing a doubtful reply
    // counts once, while the tests rely on repeats after an exception reply being counted singly.
    std::size_t requests() const { return askedOf(link->drive, sys.m_Port).size(); }

    CComBoxAdjust combo;
};

TEST_F(ComboAdjust, AReadSelectsTheValueAfterUpToNineFailures) {
    const struct {
        const char* what;
        int failures;
        bool result;
        int selected;
    } cases[] = {
        {"at once", 0, true, 3},
        {"at the tenth attempt", 9, true, 3},
        {"never: the selection stays", 10, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Index 1 differs from the register's 3, so a selection that stayed can be told from one
        // that was read.
        combo.setCurrentIndex(1);
        link->drive.setReg(kRegister, 3);
        link->drive.clearFaults();
        link->drive.clearRequests();
        if (c.failures)
            link->drive.injectFault(Fault::exception(4), 0, c.failures);
        EXPECT_EQ(combo.ReadSelection(), c.result);
        EXPECT_EQ(combo.currentIndex(), c.selected);
        // One request per failure plus the one that succeeds, up to ten: 0 failures give 1, 9 give
        // 10, and 10 also give 10.
        EXPECT_EQ(requests(), static_cast<std::size_t>(std::min(c.failures + 1, 10)));
    }
}

TEST_F(ComboAdjust, AValueBeyondTheListClearsTheSelection) {
    combo.setCurrentIndex(2);
    // The last index is 4, so 9 matches no item. The read still returns true because the transfer
    // itself worked.
    link->drive.setReg(kRegister, 9);
    EXPECT_TRUE(combo.ReadSelection());
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(ComboAdjust, AWriteSendsTheSelectedIndexAndFailsAfterTenAttempts) {
    combo.setCurrentIndex(2);
    EXPECT_TRUE(combo.WriteSelection());
    EXPECT_EQ(link->drive.reg(kRegister), 2);

    combo.setCurrentIndex(4);
    // Ten exceptions use up every attempt, so the register must keep the 2 from the first write
    // and not take the 4.
    link->drive.injectFault(Fault::exception(4), 0, 10);
    link->drive.clearRequests();
    EXPECT_FALSE(combo.WriteSelection());
    EXPECT_EQ(requests(), 10u);
    EXPECT_EQ(link->drive.reg(kRegister), 2);
}

TEST_F(ComboAdjust, NoSelectionWritesNothingAndFails) {
    // A known value, so that a stray write would show in the register as well as in the request
    // count.
    link->drive.setReg(kRegister, 3);
    combo.setCurrentIndex(-1);
    EXPECT_FALSE(combo.WriteSelection());
    combo.SendMessage(WM_COMMAND, MAKEWPARAM(CComBoxAdjust::kWriteCommand, 0));
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(link->drive.reg(kRegister), 3);
}

TEST_F(ComboAdjust, WithoutARegisterNothingIsSentAndBothSucceed) {
    // Register 0 stands for no register: both calls return true without traffic, unlike a missing
    // selection, which makes the write fail.
    combo.SetRegister(0);
    combo.setCurrentIndex(1);
    EXPECT_TRUE(combo.ReadSelection());
    EXPECT_TRUE(combo.WriteSelection());
    combo.SendMessage(WM_COMMAND, MAKEWPARAM(CComBoxAdjust::kReadCommand, 0));
    combo.SendMessage(WM_COMMAND, MAKEWPARAM(CComBoxAdjust::kWriteCommand, 0));
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(ComboAdjust, CommandsReadAndWriteTheRegister) {
    link->drive.setReg(kRegister, 4);
    combo.SendMessage(WM_COMMAND, MAKEWPARAM(CComBoxAdjust::kReadCommand, 0));
    EXPECT_EQ(combo.currentIndex(), 4);
    // Differs from the 4 in the register, so the final check proves that the command wrote.
    combo.setCurrentIndex(0);
    combo.SendMessage(WM_COMMAND, MAKEWPARAM(CComBoxAdjust::kWriteCommand, 0));
    EXPECT_EQ(link->drive.reg(kRegister), 0);
}

TEST_F(ComboAdjust, ARightClickChangesNothing) {
    QWidget page;
    combo.setParent(&page);
    combo.setGeometry(0, 0, 150, 24);
    combo.setCurrentIndex(2);
    page.show();
    QTest::mouseClick(&combo, Qt::RightButton, {}, QPoint(20, 12));
    // The context menu event is sent separately, so the check covers it as well as the plain right
    // click.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 12), combo.mapToGlobal(QPoint(20, 12)));
    QApplication::sendEvent(&combo, &menu);
    EXPECT_FALSE(combo.view()->isVisible());
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(requests(), 0u);
    // The combo is a member of the fixture and the page a local: left as its child, it would be
    // deleted by the page's destructor and then destroyed again with the fixture.
    combo.setParent(nullptr);
}

} // namespace
