// The scope page's tool dialogs: trigger words, axis file, bit selections, cursor tables, wave
// parameters and object channels, offscreen and against the simulated drive.

#include "AcquisitionFixture.h"
#include "ModalAnswer.h"
#include "PageDriving.h"

#include "BitTraceChoice.h"
#include "CChBitDlg.h"
#include "CDISelecDlg.h"
#include "CDOSelecDlg.h"
#include "CDirTreeCtrl.h"
#include "CMyListCtrl.h"
#include "CNewScopeContiPathDlg.h"
#include "CNewScopeCursorDlg.h"
#include "CNewScopeFrame.h"
#include "CNewScopeParDlg.h"
#include "CNewScopeView.h"
#include "CScopeParDlg.h"
#include "CNewTrigerDlg.h"
#include "LangText.h"
#include "OBJSET.h"
#include "ObjectChannelWrite.h"
#include "ReportList.h"
#include "ScopeCursorTable.h"
#include "ScopeParList.h"
#include "ScopeSettings.h"
#include "TextFit.h"
#include "TriggerSetup.h"
#include "platform/AppLocale.h"
#include "platform/TextCodec.h"
#include "platform/ui/WindowText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

// Red sits in the lowest byte, so rgb(139, 139, 0) is 0x008B8B.
constexpr std::uint32_t rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}

// The dialog at its own size: its texts fit their widgets in the language; the picture is saved
// for review.
void saveShot(QWidget* w, const std::string& name, const std::string& language) {
    std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
    // The text check measures the widgets as laid out, so the dialog has to take its natural size
    // before it.
    w->adjustSize();
    EXPECT_TRUE(platform::ui::renderToPng(w, std::string(KESTRION_SCREENSHOT_DIR) + "/" + name + ".png"))
        << name;
    expectTextsFit(w, language);
}

// A trigger list of the no-trigger entry, one channel (slot 1) and the DI and DO entries.
std::vector<CTrigerObject> triggerList() {
    // Gives 20 entries: 0 is no trigger, 1 the channel, 2 to 11 the inputs DI1 to DI10, and 12 to
    // 19 the outputs DO1 to DO8. The choices in the next test are indexes into this list.
    return BuildTriggerObjectList({{"Speed", -1000, 1000, 1, 0.1f}}, true, {}, {});
}

// Words 0 and 2 hold object code << 8 | condition for triggers A and B. A level is split, its low
// half in word 1 or 3 and its high half in word 6 or 7: 70000 is 0x11170, so 0x1170 and 1. Word 5
// is the percentage of the depth, 30 % of 1000 = 300. The last three words hold two axes each as
// 0x80 + axis, so axes 1 and 2 give 0x8182, and -1 gives 0xFF.
TEST(TriggerWords, ChoicesGiveTheElevenWords) {
    struct Case {
        const char* what;
        // The first group is object, condition and level of both triggers with the percentage
        // last; the second is the axis of each of the six channels.
        TriggerChoice choice;
        unsigned depth;
        TriggerWords words;
    } cases[] = {
        {"level -2 on the channel, condition 1",
         {{1, 1, 0, 0, 0, -2, 0, 30}, {0, 0, 0, 0, 0, 0}},
         1000,
         {0x0101, 0xFFFE, 0, 0, 0, 300, 0xFFFF, 0, 0x8080, 0x8080, 0x8080}},
        {"level 70000, DI1 as trigger B, all of the depth before",
         {{1, 0, 2, 3, 2, 70000, 5, 100}, {1, 2, 0, 0, 0, 0}},
         1000,
         {0x0100, 0x1170, (16 << 8) | 3, 5, 2, 1000, 0x0001, 0, 0x8182, 0x8080, 0x8080}},
        {"trigger off: its words stay 0 whatever the levels",
         {{0, 2, 0, 1, 0, -5, 70000, 0}, {-1, -1, -1, -1, -1, -1}},
         2000,
         {0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"DO8 with level words left 0 and 0 %",
         {{19, 4, 0, 0, 0, 0, 0, 0}, {5, 5, 4, 3, 2, 1}},
         4000,
         {(39 << 8) | 4, 0, 0, 0, 0, 0, 0, 0, 0x8585, 0x8483, 0x8281}},
    };
    const std::vector<CTrigerObject> list = triggerList();
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTriggerWords(list, c.choice, c.depth), c.words) << c.what;
}

TEST(TriggerObjects, ListOnlineNamesEachTerminalsFunctionOfflineTheLanguage) {
    // Only DI1, DI10 and DO1 get a name. The rest stay empty, as when a drive's terminal function
    // cannot be looked up.
    TerminalFunctions functions;
    functions.inputs[0] = "Servo on";
    functions.inputs[9] = "Probe 2";
    functions.outputs[0] = "Ready";
    const std::vector<CTrigerObject> rows = {{48, 1, 0, "48: Ready"}};
    const std::vector<TrigerObj> channels = {{"Speed", -1000, 1000, 1, 0.1f}, {"Torque", 0, 300, 4, 1.0f}};

    const auto online = BuildTriggerObjectList(channels, true, functions, rows);
    // No trigger, two channels, ten inputs, eight outputs and one file row make 22 entries.
    ASSERT_EQ(online.size(), 1u + 2 + 10 + 8 + 1);
    EXPECT_EQ(online[0].code, 0);
    // A channel's code comes from its record, not from its place in the list: the second channel
    // has code 4. The inputs follow with 16 to 25 and the outputs with 32 to 39.
    EXPECT_EQ(online[2].code, 4);
    EXPECT_EQ(online[2].hasLevel, 1);
    EXPECT_EQ(online[3].text, "DI1: Servo on");
    EXPECT_EQ(online[4].text, "DI2: ") << "a terminal whose function is not known: no name";
    EXPECT_EQ(online[12].text, "DI10: Probe 2");
    EXPECT_EQ(online[12].code, 25);
    EXPECT_EQ(online[13].text, "DO1: Ready");
    EXPECT_EQ(online[20].code, 39);
    EXPECT_EQ(online.back().code, 48);

    // Without a link the functions passed in are ignored, and each terminal shows the language's
    // own text with its number.
    const auto noLink = BuildTriggerObjectList(channels, false, functions, {});
    EXPECT_EQ(noLink[3].text, FormatLangString("IDS_NewTrigerDlg_2", 1));
    EXPECT_EQ(noLink[20].text, FormatLangString("IDS_NewTrigerDlg_3", 8));
}

