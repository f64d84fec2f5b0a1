/*
 * Checks the rules that enable and check the main window's commands, and the tables behind its
 * menu, toolbar and accelerators. Each rule case starts from one offline state, lets a small
 * function change it, and compares UpdateRule's answer for one command id with the expected pair
 * of flags. The table test then collects the menu's ids and uses them to prove that buttons and
 * accelerators refer to commands the menu has. No window is needed, because the rules work on a
 * plain FrameState.
 */
#include "MainFrameCommands.h"

#include "platform/AppLocale.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits, as GoogleTest demands.
struct RuleCase {
    const char* name;
    std::function<void(FrameState&)> state; // changes to an offline single-axis KX520B state
    int id;
    bool enabled;
    bool checked;
};

// Fields not set here keep FrameState's defaults, and some rows rest on them: ToolbarShown changes
// nothing and still expects a checked toolbar item, and NoStyleChecked expects that style A is not
// preset.
FrameState offline() {
    FrameState s;
    s.dbFile = "KX520B_Params.mdb";
    s.locale = platform::kLocaleChineseSimplified;
    return s;
}

void online(FrameState& s) {
    s.online = true;
}
// The variant goes into the database name as well, so 4 gives KX620B4_Params.mdb and the two stay
// in step. curAxis counts from 0: the row for axis 3 passes 2 and expects kCmdAxis1 + 2 to be
// checked.
void multiAxis(FrameState& s, int variant, int curAxis) {
    s.online = true;
    s.multiAxis = true;
    s.axisVariant = variant;
    s.curAxis = curAxis;
    s.dbFile = "KX620B" + std::to_string(variant) + "_Params.mdb";
}

class UpdateRules : public ::testing::TestWithParam<RuleCase> {};

// An empty function, written {} in the table, tests as false and leaves the offline state as it
// is. Calling it unchecked would throw std::bad_function_call. Both flags are compared together,
// so a row also states that a disabled command is not checked.
TEST_P(UpdateRules, EnableAndCheckCommandsFromTheState) {
    FrameState s = offline();
    if (GetParam().state)
        GetParam().state(s);
    const CommandUpdate expected{GetParam().enabled, GetParam().checked};
    EXPECT_EQ(UpdateRule(GetParam().id, s), expected);
}

// Makes a state change for a drive with the given database. The pointer is captured, not the text,
// so the name must outlive the test run, as the string literals in the table do. The deduced
// return type means the function has to be defined before the table uses it.
auto kx(const char* db, bool on = true) {
    return [db, on](FrameState& s) {
        s.dbFile = db;
        s.online = on;
    };
}

