// The wave viewer's trigger, parameter and folder dialogs: the trigger's rules as tables without a
// window, the dialogs on the page, the parameters against the simulated drive, and their pictures.

#include "AcquisitionFixture.h"
#include "ModalAnswer.h"
#include "WaveProgram.h"

// The tip combo box's header needs the item view complete.
#include <QAbstractItemView>

#include "CDirTreeCtrl.h"
#include "CIniFile.h"
#include "CMyListCtrl.h"
#include "CScopeParDlg.h"
#include "CScopePathSetDlg.h"
#include "CScopeTrigerDlg.h"
#include "CTipComboBox.h"
#include "CWaveView.h"
#include "LangText.h"
#include "TextFit.h"
#include "TriggerFace.h"
#include "WaveChannelTable.h"
#include "platform/ui/WindowText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <filesystem>

namespace {

using namespace trigger_face;
using Block = WaveTriggerBlock;

// The signed flag is left as CChannelInfo sets it, since these tests look at code, name, range and
// scale only.
CChannelInfo row(int code, const char* name, int low, int high, float scale) {
    CChannelInfo info;
    info.m_nCode = code;
    info.m_strName = name;
    info.m_nRangeLow = low;
    info.m_nRangeHigh = high;
    info.m_fScale = scale;
    return info;
}

// Three recorded channels: speed command (code 4), speed feedback (5), torque command (7).
std::vector<CChannelInfo> threeRows() {
    return {row(4, "SpdCmd", -6000, 6000, 0.1f), row(5, "SpdFbk", -6000, 6000, 0.1f),
            row(7, "TrqCmd", -300, 300, 0.01f)};
}

// The texts numbered first to last, both included, so keys(21, 21) is a list of one entry.
std::vector<std::string> keys(int first, int last) {
    std::vector<std::string> texts;
    for (int n = first; n <= last; ++n)
        texts.push_back(WaveTriggerText(n));
    return texts;
}

// The position of an object's text in the object list of a model over rows.
int positionOf(const WaveTriggerModel& m, const std::string& text) {
    // Tests look positions up by text because a signal's position shifts with the number of
    // channels before it. The first match wins, and -1 means that the text is not in the list.
    for (std::size_t i = 0; i < m.Objects().size(); ++i)
        if (m.Objects()[i].text == text)
            return static_cast<int>(i);
    return -1;
}

class WaveTriggerRules : public SerialLinkFixture {
protected:
    void SetUp() override {
        SerialLinkFixture::SetUp();
        // The memory is global and outlives each model and dialog, so it is cleared here;
        // otherwise the choices of one test would show up in the next.
        g_WaveTriggerMemory = {};
    }
};

TEST_F(WaveTriggerRules, FirstOpeningOffersNoTriggerAndOnlyTheObjectA) {
    WaveTriggerModel m(threeRows());
    m.Open({});
    // The list is one entry for no object, then the channels in row order, then 31 signals. With
    // three channels the signals sit at positions 4 to 34 and have the codes 10 to 40, so a
    // signal's code is its position plus 6.
    ASSERT_EQ(m.Objects().size(), 1u + 3 + 31);
    EXPECT_EQ(m.Objects()[0].text, WaveTriggerText(25));
    EXPECT_EQ(m.Objects()[2].code, 5);
    EXPECT_EQ(m.Objects()[4].text, "/S-ON");
    EXPECT_EQ(m.Objects()[4].code, 10);
    EXPECT_EQ(m.Objects().back().text, "/ALM+-");
    EXPECT_EQ(m.Objects().back().code, 40);
    EXPECT_EQ(m.objectA.text(), WaveTriggerText(25));
    EXPECT_EQ(m.objectB.text(), WaveTriggerText(25));
    EXPECT_EQ(m.conditionA.items, keys(1, 5));
    EXPECT_EQ(m.conditionB.items, keys(11, 15));
    EXPECT_EQ(m.conditionA.sel, 0);
    EXPECT_EQ(m.combination.items, keys(21, 21));
    EXPECT_EQ(m.levelA.text, "0");
    EXPECT_EQ(m.percent.text, "0");
    EXPECT_TRUE(m.objectA.enabled);
    // Until A has an object, nothing else can be set, the level and the percentage included.
    for (bool enabled : {m.conditionA.enabled, m.objectB.enabled, m.conditionB.enabled, m.percent.enabled,
                         m.combination.enabled, m.levelA.enabled, m.levelB.enabled})
        EXPECT_FALSE(enabled);
    EXPECT_EQ(m.FindChannelRow(7), 2);
    EXPECT_EQ(m.FindChannelRow(8), -1);
    EXPECT_EQ(m.FindTriggerObject("nothing"), nullptr);
}

// Byte 0 holds the condition of A, byte 1 its object code and bytes 2 and 3 its level, high byte
// first. Byte 5 is the object code of B, bytes 6 and 7 its level, and the last byte the
// percentage. Objects go out by code and not by list position: "/ALM+-" is packed as 40, although
// it stands at position 34.
TEST_F(WaveTriggerRules, ChoicesPackIntoTheTenBytes) {
    struct Case {
        const char* what;
        const char* objectA;
        int conditionA;
        const char* objectB;
        int levelA, levelB, percent;
        Block block;
    } cases[] = {
        {"channel, level -2, condition 1, 25 % before",
         "SpdFbk",
         1,
         nullptr,
         -2,
         0,
         25,
         {0x01, 5, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0x19}},
        {"only the low 16 bits of the level",
         "SpdCmd",
         0,
         nullptr,
         70000,
         0,
         0,
         {0, 4, 0x11, 0x70, 0, 0, 0, 0, 0, 0}},
        {"a signal", "P-OT", 2, nullptr, 0, 0, 100, {2, 23, 0, 0, 0, 0, 0, 0, 0, 100}},
        {"A and B", "TrqCmd", 4, "/ALM+-", 300, -1, 50, {4, 7, 0x01, 0x2C, 0, 40, 0xFF, 0xFF, 0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, so that no choice carries over from the one before.
        WaveTriggerModel m(threeRows());
        m.Open({});
        m.ChangeObjectA(positionOf(m, c.objectA));
        m.conditionA.sel = c.conditionA;
        if (c.objectB)
            m.ChangeObjectB(positionOf(m, c.objectB));
        EXPECT_EQ(m.Pack(c.levelA, c.levelB, c.percent), c.block);
    }

    WaveTriggerModel m(threeRows());
    m.Open({});
    // Switching A to a signal exchanges its five conditions for the three a signal has and closes
    // the level, which applies to channels only. The combination keeps a single entry for as long
    // as B has no object.
    m.ChangeObjectA(positionOf(m, "P-OT"));
    EXPECT_EQ(m.conditionA.items, keys(31, 33));
    EXPECT_FALSE(m.levelA.enabled);
    EXPECT_EQ(m.levelA.text, "0");
    EXPECT_TRUE(m.objectB.enabled);
    EXPECT_EQ(m.combination.items, keys(39, 39));
    m.ChangeObjectA(positionOf(m, "SpdCmd"));
    EXPECT_EQ(m.conditionA.items, keys(26, 30));
    EXPECT_TRUE(m.levelA.enabled);
    // The range and scale texts are built from the row of the chosen channel, so they must change
    // along with the object.
    EXPECT_EQ(m.rangeA, FormatText(WaveTriggerText(34), -6000, 6000));
    EXPECT_EQ(m.scaleA, FormatText(WaveTriggerText(35), 0.1f));
    m.ChangeObjectB(positionOf(m, "TrqCmd"));
    EXPECT_EQ(m.conditionB.items, keys(40, 44));
    // Once B has an object too, there are three ways to combine the two.
    EXPECT_EQ(m.combination.items, keys(50, 52));
    EXPECT_EQ(m.rangeB, FormatText(WaveTriggerText(48), -300, 300));

    // Nothing selected packs no object rather than the list's last one.
    m.objectA.sel = -1;
    // A list without a selection has the position -1, which turns into 0xFF when cut down to one
    // byte; the object code must come out as 0 instead.
    m.conditionA.sel = -1;
    const Block none = m.Pack(0, 0, 0);
    EXPECT_EQ(none[0], 0xFF);
    EXPECT_EQ(none[1], 0);
}

TEST_F(WaveTriggerRules, SettingABackToNoneClearsB) {
    WaveTriggerModel m(threeRows());
    m.Open({});
    // A has to be set first, because B is open only while A has an object. The values given to B
    // and to the percentage differ from their defaults, so the checks below can tell a reset from
    // a field that was not touched.
    m.ChangeObjectA(1);
    m.percent.text = "30";
    m.ChangeObjectB(3);
    m.levelB.text = "-7";
    m.conditionB.sel = 2;
    m.ChangeObjectA(0);
    EXPECT_EQ(m.objectB.sel, 0);
    EXPECT_EQ(m.conditionB.sel, 0);
    EXPECT_EQ(m.levelB.text, "0");
    EXPECT_EQ(m.percent.text, "0");
    EXPECT_EQ(m.rangeB, "");
    for (bool enabled : {m.conditionA.enabled, m.objectB.enabled, m.conditionB.enabled, m.levelB.enabled,
                         m.percent.enabled, m.combination.enabled})
        EXPECT_FALSE(enabled);
    // The levels and the percentage are passed in as 0, so this shows that the conditions and
    // object codes have gone from the block as well.
    EXPECT_EQ(m.Pack(0, 0, 0), Block{});
}

TEST_F(WaveTriggerRules, RememberedPositionsAfterFewerChannels) {
    // Chosen with three channels: A the torque command, B "/S-ON" (position 4), the last signal
    // would be position 34.
    const TriggerMemory memory{3, 4, 4, 2, 1, 250, 0, 20};
    // The memory stores list positions and not codes, so what it means depends on the channels the
    // model is opened with. Here position 3 is the third channel and position 4 the first signal.
    WaveTriggerModel three(threeRows());
    three.Open(memory);
    EXPECT_EQ(three.objectA.text(), "TrqCmd");
    EXPECT_EQ(three.levelA.text, "250");
    EXPECT_EQ(three.objectB.text(), "/S-ON");
    EXPECT_EQ(three.conditionB.items, keys(16, 18));
    EXPECT_EQ(three.combination.items, keys(22, 24));
    EXPECT_EQ(three.combination.sel, 1);
    EXPECT_TRUE(three.conditionB.enabled);

    // With one channel the same positions name other objects: A is a signal, its level 0.
    WaveTriggerModel one({row(4, "SpdCmd", -6000, 6000, 0.1f)});
    one.Open(memory);
    EXPECT_EQ(one.objectA.text(), "/ALM-RST");
    EXPECT_EQ(one.conditionA.items, keys(6, 8));
    EXPECT_EQ(one.conditionA.sel, 2) << "position 4 of a three-entry list: its last entry";
    EXPECT_EQ(one.levelA.text, "0");
    EXPECT_EQ(one.objectB.text(), "/P-CON");
    // The level 250 belonged to a channel. A signal has none, so 0 is remembered and the old value
    // does not come back at the next opening.
    EXPECT_EQ(one.Remember(memory).levelA, 0);

    // A position past the end shows the last entry, which is what the block carries.
    WaveTriggerModel past({row(4, "SpdCmd", -6000, 6000, 0.1f)});
    past.Open({34, 0, 0, 0, 0, 0, 0, 0});
    // Position 34 is cut to 32, the last of the 33 entries, and the code packed below is the one
    // of the entry shown.
    EXPECT_EQ(past.objectA.sel, 32);
    EXPECT_EQ(past.objectA.text(), "/ALM+-");
    EXPECT_EQ(past.Pack(0, 0, 0)[1], 40);

    // An entry that is no number keeps what was remembered.
    past.percent.text = "12x";
    past.levelA.text = "-5";
    // The argument supplies the values for entries that cannot be read. "12x" is no number, so the
    // percentage stays 33, while "-5" is valid and replaces the 1. The position remembered is the
    // corrected 32 and not the 34 it was opened with.
    const TriggerMemory kept = past.Remember({0, 0, 0, 0, 0, 1, 2, 33});
    EXPECT_EQ(kept.percent, 33);
    EXPECT_EQ(kept.levelA, -5);
    EXPECT_EQ(kept.objectA, 32);
}

// ---- the dialogs on the page ----

constexpr const char* kTable = "Code\tName\tSigned\tScale\tKind\tMin\tMax\n"
                               "0\tNULL\t0\t1\t0\t0\t0\n"
                               "4\tSpdCmd\t1\t0.1\t0\t-6000\t6000\n"
                               "5\tSpdFbk\t1\t0.1\t0\t-6000\t6000\n"
                               "7\tTrqCmd\t1\t0.01\t0\t-300\t300\n";

// The fixture for tests with real dialogs. The base class sets up first, because the program
// folder that the channel table is written to comes from it; the trigger memory is cleared so that
// each test begins as at a first opening.
class WaveDialogs : public AcquisitionFixture {
protected:
    void SetUp() override {
        AcquisitionFixture::SetUp();
        SetUpWaveProgram(program, kTable);
        g_WaveTriggerMemory = {};
    }
    static QComboBox* combo(platform::ui::ControlHost& host, int id) { return host.Control<QComboBox>(id); }
    // The user picks an entry of an object list.
    static void pick(CScopeTrigerDlg& dlg, int list, int position) {
        // Setting the index from code does not send Qt's activated signal, which is kept for a
        // user's choice, so the handler that follows a pick is called here directly.
        combo(dlg, list)->setCurrentIndex(position);
        if (list == kObjectA)
            dlg.OnAObjectChanged();
        else
            dlg.OnBObjectChanged();
    }
};

TEST_F(WaveDialogs, TriggerCommandKeepsTheBlockOnCancelAndTakesItOnOk) {
    CWaveView view(sys);
    view.OnInitialUpdate();
    view.OnCommand(wave::kCmdTrigger);
    // No channel has been chosen yet, so the command ends with a message and opens no dialog. This
    // box is the 1 in the count at the end of the test.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{LoadLangString("IDS_WaveView_14")}));

    // The table's first row, the one with code 0, takes index 0 of the source lists, so SpdFbk is
    // at 2 and TrqCmd at 3. The second source stays unset, and the dialog must close that gap:
    // TrqCmd is its object 2.
    view.SourceCombo(0)->setCurrentIndex(2); // SpdFbk
    view.SourceCombo(2)->setCurrentIndex(3); // TrqCmd
    // A pattern that no choice made in the dialog would pack, so any write to the block would
    // show.
    const Block before{9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    g_WaveTrigger = before;
    // The handler is given before the command, because a modal dialog does not let OnCommand
    // return until it is closed.
    whenModal([](QWidget* w) {
        auto& dlg = *static_cast<CScopeTrigerDlg*>(w);
        EXPECT_EQ(combo(dlg, kObjectA)->count(), 1 + 2 + 31) << "the two channels chosen";
        EXPECT_EQ(combo(dlg, kObjectA)->itemText(2).toStdString(), "TrqCmd");
        pick(dlg, kObjectA, 1);
        combo(dlg, kConditionA)->setCurrentIndex(1);
        dlg.SetDlgItemText(kLevelA, "-2");
        dlg.SetDlgItemText(kPercent, "25");
        dlg.reject();
    });
    view.OnCommand(wave::kCmdTrigger);
    EXPECT_EQ(g_WaveTrigger, before) << "Cancel keeps the block";
    // Cancel protects only the block meant for the drive. The memory of the dialog's entries is
    // kept apart from it and is updated on both ways out.
    EXPECT_EQ(g_WaveTriggerMemory.objectA, 1);
    EXPECT_EQ(g_WaveTriggerMemory.levelA, -2);

    whenModal([](QWidget* w) {
        auto& dlg = *static_cast<CScopeTrigerDlg*>(w);
        // The choices of the cancelled opening, shown again.
        EXPECT_EQ(combo(dlg, kObjectA)->currentText().toStdString(), "SpdFbk");
        EXPECT_EQ(combo(dlg, kConditionA)->currentIndex(), 1);
        EXPECT_EQ(dlg.GetDlgItemText(kLevelA), "-2");
        EXPECT_TRUE(dlg.GetDlgItem(kLevelA)->isEnabled());
        EXPECT_EQ(dlg.GetDlgItemText(kRangeA), FormatText(WaveTriggerText(9), -6000, 6000));
        // Entries that fail their check keep the dialog open, each with a message.
        for (const char* bad : {"12x", "", "3000000000"}) {
            dlg.SetDlgItemText(kLevelA, bad);
            dlg.OnOK();
            EXPECT_TRUE(dlg.isVisible()) << "level " << bad;
        }
        // Puts the level right first, so that only the percentage can be what fails next.
        dlg.SetDlgItemText(kLevelA, "-2");
        // These lie just outside the two ends of the allowed range, 0 to 100.
        for (const char* bad : {"101", "-1"}) {
            dlg.SetDlgItemText(kPercent, bad);
            dlg.OnOK();
            EXPECT_TRUE(dlg.isVisible()) << "percent " << bad;
        }
        dlg.SetDlgItemText(kPercent, "25");
        dlg.OnOK();
    });
    view.OnCommand(wave::kCmdTrigger);
    // One box for the command without channels, three for the bad levels and two for the bad
    // percentages. A count of six also shows that the final OK raised none.
    EXPECT_EQ(boxTexts().size(), 1u + 5u);
    // Condition 1, code 5 for SpdFbk, -2 as 0xFFFE and 25 as 0x19.
    EXPECT_EQ(g_WaveTrigger, (Block{0x01, 5, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0x19}));
    view.ClosePage();
}

// Records of the eight codes at 0x0300 + 2 n (F0103 32-bit, F0104 enumerated), F0201 missing.
std::vector<CDBPARAMETER> gainParams() {
    std::vector<CDBPARAMETER> rows;
    int n = 0;
    for (const char* code : {"F0102", "F0103", "F0104", "F0200", "F0202", "F0203", "F0204"}) {
        CDBPARAMETER p;
        p.NUM = code;
        p.Name = std::string("Gain ") + code;
        // Steps of two registers leave room for the 32-bit value: F0103 takes 0x0302 and 0x0303,
        // and F0104 follows at 0x0304.
        p.Address = 0x0300 + 2 * n++;
        // The code is turned into a std::string first; comparing the bare pointers would compare
        // addresses and not text.
        p.Width = std::string(code) == "F0103" ? 32 : 16;
        p.Sign = 1;
        p.Min = -100000;
        p.Max = 100000;
        p.CurValue = 7;
        if (std::string(code) == "F0104") {
            p.Input = 1;
            p.Min = 0;
            p.Max = 2;
            // The last option has no number in front, so its value 2 can be found only by looking
            // the text up, not by reading leading digits.
            p.Options = {{0, "0-Off"}, {1, "1-Position"}, {2, "Speed"}};
        }
        rows.push_back(p);
    }
    return rows;
}

TEST_F(WaveDialogs, ParameterDialogReadsAndWritesEachRowsOwnRegister) {
    connect(driveConfig());
    sys.m_ParamList = gainParams();
    // With this setting the low word of a 32-bit value is in the lower register, which the values
    // checked for F0103 rely on.
    sys.m_nWordOrder = 1;
    drivesim::DriveSim& drive = link->drive;
    CWaveView view(sys);
    view.OnInitialUpdate();
    // The page's records: other codes (other registers) and one of the dialog's.
    CDBPARAMETER other = gainParams()[0];
    other.NUM = "H0127";
    other.Address = 0x0400;
    other.CurValue = 11;
    CDBPARAMETER same = gainParams()[1];
    same.CurValue = 0;
    // One record that the dialog has no row for and one that it shares. After closing, the first
    // must be unchanged and the second must hold the new value.
    view.m_Data.parDlgParams = {other, same};

    view.OnCommand(wave::kCmdParameters);
    CScopeParDlg* dlg = view.ParDialog();
    ASSERT_TRUE(dlg && dlg->HasWindow());
    EXPECT_EQ(dlg->pos(), QPoint(420, 0));
    CMyListCtrl& list = *dlg->m_List;
    // The rows are therefore F0102, F0103, F0104, F0200, F0202 and so on, and the row numbers used
    // below count from 0 in that order.
    ASSERT_EQ(list.GetItemCount(), 7) << "F0201 is not in the table";
    EXPECT_EQ(list.GetItemText(4, 0), "F0202");
    EXPECT_EQ(list.GetItemText(2, 2), "7");
    EXPECT_EQ(list.GetColumnCount(), 7);

    // Nothing ticked: a message each, no request.
    drive.clearRequests();
    dlg->OnReadParams();
    dlg->OnWriteParams();
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{LoadLangString("IDS_ScopeParDlg_5"),
                                                    LoadLangString("IDS_ScopeParDlg_13")}));
    EXPECT_TRUE(drive.requests().empty());

    // The registers differ from the 7 in the table, so the list shows whether a value came from
    // the drive. 0xFFFE is expected as 65534, not as -2.
    drive.setReg(0x0300, 0xFFFE);  // F0102
    drive.setReg32(0x0302, 70000); // F0103, low word first
    drive.setReg(0x0304, 2);       // F0104: "Speed"
    drive.setReg(0x0306, 33);      // F0200, not ticked
    for (int r : {0, 1, 2})
        list.SetCheck(r, true);
    dlg->OnReadParams();
    EXPECT_EQ(list.GetItemText(0, 2), "65534");
    EXPECT_EQ(list.GetItemText(1, 2), "70000");
    EXPECT_EQ(list.GetItemText(2, 2), "Speed");
    EXPECT_EQ(list.GetItemText(3, 2), "7") << "not ticked: not read";
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_ScopeParDlg_7"));

    // A description goes as its option's value, a number of either width as it is; other text is
    // refused by name.
    list.SetItemText(0, 2, "-3");
    // -70000 is 0xFFFEEE90 in 32 bits. With the low word first, 0x0302 must receive 0xEE90 and
    // 0x0303 must receive 0xFFFE.
    list.SetItemText(1, 2, "-70000");
    list.SetItemText(2, 2, "Speed");
    // The register still held 2 from the read above, so it is set to 0; the 2 found later can then
    // only come from the write.
    drive.setReg(0x0304, 0);
    list.SetItemText(3, 2, "fast");
    list.SetCheck(3, true);
    dlg->OnWriteParams();
    EXPECT_EQ(drive.reg(0x0300), 0xFFFD);
    EXPECT_EQ(drive.reg(0x0302), 0xEE90);
    EXPECT_EQ(drive.reg(0x0303), 0xFFFE);
    EXPECT_EQ(drive.reg(0x0304), 2) << "the option's value, whatever its text begins with";
    // "fast" is neither a number nor an option, so the register keeps its 33.
    EXPECT_EQ(drive.reg(0x0306), 33);
    const std::vector<std::string> boxes = boxTexts();
    // The refusal of F0200 comes before the message that closes the pass, which is why it is the
    // last box but one.
    EXPECT_EQ(boxes[boxes.size() - 2], "F0200: " + LoadLangString("IDS_NewScopeParDlg_8"));
    EXPECT_EQ(boxes.back(), LoadLangString("IDS_ScopeParDlg_15"));

    // The first row that fails ends the pass with its message; the rows after it are not touched.
    list.SetCheck(3, false);
    // Only F0103 is affected, the middle one of the three ticked rows, so one pass shows a row
    // before the failure and one after it.
    drive.injectFault(drivesim::Fault::exception(2).onRegister(0x0302), 0, drivesim::DriveSim::kForever);
    // A new value for the first row, to show that rows read before the failure are still updated
    // in the list.
    drive.setReg(0x0300, 9);
    drive.clearRequests();
    dlg->OnReadParams();
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_ScopeParDlg_3"));
    EXPECT_EQ(list.GetItemText(0, 2), "9");
    for (const auto& frame : drive.requests())
        EXPECT_FALSE(frame[1] == 0x03 && frame[2] == 0x03 && frame[3] == 0x04)
            << "F0104 is after the failure";
    // Set to 0 so that the check after the write can tell: had F0104 been written in spite of the
    // failure, the register would hold 2.
    drive.setReg(0x0304, 0);
    drive.clearRequests();
    dlg->OnWriteParams();
    // The drive refuses F0103 (exception 2): the box says so, and that the value could not be
    // read back either.
    EXPECT_EQ(boxTexts().back(), "The drive refused F0103 (Gain F0103) = -70000 (exception 2, illegal data address: "
                                 "the drive has no such register or keeps it closed). What the drive holds could "
                                 "not be read.");
    const auto asked = askedOf(drive, sys.m_Port);
    // Function 0x10 writes several registers at once, as the two words of F0103 need. Counting
    // these frames shows that the refused write is not repeated.
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                            [](const auto& frame) { return frame[1] == 0x10 && frame[2] == 0x03 && frame[3] == 0x02; }),
              1)
        << "a refused write is sent once";
    EXPECT_EQ(drive.reg(0x0304), 0);
    // The fault was set to last forever and would spoil any later exchange with the drive.
    drive.clearFaults();