// On a single-axis drive DIn is at 0x0600 + n and DOn at 0x0614 + n, so DO8 is at 0x061C. With the
// multi-axis flag the axis offset is added to another base: DI4 with 0x1000 is 0x9304, DO2 with
// 0x2000 is 0xA30C. A terminal without a register gives 0.
TEST(TriggerObjects, TerminalRegistersAndTheirOptionNames) {
    struct Case {
        bool input;
        int n;
        bool multi;
        int offset;
        unsigned reg;
    } cases[] = {
        {true, 1, false, 0, 0x0601},  {true, 10, false, 0, 0x060A},     {true, 11, false, 0, 0},
        {false, 1, false, 0, 0x0615}, {false, 8, false, 0, 0x061C},     {false, 0, false, 0, 0},
        {true, 4, true, 0x1000, 0x9304}, {true, 5, true, 0, 0},         {false, 2, true, 0x2000, 0xA30C},
        {false, 3, true, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalFunctionRegister(c.input, c.n, c.multi, c.offset), c.reg)
            << (c.input ? "DI" : "DO") << c.n << (c.multi ? " multi-axis" : "");

    CDBPARAMETER di1;
    di1.Address = 0x0601;
    // The third option has no number before its text. The lookup has to strip "1-" from one name
    // and leave the other whole.
    di1.Options = {{0, "0-Not assigned"}, {1, "1-Servo on"}, {30, "Emergency stop"}};
    CDBPARAMETER object = di1; // a bus object of the same index is not a register
    object.IsObject = 1;
    object.Options = {{1, "1-Object"}};
    // The object stands first in the list, so a search by address alone would return its option
    // name.
    EXPECT_EQ(OptionNameAt({object, di1}, 0x0601, 1), "Servo on");
    EXPECT_EQ(OptionNameAt({di1}, 0x0601, 30), "Emergency stop");
    EXPECT_EQ(OptionNameAt({di1}, 0x0601, 7), "") << "a value without an option";
    EXPECT_EQ(OptionNameAt({di1}, 0x0602, 1), "") << "no parameter at the register";
}

TEST(TriggerObjects, FileRowsAndTheDeliveredFiles) {
    TempDir dir;
    const std::string path = dir.path() + "/Triger.txt";
    // Bad lines are passed over (a letter O for a zero, a full-width digit, a third field, a cut
    // last line); the good ones stay.
    writeWholeFile(path, platform::encodeGb18030("Name\tCode\t\r\nReady\t48\t\r\nOff\t5O\r\nWide\t５1\r\n"
                                                 "Two words\t52\r\nFault\t54\t\nCut\t5"));
    // The heading line gives no row, and a line ending in LF alone is read like the others. The
    // text shown is put together from the code and the name.
    const auto rows = LoadTriggerObjects(path, platform::kLocaleChineseSimplified);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, 48);
    EXPECT_EQ(rows[0].kind, 1);
    EXPECT_EQ(rows[0].hasLevel, 0);
    EXPECT_EQ(rows[0].text, "48: Ready");
    EXPECT_EQ(rows[1].text, "54: Fault");
    // A missing file is not an error here: the trigger list then simply has no rows of this kind.
    EXPECT_TRUE(LoadTriggerObjects(dir.path() + "/missing.txt", platform::kLocaleEnglishUS).empty());
    for (int locale : {platform::kLocaleChineseSimplified, platform::kLocaleChineseTraditional,
                       platform::kLocaleEnglishUS}) {
        const auto delivered = LoadTriggerObjects(
            std::string(KESTRION_SOURCE_DIR) + "/appdir/" + TriggerObjectFile(locale), locale);
        ASSERT_EQ(delivered.size(), 8u) << locale;
        EXPECT_EQ(delivered[0].code, 48) << locale;
    }
}

// Saving rewrites the whole file with CR LF between the lines and none at the end. Only the value
// of the chosen channel changes: "1=10" set to 4 becomes "1=4", with no digit left behind. A
// channel without a line gets none, and the call still succeeds.
TEST(AxisFile, AnyLineEndsAndWidthsEndInTheOneFormat) {
    struct Case {
        const char* what;
        std::string before;
        int channel, index;
        std::string after;
    } cases[] = {
        {"CR LF", "1=0\r\n2=0\r\n3=0\r\n4=0\r\n5=0\r\n6=0", 2, 3, "1=0\r\n2=3\r\n3=0\r\n4=0\r\n5=0\r\n6=0"},
        {"LF only with a last line end", "1=0\n2=0\n3=0\n4=0\n5=0\n6=1\n", 6, 2,
         "1=0\r\n2=0\r\n3=0\r\n4=0\r\n5=0\r\n6=2"},
        {"two digits", "1=10\r\n2=12\r\n3=0\r\n4=0\r\n5=0\r\n6=0", 1, 4,
         "1=4\r\n2=12\r\n3=0\r\n4=0\r\n5=0\r\n6=0"},
        {"a channel without a line", "1=0\r\n2=0", 5, 1, "1=0\r\n2=0"},
        {"a damaged line is kept as it is", "1=0\r\n2=1O\r\n3=0", 3, 2, "1=0\r\n2=1O\r\n3=2"},
    };
    TempDir dir;
    const std::string path = dir.path() + "/Servo_AxisSel.txt";
    for (const Case& c : cases) {
        writeWholeFile(path, c.before);
        EXPECT_TRUE(SaveAxisSelection(path, c.channel, c.index)) << c.what;
        EXPECT_EQ(readWholeFile(path), c.after) << c.what;
        std::array<int, 6> indexes{-1, -1, -1, -1, -1, -1};
        ASSERT_TRUE(ReadAxisSelection(path, indexes));
        // The value can be read back only where the channel has a line. Channels count from 1, the
        // array from 0.
        if (c.after.find(std::to_string(c.channel) + "=") != std::string::npos) {
            EXPECT_EQ(indexes[static_cast<std::size_t>(c.channel - 1)], c.index) << c.what;
        }
    }
    const std::string missing = dir.path() + "/none.txt";
    // Saving changes an existing file only; without one it fails and must not leave a new file
    // behind.
    EXPECT_FALSE(SaveAxisSelection(missing, 1, 1));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(BitChoice, TracedBitsAreTheCoveredOnes) {
    // Each dialog covers a fixed range: ten DI bits, eight DO bits or sixteen bits of a word. Bit
    // 10 of 0x0401 is outside the DI range, so 0x0001 is left; 0xFF81 keeps its low byte for DO.
    EXPECT_EQ(TracedBits(BitDialogKind::DI, 0x0401).to_ulong(), 0x0001u);
    EXPECT_EQ(TracedBits(BitDialogKind::DO, 0xFF81).to_ulong(), 0x0081u);
    EXPECT_EQ(TracedBits(BitDialogKind::Bits, 0x18005).to_ulong(), 0x8005u);
    EXPECT_EQ(BitTraceColor(BitDialogKind::DI, 9), rgb(255, 0, 255));
    EXPECT_EQ(BitTraceColor(BitDialogKind::DO, 7), rgb(64, 128, 128));
}

TEST(ScopeParCodes, LetterOfTheAxis) {
    // On a single-axis drive the axis number is ignored and the letter is F. A multi-axis drive
    // takes the letter from the axis, B for axis 1, and axis 6 gives no codes at all.
    EXPECT_EQ(ScopeParameterCodes(false, 3).front(), "F0102");
    EXPECT_EQ(ScopeParameterCodes(false, 3).back(), "F0209");
    EXPECT_EQ(ScopeParameterCodes(false, 3).size(), 13u);
    EXPECT_EQ(ScopeParameterCodes(true, 1)[3], "B0200");
    EXPECT_TRUE(ScopeParameterCodes(true, 6).empty());
}

// The index is hexadecimal from 1 to FFFF, the sub-index decimal from 0 to 65535. Signs, empty
// texts, stray letters and one step past either end are refused.
TEST(ObjectChannel, IndexAndSubIndexTexts) {
    struct Case {
        const char* index;
        const char* sub;
        bool ok;
        unsigned value;
    } cases[] = {
        {"6040", "0", true, 0x6040}, {"1A00", "3", true, 0x1A00}, {"A000", "0", true, 0xA000},
        {"0001", "65535", true, 1},  {"0", "0", false, 0},        {"10000", "0", false, 0},
        {"6O40", "0", false, 0},     {"", "0", false, 0},         {"6040", "65536", false, 0},
        {"6040", "-1", false, 0},    {"6040", "", false, 0},
    };
    for (const Case& c : cases) {
        unsigned index = 0, sub = 0;
        // The sub-index is parsed only if the index was accepted, so the values mean something
        // only when both succeed.
        const bool ok = ParseObjectIndex(c.index, index) && ParseObjectSubIndex(c.sub, sub);
        EXPECT_EQ(ok, c.ok) << c.index << " / " << c.sub;
        if (c.ok) {
            EXPECT_EQ(index, c.value) << c.index;
        }
    }
}

// ---- dialogs on a program folder with the delivered files ----

class ScopeDialogs : public AcquisitionFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because it provides the program folder the files are copied
        // into. The tests change that copy and leave the delivered files as they are.
        AcquisitionFixture::SetUp();
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                              std::filesystem::copy_options::recursive);
        // The remembered trigger choice is a global and would otherwise carry over from one test
        // to the next.
        g_TriggerMemory = {};
    }
    QComboBox* combo(QWidget& dlg, int id) {
        // A widget that hosts no controls throws on the reference cast and fails the test at once,
        // while an id that is no combo box gives null.
        return qobject_cast<QComboBox*>(dynamic_cast<platform::ui::ControlHost&>(dlg).GetDlgItem(id));
    }
};

