#include "CVeltraneApp.h"

#include "CLogFile.h"

#include "platform/AppLocale.h"
#include "platform/IniProfile.h"
#include "platform/ProgramDir.h"
#include "platform/TextCodec.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QObject>
#include <QTranslator>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <string_view>

namespace {
std::atomic<CVeltraneApp*> g_app{nullptr};

struct LanguageChoice {
    const char* name;
    const char* file;
    int locale;
    const char* qtLocale; // Qt's own texts (dialog buttons) in this language
};
constexpr LanguageChoice kLanguages[] = {
    {"ChineseS", "Language/chinese_S.ini", platform::kLocaleChineseSimplified, "zh_CN"},
    {"ChineseT", "Language/chinese_T.ini", platform::kLocaleChineseTraditional, "zh_TW"},
    {"EnglishUS", "Language/english_US.ini", platform::kLocaleEnglishUS, "en"},
};

// Puts Qt's translations of its own texts (OK, Cancel, Retry, Yes, No) in the language; English
// needs none. Nothing to do before the application object exists.
void useQtTranslations(const char* qtLocale) {
    static QTranslator* translator = nullptr;
    if (!QCoreApplication::instance())
        return;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (std::string_view(qtLocale) == "en")
        return;
    auto* next = new QTranslator;
    if (next->load(QLocale(QString::fromLatin1(qtLocale)), "qtbase", "_",
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(next);
        translator = next;
    } else {
        theSysLog.Write("Qt's texts in %s are not installed: its buttons stay English", qtLocale);
        delete next;
    }
}
constexpr const char* kDefaultLanguage = "ChineseS";
// Where the driver offer remembers that the installer was started.
constexpr const char* kProgramKey = "Software\\Kestrion";
constexpr const char* kInstalledValue = "Installed";

// The driver and its installers exist for Windows 7 (6.1) only; this system is never that.
OsVersion thisSystem() {
    return {};
}

} // namespace

CVeltraneApp::CVeltraneApp() : m_osVersion(thisSystem) {
    // A second application object stays unregistered and refuses to start (InitInstance).
    CVeltraneApp* expected = nullptr;
    m_bRegistered = g_app.compare_exchange_strong(expected, this);
}

CVeltraneApp::~CVeltraneApp() {
    m_pMainWnd.reset(); // the windows go first, while they can still reach the application
    m_recentFiles.Save();
    CVeltraneApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CVeltraneApp* CVeltraneApp::Instance() {
    return g_app.load();
}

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
        name = platform::iniGetString(m_strSettingIni, "Setting", "Language", kDefaultLanguage, 999);
        if (name.empty())
            return;
    }
    auto choice = std::find_if(std::begin(kLanguages), std::end(kLanguages),
                               [&](const LanguageChoice& c) { return name == c.name; });
    if (choice == std::end(kLanguages)) {
        // Without a language there would be no texts and no database section: take the default.
        theSysLog.Write("Unknown language \"%s\" in setting.ini: %s is used", name.c_str(), kDefaultLanguage);
        name = kDefaultLanguage;
        choice = std::find_if(std::begin(kLanguages), std::end(kLanguages),
                              [&](const LanguageChoice& c) { return name == c.name; });
    }
    {
        std::lock_guard lock(m_langMutex);
        m_strLangFile = m_strAppDir + choice->file;
        platform::setAppLocale(choice->locale);
    }
    useQtTranslations(choice->qtLocale);
    std::string bytes;
    if (!platform::readFileBytes(m_strAppDir + choice->file, bytes))
        theSysLog.Write("Language file %s cannot be read: texts read \"Not found\"", choice->file);
    else if (platform::trimBlanks(bytes).empty())
        theSysLog.Write("Language file %s is empty: texts read \"Not found\"", choice->file);
    m_strLanguage = name;
    platform::iniWriteString(m_strSettingIni, "Setting", "Language", name);
    // Every window hears of it, open or hidden: a window with texts of its own takes them again
    // on QEvent::LanguageChange, so a window made later needs no step in the switch.
    if (QCoreApplication* qtApp = QCoreApplication::instance())
        QCoreApplication::postEvent(qtApp, new QEvent(QEvent::LanguageChange));
}

std::string CVeltraneApp::GetLangFile() const {
    std::lock_guard lock(m_langMutex);
    return m_strLangFile;
}

bool CVeltraneApp::InitInstance() {
    if (!m_bRegistered)
        return false; // another application object runs this program
    InitAppDir();

    theSysLog.Init("Kestrion_Sys.log");
    theSysLog.SetTimeStamp(1);
    theSysLog.SetEnabled(1);
    theSysLog.Write("Start Kestrion!");

    SelectLanguage("");
    OfferVirtualSerialDriver();

    if (!m_SysParam.Init())
        return false;
    m_recentFiles.Load();

    if (!m_createMainFrame)
        return false;
    m_pMainWnd = m_createMainFrame();
    return m_pMainWnd != nullptr;
}

void CVeltraneApp::OfferVirtualSerialDriver() {
    int installed = 0;
    if (platform::regReadInt(kProgramKey, kInstalledValue, installed) && installed == 1)
        return;
    const OsVersion os = m_osVersion ? m_osVersion() : OsVersion{};
    if (os.major != 6 || os.minor != 1)
        return;
    const std::string installer =
        m_strAppDir + "Virtual Serial/" + (os.wow64 ? "win7x64.exe" : "win7x86.exe");
    if (platform::messageBox("检测到您的系统为Win7，需要安装虚拟串口驱动\n是否立即安装?", "提示",
                             platform::MsgButtons::YesNo) != platform::MsgAnswer::Yes)
        return;
    // Remembered only once the installer really started, so a failed start asks again next time.
    if (platform::userInterface().shellOpen(installer))
        platform::regWriteInt(kProgramKey, kInstalledValue, 1);
}