    // Closing hands the page its records: the one of F0103 holds the value written; the others
    // are as they were.
    dlg->OnCancel();
    EXPECT_FALSE(dlg->HasWindow());
    ASSERT_EQ(view.m_Data.parDlgParams.size(), 2u);
    EXPECT_EQ(view.m_Data.parDlgParams[0].CurValue, 11);
    EXPECT_EQ(view.m_Data.parDlgParams[1].CurValue, -70000);

    // Reopened, the dialog starts from the page's records as they are now.
    view.m_Data.parDlgParams[0].CurValue = 12;
    view.OnCommand(wave::kCmdParameters);
    // The page keeps one dialog object and opens it again, so the pointer taken at the start stays
    // usable through the rest of the test.
    EXPECT_EQ(view.ParDialog(), dlg);
    dlg->OnCancel();
    EXPECT_EQ(view.m_Data.parDlgParams[0].CurValue, 12);

    // Offline: a message before any request.
    view.OnCommand(wave::kCmdParameters);
    // The connection state changes while the dialog is open, so each action has to check it when
    // it is called and not just at opening. Reading, writing and reading the whole list have a
    // message each.
    sys.m_bOnline = 0;
    drive.clearRequests();
    dlg->OnReadParams();
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_ScopeParDlg_1"));
    dlg->OnWriteParams();
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_ScopeParDlg_9"));
    EXPECT_FALSE(dlg->ReadParamList());
    EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_ScopeParDlg_24"));
    EXPECT_TRUE(drive.requests().empty());
    // The dialog was opened again above and is still open, so the page does have something to
    // close here.
    view.ClosePage();
    EXPECT_FALSE(dlg->HasWindow()) << "closing the page closes the dialog";
}

