#include "CVeltraneApp.h"

#include "platform/AppLocale.h"
#include "platform/IniProfile.h"
#include "platform/ProgramDir.h"

#include <atomic>
#include <cassert>

namespace {
std::atomic<CVeltraneApp*> g_app{nullptr};

struct LanguageChoice {
    const char* name;
    const char* file;
    int locale;
};
constexpr LanguageChoice kLanguages[] = {
    {"ChineseS", "Language/chinese_S.ini", platform::kLocaleChineseSimplified},
    {"ChineseT", "Language/chinese_T.ini", platform::kLocaleChineseTraditional},
    {"EnglishUS", "Language/english_US.ini", platform::kLocaleEnglishUS},
};
} // namespace

CVeltraneApp::CVeltraneApp() {
    CVeltraneApp* expected = nullptr;
    g_app.compare_exchange_strong(expected, this);
    assert(expected == nullptr && "only one application object may exist");
}

CVeltraneApp::~CVeltraneApp() {
    CVeltraneApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CVeltraneApp* CVeltraneApp::Instance() { return g_app.load(); }

CVeltraneApp& theApp() {
    CVeltraneApp* app = g_app.load();
    assert(app && "no application object");
    return *app;
}

void CVeltraneApp::InitAppDir() {
    m_strAppDir = platform::programDir();
    m_strSettingIni = m_strAppDir + "Language/setting.ini";
}

void CVeltraneApp::SelectLanguage(const std::string& requested) {
    std::string name = requested;
    if (name.empty()) {
        name = platform::iniGetString(m_strSettingIni, "Setting", "Language", "ChineseS", 999);
        if (name.empty())
            return;
    }
    for (const LanguageChoice& choice : kLanguages) {
        if (name == choice.name) {
            std::lock_guard lock(m_langMutex);
            m_strLangFile = m_strAppDir + choice.file;
            platform::setAppLocale(choice.locale);
        }
    }
    m_strLanguage = name;
    platform::iniWriteString(m_strSettingIni, "Setting", "Language", name);
}

std::string CVeltraneApp::GetLangFile() const {
    std::lock_guard lock(m_langMutex);
    return m_strLangFile;
}
