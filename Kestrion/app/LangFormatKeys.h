#pragma once

// The language texts that are format strings, with the arguments their callers pass: one
// letter per argument, d an int, s a text, f a double, c a character. A test checks every
// language file against this table, so keep it in step with the callers.
struct LangFormatKey {
    const char* key;
    const char* args;
};

inline constexpr LangFormatKey kLangFormatKeys[] = {
    {"IDS_SysParam_3", "ddd"},          // port, baud, station
    {"IDS_SysParam_4", "d"},            // port
    {"IDS_SysParam_15", "sddd"},        // code, minimum, maximum, value
    {"IDS_SysParam_30", "s"},           // database file
    {"IDS_SysParam_31", "s"},           // database file name
    {"IDS_SysParam_32", "ss"},          // database file name, twice
    {"IDS_BaudAutoDetectDlg_4", "d"},   // port
    {"IDS_BaudAutoDetectDlg_6", "ds"},  // drives found (always 1), database file
    {"IDS_BaudAutoDetectDlg_7", "d"},   // port
    {"IDS_BaudAutoDetectDlg_8", "ddd"}, // port, baud, station
    {"IDS_MyListCtrl_1", "dd"},         // minimum, maximum
    {"IDS_MainFrm_2", "d"},             // function-code version
    {"IDS_MainFrm_72", "d"},            // station
    {"IDS_MainFrm_73", "d"},            // FPGA version
    {"IDS_MainFrm_74", "s"},            // non-standard software number
    {"IDS_MainFrm_80", "d"},            // current axis, from 1
    {"IDS_MainFrm_15", "dd"},           // port, baud
    {"IDS_MainFrm_22", "s"},            // database file name
    {"IDS_MainFrm_36", "dd"},           // port, baud
    {"IDS_MainFrm_90", "s"},            // new database file name
    {"IDS_ParaView_13", "ss"},          // group number, group name
    {"IDS_ToolWindow_1", "sss"},        // field, smallest and largest value
    {"IDS_DlgRunJog_4", "d"},           // axis, from 1
    {"IDS_DlgRunJog_5", "d"},           // axis, from 1
    {"IDS_DlgRunJog_10", "d"},          // axis, from 1
    {"IDS_DlgUpdata_17", "d"},          // percent downloaded
    {"IDS_DlgUpdata_18", "d"},          // percent erased
    {"IDS_DlgUpdata_22", "ds"},         // target, message
    {"IDS_DlgUpdata_23", "d"},          // error code
};