TEST_F(ScopeDialogs, TriggerRemembersOnOkKeepsOnCancelForgetsOnReset) {
    const std::vector<TrigerObj> channels = {{"Speed", -1000, 1000, 1, 0.1f}};
    {
        // The last argument 0 opens the dialog with the remembered choice, 1 resets that choice
        // first.
        CNewTrigerDlg dlg(sys, channels, 1000, 0);
        EXPECT_EQ(combo(dlg, CNewTrigerDlg::kObjectA)->currentIndex(), 0);
        // Trigger B cannot be chosen while trigger A is off.
        EXPECT_FALSE(dlg.GetDlgItem(CNewTrigerDlg::kObjectB)->isEnabled());
        for (int id : {CNewTrigerDlg::kObjectA, CNewTrigerDlg::kObjectB})
            EXPECT_EQ(combo(dlg, id)->view()->sizeHintForRow(0), 16) << "entries of list " << id;
        combo(dlg, CNewTrigerDlg::kObjectA)->setCurrentIndex(1);
        // The test calls the handler itself after setting the index, so that the range text and
        // the condition list follow the new object.
        dlg.OnTriggerAObjectChanged();
        EXPECT_EQ(dlg.GetDlgItemText(CNewTrigerDlg::kRangeA),
                  FormatLangString("IDS_NewTrigerDlg_18", -1000, 1000));
        EXPECT_EQ(combo(dlg, CNewTrigerDlg::kConditionA)->count(), 5);
        combo(dlg, CNewTrigerDlg::kConditionA)->setCurrentIndex(2);
        dlg.SetDlgItemText(CNewTrigerDlg::kLevelA, "-2");
        dlg.SetDlgItemText(CNewTrigerDlg::kPercent, "30");
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Offline and single-axis: no axis lists, the axis words all ones.
        EXPECT_EQ(dlg.m_wTriggerWords,
                  (TriggerWords{0x0102, 0xFFFE, 0, 0, 0, 300, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF}));
    }
    {
        CNewTrigerDlg dlg(sys, channels, 1000, 0);
        EXPECT_EQ(combo(dlg, CNewTrigerDlg::kObjectA)->currentIndex(), 1);
        EXPECT_EQ(combo(dlg, CNewTrigerDlg::kConditionA)->currentIndex(), 2);
        EXPECT_EQ(dlg.GetDlgItemText(CNewTrigerDlg::kLevelA), "-2");
        EXPECT_EQ(dlg.GetDlgItemText(CNewTrigerDlg::kPercent), "30");
        // A percentage outside 0..100 is refused and the dialog stays.
        dlg.SetDlgItemText(CNewTrigerDlg::kPercent, "101");
        dlg.OnOK();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // Exactly one message for the refused percentage, and none from the dialog accepted
        // before.
        EXPECT_EQ(ui->boxTexts().size(), 1u);
        combo(dlg, CNewTrigerDlg::kObjectA)->setCurrentIndex(0);
        dlg.OnTriggerAObjectChanged();
        dlg.reject();
    }
    EXPECT_EQ(g_TriggerMemory.objectA, 1) << "Cancel keeps what OK remembered";
    EXPECT_EQ(g_TriggerMemory.percent, 30);
    // Merely opening the dialog with the reset flag clears the memory; no OK is needed for it.
    CNewTrigerDlg reset(sys, channels, 1000, 1);
    EXPECT_EQ(combo(reset, CNewTrigerDlg::kObjectA)->currentIndex(), 0);
    EXPECT_EQ(reset.GetDlgItemText(CNewTrigerDlg::kLevelA), "0");
    EXPECT_EQ(g_TriggerMemory.percent, 0);
}

TEST_F(ScopeDialogs, TriggerAxesOfAMultiAxisDrive) {
    connect(driveConfig("KX620B"), 1);
    const int count = AxisCountOfVariant(sys.m_nAxisVariant.load());
    {
        // Control 1874 is the axis list of channel 1 and 1757 that of channel 2, so they must open
        // on the axes 1 and 2 of this file.
        writeWholeFile(program.path() + "config/Servo_AxisSel.txt", "1=1\n2=2\n3=0\n4=0\n5=0\n6=0\n");
        CNewTrigerDlg dlg(sys, {}, 1000, 1);
        ASSERT_EQ(combo(dlg, 1874)->count(), count);
        EXPECT_EQ(combo(dlg, 1874)->currentIndex(), 1);
        EXPECT_EQ(combo(dlg, 1757)->currentIndex(), 2);
        saveShot(&dlg, "scope_trigger_axes", "EnglishUS");
        dlg.OnSelectAllAxes(0);
        // The file is written at the moment of the choice, before OK, and changes from LF to CR LF
        // as it is saved.
        EXPECT_EQ(program.read("config/Servo_AxisSel.txt"), "1=0\r\n2=0\r\n3=0\r\n4=0\r\n5=0\r\n6=0");
        combo(dlg, 1874)->setCurrentIndex(1);
        dlg.OnAxisChanged(1);
        combo(dlg, 1757)->setCurrentIndex(2);
        dlg.OnAxisChanged(2);
        dlg.OnOK();
        // Channels 1 and 2 share the first axis word, 0x81 and 0x82; the next pair is still on
        // axis 0 and gives 0x8080.
        EXPECT_EQ(dlg.m_wTriggerWords[8], 0x8182);
        EXPECT_EQ(dlg.m_wTriggerWords[9], 0x8080);
        EXPECT_TRUE(ui->boxTexts().empty());
    }
    // No axis file and no answer on 0x1700: the message, and the lists on the axis the program
    // holds.
    std::filesystem::remove(program.path() + "config/Servo_AxisSel.txt");
    // With the file gone the dialog turns to the drive, and this fault refuses function 0x73 on
    // that register for good, so both sources of the axes fail.
    link->drive.injectFault(drivesim::Fault::exception(2).onRegister(0x1700).onFunction(0x73), 0,
                            drivesim::DriveSim::kForever);
    sys.m_nCurAxis = 1;
    CNewTrigerDlg dlg(sys, {}, 1000, 1);
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_NewTrigerDlg_301")});
    EXPECT_EQ(combo(dlg, 1760)->currentIndex(), 1);
}

