#pragma once

#include "CSysParam.h"

#include <mutex>
#include <string>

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

    // Program folder and the language choice file within it.
    void InitAppDir();

    // Chooses the language by name ("ChineseS", "ChineseT", "EnglishUS"); an empty name reads
    // the choice from Language/setting.ini. The name is written back to that file.
    void SelectLanguage(const std::string& name);

    // The active language file (empty until a language is chosen); safe from any thread.
    std::string GetLangFile() const;

    std::string m_strSettingIni;
    std::string m_strAppDir;
    std::string m_strLanguage;
    CSysParam m_SysParam;

private:
    mutable std::mutex m_langMutex;
    std::string m_strLangFile;
};

// The one application object.
CVeltraneApp& theApp();