// Rows mostly come in pairs on both sides of a condition, so that a rule which ignores its state
// fails one of them. HomingShortName covers a database name too short to hold the letter that
// tells a KX520D apart: homing must stay enabled there. The axis rows test the limit itself, for
// example variant 3 enables axis 3 and not axis 4. The last argument turns each row's name into
// the test's suffix, so a failure is reported by name instead of by index.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateRules,
    ::testing::Values(
        // Offline-only commands.
        RuleCase{"ConnectOffline", {}, kCmdConnect, true, false},
        RuleCase{"ConnectOnline", online, kCmdConnect, false, false},
        RuleCase{"UpgradeOffline", {}, kCmdUpgrade, true, false},
        RuleCase{"UpgradeOnline", online, kCmdUpgrade, false, false},
        // Online-only commands.
        RuleCase{"DisconnectOffline", {}, kCmdDisconnect, false, false},
        RuleCase{"DisconnectOnline", online, kCmdDisconnect, true, false},
        RuleCase{"DisconnectWhileStreaming", [](FrameState& s) { s.streaming = true; }, kCmdDisconnect, true,
                 false},
        RuleCase{"RealDataOffline", {}, kCmdRealData, false, false},
        RuleCase{"FaultInfoOnline", online, kCmdFaultInfo, true, false},
        RuleCase{"SoftResetOffline", {}, kCmdSoftReset, false, false},
        RuleCase{"FaultResetOnline", online, kCmdFaultReset, true, false},
        RuleCase{"IdentifyOffline", {}, kCmdIdentify, false, false},
        RuleCase{"DiDoOnline", online, kCmdDiDo, true, false},
        RuleCase{"EmergencyStopPressed",
                 [](FrameState& s) {
                     s.online = true;
                     s.emergencyStopPressed = true;
                 },
                 kCmdEmergencyStop, true, true},
        RuleCase{"EmergencyStopOffline", {}, kCmdEmergencyStop, false, false},
        // A stream marks the link offline, but the drive is connected: the stop stays at hand.
        RuleCase{"EmergencyStopWhileStreaming", [](FrameState& s) { s.streaming = true; }, kCmdEmergencyStop, true,
                 false},
        RuleCase{"EmergencyStopPressedWhileStreaming",
                 [](FrameState& s) {
                     // online stays false here, as a stream leaves it, so this row fails if the
                     // stop looks at online alone. It also proves that the pressed state is still
                     // shown as a check mark meanwhile.
                     s.streaming = true;
                     s.emergencyStopPressed = true;
                 },
                 kCmdEmergencyStop, true, true},
        // Wizards and homing: single-axis drives only; no homing on a KX520D.
        RuleCase{"RotaryWizardSingleAxis", online, kCmdRotaryWizard, true, false},
        RuleCase{"RotaryWizardMultiAxis", [](FrameState& s) { multiAxis(s, 6, 0); }, kCmdRotaryWizard, false,
                 false},
        RuleCase{"LineWizardMultiAxis", [](FrameState& s) { multiAxis(s, 2, 0); }, kCmdLineWizard, false,
                 false},
        RuleCase{"HomingKX520B", online, kCmdHoming, true, false},
        RuleCase{"HomingKX520D", kx("KX520D_Params.mdb"), kCmdHoming, false, false},
        RuleCase{"HomingShortName", kx("KX52"), kCmdHoming, true, false},
        RuleCase{"HomingMultiAxis", [](FrameState& s) { multiAxis(s, 4, 0); }, kCmdHoming, false, false},
        // Compensation: KX590 databases; its trial run also online and while no JOG is open.
        RuleCase{"CorrectKX590Offline", kx("KX590A_Params.mdb", false), kCmdCorrect, true, false},
        RuleCase{"CorrectKX520", online, kCmdCorrect, false, false},
        RuleCase{"TryRunKX590", kx("KX590B_Params.mdb"), kCmdTryRun, true, false},
        RuleCase{"TryRunKX590Offline", kx("KX590B_Params.mdb", false), kCmdTryRun, false, false},
        RuleCase{"TryRunKX520", online, kCmdTryRun, false, false},
        RuleCase{"TryRunWhileJogOpen",
                 [](FrameState& s) {
                     // kx returns a function, which is called at once on this state. Database and
                     // link then allow the trial run, so the open JOG page is the one thing that
                     // can disable it.
                     kx("KX590B_Params.mdb")(s);
                     s.jogOpen = true;
                 },
                 kCmdTryRun, false, false},
        RuleCase{"JogOnline", online, kCmdJog, true, false},
        RuleCase{"JogOffline", {}, kCmdJog, false, false},
        RuleCase{"JogWhileTryRunOpen",
                 [](FrameState& s) {
                     // The counterpart of TryRunWhileJogOpen: the two pages exclude each other,
                     // and each direction has its own row.
                     s.online = true;
                     s.tryRunOpen = true;
                 },
                 kCmdJog, false, false},
        // The object page needs its table.
        RuleCase{"ObjectPageWithoutTable", online, kCmdObjectPage, false, false},
        RuleCase{"ObjectPageWithTable", [](FrameState& s) { s.objTableLoaded = true; }, kCmdObjectPage, true,
                 false},
        // Styles and languages: always enabled, the active one checked.
        RuleCase{"SearchAlways", {}, kCmdSearch, true, false},
        RuleCase{"StyleAChecked", [](FrameState& s) { s.style = "A"; }, kCmdStyleA, true, true},
        RuleCase{"StyleBNotCheckedForA", [](FrameState& s) { s.style = "A"; }, kCmdStyleB, true, false},
        RuleCase{"StyleCChecked", [](FrameState& s) { s.style = "C"; }, kCmdStyleC, true, true},
        RuleCase{"StyleDChecked", [](FrameState& s) { s.style = "D"; }, kCmdStyleD, true, true},
        RuleCase{"NoStyleChecked", {}, kCmdStyleA, true, false},
        RuleCase{"SimplifiedChecked", {}, kCmdChineseS, true, true},
        RuleCase{"TraditionalChecked", [](FrameState& s) { s.locale = platform::kLocaleChineseTraditional; },
                 kCmdChineseT, true, true},
        RuleCase{"EnglishChecked", [](FrameState& s) { s.locale = platform::kLocaleEnglishUS; }, kCmdEnglish,
                 true, true},
        RuleCase{"EnglishNotCheckedInChinese", {}, kCmdEnglish, true, false},
        // Axis items by variant: 1 and 2 on every multi-axis drive, k + 1 from variant k + 1.
        RuleCase{"Axis1SingleAxis", online, kCmdAxis1, false, false},
        RuleCase{"Axis1Multi", [](FrameState& s) { multiAxis(s, 2, 0); }, kCmdAxis1, true, true},
        RuleCase{"Axis2MultiVariant2", [](FrameState& s) { multiAxis(s, 2, 0); }, kCmdAxis1 + 1, true, false},
        RuleCase{"Axis3MultiVariant2", [](FrameState& s) { multiAxis(s, 2, 0); }, kCmdAxis1 + 2, false,
                 false},
        RuleCase{"Axis3MultiVariant3", [](FrameState& s) { multiAxis(s, 3, 2); }, kCmdAxis1 + 2, true, true},
        RuleCase{"Axis4MultiVariant3", [](FrameState& s) { multiAxis(s, 3, 0); }, kCmdAxis1 + 3, false,
                 false},
        RuleCase{"Axis5MultiVariant5", [](FrameState& s) { multiAxis(s, 5, 4); }, kCmdAxis1 + 4, true, true},
        RuleCase{"Axis6MultiVariant5", [](FrameState& s) { multiAxis(s, 5, 0); }, kCmdAxis6, false, false},
        RuleCase{"Axis6MultiVariant6", [](FrameState& s) { multiAxis(s, 6, 5); }, kCmdAxis6, true, true},
        RuleCase{"Axis2CurrentIsOne", [](FrameState& s) { multiAxis(s, 6, 1); }, kCmdAxis1 + 1, true, true},
        // Framework commands.
        RuleCase{"ToolbarShown", {}, kCmdViewToolbar, true, true},
        RuleCase{"StatusBarHidden", [](FrameState& s) { s.statusBarVisible = false; }, kCmdViewStatusBar,
                 true, false},
        RuleCase{"CascadeWithoutPages", {}, kCmdCascade, false, false},
        RuleCase{"TileWithPages", [](FrameState& s) { s.pagesOpen = true; }, kCmdTile, true, false},
        // Commands without a rule of their own.
        RuleCase{"ParaEditOffline", {}, kCmdParaEdit, true, false},
        RuleCase{"AboutOffline", {}, kCmdAbout, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The set of menu ids is filled first because the later loops look up in it. insert reports false
// for an id that is already there, which is how a command listed twice in the menu is found. The
// fixed counts make an added or dropped entry fail here, so they have to be changed together with
// the tables.
TEST(MainFrameTables, EveryMenuCommandIsOnceInTheMenuAndEveryButtonAndAcceleratorHasAnItem) {
    std::set<int> ids;
    for (const MenuPopupDef& popup : MainMenu())
        for (const MenuItemDef& item : popup.items)
            EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    EXPECT_EQ(MainMenu().size(), 13u);
    EXPECT_EQ(ids.size(), 48u);
    int buttons = 0;
    int separators = 0;
    for (int id : ToolbarLayout()) {
        // A separator is a marker in the list of ids and no command, so it is counted apart and
        // skipped before the lookup, which would fail for it.
        if (id == kToolbarSeparator) {
            ++separators;
            continue;
        }
        ++buttons;
        EXPECT_TRUE(ids.count(id)) << id;
    }
    EXPECT_EQ(buttons, 13);
    EXPECT_EQ(separators, 5);
    for (const AcceleratorDef& key : Accelerators())
        EXPECT_TRUE(ids.count(key.id)) << key.keys;
}

} // namespace