TEST_F(ScopeDialogs, BitDialogsReturnMaskNamesAndColours) {
    std::vector<std::string> names;
    for (int k = 0; k < 16; ++k)
        names.push_back("n" + std::to_string(k));
    // Bits 0 and 2. The dialogs take the address of the mask, which is why it is a named variable.
    const int five = 0x0005;
    CChBitDlg bits(&five, names);
    EXPECT_EQ(bits.Control<QCheckBox>(1263)->text().toStdString(), "bit0: n0");
    EXPECT_TRUE(bits.Control<QCheckBox>(1265)->isChecked());
    bits.OnOK();
    EXPECT_EQ(bits.m_nBitMask, 0x0005);
    // Names and colours are parallel lists with one entry per ticked bit in bit order, so entry 1
    // belongs to bit 2.
    EXPECT_EQ(bits.m_SelNames, (std::vector<std::string>{"n0", "n2"}));
    EXPECT_EQ(bits.m_SelColors, (std::vector<std::uint32_t>{rgb(139, 139, 0), rgb(255, 255, 0)}));

    const int di = 0x0401; // bit 10 lies outside the dialog
    CDISelecDlg inputs(&di);
    EXPECT_EQ(inputs.Control<QCheckBox>(1243)->text().toStdString(), FormatLangString("IDS_DISelecDlg_6", 1));
    EXPECT_EQ(inputs.Control<QCheckBox>(1252)->text().toStdString(),
              FormatLangString("IDS_DISelecDlg_6", 10));
    inputs.OnOK();
    // The mask returned keeps bit 10 although no box shows it, whereas names and colours cover
    // only what the dialog can trace.
    EXPECT_EQ(inputs.m_nBitMask, 0x0401);
    EXPECT_EQ(inputs.m_SelNames, std::vector<std::string>{FormatLangString("IDS_DISelecDlg_6", 1)});
    EXPECT_EQ(inputs.m_SelColors, std::vector<std::uint32_t>{rgb(0, 255, 128)});

    const int all = 0xFFFF;
    CDOSelecDlg outputs(&all);
    // Unticking all eight boxes clears the low byte alone: 0xFFFF becomes 0xFF00, and nothing is
    // left to trace.
    for (int id = 1971; id <= 1978; ++id)
        outputs.Control<QCheckBox>(id)->setChecked(false);
    outputs.OnOK();
    EXPECT_EQ(outputs.m_nBitMask, 0xFF00);
    EXPECT_TRUE(outputs.m_SelNames.empty());
    EXPECT_TRUE(outputs.m_SelColors.empty());
}

TEST_F(ScopeDialogs, ADiSelectionBeyondTheDialogDrawsOneRow) {
    connect(driveConfig());
    auto* frame = new CNewScopeFrame;
    frame->resize(1366, 768);
    frame->show();
    CNewScopeView& view = *frame->View();
    chooseAnalogueSources(view);
    auto* slot3 = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::Slots()[2].source));
    // DI is looked up by its text because its place in the list is not one of the analogue places
    // chosen before.
    slot3->setCurrentIndex(slot3->findText("DI"));
    // A stored selection with bit 10, beyond the DI dialog's ten inputs: a capture draws bit 0 only.
    SetBitSelection(g_ScopeBitSelection, kCodeDI, std::bitset<16>(0x0401));
    singleShot(view);
    ASSERT_EQ(view.Plot().m_DI.GetCount(), 1000);
    EXPECT_EQ(view.Plot().m_DI.GetBitCount(), 1);
    EXPECT_FALSE(view.Plot().Render().isNull());
    // Drawing fewer rows than are stored must not cut the stored selection down.
    EXPECT_EQ(GetBitSelection(g_ScopeBitSelection, kCodeDI).to_ulong(), 0x0401u);
    // The answer is set up before the button is pressed, because the call that opens a modal
    // dialog returns only once the dialog has closed.
    whenModal([](QWidget* w) {
        auto* dlg = dynamic_cast<CDISelecDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Control<QCheckBox>(1243)->text().toStdString(), "DI1:");
        dlg->OnOK();
    });
    // The slot is counted from 0, so 2 is slot 3, the one set to DI.
    view.OnBitTraceButton(2);
    EXPECT_EQ(GetBitSelection(g_ScopeBitSelection, kCodeDI).to_ulong(), 0x0401u) << "the stored bits stay";
    EXPECT_EQ(view.Plot().m_DI.GetBitCount(), 1);
    EXPECT_EQ(view.Plot().m_DI.m_BitNames, std::vector<std::string>{"DI1:"});
    const QImage picture = view.Plot().Render();
    EXPECT_FALSE(picture.isNull());
    view.ClosePage();
    delete frame;
    // The bit selection is global and outlives the page; emptying it keeps later tests from
    // drawing a DI trace of this one.
    SetBitSelection(g_ScopeBitSelection, kCodeDI, {});
}

// A plot with a ramp on channel 1 (i) and its double on channel 2, cursors at samples 100 and 300.
class CursorPlot : public ::testing::Test {
protected:
    void SetUp() override {
        plot.SetClientSize(1320, 640);
        // The plot rectangle comes from this layout pass, and xOf needs it, so the size has to be
        // set and laid out first.
        plot.CalcLayout();
        std::vector<double> ramp, twice;
        // Each sample of the ramp equals its own index, so an expected table value can be read
        // straight from a cursor's sample number.
        for (int i = 0; i < 1000; ++i) {
            ramp.push_back(i);
            twice.push_back(2.0 * i);
        }
        plot.m_Channels[0].AppendSamples(ramp);
        plot.m_Channels[0].SetName("Ramp");
        plot.m_Channels[1].AppendSamples(twice);
        plot.m_Channels[1].SetName("Twice");
        plot.m_dSamplePeriod = 0.5;
        plot.SetViewWindow(0, 1000);
        plot.SetCursorMode(1);
    }
    // The cursor's pixel of a sample.
    int xOf(int sample) const {
        const PlotRect& r = plot.m_rcPlot;
        // Integer division drops the fraction of a pixel, so a cursor placed for sample 100 may
        // read back as a neighbour. The tests therefore ask the plot for the samples instead of
        // assuming them.
        return r.left + (r.right - r.left) * (sample - plot.m_nStart) / (plot.m_nEnd - plot.m_nStart);
    }
    ScopePlot plot;
};

