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
    // Parameter transfers
    {"IDS_DlgParamDownload_1", "d"},    // records
    {"IDS_DlgParamDownload_2", "ss"},   // code, name
    {"IDS_DlgParamDownload_3", "ss"},   // code, name
    {"IDS_DlgParamDownload_4", "sddd"}, // code, minimum, maximum, value
    {"IDS_DlgParamDownload_5", "ddd"},  // records, failures, out of range
    {"IDS_DlgParamDownload_6", "dd"},   // records, out of range
    {"IDS_DlgParamDownload_7", "dd"},   // records, failures
    {"IDS_DlgParamDownload_8", "d"},    // records
    {"IDS_DlgParamUpload_1", "d"},      // records
    {"IDS_DlgParamUpload_2", "ss"},     // code, name
    {"IDS_DlgParamUpload_3", "ss"},     // code, name
    {"IDS_DlgParamUpload_4", "dd"},     // records, failures
    {"IDS_DlgParamUpload_5", "d"},      // records
    {"IDS_ParaView_73", "sddd"},        // code, minimum, maximum, value
};