TEST_F(WaveDialogs, PathDialogStoresTheFolderTheOpenChooserStartsIn) {
    const std::string folder = program.path() + "waves";
    std::filesystem::create_directories(folder);
    {
        // The block ends this dialog's life before the next one is made, so the folder seen later
        // must come from the file and not from this object.
        CScopePathSetDlg dlg;
        EXPECT_EQ(dlg.GetDlgItemText(CScopePathSetDlg::kPathEdit), "c:\\") << "no path.ini yet";
        dlg.SetDlgItemText(CScopePathSetDlg::kPathEdit, program.path() + "nowhere");
        // A folder that does not exist gives one message; the count stays at 1 when the existing
        // folder is checked afterwards.
        dlg.CheckPath();
        ASSERT_EQ(ui->calls().size(), 1u);
        EXPECT_EQ(ui->calls()[0].text, LoadLangString("IDS_ScopePathSetDlg_3"));
        EXPECT_EQ(ui->calls()[0].icon, platform::MsgIcon::Information);
        dlg.SetDlgItemText(CScopePathSetDlg::kPathEdit, folder);
        dlg.CheckPath();
        EXPECT_EQ(ui->calls().size(), 1u) << "an existing folder is selected in the tree";
        EXPECT_EQ(dlg.m_Tree->GetItemPath(dlg.m_Tree->currentItem()), folder);
        // Set stores the path and the dialog stays.
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(1))->click();
        EXPECT_EQ(boxTexts().back(), LoadLangString("IDS_ScopePathSetDlg_1"));
        EXPECT_EQ(dlg.result(), 0);
    }
    // Reads the file itself, so the section and key names are fixed along with the value.
    EXPECT_EQ(CIniFile((program.path() + "path.ini").c_str()).GetString("Path", "VirtualScopePath", ""),
              folder);
    // A newly made dialog must take its starting text from the file and no longer from the
    // default.
    EXPECT_EQ(CScopePathSetDlg().GetDlgItemText(CScopePathSetDlg::kPathEdit), folder);

    CWaveView view(sys);
    view.OnInitialUpdate();
    // No file is queued as an answer in this test, so the chooser counts as cancelled; its record
    // still holds the folder it was asked to start in.
    view.OnOpenWave();
    ASSERT_EQ(ui->calls().back().kind, "open");
    EXPECT_EQ(ui->calls().back().folder, folder);
    view.ClosePage();
}