TEST_F(CursorPlot, TimeTableOfBothCursors) {
    plot.m_nCursorX1 = xOf(100);
    plot.m_nCursorX2 = xOf(300);
    int a = 0, b = 0;
    plot.GetCursorSamples(a, b);
    auto rows = TimeCursorRows(plot, "t");
    // The time row and the two channels with samples; the empty channels get no row.
    ASSERT_EQ(rows.size(), 3u);
    auto f = [](double v) { return QString::asprintf("%.3f", v).toStdString(); };
    // The columns are name, value at A, value at B, difference, RMS, minimum and maximum. Time is
    // the sample number times the period of 0.5 and has no statistics, hence the dashes.
    EXPECT_EQ(rows[0], (CursorTableRow{"t", f(a * 0.5), f(b * 0.5), f((b - a) * 0.5), "--", "--", "--"}));
    EXPECT_EQ(rows[1][0], "Ramp");
    EXPECT_EQ(rows[1][1], f(a));
    EXPECT_EQ(rows[2][3], f(2.0 * (b - a)));
    // The ramp only rises, so its minimum between the cursors is at the left one and its maximum
    // at the right one.
    EXPECT_EQ(rows[1][5], f(a));
    EXPECT_EQ(rows[1][6], f(b));
    EXPECT_EQ(rows[1][4], f(plot.m_Channels[0].GetRms(a, b)));

    // B left of A: the difference turns negative, the statistics keep the span.
    std::swap(plot.m_nCursorX1, plot.m_nCursorX2);
    rows = TimeCursorRows(plot, "t");
    // The difference is B less A, so it becomes a - b after the swap. Minimum and maximum are
    // taken over the span, whichever cursor is on the left.
    EXPECT_EQ(rows[1][3], f(static_cast<double>(a) - b));
    EXPECT_EQ(rows[1][5], f(a));
    EXPECT_EQ(rows[1][6], f(b));
    // A on B.
    plot.m_nCursorX2 = plot.m_nCursorX1;
    rows = TimeCursorRows(plot, "t");
    EXPECT_EQ(rows[1][3], "0.000");
    // A span of no length gives an RMS of 0, while minimum and maximum still show the value under
    // the cursors.
    EXPECT_EQ(rows[1][4], "0.000");
    EXPECT_EQ(rows[1][5], rows[1][6]);
    // No samples: no row, not even the times.
    for (CChannel& c : plot.m_Channels)
        c.ResetSamples();
    EXPECT_TRUE(TimeCursorRows(plot, "t").empty());
}

TEST_F(CursorPlot, ValueTableHasTheFilledChannelsInOrder) {
    // Channel 1 is emptied and channel 5 filled, leaving a gap in the middle. Rows must follow the
    // channel order and skip the empty ones, not stop at the first.
    plot.m_Channels[0].ResetSamples();
    plot.m_Channels[4].AppendSamples({1, 2, 3});
    plot.m_Channels[4].SetName("Fifth");
    plot.SetCursorMode(2);
    const auto rows = ValueCursorRows(plot);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "Twice");
    EXPECT_EQ(rows[1][0], "Fifth");
}

TEST_F(CursorPlot, DialogReopensInTimeModeWithTheLinkOfThePlot) {
    QWidget owner;
    CNewScopeCursorDlg dlg(plot, &owner);
    // Set on the plot before the window exists: the check box has to take its state from the plot
    // when the dialog is created.
    plot.m_bLinkCursors = 1;
    dlg.Create();
    EXPECT_TRUE(dlg.m_FixDistance->isChecked());
    EXPECT_EQ(plot.m_nCursorMode, 1);
    EXPECT_EQ(dlg.m_List->GetColumnCount(), 7);
    EXPECT_EQ(dlg.m_List->GetItemCount(), 3);
    dlg.Control<QRadioButton>(CNewScopeCursorDlg::kHorizontal)->click();
    // The radio button switches the plot and the table together. Value cursors have four columns
    // and no time row, so one row fewer than before.
    EXPECT_EQ(plot.m_nCursorMode, 2);
    EXPECT_EQ(dlg.m_List->GetColumnCount(), 4);
    EXPECT_EQ(dlg.m_List->GetItemCount(), 2);
    dlg.m_FixDistance->click();
    EXPECT_EQ(plot.m_bLinkCursors, 0);
    dlg.OnCancel();
    EXPECT_FALSE(dlg.HasWindow());
    // Closing the dialog takes the cursors off the plot.
    EXPECT_EQ(plot.m_nCursorMode, 0);
    dlg.Create();
    // The dialog does not come back in the horizontal mode it was closed in. The link, in
    // contrast, lives in the plot and stays switched off.
    EXPECT_TRUE(dlg.Control<QRadioButton>(CNewScopeCursorDlg::kVertical)->isChecked());
    EXPECT_EQ(plot.m_nCursorMode, 1);
    EXPECT_EQ(dlg.m_List->GetColumnCount(), 7);
    EXPECT_FALSE(dlg.m_FixDistance->isChecked());
    dlg.OnCancel();
}

// ---- against the simulated drive ----

// Thirteen records F0102 .. F0209 at 0x0102 + n, F0103 a 32-bit one, F0104 enumerated.
std::vector<CDBPARAMETER> scopeParams() {
    std::vector<CDBPARAMETER> rows;
    int n = 0;
    for (const std::string& code : ScopeParameterCodes(false, 0)) {
        CDBPARAMETER p;
        p.NUM = code;
        p.Name = "Param " + code;
        // The addresses go up in steps of two from 0x0300, which leaves room for the second word
        // of a 32-bit record: F0103 takes 0x0302 and 0x0303, and F0104 follows at 0x0304.
        p.Address = 0x0300 + 2 * n;
        p.Width = code == "F0103" ? 32 : 16;
        p.Sign = 1;
        p.Min = -100;
        p.Max = code == "F0103" ? 200000 : 1000;
        p.CurValue = 7;
        if (code == "F0104") {
            p.Input = 1;
            p.Sign = 0;
            p.Min = 0;
            p.Max = 2;
            // The last option has no number before its text, so a value cannot be recovered by
            // reading the leading digits.
            p.Options = {{0, "0-Off"}, {1, "1-Position"}, {2, "Speed"}};
        }
        rows.push_back(p);
        ++n;
    }
    return rows;
}

// Values of an unsigned 32-bit record above 2147483647 show unsigned in both parameter dialogs'
// value, default, minimum and maximum, as the parameter page shows them: never as the negative
// number of their pattern.
TEST_F(ScopeDialogs, ParameterDialogsShowUnsigned32BitValuesUnsigned) {
    sys.m_ParamList = scopeParams();
    for (CDBPARAMETER& p : sys.m_ParamList)
        if (p.NUM == "F0103") {
            p.Sign = 0;
            // The fields are signed 32-bit, so an unsigned value is held by its pattern: -1 stands
            // for 4294967295, -2 for 4294967294 and INT32_MIN for 2147483648.
            p.CurValue = -1;
            p.DefaultValue = -2;
            p.Min = INT32_MIN;
            p.Max = -1;
        }
    QWidget owner;
    CNewScopeParDlg scope(sys, {}, &owner);
    CScopeParDlg wave(sys, {}, &owner);
    // Each entry creates its dialog when called and then returns the list, so the list is fetched
    // from a window that exists.
    const std::pair<const char*, std::function<CMyListCtrl&()>> dialogs[] = {
        {"scope", [&]() -> CMyListCtrl& { scope.Create(); return *scope.m_List; }},
        {"wave viewer", [&]() -> CMyListCtrl& { wave.Create(); return *wave.m_List; }}};
    for (const auto& [name, open] : dialogs) {
        SCOPED_TRACE(name);
        CMyListCtrl& list = open();
        int row = 0;
        // The row is found by its code rather than by a fixed number, so the check does not depend
        // on the order in which either dialog lists the records.
        while (row < list.GetItemCount() && list.GetItemText(row, 0) != "F0103")
            ++row;
        ASSERT_LT(row, list.GetItemCount());
        EXPECT_EQ(list.GetItemText(row, 2), "4294967295");
        EXPECT_EQ(list.GetItemText(row, 3), "4294967294");
        EXPECT_EQ(list.GetItemText(row, 5), "2147483648");
        EXPECT_EQ(list.GetItemText(row, 6), "4294967295");
    }
    scope.OnCancel();
    wave.OnCancel();
}

