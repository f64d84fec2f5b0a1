// The four-channel trigger dialog: its object lists, the eight words of a choice, the depth and
// reset rules of its page, its own remembered choices, Cancel, refused entries and its pictures.

#include "ModalAnswer.h"
#include "SerialLinkFixture.h"
#include "TextFit.h"

#include "CNewTrigerDlg4.h"
#include "LangText.h"
#include "platform/AppLocale.h"
#include "platform/TextCodec.h"
#include "platform/ui/WindowText.h"

#include <QComboBox>
#include <filesystem>
#include <functional>

namespace {

using scope4::TriggerWords4;

// The DI and NULL entries have a range of 0 to 0 and the three others a real one. The tests expect
// a trigger candidate only from those with a range, so an entry added here with limits shifts the
// list positions that the tests count on.
ChannelCatalogue catalogue() {
    auto entry = [](int code, const char* name, int low, int high, float scale) {
        CChannelInfo info;
        info.m_nCode = code;
        info.m_nRangeLow = low;
        info.m_nRangeHigh = high;
        info.m_fScale = scale;
        info.m_strName = name;
        return info;
    };
    return {entry(0, "NULL", 0, 0, 1.0f), entry(1, "DI", 0, 0, 1.0f),
            entry(128, "PositionCommand(p)", -2147483647, 2147483647, 1.0f),
            entry(131, "SpeedCommand(rpm)", -60000, 60000, 0.1f),
            entry(134, "TorqueCommand(%)", -300, 300, 0.1f)};
}

// Each test gets a program folder with a trigger-object file in it and cleared trigger globals.
// The helpers address the combo boxes by list position, so the order of the object list is part of
// what the tests rely on.
class TriggerDialog4 : public SerialLinkFixture {
protected:
    // The base set-up runs first because the lines after it use the program folder.
    void SetUp() override {
        SerialLinkFixture::SetUp();
        std::filesystem::create_directories(program.path() + "config");
        // The Simplified Chinese trigger-object file of an earlier installation: GB18030, CR LF.
        writeWholeFile(
            program.path() + "config/Triger.txt",
            platform::encodeGb18030("名称\t代码\t\r\n伺服准备好\t48\t\r\n原点回零完成\t305\t\r\n"));
        // These three are globals that outlive a test. Without the clearing, a choice accepted in
        // one test would be the starting choice of the next dialog.
        scope4::g_TriggerMemory4 = {};
        scope4::g_TriggerWords4 = {};
        g_TriggerMemory = {};
    }
    QComboBox* combo(CNewTrigerDlg4& dlg, int id) { return dlg.Control<QComboBox>(id); }
    // Texts come back in display order, so a position in this vector is also the index that
    // choose() takes as its object.
    std::vector<std::string> entries(CNewTrigerDlg4& dlg, int id) {
        std::vector<std::string> texts;
        for (int i = 0; i < combo(dlg, id)->count(); ++i)
            texts.push_back(combo(dlg, id)->itemText(i).toStdString());
        return texts;
    }
    // Channels 2 (speed) and 4 (torque) offered; 1 and 3 are not analogue objects.
    std::vector<TrigerObj> channels() {
        // The channel number is the place in the list of names, counted from 1, and not the place
        // in the result. Object index 1 is therefore channel 2 (speed), and index 2 is channel 4
        // (torque).
        return TriggerCandidates(catalogue(), {"NULL", "SpeedCommand(rpm)", "DI", "TorqueCommand(%)"});
    }
    // The object comes first and its change handler is called before the other fields are filled,
    // so nothing the handler does to them can overwrite the condition, level and percent wanted
    // here.
    void choose(CNewTrigerDlg4& dlg, int object, int condition, const char* level, const char* percent) {
        combo(dlg, CNewTrigerDlg::kObjectA)->setCurrentIndex(object);
        dlg.OnTriggerAObjectChanged();
        combo(dlg, CNewTrigerDlg::kConditionA)->setCurrentIndex(condition);
        dlg.SetDlgItemText(CNewTrigerDlg::kLevelA, level);
        dlg.SetDlgItemText(CNewTrigerDlg::kPercent, percent);
    }
};

TEST(TriggerSetup4, CandidatesDepthAndReset) {
    const std::vector<TrigerObj> offered =
        TriggerCandidates(catalogue(), {"PositionCommand(p)", "", "DI", "SpeedCommand(rpm)"});
    // The size is asserted and not just expected, because the lines below index both elements.
    ASSERT_EQ(offered.size(), 2u) << "a switched-off box and a bit word offer nothing";
    EXPECT_EQ(offered[0].name, "PositionCommand(p)");
    // Four names went in and two came out, yet they keep their places 1 and 4: the skipped names
    // still count.
    EXPECT_EQ(offered[0].channel, 1);
    EXPECT_EQ(offered[1].channel, 4);
    EXPECT_EQ(offered[1].rangeLow, -60000);
    EXPECT_FLOAT_EQ(offered[1].scale, 0.1f);

    struct Depth {
        int points, kind;
        unsigned depth;
    };
    // Every expected depth is a whole number of thousands. In kind 0, 4096 points give 1000 while
    // 3999 give 0, so falling just short loses the whole step; the kind also matters, as the same
    // 4096 points give 4000 in kind 3 and 2000 in kind 4.
    for (const Depth& d : {Depth{4096, 0, 1000}, Depth{4096, 3, 4000}, Depth{4096, 4, 2000},
                           Depth{8192, 10, 1000}, Depth{3999, 0, 0}, Depth{16000, 1, 4000}})
        EXPECT_EQ(scope4::TriggerDepth4(d.points, d.kind), d.depth) << d.points << " points, kind " << d.kind;

    EXPECT_TRUE(scope4::TriggerResetWanted({0, 0, 0, 0, 0, 0, 7, 7}))
        << "the level high words are not looked at";
    // One word other than 0 among the first six is enough to keep the choice, here the sixth,
    // which holds the position in samples.
    EXPECT_FALSE(scope4::TriggerResetWanted({0, 0, 0, 0, 0, 250, 0, 0}));
    // Eleven words go in and the first eight come out in the same order; the last three are
    // dropped.
    EXPECT_EQ(scope4::FourChannelWords({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
              (TriggerWords4{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(TriggerDialog4, ObjectListsOfflineAndOnlineWithTheTriggerObjectFile) {
    app.SelectLanguage("ChineseS");
    {
        CNewTrigerDlg4 dlg(sys, channels(), 1000, 1);
        const std::vector<std::string> list = entries(dlg, CNewTrigerDlg::kObjectA);
        // The list is one entry for no trigger, 2 channels, 10 inputs, 8 outputs and 2 objects
        // from the file. That puts the inputs at 3 to 12, the outputs at 13 to 20 and the file's
        // objects at 21 and 22.
        ASSERT_EQ(list.size(), 1u + 2 + 10 + 8 + 2);
        EXPECT_EQ(list[0], LoadLangString("IDS_NewTrigerDlg_1"));
        EXPECT_EQ(list[1], "SpeedCommand(rpm)");
        EXPECT_EQ(list[2], "TorqueCommand(%)");
        EXPECT_EQ(list[3], FormatLangString("IDS_NewTrigerDlg_2", 1));
        EXPECT_EQ(list[20], FormatLangString("IDS_NewTrigerDlg_3", 8));
        EXPECT_EQ(list[22], "305: 原点回零完成");
        EXPECT_EQ(entries(dlg, CNewTrigerDlg::kObjectB), list);
        // The dialog's own texts, no axis lists.
        EXPECT_EQ(dlg.windowTitle().toStdString(), "触发设置");
        EXPECT_EQ(platform::ui::windowText(dlg.GetDlgItem(CNewTrigerDlg4::kGroupA)), "触发A设置");
        EXPECT_EQ(dlg.GetDlgItem(CNewTrigerDlg::kAxisLists[0]), nullptr);

        // The file's code 305 keeps its low byte in the object word.
        choose(dlg, 22, 1, "0", "25");
        dlg.OnOK();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
        // 305 is 256 + 49, so 49 goes into the high byte of the first word and condition 1 into
        // the low byte. The sixth word is 25 % of the depth 1000, that is 250.
        EXPECT_EQ(dlg.Words(), (TriggerWords4{(49 << 8) | 1, 0, 0, 0, 0, 250, 0, 0}));
    }
    // The flag is set before the second dialog is built, and its lists are read right after.
    // Positions stay as they were offline and only the texts differ.
    sys.m_bOnline = 1;
    CNewTrigerDlg4 online(sys, channels(), 1000, 1);
    const std::vector<std::string> list = entries(online, CNewTrigerDlg::kObjectA);
    EXPECT_EQ(list[3], "DI1: ");
    EXPECT_EQ(list[12], "DI10: ");
    EXPECT_EQ(list[13], "DO1: ");
    EXPECT_EQ(list.back(), "305: 原点回零完成");
}

TEST_F(TriggerDialog4, TheEightWordsOfAChoice) {
    struct Case {
        const char* what;
        int object, condition;
        const char* level;
        const char* percent;
        unsigned depth;
        TriggerWords4 words;
    };
    // The first word is the object's code times 256 plus the condition, and for a channel the code
    // is its number, not its list index: index 1 gives 0x02. The level is split into a low half in
    // the second word and a high half in the seventh: 70000 is 0x11170, so 0x1170 and 1, and -1 is
    // 0xFFFF in both. DI3 is list index 3 + 2 and has the code 18.
    const Case cases[] = {
        {"channel slot 2, condition 3, level -1",
         1,
         3,
         "-1",
         "0",
         1000,
         {0x0203, 0xFFFF, 0, 0, 0, 0, 0xFFFF, 0}},
        {"slot 4, level 70000, all before",
         2,
         0,
         "70000",
         "100",
         8000,
         {0x0400, 0x1170, 0, 0, 0, 8000, 1, 0}},
        {"DI3 takes no level", 5, 1, "0", "25", 1000, {(18 << 8) | 1, 0, 0, 0, 0, 250, 0, 0}},
        {"no trigger: all 0, percent forced to 0", 0, 0, "0", "0", 4000, {}},
    };
    // A new dialog starts from what the OK of the case before it remembered, so each case sets all
    // four fields of trigger A again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNewTrigerDlg4 dlg(sys, channels(), c.depth, 1);
        choose(dlg, c.object, c.condition, c.level, c.percent);
        dlg.OnOK();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Words(), c.words);
    }
}

TEST_F(TriggerDialog4, RemembersItsOwnChoicesCancelChangesNothingAndBadEntriesKeepItOpen) {
    {
        CNewTrigerDlg4 dlg(sys, channels(), 1000, 0);
        choose(dlg, 1, 2, "-5", "30");
        dlg.OnOK();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    // What is remembered is the index in the list, 1, and not the channel number, 2. The next
    // dialog below is offered the same channels, so the index finds the same object.
    EXPECT_EQ(scope4::g_TriggerMemory4.objectA, 1);
    EXPECT_EQ(scope4::g_TriggerMemory4.percent, 30);
    EXPECT_EQ(g_TriggerMemory.objectA, 0) << "the six-channel dialog's choices are its own";

    {
        CNewTrigerDlg4 dlg(sys, channels(), 1000, 0);
        EXPECT_EQ(combo(dlg, CNewTrigerDlg::kObjectA)->currentIndex(), 1);
        EXPECT_EQ(combo(dlg, CNewTrigerDlg::kConditionA)->currentIndex(), 2);
        EXPECT_EQ(dlg.GetDlgItemText(CNewTrigerDlg::kLevelA), "-5");
        // The last of these is a proper number but lies past 2147483647, the largest signed 32-bit
        // value.
        for (const char* bad : {"", "12x", "3000000000"}) {
            dlg.SetDlgItemText(CNewTrigerDlg::kLevelA, bad);
            dlg.OnOK();
            EXPECT_NE(dlg.result(), QDialog::Accepted) << "level '" << bad << "'";
        }
        // A valid level goes back in first, so that the refusals below can only come from the
        // percent.
        dlg.SetDlgItemText(CNewTrigerDlg::kLevelA, "1");
        for (const char* bad : {"101", "-1", ""}) {
            dlg.SetDlgItemText(CNewTrigerDlg::kPercent, bad);
            dlg.OnOK();
            EXPECT_NE(dlg.result(), QDialog::Accepted) << "percent '" << bad << "'";
        }
        EXPECT_EQ(ui->boxTexts().size(), 6u) << "a message for every refused entry";
        dlg.reject();
    }
    EXPECT_EQ(scope4::g_TriggerMemory4.percent, 30) << "refused entries and Cancel keep what OK remembered";

    // The page's command: Cancel leaves the words and the choices; OK sets the words; with no
    // trigger set the dialog starts from nothing.
    scope4::g_TriggerWords4 = {0x0102, 5, 0, 0, 0, 300, 0, 0};
    const std::vector<std::string> names = {"NULL", "SpeedCommand(rpm)", "DI", "TorqueCommand(%)"};
    // The answer is set up before Run, because a modal dialog keeps Run from returning until
    // something closes it.
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // The stored words are not 0 in their first six places, so Run keeps the remembered choice and
    // Cancel has something to leave alone.
    EXPECT_FALSE(CNewTrigerDlg4::Run(sys, catalogue(), names, 4096, 0, nullptr));
    EXPECT_EQ(scope4::g_TriggerWords4, (TriggerWords4{0x0102, 5, 0, 0, 0, 300, 0, 0}));
    EXPECT_EQ(scope4::g_TriggerMemory4.percent, 30);

    whenModal([](QWidget* w) {
        auto& dlg = *static_cast<CNewTrigerDlg4*>(w);
        EXPECT_EQ(dlg.GetDlgItemText(CNewTrigerDlg::kPercent), "30");
        // Only the percent is changed; the object, condition and level in the words below come
        // from the remembered choice.
        dlg.SetDlgItemText(CNewTrigerDlg::kPercent, "50");
        dlg.OnOK();
    });
    EXPECT_TRUE(CNewTrigerDlg4::Run(sys, catalogue(), names, 4096, 3, nullptr));
    // Index 1 is channel 2 and the condition is 2, so 0x0202. Level -5 is 0xFFFB and 0xFFFF, and
    // 50 % of 4000 is 2000.
    EXPECT_EQ(scope4::g_TriggerWords4, (TriggerWords4{0x0202, 0xFFFB, 0, 0, 0, 2000, 0xFFFF, 0}))
        << "the remembered choice, 50 % of depth 4000 in kind 3";

    // Only the seventh word is set, and the reset rule does not look at it. The remembered 50 % is
    // dropped, so the dialog opens with 0.
    scope4::g_TriggerWords4 = {0, 0, 0, 0, 0, 0, 0xFFFF, 0};
    whenModal([](QWidget* w) {
        auto& dlg = *static_cast<CNewTrigerDlg4*>(w);
        EXPECT_EQ(dlg.GetDlgItemText(CNewTrigerDlg::kPercent), "0");
        dlg.reject();
    });
    CNewTrigerDlg4::Run(sys, catalogue(), names, 4096, 0, nullptr);
    // The dialog was cancelled, yet the remembered object is gone: the reset belongs to opening
    // the dialog and Cancel does not undo it.
    EXPECT_EQ(scope4::g_TriggerMemory4.objectA, 0) << "reset when w4..w9 are all 0";
}

TEST_F(TriggerDialog4, PicturesInTheThreeLanguages) {
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        app.SelectLanguage(language);
        CNewTrigerDlg4 dlg(sys, channels(), 1000, 1);
        combo(dlg, CNewTrigerDlg::kObjectA)->setCurrentIndex(1);
        dlg.OnTriggerAObjectChanged();
        // Index 5 is DI3, so the picture shows a channel as trigger A beside a bit as trigger B.
        combo(dlg, CNewTrigerDlg::kObjectB)->setCurrentIndex(5);
        dlg.OnTriggerBObjectChanged();
        std::filesystem::create_directories(KESTRION_SCREENSHOT_DIR);
        // The size is fitted after the language is chosen and both objects are set, so the picture
        // and the text check see the final layout.
        dlg.adjustSize();
        const std::string name =
            std::string(KESTRION_SCREENSHOT_DIR) + "/scope4_trigger_" + language + ".png";
        EXPECT_TRUE(platform::ui::renderToPng(&dlg, name)) << name;
        expectTextsFit(&dlg, language);
        // The limits shown are the raw ones of the catalogue; the scale of 0.1 is not applied to
        // them.
        EXPECT_EQ(dlg.GetDlgItemText(CNewTrigerDlg::kRangeA),
                  FormatLangString("IDS_NewTrigerDlg_18", -60000, 60000));
    }
}

} // namespace
