#pragma once

#include "CSysParam.h"
#include "RecentFileList.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QObject;

// The title of the main window.
inline constexpr const char* kAppTitle = "Kestrion 4.11";

// What the driver offer needs to know about the operating system.
struct OsVersion {
    int major = 0;
    int minor = 0;
    bool wow64 = false; // a 32-bit process on a 64-bit system
};

// The application object: the program folder, the language choice and the one shared state.
// Exactly one exists while the program runs; the language lookups and every window reach it
// through Instance().
class CVeltraneApp {
public:
    CVeltraneApp();
    virtual ~CVeltraneApp();
    CVeltraneApp(const CVeltraneApp&) = delete;
    CVeltraneApp& operator=(const CVeltraneApp&) = delete;

    static CVeltraneApp* Instance();

    // Start-up: program folder, system log, language, driver offer, shared state, main window.
    // False ends the program before any window is shown; always false for an application
    // object made while another one exists.
    bool InitInstance();

    // Offers to install the virtual serial port driver on Windows 7 until the user let the
    // installer start once. Never asks on any other system.
    void OfferVirtualSerialDriver();

    // Shows the about box modally (defined with the about box, in the window library).
    void OnAppAbout();

    // Program folder and the language choice file within it.
    void InitAppDir();

    // Chooses the language by name ("ChineseS", "ChineseT", "EnglishUS"); an empty name reads
    // the choice from Language/setting.ini. An unknown name is logged and Simplified Chinese
    // taken instead. The name in force is written back to that file.
    void SelectLanguage(const std::string& name);

    // The active language file (empty until a language is chosen); safe from any thread.
    std::string GetLangFile() const;

    std::string m_strSettingIni;
    std::string m_strAppDir;
    std::string m_strLanguage;
    CSysParam m_SysParam;
    RecentFileList m_recentFiles;

    // This library has no widgets: the program installs how the main window is made (created,
    // shown maximised, titled; null when that failed) and the tests replace the system check.
    std::function<std::unique_ptr<QObject>()> m_createMainFrame;
    std::function<OsVersion()> m_osVersion;

    // The main window; it goes before m_SysParam, which its windows use.
    std::unique_ptr<QObject> m_pMainWnd;

private:
    bool m_bRegistered = false;
    mutable std::mutex m_langMutex;
    std::string m_strLangFile;
};

// The one application object.
CVeltraneApp& theApp();
