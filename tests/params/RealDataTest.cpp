// The real-time data window: how raw values read, which parameters its slots offer, how the slots
// follow the axis list, and one tick against the simulated drive; pictures in three languages.

#include "ParaPageFixture.h"

#include "CDlgParamRealData.h"
#include "RealDataLogic.h"

#include "platform/ui/WindowText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>

namespace {

using drivesim::Fault;

// Builds an in-memory parameter record, so a test can state unit, width and sign without a
// database. An empty name falls back to the code, and the defaults describe an unsigned 16-bit
// value.
CDBPARAMETER monitor(const std::string& code, const std::string& unit, int width = 16, int sign = 0,
                     const std::string& name = "") {
    CDBPARAMETER r;
    r.NUM = code;
    r.Unit = unit;
    r.Width = width;
    r.Sign = sign;
    r.Name = name.empty() ? code : name;
    return r;
}

TEST(RealDataText, RawValuesReadByUnitSignAndBitPattern) {
    struct Case {
        CDBPARAMETER record;
        unsigned long raw;
        const char* text;
    };
    // The unit sets the decimals, while width and sign decide how the raw bits read. 0xFFFB as
    // signed 16-bit is 65531 - 65536 = -5, which at 0.1 gives "-0.5"; the same kind of pattern
    // left unsigned stays 65535. The smallest unit is cut to six decimals: 12 * 0.0000001 =
    // 0.0000012 reads "0.000001". Unit "-" selects binary text, at least ten digits long; a value
    // needing all sixteen bits gets four groups and a leading space.
    const Case cases[] = {
        {monitor("F2403", "0.1"), 1234, "123.4"},
        {monitor("F2401", "rpm"), 1234, "1234"},
        {monitor("F2405", "0.01A"), 250, "2.50"},
        {monitor("F2404", "0.1%", 16, 1), 0xFFFB, "-0.5"},
        {monitor("F2401", "rpm", 16, 1), 0xFFFF, "-1"},
        {monitor("F2410", "%", 16, 0), 0xFFFF, "65535"},
        {monitor("F2411", "p", 32, 1), 0xFFFFFFFF, "-1"},
        {monitor("F2417", "p", 32, 0), 0xFFFFFFFF, "4294967295"},
        {monitor("F2443", "0.0000001", 32, 1), 12, "0.000001"},
        {monitor("F2421", "-"), 5, "00 0000 0101"},
        {monitor("F2421", "-"), 0xFFFF, " 1111 1111 1111 1111"},
        {monitor("B1223", "-"), 0, "00 0000 0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(realdata::monitorText(c.record, c.raw), c.text) << c.record.NUM << " " << c.record.Unit;
}

// The flag picks the family's rule, and the two rules disagree: F2401 is accepted with false and
// refused with true.
TEST(RealDataText, MonitorCodesByFamily) {
    EXPECT_TRUE(realdata::isMonitorCode("F2401", false));
    EXPECT_TRUE(realdata::isMonitorCode("F0332", false));
    EXPECT_FALSE(realdata::isMonitorCode("F1201", false));
    EXPECT_TRUE(realdata::isMonitorCode("C1205", true));
    EXPECT_TRUE(realdata::isMonitorCode("F0240", true));
    EXPECT_FALSE(realdata::isMonitorCode("F2401", true));
    EXPECT_FALSE(realdata::isMonitorCode("A0238", true));
}

class RealData : public ParaPageFixture, public ::testing::Test {
protected:
    RealData() : ParaPageFixture(modelDrive("KX520B", 1)) {}

    // Set the language, table and axis settings before calling this: the slots are already filled
    // when it returns, even without InitAxisCombo.
    std::unique_ptr<CDlgParamRealData> make() {
        auto dialog = std::make_unique<CDlgParamRealData>();
        dialog->Create(nullptr);
        return dialog;
    }
    // Codes come back in slot order, so comparing the vector checks both the choice and the
    // position of each slot.
    static std::vector<std::string> monitorCodes(const CDlgParamRealData& d) {
        std::vector<std::string> codes;
        for (const CDBPARAMETER& r : d.m_Monitors)
            codes.push_back(r.NUM);
        return codes;
    }
};

// Two axes whose names all hold the letter A; B lacks A1208's twin.
std::vector<CDBPARAMETER> twoAxisTable() {
    // Yields A1201 to A1208 and B1201 to B1207, so a slot on A1208 finds no B1208 to move to.
    std::vector<CDBPARAMETER> table;
    for (char axis : {'A', 'B'})
        for (int i = 1; i <= (axis == 'A' ? 8 : 7); ++i)
            table.push_back(monitor(std::string(1, axis) + "120" + std::to_string(i), "-", 16, 0,
                                    "相电流A" + std::to_string(i)));
    return table;
}

TEST_F(RealData, TheAxisListMovesEverySlotByItsCodeEvenWhenNamesHoldTheLetter) {
    prepare("ChineseS");
    sys.m_ParamList = twoAxisTable();
    sys.m_bMultiAxis = 1;
    sys.m_nAxisVariant = 2;
    auto dialog = make();
    dialog->InitAxisCombo();
    EXPECT_EQ(monitorCodes(*dialog),
              (std::vector<std::string>{"A1203", "A1204", "A1205", "A1206", "A1207", "A1208"}));
    // Stops the test here if the second item is missing, since the index change below would then
    // move nothing.
    ASSERT_EQ(dialog->AxisCombo()->count(), 2);
    EXPECT_EQ(dialog->AxisCombo()->currentIndex(), 0);
    // Changing the index signals the dialog synchronously, so the slots can be checked on the next
    // line.
    dialog->AxisCombo()->setCurrentIndex(1);
    EXPECT_EQ(monitorCodes(*dialog),
              (std::vector<std::string>{"B1203", "B1204", "B1205", "B1206", "B1207", "A1208"}))
        << "a slot without a twin on the new axis stays";
    // Only the code's letter changes; the A inside the name must survive.
    EXPECT_EQ(dialog->SlotCombo(0)->currentText().toStdString(), "B1203 相电流A3");
}

TEST_F(RealData, ListsFollowAChangeOfFamilyAndTypingACodeChoosesIt) {
    prepare("ChineseS");
    load("KX520B_Params.mdb", false);
    auto dialog = make();
    EXPECT_EQ(monitorCodes(*dialog),
              (std::vector<std::string>{"F2400", "F2401", "F2402", "F2403", "F2404", "F2405"}));
    dialog->InitAxisCombo();
    // The dialog is never shown here, so isVisible() would be false in any case; isHidden() on a
    // child tells that it was hidden explicitly.
    EXPECT_TRUE(dialog->AxisCombo()->isHidden());
    // Setting the text alone must select the parameter, with no Enter key or focus change.
    dialog->SlotCombo(0)->lineEdit()->setText("F2421");
    EXPECT_EQ(dialog->m_Monitors[0].NUM, "F2421");

    // Swaps the table under an open dialog; the lists follow once CheckGroupForAxisMode runs.
    load("KX620B2_Params.mdb", true);
    dialog->CheckGroupForAxisMode();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(dialog->m_Candidates.empty());
    for (const CDBPARAMETER& r : dialog->m_Candidates)
        EXPECT_TRUE(realdata::isMonitorCode(r.NUM, true)) << r.NUM;
    const size_t multi = dialog->m_Candidates.size();
    dialog->CheckGroupForAxisMode();
    EXPECT_EQ(dialog->m_Candidates.size(), multi) << "lists that fit the family stay";
}

TEST_F(RealData, ATickReadsEachSlotOnceAndKeepsTheTextOfAFailedRead) {
    prepare("ChineseS");
    load("KX520B_Params.mdb", false);
    connect();
    auto dialog = make();
    // Speed and current follow the simulated motor; slots 1 and 4 keep them.
    dialog->SlotCombo(0)->lineEdit()->setText("F2421");
    dialog->SlotCombo(5)->lineEdit()->setText("F2420");
    // Looks the address up at call time, so call it only after the slot's code has been chosen.
    const auto address = [&](int slot) { return unsigned(dialog->m_Monitors[size_t(slot)].Address); };
    link.drive.setReg(address(0), 5);
    link.drive.setReg(address(2), 0xFFFB);
    link.drive.setReg(address(3), 1234);
    link.drive.setReg(address(5), 250);
    dialog->ReadMonitors();
    EXPECT_EQ(dialog->SlotValue(0)->text().toStdString(), "00 0000 0101");
    EXPECT_EQ(dialog->SlotValue(2)->text().toStdString(), "-5");
    EXPECT_EQ(dialog->SlotValue(3)->text().toStdString(), "123.4");
    EXPECT_EQ(dialog->SlotValue(5)->text().toStdString(), "2.50");

    link.drive.clearRequests();
    // A successful read would now show "9.9", so the old "123.4" proves that the failed read left
    // the text alone.
    link.drive.setReg(address(3), 99);
    link.drive.injectFault(Fault::silence().onRegister(address(3)), 0, 10);
    dialog->ReadMonitors();
    EXPECT_EQ(dialog->SlotValue(3)->text().toStdString(), "123.4");
    // Six requests also show that slots 4 and 5 are still read after slot 3 fails; a retry would
    // make seven.
    EXPECT_EQ(traffic().size(), 6u) << "one request per slot, no retries";
}

struct Language {
    const char* name;
    const char* secondAxis; // the axis list's second item
};

class RealDataPictures : public RealData, public ::testing::WithParamInterface<Language> {};

TEST_P(RealDataPictures, ShowsItsSlotsInEachLanguage) {
    prepare(GetParam().name);
    load("KX620B2_Params.mdb", true);
    sys.m_nAxisVariant = 2;
    auto dialog = make();
    dialog->InitAxisCombo();
    ASSERT_EQ(dialog->AxisCombo()->count(), 2);
    EXPECT_EQ(dialog->AxisCombo()->itemText(1).toStdString(), GetParam().secondAxis);
    // Sample texts go straight into the value fields, so the picture needs no connected drive.
    // There must be at least kSlots of them, as the loop indexes by slot.
    const std::vector<std::string> values = {"1500", "-12", "123.4", "2.50", "00 0000 0101", "3100"};
    for (int k = 0; k < realdata::kSlots; ++k)
        dialog->SlotValue(k)->setText(QString::fromStdString(values[size_t(k)]));
    dialog->show();
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    // The language in the file name keeps the three runs from overwriting each other's picture.
    EXPECT_TRUE(platform::ui::renderToPng(dialog.get(), dir + "/RealData_" + GetParam().name + ".png"));
}

// The last argument names each test after its language instead of an index, so those names must
// stay unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Languages, RealDataPictures,
                         ::testing::Values(Language{"ChineseS", "2轴"}, Language{"ChineseT", "2軸"},
                                           Language{"EnglishUS", "Axis 2"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