TEST_F(ScopeDialogs, ParameterDialogReadsWritesAndRefuses) {
    connect(driveConfig());
    sys.m_ParamList = scopeParams();
    sys.m_nWordOrder = 1;
    drivesim::DriveSim& drive = link->drive;
    drive.setReg(0x0300, 0xFFFF);  // F0102: -1
    drive.setReg32(0x0302, 70000); // F0103, low word first
    drive.setReg(0x0304, 2);       // F0104: "Speed"
    QWidget owner;
    CNewScopeParDlg dlg(sys, {}, &owner);
    dlg.Create();
    CMyListCtrl& list = *dlg.m_List;
    ASSERT_EQ(list.GetItemCount(), 13);
    EXPECT_EQ(list.GetItemText(12, 0), "F0209");
    // Until the drive is read, the list shows the value held in the parameter record.
    EXPECT_EQ(list.GetItemText(0, 2), "7");
    dlg.OnReadParameters();
    // F0102 is signed and holds -1, yet the read shows its 16-bit pattern unsigned. That same text
    // has to be accepted again when written.
    EXPECT_EQ(list.GetItemText(0, 2), "65535");
    EXPECT_EQ(list.GetItemText(1, 2), "70000");
    EXPECT_EQ(list.GetItemText(2, 2), "Speed");
    EXPECT_EQ(list.GetItemText(3, 2), "0");
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_MtDlg_44"));

    // 65535 goes back as -1; a description is its option's value; the rest is refused by name.
    list.SetItemText(0, 2, "65535");
    list.SetItemText(1, 2, "-9");
    list.SetItemText(2, 2, "Speed");
    // The register is cleared after the read, so finding 2 there later proves that the write sent
    // the option's value.
    drive.setReg(0x0304, 0);
    // F0200 has no options and this is no number. F0201 below gets 1001, one above its maximum of
    // 1000.
    list.SetItemText(3, 2, "Position");
    list.SetItemText(4, 2, "1001");
    // Only ticked rows are written, and these five cover a case each: unsigned text, a negative
    // 32-bit value, a description, a non-number and a value out of range.
    for (int r = 0; r < 5; ++r)
        list.SetCheck(r, true);
    drive.clearRequests();
    dlg.OnWriteParameters();
    EXPECT_EQ(drive.reg(0x0300), 0xFFFF);
    // -9 as 32 bits is 0xFFFFFFF7; its low word goes to 0x0302 and its high word to 0x0303.
    EXPECT_EQ(drive.reg(0x0302), 0xFFF7);
    EXPECT_EQ(drive.reg(0x0303), 0xFFFF);
    EXPECT_EQ(drive.reg(0x0304), 2) << "a description is its option's value, whatever it begins with";
    EXPECT_EQ(drive.reg(0x0306), 0) << "not an option: nothing written";
    EXPECT_EQ(drive.reg(0x0308), 0) << "out of range: nothing written";
    const std::vector<std::string> boxes = ui->boxTexts();
    ASSERT_GE(boxes.size(), 3u);
    // Each refused row gives a message of its own beginning with its code, and the run goes on to
    // the end, so the closing message comes after both.
    EXPECT_EQ(boxes[boxes.size() - 3], "F0200: " + LoadLangString("IDS_NewScopeParDlg_8"));
    EXPECT_EQ(boxes[boxes.size() - 2], "F0201: " + LoadLangString("IDS_NewScopeParDlg_8"));
    EXPECT_EQ(boxes.back(), LoadLangString("IDS_MtDlg_56"));

    // A row that does not answer ends the read there with its message.
    drive.injectFault(drivesim::Fault::exception(2).onRegister(0x0306), 0, drivesim::DriveSim::kForever);
    drive.setReg(0x0300, 5);
    // A mark in the row after the failing one. It survives only if the read stops at F0200 instead
    // of carrying on.
    list.SetItemText(4, 2, "x");
    dlg.OnReadParameters();
    EXPECT_EQ(list.GetItemText(0, 2), "5");
    EXPECT_EQ(list.GetItemText(4, 2), "x");
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_MtDlg_40"));

    dlg.OnCancel();
    EXPECT_FALSE(dlg.HasWindow());
}

TEST_F(ScopeDialogs, ModelDatabaseRowsAndDigitalNamesComeFromTheDrivesDatabase) {
    namespace fs = std::filesystem;
    fs::create_directories(program.path() + "data");
    fs::copy_file(std::string(KESTRION_DATA_DIR) + "/KX520B_Params.mdb",
                  program.path() + "data/KX520B_Params.mdb");
    sys.m_strDbFile = "KX520B_Params.mdb";
    sys.m_bAdminLogin = 1;
    ASSERT_EQ(sys.OpenAndLoadDatabase(false), 1);
    drivesim::Config config = driveConfig();
    // The simulated drive is filled from the same database as the program, so each value read from
    // it must equal the record's default.
    config.database = std::string(KESTRION_DATA_DIR) + "/KX520B_Params.mdb";
    connect(config);

    QWidget owner;
    CNewScopeParDlg par(sys, {}, &owner);
    par.Create();
    ASSERT_EQ(par.m_List->GetItemCount(), 13);
    par.OnReadParameters();
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_MtDlg_44"));
    for (int r = 0; r < 13; ++r) {
        const CDBPARAMETER& p = par.m_ListParams[static_cast<std::size_t>(r)];
        EXPECT_EQ(p.CurValue, p.DefaultValue) << p.NUM;
        std::string shown = std::to_string(p.DefaultValue);
        // An enumerated record shows the description of its option; the others show the plain
        // number.
        for (const CSelectVal& option : p.Options)
            if (p.Input == 1 && option.VALUE == p.DefaultValue)
                shown = option.DESCRIPTION;
        EXPECT_EQ(par.m_List->GetItemText(r, 2), shown) << p.NUM;
    }
    par.OnCancel();

    // Each DI and DO is named by the function the drive's IO set-up gives it, read from the drive:
    // DI1 is servo enable as delivered, DI2 is set to emergency stop behind the program's back.
    link->drive.setReg(0x0602, 30);
    link->drive.setReg(0x0607, 0);
    link->drive.setReg(0x0616, 17);
    CNewTrigerDlg trigger(sys, {}, 1000, 1);
    // With no channels passed in, entry 1 is DI1 and entry 11 is DO1.
    EXPECT_EQ(trigger.m_Objects[1].text, "DI1: " + OptionNameAt(sys.m_ParamList, 0x0601, 1));
    EXPECT_EQ(trigger.m_Objects[1].text, "DI1: 伺服使能");
    EXPECT_EQ(trigger.m_Objects[2].text, "DI2: 紧急停机");
    EXPECT_EQ(trigger.m_Objects[7].text, "DI7: 无定义");
    EXPECT_EQ(trigger.m_Objects[11].text, "DO1: 伺服准备好");
    EXPECT_EQ(trigger.m_Objects[12].text, "DO2: 回零完成");
}

TEST_F(ScopeDialogs, ParameterDialogWithoutRowsOrChecks) {
    connect(driveConfig());
    QWidget owner;
    CNewScopeParDlg dlg(sys, {}, &owner);
    dlg.Create();
    EXPECT_EQ(dlg.m_List->GetItemCount(), 0);
    // Drops the requests of the connection set-up, so the empty log below speaks for the two
    // commands alone.
    link->drive.clearRequests();
    dlg.OnReadParameters();
    dlg.OnWriteParameters();
    // With nothing to read and nothing ticked, each command answers with its own message and sends
    // nothing to the drive.
    EXPECT_EQ(ui->boxTexts(),
              (std::vector<std::string>{LoadLangString("IDS_MtDlg_42"), LoadLangString("IDS_MtDlg_50")}));
    EXPECT_TRUE(link->drive.requests().empty());
    dlg.OnCancel();
}

