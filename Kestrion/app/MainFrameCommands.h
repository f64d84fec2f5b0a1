#pragma once

#include <string>
#include <vector>

// The main frame's commands: their ids, the menu and toolbar they sit in, their keys in the
// language files and the one rule that enables and checks them. No widgets here: the frame
// builds its menu, toolbar and shortcuts from these tables, and tests check the rules as a
// table of states.

// ---- command ids ----
constexpr int kCmdConnect = 32771;
constexpr int kCmdDisconnect = 32772;
constexpr int kCmdParaEdit = 32773;
constexpr int kCmdOpenDatabase = 32774;
constexpr int kCmdWaveView = 32781;
constexpr int kCmdNewDatabase = 32783;
constexpr int kCmdRestoreDatabase = 32784;
constexpr int kCmdSoftwareManual = 32785;
constexpr int kCmdSoftReset = 32786;
constexpr int kCmdFaultReset = 32787;
constexpr int kCmdRealData = 32795;
constexpr int kCmdProductManual = 32797;
constexpr int kCmdScope = 32798;
constexpr int kCmdChineseS = 32808;
constexpr int kCmdChineseT = 32809;
constexpr int kCmdEnglish = 32811;
constexpr int kCmdEmergencyStop = 32816;
constexpr int kCmdJog = 32819;
constexpr int kCmdIdentify = 32823;
constexpr int kCmdUserLogin = 32831;
constexpr int kCmdObjectPage = 32833;
constexpr int kCmdAxis1 = 32845; // to 32850 for axis 6
constexpr int kCmdAxis6 = 32850;
constexpr int kCmdCorrect = 32856;
constexpr int kCmdTryRun = 32858;
constexpr int kCmdHoming = 32860;
constexpr int kCmdFaultInfo = 32866;
constexpr int kCmdSearch = 32889;
constexpr int kCmdStyleB = 32897;
constexpr int kCmdStyleA = 32898;
constexpr int kCmdStyleC = 32899;
constexpr int kCmdStyleD = 32900;
constexpr int kCmdScope4 = 32905;
constexpr int kCmdLineWizard = 32908;
constexpr int kCmdRotaryWizard = 32921;
constexpr int kCmdDiDo = 32923;
constexpr int kCmdUpgrade = 32926;
constexpr int kCmdUpgradeGuide = 32929;
constexpr int kCmdArrange = 57649;
constexpr int kCmdCascade = 57650;
constexpr int kCmdTile = 57651;
constexpr int kCmdAbout = 57664;
constexpr int kCmdAppExit = 57665;
constexpr int kCmdViewToolbar = 59392;
constexpr int kCmdViewStatusBar = 59393;

// ---- enabling and checking ----

// What the rules look at.
struct FrameState {
    bool online = false;
    // A scope streams: the link counts as offline, but the drive is connected.
    bool streaming = false;
    bool multiAxis = false;
    std::string dbFile; // current database file name
    bool objTableLoaded = false;
    int axisVariant = 0;
    int curAxis = 0;         // 0 to 5
    std::string style;       // list colour style letter
    int locale = 0;          // the thread locale (2052, 1028, 1033)
    bool jogOpen = false;    // the JOG tool exists and is visible
    bool tryRunOpen = false; // the trial-run tool exists and is visible
    bool emergencyStopPressed = false;
    bool toolbarVisible = true;
    bool statusBarVisible = true;
    bool pagesOpen = false; // some page is open (cascade, tile, arrange)
    bool operator==(const FrameState&) const = default;
};

struct CommandUpdate {
    bool enabled = true;
    bool checked = false;
    bool operator==(const CommandUpdate&) const = default;
};

// Enabled and checked state of a command in a state. Commands without a rule of their own are
// enabled and unchecked.
CommandUpdate UpdateRule(int id, const FrameState& state);

// ---- the menu ----

struct MenuItemDef {
    int id;
    const char* text; // the resource text, Simplified Chinese
};

struct MenuPopupDef {
    const char* title;              // the resource title
    std::vector<MenuItemDef> items; // the items of the drop-down
    const char* subTitle = nullptr; // when set, the items sit in a sub-menu of this title
};

// The thirteen drop-downs, left to right.
const std::vector<MenuPopupDef>& MainMenu();
// The axis drop-down: opening it reads the drive before its items are enabled.
constexpr int kAxisMenuPosition = 10;

// The keys TranslateMenu applies: per top-level position, its title key and the items looked
// up inside that drop-down only.
struct MenuKeyDef {
    int id;
    const char* key;
};
struct MenuTranslationDef {
    int position;
    const char* titleKey; // null: the literal title below
    const char* literalTitle;
    std::vector<MenuKeyDef> items;
};
const std::vector<MenuTranslationDef>& MenuTranslations();

// Our own MENU keys for everything the table above leaves in Simplified Chinese: items
// "IDM_<id>", drop-down titles "IDM_POPUP_<position>", the style sub-menu "IDM_POPUP_9_SUB".
std::string MenuItemKey(int id);
std::string MenuTitleKey(int position);
constexpr const char* kStyleSubMenuKey = "IDM_POPUP_9_SUB";

// The String key of a command's prompt (status bar) and tip (toolbar), "prompt\ntip".
std::string CommandTextKey(int id);

// ---- accelerators ----

struct AcceleratorDef {
    int id;
    const char* keys; // as the key-sequence parser reads them, "Ctrl+Alt+C"
};
const std::vector<AcceleratorDef>& Accelerators();
// Ctrl+1 to Ctrl+8: page commands, handled by the active page.
const std::vector<AcceleratorDef>& PageAccelerators();

// ---- the toolbar ----

constexpr int kToolbarSeparator = 0;
// Button ids left to right, separators as kToolbarSeparator.
const std::vector<int>& ToolbarLayout();
// Tips with a key of the language file's String section; buttons not listed take the tip part
// of CommandTextKey.
const std::vector<MenuKeyDef>& ToolbarTipKeys();
