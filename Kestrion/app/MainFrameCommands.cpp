/*
 * Holds the main frame's commands as data: which are enabled or checked in a given state, and the
 * menu, toolbar, shortcut and translation tables. The command id ties them together, so the same
 * id finds its rule in UpdateRule, its place in MainMenu or ToolbarLayout, its key in Accelerators
 * and its text key in the language file. UpdateRule depends on nothing but its arguments. Each
 * table is a function-local static, built at the first call and handed out by constant reference,
 * so callers share one copy.
 */
#include "MainFrameCommands.h"

#include "platform/AppLocale.h"

namespace {

// With a start position of 0, rfind tries the match at the beginning only and does not search the
// rest of the text.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

// The result's first value says whether the command can be used, the second whether it shows as
// checked or pressed. Ids without a case and outside the axis range get a default-constructed
// CommandUpdate. Several rules look at the name of the open database, not at the connected drive,
// so they change when another database is opened.
CommandUpdate UpdateRule(int id, const FrameState& s) {
    switch (id) {
    case kCmdConnect:
    case kCmdUpgrade:
        return {!s.online, false};
    case kCmdEmergencyStop:
        // At hand whenever a drive is connected, a stream's too. The pressed button is the
        // memory of the stop.
        return {s.online || s.streaming, s.emergencyStopPressed};
    case kCmdDisconnect:
        // A stream's drive is connected too: disconnecting ends the capture first.
        return {s.online || s.streaming, false};
    case kCmdRealData:
    case kCmdFaultInfo:
    case kCmdSoftReset:
    case kCmdFaultReset:
    case kCmdIdentify:
    case kCmdDiDo:
        return {s.online, false};
    case kCmdRotaryWizard:
    case kCmdLineWizard:
        return {s.online && !s.multiAxis, false};
    case kCmdHoming:
        // Needs a single-axis drive online, and is withheld while a KX520D database is open.
        return {s.online && !s.multiAxis && !startsWith(s.dbFile, "KX520D"), false};
    case kCmdCorrect:
        // Depends on the database alone, so it is available without a drive.
        return {startsWith(s.dbFile, "KX590"), false};
    case kCmdTryRun:
        // Try run and jog shut each other out: this rule tests jogOpen and the jog rule tests
        // tryRunOpen. Change both together, or the two could be open at the same time.
        return {s.online && startsWith(s.dbFile, "KX590") && !s.jogOpen, false};
    case kCmdJog:
        return {s.online && !s.tryRunOpen, false};
    case kCmdObjectPage:
        return {s.objTableLoaded, false};
    case kCmdStyleA:
        // The four style rules compare the same string, so at most one of them is checked; a style
        // other than A to D leaves all four unchecked. The language rules below work the same way
        // with the locale.
        return {true, s.style == "A"};
    case kCmdStyleB:
        return {true, s.style == "B"};
    case kCmdStyleC:
        return {true, s.style == "C"};
    case kCmdStyleD:
        return {true, s.style == "D"};
    case kCmdChineseS:
        return {true, s.locale == platform::kLocaleChineseSimplified};
    case kCmdChineseT:
        return {true, s.locale == platform::kLocaleChineseTraditional};
    case kCmdEnglish:
        return {true, s.locale == platform::kLocaleEnglishUS};
    case kCmdViewToolbar:
        return {true, s.toolbarVisible};
    case kCmdViewStatusBar:
        return {true, s.statusBarVisible};
    case kCmdCascade:
    case kCmdTile:
    case kCmdArrange:
        return {s.pagesOpen, false};
    default:
        break;
    }
    // The range test and the subtraction rely on the axis ids being consecutive from kCmdAxis1 to
    // kCmdAxis6.
    if (id >= kCmdAxis1 && id <= kCmdAxis6) {
        const int k = id - kCmdAxis1;
        // On a multi-axis drive the first two axes are offered whatever the variant, the others up
        // to axisVariant. With axisVariant 4, k = 3 gives 4 >= 4 and is enabled, while k = 4 gives
        // 4 >= 5 and is not. curAxis counts from 0, like k.
        return {s.multiAxis && (k < 2 || s.axisVariant >= k + 1), s.multiAxis && s.curAxis == k};
    }
    return {};
}

// The shortcut after a tab or in brackets is only part of the label; the key itself is bound in
// Accelerators, so change both together. Some bound commands show no key here, such as
// kCmdSoftReset with Ctrl+R. The order of the popups matters too, because MenuTranslations and
// MenuTitleKey refer to them by position.
const std::vector<MenuPopupDef>& MainMenu() {
    static const std::vector<MenuPopupDef> menu = {
        {"开始(&B)",
         {{kCmdConnect, "连接串口(&C)\tCtrl+C"},
          {kCmdDisconnect, "断开连接(&D)\tCtrl+D"},
          {kCmdAppExit, "退出(&X)\tCtrl+Q"}}},
        {"参数管理(&M)",
         {{kCmdParaEdit, "参数编辑(&E)\tCtrl+E"},
          {kCmdOpenDatabase, "打开数据库(&V)\tCtrl+V"},
          {kCmdNewDatabase, "新建数据库(&C)\tCtrl+Alt+C"},
          {kCmdRestoreDatabase, "还原数据库到默认(&R)\tCtrl+Alt+R"},
          {kCmdObjectPage, "打开对象字典"},
          {kCmdUserLogin, "用户登陆"}}},
        {"设置(&S)",
         {{kCmdJog, "JOG(QIR)"},
          {kCmdIdentify, "辨识功能(QIR)"},
          {kCmdEmergencyStop, "紧急停机(&Emergency)"},
          {kCmdFaultReset, "故障复位"},
          {kCmdSoftReset, "驱动器软复位"},
          {kCmdFaultInfo, "故障信息"}}},
        {"示波器(&O)", {{kCmdScope, "六通道示波器(&S)\tF3"}, {kCmdScope4, "四通道示波器(&S)\tF9"}}},
        {"辅助功能(&U)",
         {{kCmdRealData, "实时数据显示"},
          {kCmdDiDo, "IO设置/监控"},
          {kCmdSearch, "功能码搜索"},
          {kCmdRotaryWizard, "旋转调试向导"},
          {kCmdHoming, "回零"}}},
        {"直驱功能(&F)",
         {{kCmdLineWizard, "直驱调试向导"}, {kCmdCorrect, "精度补偿"}, {kCmdTryRun, "精度补偿试运行"}}},
        {"查看(&V)", {{kCmdViewToolbar, "工具栏(&T)"}, {kCmdViewStatusBar, "状态栏(&S)"}}},
        {"窗口(&W)", {{kCmdCascade, "层叠(&C)"}, {kCmdTile, "平铺(&T)"}, {kCmdArrange, "排列图标(&A)"}}},
        {"语言(&L)", {{kCmdChineseS, "简体中文"}, {kCmdChineseT, "繁体中文"}, {kCmdEnglish, "英文"}}},
        {"界面风格",
         {{kCmdStyleA, "主题色(默认)"}, {kCmdStyleB, "风格1"}, {kCmdStyleC, "风格2"}, {kCmdStyleD, "风格3"}},
         "风格选择"},
        {"轴选择",
         {{kCmdAxis1, "1轴"},
          {kCmdAxis1 + 1, "2轴"},
          {kCmdAxis1 + 2, "3轴"},
          {kCmdAxis1 + 3, "4轴"},
          {kCmdAxis1 + 4, "5轴"},
          {kCmdAxis6, "6轴"}}},
        {"帮助(&H)",
         {{kCmdAbout, "关于 Kestrion(F4)"},
          {kCmdSoftwareManual, "调试软件手册(F2)"},
          {kCmdProductManual, "产品手册(F1)"}}},
        {"固件升级", {{kCmdUpgrade, "固件升级"}, {kCmdUpgradeGuide, "升级指南"}}},
    };
    return menu;
}

// The leading number is a popup's position, counted from 0: entry 5 has the title of MainMenu's
// sixth popup, given as fixed text because it has no key. A popup inserted or moved among the
// first nine therefore needs the numbers here adjusted. The items go by command id, not by
// position.
const std::vector<MenuTranslationDef>& MenuTranslations() {
    static const std::vector<MenuTranslationDef> table = {
        {0,
         "IDS_MENU_START",
         nullptr,
         {{kCmdConnect, "ID_COM_CONNECT"}, {kCmdDisconnect, "ID_COM_DISCONN"}, {kCmdAppExit, "ID_APP_EXIT"}}},
        {1,
         "IDS_MENU_EDIT",
         nullptr,
         {{kCmdParaEdit, "ID_PARA_EDIT"},
          {kCmdOpenDatabase, "ID_PARA_DISCONN_VIEW"},
          {kCmdNewDatabase, "ID_PARA_FUNCTION_ADD"},
          {kCmdRestoreDatabase, "ID_PARA_RESTORE_DB"},
          {kCmdRealData, "ID_PARA_REALDATA_DISPLAY"},
          {32852, "ID_PARA_REALDATA_Parameter"}}},
        {2,
         "IDS_MENU_SET",
         nullptr,
         {{32776, "ID_JOG"},
          {32777, "ID_INERTIAL_INDENTIFY"},
          {32778, "ID_POS_ADJUST"},
          {32779, "ID_50PINDIDO"},
          {32780, "ID_FREQ_TEST"},
          {kCmdSoftReset, "ID_SERVO_H0D00_RESET"},
          {32793, "ID_SERVO_SOFT_WARNING"},
          {32800, "ID_UVBALANCE"},
          {32799, "ID_MTSET"},
          {32802, "ID_NEWIDENTIFY"},
          {32807, "IDM_NEWMTSET"},
          {kCmdEmergencyStop, "ID_MAINRDY"}}},
        {3,
         "IDS_MENU_SCOPE",
         nullptr,
         {{kCmdWaveView, "ID_SCOPE"}, {kCmdScope, "IDM_NEWSCOPE"}, {kCmdScope4, "IDM_NEWSCOPE4"}}},
        {4,
         "IDS_MENU_USABILITY",
         nullptr,
         {{32813, "USABILITY_JOG"}, {32814, "USABILITY_ADJUST"}, {32815, "UASBILITY_MECHANICAL"}}},
        {5,
         nullptr,
         "直驱功能(&F)",
         {{kCmdViewToolbar, "ID_VIEW_TOOLBAR"}, {kCmdViewStatusBar, "ID_VIEW_STATUS_BAR"}}},
        {6,
         "IDS_MENU_VIEW",
         nullptr,
         {{kCmdCascade, "ID_WINDOW_CASCADE"},
          {kCmdTile, "ID_WINDOW_TILE_HORZ"},
          {kCmdArrange, "ID_WINDOW_ARRANGE"}}},
        {7,
         "IDS_MENU_WINDOW",
         nullptr,
         {{kCmdAbout, "ID_APP_ABOUT"},
          {kCmdSoftwareManual, "ID_SERVOINFORMATION"},
          {kCmdProductManual, "ID_SERVOONLINEHELP"}}},
        {8,
         "IDS_MENU_LANGUAGE",
         nullptr,
         {{kCmdChineseS, "ID_CHINESE_RPC"}, {kCmdChineseT, "ID_CHINESE_TW"}, {kCmdEnglish, "ID_ENGLISH_US"}}},
    };
    return table;
}

// For example, id 32776 gives "IDM_32776".
std::string MenuItemKey(int id) {
    return "IDM_" + std::to_string(id);
}

std::string MenuTitleKey(int position) {
    return "IDM_POPUP_" + std::to_string(position);
}

// LoadAxisText builds the same key by hand, so a change of this prefix has to be made there as
// well.
std::string CommandTextKey(int id) {
    return "IDS_MainFrmCmd_" + std::to_string(id);
}

const std::vector<AcceleratorDef>& Accelerators() {
    // Only the commands somebody handles; the table's other fifteen keys stay unbound.
    static const std::vector<AcceleratorDef> keys = {
        {kCmdConnect, "Ctrl+C"},
        {kCmdDisconnect, "Ctrl+D"},
        {kCmdAppExit, "Ctrl+Q"},
        {kCmdParaEdit, "Ctrl+E"},
        {kCmdOpenDatabase, "Ctrl+V"},
        {kCmdNewDatabase, "Ctrl+Alt+C"},
        {kCmdRestoreDatabase, "Ctrl+Alt+R"},
        {kCmdSoftReset, "Ctrl+R"},
        {kCmdScope, "F3"},
        {kCmdScope4, "F9"},
        {kCmdRealData, "Ctrl+Alt+D"},
        {kCmdSearch, "Ctrl+Alt+S"},
        {kCmdHoming, "Ctrl+Alt+F"},
        {kCmdCorrect, "Ctrl+Alt+X"},
        {kCmdTryRun, "Ctrl+Alt+T"},
        {kCmdAbout, "F4"},
        {kCmdSoftwareManual, "F2"},
        {kCmdProductManual, "F1"},
    };
    return keys;
}

// Sorted by key, not by id: Ctrl+1 opens with 2014 and Ctrl+3 has 2011. None of these keys occurs
// in Accelerators, so the two tables can be active together.
const std::vector<AcceleratorDef>& PageAccelerators() {
    static const std::vector<AcceleratorDef> keys = {
        {2014, "Ctrl+1"}, {2015, "Ctrl+2"}, {2011, "Ctrl+3"}, {2010, "Ctrl+4"},
        {2016, "Ctrl+5"}, {2017, "Ctrl+6"}, {2019, "Ctrl+7"}, {2013, "Ctrl+8"},
    };
    return keys;
}

// Separators stand only between groups, never at an end or side by side; keep it so when adding or
// removing a button.
const std::vector<int>& ToolbarLayout() {
    static const std::vector<int> layout = {
        kCmdConnect,       kCmdDisconnect,    kToolbarSeparator, kCmdParaEdit,      kCmdScope4,
        kToolbarSeparator, kCmdObjectPage,    kCmdRealData,      kToolbarSeparator, kCmdJog,
        kCmdIdentify,      kToolbarSeparator, kCmdFaultReset,    kCmdSoftReset,     kToolbarSeparator,
        kCmdEmergencyStop, kCmdFaultInfo,     kCmdSearch};
    return layout;
}

// Look entries up by id, as the order and content differ from ToolbarLayout: kCmdWaveView and
// kCmdScope have a tip here but no place in that layout. None of these keys is listed in
// kLangFormatKeys, so the texts take no arguments.
const std::vector<MenuKeyDef>& ToolbarTipKeys() {
    static const std::vector<MenuKeyDef> keys = {
        {kCmdConnect, "IDS_MainFrm_57"},
        {kCmdDisconnect, "IDS_MainFrm_58"},
        {kCmdParaEdit, "IDS_MainFrm_59"},
        {kCmdWaveView, "IDS_MainFrm_60"},
        {kCmdScope, "IDS_MainFrm_61"},
        {32776, "IDS_MainFrm_62"},
        {32777, "IDS_MainFrm_64"},
        {32802, "IDS_MainFrm_65"},
        {32778, "IDS_MainFrm_66"},
        {32779, "IDS_MainFrm_67"},
        {32800, "IDS_MainFrm_68"},
        {kCmdSoftReset, "IDS_MainFrm_69"},
        {kCmdSoftwareManual, "IDS_MainFrm_70"},
        {32793, "IDS_MainFrm_71"},
    };
    return keys;
}