TEST_F(ScopeDialogs, ObjectChannelsWriteBothRegistersAndReportAFailedSubIndex) {
    connect(driveConfig());
    OBJSET dlg(sys);
    dlg.Create();
    dlg.SetDlgItemText(OBJSET::kIndex1, "6040");
    dlg.SetDlgItemText(OBJSET::kSubIndex1, "0");
    dlg.SetDlgItemText(OBJSET::kIndex2, "606C");
    dlg.SetDlgItemText(OBJSET::kSubIndex2, "2");
    // Enter writes object 1, then object 2.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    // Index first and then sub-index, object 1 before object 2, each in a register of its own.
    EXPECT_EQ(writtenRegisters(), (std::vector<unsigned>{0x1621, 0x1622, 0x1623, 0x1624}));
    EXPECT_EQ(link->drive.reg(0x1621), 0x6040);
    EXPECT_EQ(link->drive.reg(0x1623), 0x606C);
    EXPECT_EQ(link->drive.reg(0x1624), 2);
    EXPECT_EQ(ui->boxTexts(), (std::vector<std::string>{LoadLangString("IDS_NewScopeView_302"),
                                                        LoadLangString("IDS_NewScopeView_302")}));

    // The fault hits the sub-index, the second of the two writes, so the index is already accepted
    // when the command fails. The message must carry the exception code 4.
    link->drive.injectFault(drivesim::Fault::exception(4).onRegister(0x1622));
    dlg.OnWriteObject1();
    EXPECT_EQ(ui->boxTexts().back(), FormatLangString("IDS_OBJSET_2", 4)) << "no success after a failure";
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &esc);
    // Escape must not close the dialog.
    EXPECT_TRUE(dlg.HasWindow());
    dlg.SetDlgItemText(OBJSET::kIndex1, "0");
    // An index of 0 is refused with the message for bad input.
    dlg.OnWriteObject1();
    EXPECT_EQ(ui->boxTexts().back(), LoadLangString("IDS_NewScopeView_301"));
}

TEST_F(ScopeDialogs, StreamFolderIsStoredAndTheViewTakesIt) {
    connect(driveConfig());
    TempDir temp;
    const std::string folder = temp.path() + "streams";
    std::filesystem::create_directories(folder);
    auto* frame = new CNewScopeFrame;
    CNewScopeView& view = *frame->View();
    whenModal([this, &folder](QWidget* w) {
        auto* dlg = dynamic_cast<CNewScopeContiPathDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        // The folder the streams go to now: without a stored one, ScopeData in the program folder.
        EXPECT_EQ(dlg->GetDlgItemText(CNewScopeContiPathDlg::kPathEdit), program.path() + "ScopeData");
        // A folder chosen in the tree goes into the edit.
        ASSERT_TRUE(dlg->m_Tree->SelectPath(folder));
        EXPECT_EQ(dlg->GetDlgItemText(CNewScopeContiPathDlg::kPathEdit), folder);
        dlg->Control<QPushButton>(1)->click();
        // Button 1 stores the folder and leaves the dialog open, so button 2 is needed to end the
        // modal call.
        EXPECT_TRUE(dlg->isVisible()) << "setting keeps the dialog open";
        dlg->Control<QPushButton>(2)->click();
    });
    view.OnStreamFolder();
    EXPECT_EQ(ui->boxTexts(), std::vector<std::string>{LoadLangString("IDS_NewScopeContiPathDlg_1")});
    EXPECT_EQ(view.m_strStreamFolder, folder);
    // The folder is checked in the view and in the saved settings, since the view must use it at
    // once and a later start must find it.
    EXPECT_EQ(LoadScopeSettings(program.path(), kSixChannelSettings).streamFolder, folder);
    // The next stream's file lands in the folder set.
    chooseAnalogueSources(view);
    view.SetDlgItemText(CNewScopeView::kPeriodEditId, "50");
    view.OnContinuousSampling();
    // The changed button text shows that the stream is running; the same command then stops it.
    ASSERT_EQ(view.GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));
    // Waiting for 32 samples makes sure that data has come in before the stream is stopped and its
    // file is looked for.
    serveUntil([&view] { return view.Plot().m_Channels[0].m_nCount >= 32; });
    view.OnContinuousSampling();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".csv");
    // The former default folder must not have received a file as well; it may be missing or empty.
    const std::string before = program.path() + "ScopeData";
    EXPECT_TRUE(!std::filesystem::exists(before) || std::filesystem::is_empty(before));
    view.ClosePage();
    delete frame;
}

TEST_F(ScopeDialogs, CapturesCloseTheCursorDialog) {
    connect(driveConfig());
    // Owned here, so that a failed assertion closes the page as well.
    const auto frame = std::make_unique<CNewScopeFrame>();
    frame->show();
    CNewScopeView& view = *frame->View();
    chooseAnalogueSources(view);
    view.SetDlgItemText(CNewScopeView::kPeriodEditId, "50");
    // Takes the place of a finished capture, as none has run when the cursor dialog is first
    // opened.
    view.m_bWaveShown = 1;
    // A single shot closes the cursor and object dialogs, a stream the cursor dialog only.
    struct Case {
        const char* capture;
        std::function<void()> start;
        bool objectDialogStays;
    } cases[] = {
        {"single shot", [&view] { singleShot(view); }, false},
        {"stream", [&view] { view.OnContinuousSampling(); }, true},
    };
    // The order matters: the single shot runs to its end, whereas the stream is started last and
    // is still running after the loop, where it is checked and then stopped.
    for (const Case& c : cases) {
        view.OnCursorDialog();
        view.OnObjectDialog();
        ASSERT_TRUE(view.CursorDialog()->HasWindow()) << c.capture;
        c.start();
        EXPECT_FALSE(view.CursorDialog()->HasWindow()) << c.capture;
        EXPECT_FALSE(frame->ToolAction(kCmdScopeCursor)->isChecked()) << c.capture;
        EXPECT_EQ(view.Plot().m_nCursorMode, 0) << c.capture;
        EXPECT_EQ(view.ObjectDialog()->HasWindow(), c.objectDialogStays) << c.capture;
    }
    ASSERT_EQ(view.GetDlgItemText(kCmdScopeStream), LoadLangString("IDS_NewScopeView_63"));
    view.OnContinuousSampling();
    view.ClosePage();
}

