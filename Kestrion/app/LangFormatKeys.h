#pragma once

// The language texts that are format strings, with the arguments their callers pass: one
// letter per argument, d an int, s a text, f a double, c a character. A test checks every
// language file against this table, so keep it in step with the callers.
struct LangFormatKey {
    const char* key;
    const char* args;
};

inline constexpr LangFormatKey kLangFormatKeys[] = {
    {"IDS_SysParam_3", "ddd"},           // port, baud, station
    {"IDS_SysParam_4", "d"},             // port
    {"IDS_SysParam_15", "sddd"},         // code, minimum, maximum, value
    {"IDS_SysParam_30", "s"},            // database file
    {"IDS_SysParam_31", "s"},            // database file name
    {"IDS_SysParam_32", "ss"},           // database file name, twice
    {"IDS_SysParam_33", "sss"},          // model, linked file, delivered file
    {"IDS_SysParam_34", "ss"},           // model, linked file
    {"IDS_SysParam_35", "ss"},           // table, one line per reason
    {"IDS_SysParam_39", "d"},            // rows not listed
    {"IDS_SysParam_40", "ss"},           // column, codes
    {"IDS_SysParam_41", "ss"},           // column, codes
    {"IDS_SysParam_42", "ss"},           // column, codes
    {"IDS_SysParam_43", "ss"},           // column, codes
    {"IDS_SysParam_44", "ss"},           // column, codes
    {"IDS_SysParam_45", "ss"},           // column, codes
    {"IDS_BaudAutoDetectDlg_4", "d"},    // port
    {"IDS_BaudAutoDetectDlg_6", "ds"},   // drives found (always 1), database file
    {"IDS_BaudAutoDetectDlg_7", "d"},    // port
    {"IDS_BaudAutoDetectDlg_8", "ddd"},  // port, baud, station
    {"IDS_BaudAutoDetectDlg_9", "ssdd"}, // ports, bauds, first and last station
    {"IDS_BaudAutoDetectDlg_10", "s"},   // ports
    {"IDS_MyListCtrl_1", "dd"},          // minimum, maximum
    {"IDS_DriveRefusal_4", "d"},         // drive error code
    {"IDS_DriveRefusal_5", "d"},         // drive error code
    {"IDS_DriveRefusal_6", "ssss"},      // what, value, reason, value the drive holds
    {"IDS_DriveRefusal_7", "sss"},       // what, value, reason
    {"IDS_MainFrm_2", "d"},              // function-code version
    {"IDS_MainFrm_301", "s"},            // drive model
    {"IDS_MainFrm_316", "d"},            // axis, from 1
    {"IDS_MainFrm_317", "d"},            // axis, from 1
    {"IDS_QirErrDlg_5", "d"},            // axis, from 1
    {"IDS_DlgCommSetting_301", "d"},     // port
    {"IDS_DlgCommSetting_302", "d"},     // port
    {"IDS_MainFrm_72", "d"},             // station
    {"IDS_MainFrm_73", "d"},             // FPGA version
    {"IDS_MainFrm_74", "s"},             // non-standard software number
    {"IDS_MainFrm_80", "d"},             // current axis, from 1
    {"IDS_MainFrm_15", "dd"},            // port, baud
    {"IDS_MainFrm_22", "s"},             // database file name
    {"IDS_MainFrm_36", "dd"},            // port, baud
    {"IDS_MainFrm_90", "s"},             // new database file name
    {"IDS_MainFrm_92", "ss"},            // file picked, data folder
    {"IDS_ParaView_13", "ss"},           // group number, group name
    {"IDS_ToolWindow_1", "sss"},         // field, smallest and largest value
    {"IDS_DlgRunJog_4", "d"},            // axis, from 1
    {"IDS_DlgRunJog_5", "d"},            // axis, from 1
    {"IDS_DlgRunJog_10", "d"},           // axis, from 1
    // Database editing
    {"IDS_ParaView_55", "s"},             // database file
    {"IDS_ParaView_58", "s"},             // code
    {"IDS_ParaView_59", "ss"},            // database file, code
    {"IDS_ParaView_76", "s"},             // group number
    {"IDS_ParaView_77", "ss"},            // database file, group number
    {"IDS_ParaView_331", "s"},            // database file of the new language
    {"IDS_ParaView_351", "ss"},           // model of the database, model of the drive
    {"IDS_ParaView_353", "s"},            // the codes not read
    {"IDS_DlgParamNewFunction_35", "d"},  // the code's minimum
    {"IDS_DlgParamNewFunction_37", "dd"}, // the code's maximum, the option's value
    // Scope acquisition and wave files
    {"IDS_NewScopeView_53", "d"},          // link error code
    {"IDS_NewScopeView_54", "d"},          // link error code
    {"IDS_NewScopeView_55", "d"},          // link error code
    {"IDS_NewScopeView_56", "d"},          // link error code
    {"IDS_NewScopeView_61", "d"},          // smallest stream period
    {"IDS_NewScopeView_80", "d"},          // wave file line 1: always 1
    {"IDS_NewScopeView_81", "d"},          // snapshot flag
    {"IDS_NewScopeView_82", "dddddddddd"}, // configuration words 0-9
    {"IDS_NewScopeView_83", "f"},          // milliseconds between samples
    {"IDS_NewScopeView_84", "f"},          // milliseconds per tick
    {"IDS_NewScopeView_85", "s"},          // capture time
    {"IDS_NewScopeView_87", "d"},          // parameter rows
    {"IDS_NewScopeView_88", "d"},          // sample rows
    {"IDS_NewScopeView_89", "ssssss"},     // six channel names
    {"IDS_NewScopeView_112", "d"},         // link error code
    {"IDS_NewScopeView_114", "d"},         // link error code
    {"IDS_NewScopeView_118", "s"},         // title of the page that samples
    {"IDS_NewScopeView_130", "s"},         // channel source name
    {"IDS_NewScopeView_131", "d"},         // baud-rate index
    {"IDS_NewScopeView_133", "d"},         // layout item
    {"IDS_NewScopeView_134", "s"},         // file
    {"IDS_NewScopeView_135", "s"},         // file
    {"IDS_NewScopeView_136", "ss"},        // date text, file
    {"IDS_NewScopeView_137", "ss"},        // file, reason
    {"IDS_WaveFile_1", "ssss"},            // four channel names
    {"IDS_WaveFile_2", "sd"},              // file, largest size in MB
    {"IDS_WaveFile_3", "ssd"},             // date text, file, line
    {"IDS_WaveFile_5", "s"},               // file
    // Commissioning wizard
    {"IDS_QirDisDlg_9", "ff"}, // resistance in ohm, inductance in mH
    {"IDS_QirDisDlg_10", "f"}, // largest inertia setting
    // Parameter transfers
    {"IDS_DlgParamDownload_1", "d"},     // records
    {"IDS_DlgParamDownload_2", "ss"},    // code, name
    {"IDS_DlgParamDownload_3", "ss"},    // code, name
    {"IDS_DlgParamDownload_4", "sddd"},  // code, minimum, maximum, value
    {"IDS_DlgParamDownload_5", "ddd"},   // records, failures, out of range
    {"IDS_DlgParamDownload_6", "dd"},    // records, out of range
    {"IDS_DlgParamDownload_7", "dd"},    // records, failures
    {"IDS_DlgParamDownload_8", "d"},     // records
    {"IDS_DlgParamUpload_1", "d"},       // records
    {"IDS_DlgParamUpload_2", "ss"},      // code, name
    {"IDS_DlgParamUpload_3", "ss"},      // code, name
    {"IDS_DlgParamUpload_4", "dd"},      // records, failures
    {"IDS_DlgParamUpload_5", "d"},       // records
    {"IDS_DlgParamUpload_11", "sssddd"}, // code, name, value, width, lowest, highest
    {"IDS_DlgParamUpload_12", "d"},      // records passed over
    {"IDS_ParaView_73", "sddd"},         // code, minimum, maximum, value
    {"IDS_DlgCorrect_21", "d"},          // correction value
    {"IDS_DlgUpdata_17", "d"},           // percent downloaded
    {"IDS_DlgUpdata_18", "d"},           // percent erased
    {"IDS_DlgUpdata_22", "ds"},          // target, message
    {"IDS_DlgUpdata_23", "d"},           // error code
    {"IDS_DlgUpdata_25", "ss"},          // the file's ranges, the device's ranges
    {"IDS_DlgUpdata_26", "ds"},          // bytes left out, their ranges
    {"IDS_DlgUpdata_27", "d"},           // the target without an image
    // Scope dialogs
    {"IDS_NewTrigerDlg_2", "d"},   // input number
    {"IDS_NewTrigerDlg_3", "d"},   // output number
    {"IDS_NewTrigerDlg_18", "dd"}, // range low, range high of trigger A's object
    {"IDS_NewTrigerDlg_19", "f"},  // its unit factor
    {"IDS_NewTrigerDlg_30", "dd"}, // the same of trigger B's object
    {"IDS_NewTrigerDlg_31", "f"},
    {"IDS_DISelecDlg_6", "d"}, // input number
    {"IDS_DOSelecDlg_6", "d"}, // output number
    {"IDS_OBJSET_1", "d"},     // link error code
    {"IDS_OBJSET_2", "d"},     // link error code
    // Wave viewer trigger dialog: a channel's level range and unit factor, for A and B at the
    // opening and after a change of object
    {"IDS_ScopeTrigerDlg_9", "dd"},
    {"IDS_ScopeTrigerDlg_10", "f"},
    {"IDS_ScopeTrigerDlg_19", "dd"},
    {"IDS_ScopeTrigerDlg_20", "f"},
    {"IDS_ScopeTrigerDlg_34", "dd"},
    {"IDS_ScopeTrigerDlg_35", "f"},
    {"IDS_ScopeTrigerDlg_48", "dd"},
    {"IDS_ScopeTrigerDlg_49", "f"},
    // Wizard identification pages
    {"IDS_AjustSecond_4", "f"},   // identified load mass ratio
    {"IDS_AjustSecond_8", "f"},   // largest ratio
    {"IDS_NewScopeView_33", "f"}, // drive tick in microseconds
    // Recipes
    {"IDS_ParaView_85", "s"}, // recipe file path
    // Damaged files
    {"IDS_FileDamaged_1", "sd"},   // file, line
    {"IDS_FileDamaged_2", "sd"},   // file, largest size in MB
    {"IDS_FileDamaged_4", "s"},    // recipe file
    {"IDS_FileDamaged_5", "sds"},  // file, line, reason
    {"IDS_FileDamaged_6", "sss"},  // code, database, value
    {"IDS_FileDamaged_7", "sssd"}, // recipe file, database, first code, its line
    // Tuning pages
    {"IDS_AjustFourth_6", "d"},   // percent of a gain step
    {"IDS_AjustFourth_7", "d"},   // percent of a gain step
    {"IDS_AjustFourth_10", "sd"}, // code, the gain's maximum
    {"IDS_AjustFivth_2", "ss"},   // code, name of the parameter not read
    // Wave viewer page and plot
    {"IDS_WaveView_35", "f"},   // drive period unit in microseconds
    {"IDS_VirtualScope_1", ""}, // readout time, a format without arguments
    {"IDS_VirtualScope_2", ""}, // zoomed readout time, a format without arguments
    // Wave viewer recording
    {"IDS_WaveView_25", "d"}, // link error code
    {"IDS_WaveView_27", "d"}, // link error code
    // Wave viewer files
    {"IDS_WaveView_42", "s"},          // recording time
    {"IDS_WaveView_44", "d"},          // parameter lines
    {"IDS_WaveView_45", "s"},          // base unit in ms, printed
    {"IDS_WaveView_46", "s"},          // time per point in ms, printed
    {"IDS_WaveView_47", "d"},          // points
    {"IDS_WaveRecordingFile_1", "sd"}, // file, largest size in MB
    {"IDS_WaveRecordingFile_2", "s"},  // file
    {"IDS_WaveRecordingFile_3", "s"},  // file
    {"IDS_WaveRecordingFile_4", "s"},  // file
    // Hyperlink
    {"IDS_HyperLink_15", "d"}, // the launch result
};

// The language texts that are strftime-style date formats, not printf formats.
inline constexpr const char* kLangDateFormatKeys[] = {
    "IDS_NewScopeView_86", // capture time of a wave file
    "IDS_WaveView_43",     // recording time of a wave viewer file
};
