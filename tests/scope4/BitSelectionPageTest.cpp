// The bit selection file shared by the two scope pages, with the six-channel page itself.

#include "SerialLinkFixture.h"

#include "CNewScopeView.h"
#include "ScopeCatalogue4.h"

#include <QComboBox>

namespace {

// Gives both pages the delivered catalogues to open on. They are copied after the base set-up has
// run.
class BitSelectionPages : public SerialLinkFixture {
protected:
    void SetUp() override {
        SerialLinkFixture::SetUp();
        // The overload without an error code throws, so a missing source folder fails the test
        // here and not later as a list without "DI".
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                              std::filesystem::copy_options::recursive);
    }
};

// Each page writes the file when it closes; whichever closes last keeps the other's choice.
TEST_F(BitSelectionPages, TheSixChannelPageKeepsTheFourChannelChoicesInEitherOrder) {
    const std::string path = program.path() + kBitSelectionFile;
    for (const bool sixClosesFirst : {true, false}) {
        writeWholeFile(path, "ID\tbitset\r\n1\t0000000000000001\r\n2\t0000000000000010\r\n");
        // Both selections are process-wide; left as they were, the second round would start from
        // the first round's values.
        g_ScopeBitSelection.clear();
        scope4::g_ScopeBitSelection4.clear();
        auto six = std::make_unique<CNewScopeView>(sys);
        six->OnInitialUpdate();
        scope4::ScopeCatalogue4 four;
        four.LoadBitSelection();

        auto* slot3 = qobject_cast<QComboBox*>(six->GetDlgItem(1208));
        // Bits are kept by object code, so slot 3 has to show "DI" before its bits are set for
        // them to land in row 1.
        slot3->setCurrentIndex(slot3->findText("DI"));
        six->SetSlotBitSelection(3, 0b1001);
        scope4::SetBitSelection4(kCodeDO, std::bitset<16>(0x0F00));

        if (sixClosesFirst) {
            six->ClosePage();
            ASSERT_TRUE(four.SaveBitSelection());
        } else {
            ASSERT_TRUE(four.SaveBitSelection());
            six->ClosePage();
        }
        // Row 1 is the six-channel page's 0b1001, row 2 the other's 0x0F00. A page that wrote back
        // its whole opening copy would restore the other's old row.
        EXPECT_EQ(readWholeFile(path), "ID\tbitset\r\n1\t0000000000001001\r\n2\t0000111100000000\r\n")
            << "six-channel page closed first: " << sixClosesFirst;
    }
}

} // namespace