TEST_F(ScopeDialogs, PageOpensAndClosesItsModelessDialogs) {
    connect(driveConfig());
    auto* frame = new CNewScopeFrame;
    frame->show();
    CNewScopeView& view = *frame->View();
    view.m_bWaveShown = 1;
    view.OnCursorDialog();
    ASSERT_NE(view.CursorDialog(), nullptr);
    EXPECT_TRUE(view.CursorDialog()->HasWindow());
    EXPECT_TRUE(frame->ToolAction(kCmdScopeCursor)->isChecked());
    // The command is a switch: called again while the dialog is open, it closes it, releases the
    // tool button and takes the cursors off the plot.
    view.OnCursorDialog();
    EXPECT_FALSE(view.CursorDialog()->HasWindow());
    EXPECT_FALSE(frame->ToolAction(kCmdScopeCursor)->isChecked());
    EXPECT_EQ(view.Plot().m_nCursorMode, 0);

    view.OnWaveParameters();
    CNewScopeParDlg* par = view.ParDialog();
    ASSERT_NE(par, nullptr);
    EXPECT_TRUE(par->HasWindow());
    view.OnWaveParameters();
    EXPECT_EQ(view.ParDialog(), par) << "the one object is reused";
    par->OnCancel();
    view.OnObjectDialog();
    EXPECT_TRUE(view.ObjectDialog()->HasWindow());
    view.ObjectDialog()->OnCancel();
    // After Cancel the same command has to bring the dialog back. It is left open so that closing
    // the page has a modeless dialog to deal with.
    view.OnObjectDialog();
    EXPECT_TRUE(view.ObjectDialog()->HasWindow());
    view.ClosePage();
    delete frame;
}

TEST_F(ScopeDialogs, TriggerCommandHandsTheAnalogueSlotsAndKeepsTheWords) {
    connect(driveConfig());
    // The trigger words are global, so they are cleared to make sure that those found later come
    // from this dialog.
    g_wTriggerWords = {};
    auto* frame = new CNewScopeFrame;
    CNewScopeView& view = *frame->View();
    for (int k = 0; k < 6; ++k) {
        auto* list = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::Slots()[size_t(k)].source));
        list->setCurrentIndex(k == 2 ? list->findText("DI") : (k < 2 ? 4 + k : 5 + k));
    }
    whenModal([](QWidget* w) {
        auto* dlg = dynamic_cast<CNewTrigerDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        // Five analogue slots (slot 3 holds DI); the first is slot 1's object.
        auto* objects = dlg->Control<QComboBox>(CNewTrigerDlg::kObjectA);
        // A channel's code is its slot number. With slot 3 left out, the third entry is slot 4 and
        // has code 4, and the sixth is the first input, DI1, with code 16.
        EXPECT_EQ(dlg->m_Objects[1].code, 1);
        EXPECT_EQ(dlg->m_Objects[3].code, 4);
        EXPECT_EQ(dlg->m_Objects[6].code, 16);
        objects->setCurrentIndex(1);
        dlg->OnTriggerAObjectChanged();
        dlg->SetDlgItemText(CNewTrigerDlg::kPercent, "50");
        dlg->OnOK();
    });
    view.OnTriggerSettings();
    // 6144 points of layout 0: depth 1000.
    EXPECT_EQ(g_wTriggerWords[0], 0x0100);
    // Half of the depth of 1000, for the 50 % entered.
    EXPECT_EQ(g_wTriggerWords[5], 500);
    // The next single shot sends them in its configuration block.
    view.OnSingleShot();
    while (!view.m_bWaveShown) {
        // With a trigger set the capture ends only after the drive is triggered. Firing on each
        // pass saves the test from having to hit the moment when the drive begins to wait.
        link->drive.fireTrigger();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The trigger words start at word 4 of the block, so word 0 of the trigger is at base + 4 and
    // word 5, the samples before it, at base + 9.
    EXPECT_EQ(link->drive.reg(kScopeBlockBase + 4), 0x0100);
    EXPECT_EQ(link->drive.reg(kScopeBlockBase + 9), 500);
    // Another layout drops them.
    auto* layouts = qobject_cast<QComboBox*>(view.GetDlgItem(CNewScopeView::kLayoutListId));
    layouts->setCurrentIndex(1);
    EXPECT_EQ(g_wTriggerWords, TriggerWords{});
    view.ClosePage();
    delete frame;

    // Choosing a layout item again keeps them, but for the last item (layout kind 10); a page
    // opened again on its stored layout keeps them.
    const TriggerWords words = {0x0100, 0, 0, 0, 0, 500, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF};
    for (const int item : {1, kLayoutCount - 1}) {
        const bool last = item == kLayoutCount - 1;
        auto page = std::make_unique<CNewScopeFrame>();
        auto* list = qobject_cast<QComboBox*>(page->View()->GetDlgItem(CNewScopeView::kLayoutListId));
        list->setCurrentIndex(item);
        // Set only after the layout is selected, because changing the layout clears the words.
        g_wTriggerWords = words;
        // Setting the index it already has would emit nothing, so the signal is sent directly, as
        // when a user picks the same item again.
        emit list->activated(item);
        EXPECT_EQ(g_wTriggerWords, last ? TriggerWords{} : words) << "item " << item << " chosen again";
        g_wTriggerWords = words;
        page->View()->ClosePage();
        // The old page is closed before this line, as the new one is built first and the old one
        // destroyed only in the assignment.
        page = std::make_unique<CNewScopeFrame>();
        EXPECT_EQ(g_wTriggerWords, words) << "page opened again on item " << item;
        page->View()->ClosePage();
    }
}

TEST_F(ScopeDialogs, TextsFitTheDialogsInTheThreeLanguages) {
    // Long names and limits of eleven characters make the range text about as wide as it can get.
    const std::vector<TrigerObj> channels = {{"PositionCommand(p)", -2147483647, 2147483647, 1, 1.0f},
                                             {"SpeedCommand(rpm)", -60000, 60000, 2, 0.1f}};
    sys.m_ParamList = scopeParams();
    std::vector<std::string> names;
    for (int k = 0; k < 16; ++k)
        names.push_back("Name" + std::to_string(k));
    const int mask = 0x0005;
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        // The language is chosen before the dialogs are built, and each dialog lives in a block of
        // its own, so every round starts with new ones.
        app.SelectLanguage(language);
        const std::string tag = std::string("_") + language;
        {
            CNewTrigerDlg dlg(sys, channels, 1000, 1);
            // An object is chosen for each trigger so that the texts depending on a choice, such
            // as the range, are filled in when the fit is measured.
            combo(dlg, CNewTrigerDlg::kObjectA)->setCurrentIndex(1);
            dlg.OnTriggerAObjectChanged();
            combo(dlg, CNewTrigerDlg::kObjectB)->setCurrentIndex(5);
            dlg.OnTriggerBObjectChanged();
            saveShot(&dlg, "scope_trigger" + tag, language);
        }
        {
            ScopePlot plot;
            plot.SetClientSize(1000, 500);
            // A few samples and a long channel name give the cursor table a row to measure.
            plot.m_Channels[0].AppendSamples({1, 2, 3, 4});
            plot.m_Channels[0].SetName("SpeedCommand(rpm)");
            QWidget owner;
            CNewScopeCursorDlg dlg(plot, &owner);
            dlg.Create();
            saveShot(&dlg, "scope_cursor" + tag, language);
            dlg.OnCancel();
        }
        {
            QWidget owner;
            CNewScopeParDlg dlg(sys, {}, &owner);
            dlg.Create();
            saveShot(&dlg, "scope_params" + tag, language);
            dlg.OnCancel();
        }
        {
            CChBitDlg bits(&mask, names);
            saveShot(&bits, "scope_bits" + tag, language);
            CDISelecDlg inputs(&mask);
            saveShot(&inputs, "scope_di" + tag, language);
            CDOSelecDlg outputs(&mask);
            saveShot(&outputs, "scope_do" + tag, language);
        }
        {
            OBJSET objects(sys);
            saveShot(&objects, "scope_objects" + tag, language);
            CNewScopeContiPathDlg folder(program.path() + "ScopeData");
            saveShot(&folder, "scope_folder" + tag, language);
        }
    }
}

} // namespace