TEST_F(WaveDialogs, PicturesOfTheDialogsInTheThreeLanguages) {
    connect(driveConfig());
    sys.m_ParamList = gainParams();
    const std::string dir = KESTRION_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    // The tree opened down to a folder of the program.
    ASSERT_TRUE(SaveWaveFolder(program.path(), program.path() + "config"));
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        SCOPED_TRACE(language);
        // The language is chosen before the dialogs are constructed, so that each one is built
        // with its texts in it.
        app.SelectLanguage(language);
        // Opens the trigger dialog with a channel, a level of -2 and 25 percent, so that the
        // picture and the fit check cover fields that a first opening leaves closed. It is set
        // again on each pass, so the three languages show the same state.
        g_WaveTriggerMemory = {1, 1, 4, 0, 1, -2, 0, 25};
        CScopeTrigerDlg trigger(threeRows());
        // Lets the layout take the size it needs for this language; both the picture and the
        // measuring use the geometry as it is at that moment.
        trigger.adjustSize();
        EXPECT_TRUE(platform::ui::renderToPng(&trigger, dir + "/wave_trigger_" + language + ".png"));
        expectTextsFit(&trigger, language);

        // Declared before the dialog so that it is destroyed after it. A Qt parent deletes the
        // children it still has, and this child lives on the stack.
        QWidget owner;
        CScopeParDlg par(sys, {}, &owner);
        // This dialog gets its window from Create, so it is also closed by hand with OnCancel
        // before the next one is drawn.
        par.Create();
        par.adjustSize();
        EXPECT_TRUE(platform::ui::renderToPng(&par, dir + "/wave_parameters_" + language + ".png"));
        expectTextsFit(&par, language);
        par.OnCancel();

        CScopePathSetDlg path;
        path.adjustSize();
        EXPECT_TRUE(platform::ui::renderToPng(&path, dir + "/wave_path_" + language + ".png"));
        expectTextsFit(&path, language);
    }
}

} // namespace
