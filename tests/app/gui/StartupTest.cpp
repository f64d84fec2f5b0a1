#include "ScopedEnv.h"
#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"

#include "CDlgSearch.h"
#include "CLogFile.h"
#include "CMainFrame.h"
#include "CVeltraneApp.h"

#include "platform/Registry.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using platform::MsgAnswer;

namespace {

// Fills a program folder as the build delivers it: databases, language files, settings. The
// settings name COM42, where no device is.
void stageProgramFolder(const std::string& dir) {
    fs::create_directories(dir + "data");
    for (const auto& f : fs::directory_iterator(KESTRION_DATA_DIR))
        fs::copy_file(f.path(), dir + "data/" + f.path().filename().string());
    fs::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language", dir + "Language");
    std::string config = readWholeFile(std::string(KESTRION_SOURCE_DIR) + "/appdir/config.ini");
    config.replace(config.find("ComNum=1"), 8, "ComNum=42");
    // Left out so that the program has to write it back at exit.
    config.erase(config.find("Protocol=8-N-2\n"), 15);
    writeWholeFile(dir + "config.ini", config);
    writeWholeFile(dir + "ports.ini", "[SerialComm]\n");
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override { stageProgramFolder(program.path()); }

    // Makes the main window as the program does, counting the windows made.
    void countFrames(CVeltraneApp& app) {
        app.m_createMainFrame = [this] {
            ++frames;
            return CreateMainFrame();
        };
    }

    TempProgramDir program;
    int frames = 0;
    ScopedEnv portMap{"KESTRION_COMMAP", program.path() + "ports.ini"};
    TempDir userConfig;
    ScopedEnv registry{"XDG_CONFIG_HOME", userConfig.path()};
    ScopedScriptedUi ui;
};

TEST_F(Startup, StartsOfflineToTheMaximisedMainWindowAndWritesTheSettingsAtExit) {
    {
        CVeltraneApp app;
        app.m_createMainFrame = CreateMainFrame;
        ASSERT_TRUE(app.InitInstance());
        auto* frame = MainFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->isMaximized());
        EXPECT_EQ(frame->windowTitle().toStdString(), "Kestrion 4.11");
        EXPECT_EQ(app.m_SysParam.m_bOnline, 0);
        EXPECT_EQ(app.GetLangFile(), program.path() + "Language/chinese_S.ini");
        EXPECT_TRUE(ui->calls().empty());
        app.m_SysParam.m_nBaud = 19200;
    }
    const std::string config = program.read("config.ini");
    EXPECT_NE(config.find("ComNum=42"), std::string::npos);
    EXPECT_NE(config.find("ComBaud=19200"), std::string::npos);
    EXPECT_NE(config.find("Protocol=8-N-2"), std::string::npos);
    EXPECT_NE(program.read("Kestrion_Sys.log").find(" : Start Kestrion!\n"), std::string::npos);
}

TEST_F(Startup, ASecondApplicationObjectRefusesToStart) {
    CVeltraneApp app;
    CVeltraneApp second;
    countFrames(second);
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(CVeltraneApp::Instance(), &app);
    second.m_SysParam.m_Config.SetPath(""); // it never loaded settings: nothing to write back
}

TEST_F(Startup, ClosingTheMainWindowWithADesktopToolOpenEndsTheProgramAndKeepsTheRecentFiles) {
    const char* recent = "Software\\Local AppWizard-Generated Applications\\Kestrion\\Recent File List";
    ASSERT_TRUE(platform::regWriteString(recent, "File1", "/tmp/a.txt"));
    {
        CVeltraneApp app;
        app.m_createMainFrame = CreateMainFrame;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.m_recentFiles.Files()[0], "/tmp/a.txt");
        CMainFrame* frame = MainFrame();
        frame->OnCommand(kCmdSearch);
        ASSERT_NE(frame->m_pSearchDlg, nullptr);
        EXPECT_EQ(frame->m_pSearchDlg->parentWidget(), frame);
        EXPECT_TRUE(frame->m_pSearchDlg->isVisible());
        // The main loop ends although a tool stays open (the watchdog fails it if not).
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
        EXPECT_EQ(QApplication::exec(), 0);
        app.m_SysParam.m_nBaud = 38400;
        platform::regWriteString(recent, "File1", "changed by another program");
    }
    EXPECT_NE(program.read("config.ini").find("ComBaud=38400"), std::string::npos);
    EXPECT_EQ(platform::regReadString(recent, "File1", ""), "/tmp/a.txt");
}

struct FailedStartCase {
    const char* name;
    const char* databaseContent; // null: the file is missing and no other is chosen
    const char* box;
    const char* logLine;
};

class FailedStart : public Startup, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStart, EndsBeforeAnyWindowAfterTheStartLine) {
    std::string config = program.read("config.ini");
    const std::string dsn = "DSN=KX520A_Params.mdb";
    config.replace(config.find(dsn), dsn.size(), "DSN=Broken_Params.mdb");
    program.write("config.ini", config);
    if (GetParam().databaseContent) {
        program.write("data/Broken_Params.mdb", GetParam().databaseContent);
    }

    CVeltraneApp app;
    countFrames(app);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_NE(program.read("Kestrion_Sys.log").find("Start Kestrion!"), std::string::npos);
    const auto boxes = ui->boxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find(GetParam().box), std::string::npos) << boxes.back();
    if (GetParam().logLine) {
        EXPECT_NE(program.read("Kestrion.log").find(GetParam().logLine), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Database, FailedStart,
    ::testing::Values(FailedStartCase{"NoneChosen", nullptr, "未选择参数数据库", nullptr},
                      FailedStartCase{"Unreadable", "not a database",
                                      "Broken_Params.mdb：文件不存在，或不是本程序的数据库文件",
                                      "Init Database Connection failed."}),
    [](const auto& info) { return std::string(info.param.name); });

struct BackupCase {
    const char* name;
    const char* damage; // what the current database holds instead
    MsgAnswer answer;
};

class DamagedDatabase : public Startup, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(DamagedDatabase, OffersItsBackupAndStartsOnItWhenTheUserAgrees) {
    const BackupCase& c = GetParam();
    program.write("data/KX520A_Params.mdb", c.damage);
    ui->answerBoxes({MsgAnswer::Ok, c.answer}); // the failure first, then the question
    CVeltraneApp app;
    app.m_createMainFrame = CreateMainFrame;
    const bool started = app.InitInstance();
    const auto boxes = ui->boxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("参数数据库 KX520A_Params.mdb 无法使用"), std::string::npos) << boxes.back();
    EXPECT_EQ(started, c.answer == MsgAnswer::Yes);
    if (started) {
        EXPECT_FALSE(app.m_SysParam.m_ParamList.empty());
        EXPECT_EQ(program.read("data/KX520A_Params.mdb"), program.read("data/KX520A_Params.mdb.bak"));
        EXPECT_EQ(program.read("data/KX520A_Params.mdb.broken"), c.damage);
    } else {
        EXPECT_EQ(program.read("data/KX520A_Params.mdb"), c.damage); // nothing touched
    }
}

INSTANTIATE_TEST_SUITE_P(
    Database, DamagedDatabase,
    ::testing::Values(BackupCase{"EmptyFileRestored", "", MsgAnswer::Yes},
                      BackupCase{"NotADatabaseRestored", "not a database", MsgAnswer::Yes},
                      BackupCase{"Declined", "not a database", MsgAnswer::No}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the driver offer ----

constexpr const char* kQuestion = "检测到您的系统为Win7，需要安装虚拟串口驱动\n是否立即安装?";

struct OfferCase {
    const char* name;
    std::optional<int> installed; // the stored value before the start
    std::optional<OsVersion> os;  // none: the program asks this system itself
    MsgAnswer answer;
    bool shellStarts;
    const char* installer; // null: nothing is started
    bool stored;           // Installed = 1 afterwards
};

class DriverOffer : public Startup, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(DriverOffer, AsksOnWindows7UntilTheInstallerWasStarted) {
    const OfferCase& c = GetParam();
    if (c.installed) {
        ASSERT_TRUE(platform::regWriteInt("Software\\Kestrion", "Installed", *c.installed));
    }
    ui->answerBoxes({c.answer});
    ui->shellResult(c.shellStarts);

    CVeltraneApp app;
    app.InitAppDir();
    if (c.os)
        app.m_osVersion = [&] { return *c.os; };
    app.OfferVirtualSerialDriver();

    const auto calls = ui->calls();
    const bool asked = !calls.empty();
    EXPECT_EQ(asked, c.os && c.os->major == 6 && c.os->minor == 1 && c.installed != 1);
    if (asked) {
        EXPECT_EQ(calls[0].kind, "box");
        EXPECT_EQ(calls[0].text, kQuestion);
        EXPECT_EQ(calls[0].caption, "提示");
        EXPECT_EQ(calls[0].buttons, platform::MsgButtons::YesNo);
    }
    if (c.installer) {
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].kind, "shell");
        EXPECT_EQ(calls[1].text, program.path() + "Virtual Serial/" + c.installer);
    } else {
        EXPECT_LE(calls.size(), 1u);
    }
    int value = 0;
    const bool present = platform::regReadInt("Software\\Kestrion", "Installed", value);
    EXPECT_EQ(present && value == 1, c.stored);
    if (!c.stored && !c.installed) {
        EXPECT_FALSE(present);
    }
}

constexpr OsVersion kWin7x64{6, 1, true};
constexpr OsVersion kWin7x86{6, 1, false};

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverOffer,
    ::testing::Values(
        OfferCase{"Win7x64Yes", {}, kWin7x64, MsgAnswer::Yes, true, "win7x64.exe", true},
        OfferCase{"Win7x86Yes", {}, kWin7x86, MsgAnswer::Yes, true, "win7x86.exe", true},
        OfferCase{"Win7No", {}, kWin7x64, MsgAnswer::No, true, nullptr, false},
        OfferCase{"Win7InstallerDidNotStart", {}, kWin7x86, MsgAnswer::Yes, false, "win7x86.exe", false},
        OfferCase{"Win7AlreadyInstalled", 1, kWin7x64, MsgAnswer::Yes, true, nullptr, true},
        OfferCase{"Win7StoredZero", 0, kWin7x64, MsgAnswer::Yes, true, "win7x64.exe", true},
        OfferCase{"Windows8", {}, OsVersion{6, 2, true}, MsgAnswer::Yes, true, nullptr, false},
        OfferCase{"Vista", {}, OsVersion{6, 0, false}, MsgAnswer::Yes, true, nullptr, false},
        OfferCase{"UnknownVersion", {}, OsVersion{}, MsgAnswer::Yes, true, nullptr, false},
        OfferCase{"ThisSystem", {}, std::nullopt, MsgAnswer::Yes, true, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the running program ----

// The built program in a program folder of its own (readlink of /proc/self/exe decides where the
// program looks for its files, so the executable itself must be there, not a symbolic link).
void placeProgram(const std::string& dir) {
    const fs::path built(KESTRION_PROGRAM);
    std::error_code ec;
    fs::create_hard_link(built, dir + "Kestrion", ec);
    if (ec)
        fs::copy_file(built, dir + "Kestrion");
    for (const auto& f : fs::directory_iterator(built.parent_path()))
        if (f.path().filename().string().find(".so") != std::string::npos)
            fs::create_symlink(f.path(), dir + f.path().filename().string());
}

// True when the program's main thread sleeps in its event loop, waiting for the user (its main
// window, or a question of the start-up). Where the kernel does not tell, it is assumed after a
// while.
bool waitsForTheUser(pid_t pid, int& samples) {
    const std::string wchan = readWholeFile("/proc/" + std::to_string(pid) + "/wchan");
    const bool known = !wchan.empty() && wchan != "0";
    samples = known && wchan.find("poll") == std::string::npos ? 0 : samples + 1;
    return samples >= (known ? 5 : 50);
}

// Starts the program staged in dir, waits for its start line (and, with waitForUser, until it
// waits for the user), sends the signal and waits for the end. Fails the test when the program
// ends before the signal or is still running 20 s later; otherwise the program's exit status.
// fileSizeLimit, when given, is the program's limit on the size of a file it writes (ulimit -f),
// with SIGXFSZ at its default action as a shell would leave it.
std::optional<int> runUntilSignal(const std::string& dir, int signal, bool waitForUser,
                                  const std::vector<std::string>& extraEnv = {},
                                  std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    using namespace std::chrono_literals;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("KESTRION_COMMAP=" + dir + "ports.ini");
    env.push_back("XDG_CONFIG_HOME=" + dir);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = dir + "Kestrion";
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = dir + "output.txt";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    if (fileSizeLimit) {
        const rlimit limit{*fileSizeLimit, oldLimit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit); // the child takes it along; ours is put back at once
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    if (fileSizeLimit)
        setrlimit(RLIMIT_FSIZE, &oldLimit);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return std::nullopt;
    }

    // The start line is written once the program listens for the signal; from then on it must
    // leave through its normal shut-down, whatever it is doing when the signal comes.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int status = 0;
    bool exited = false;
    int samples = 0;
    while (!exited && std::chrono::steady_clock::now() < deadline) {
        if (readWholeFile(dir + "Kestrion_Sys.log").find("Start Kestrion!") != std::string::npos &&
            (!waitForUser || waitsForTheUser(pid, samples)))
            break;
        exited = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(10ms);
    }
    if (exited) {
        ADD_FAILURE() << "ended before the signal:\n" << readWholeFile(output);
        return std::nullopt;
    }
    kill(pid, signal);
    while (!exited && std::chrono::steady_clock::now() < deadline) {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (!exited)
            std::this_thread::sleep_for(10ms);
    }
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "still running after the signal:\n" << readWholeFile(output);
        return std::nullopt;
    }
    if (!WIFEXITED(status)) {
        ADD_FAILURE() << "killed by signal " << WTERMSIG(status) << "\n" << readWholeFile(output);
        return std::nullopt;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << readWholeFile(output);
    return WEXITSTATUS(status);
}

// A program folder as the build delivers it, with the built program in it.
struct StagedProgram {
    StagedProgram() {
        stageProgramFolder(dir);
        placeProgram(dir);
    }
    TempDir folder;
    const std::string dir = folder.path();
};

struct SignalCase {
    const char* name;
    int signal;
    bool waitForUser; // else at once after the start line
};

class RunningProgram : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RunningProgram, EndsNormallyOnTheSignalAndWritesTheSettings) {
    StagedProgram staged;
    const std::string& dir = staged.dir;
    ASSERT_EQ(runUntilSignal(dir, GetParam().signal, GetParam().waitForUser), 0);
    const std::string config = readWholeFile(dir + "config.ini");
    EXPECT_NE(config.find("Protocol=8-N-2"), std::string::npos) << config;
    EXPECT_NE(config.find("ComNum=42"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, RunningProgram,
                         ::testing::Values(SignalCase{"TermWhileWaiting", SIGTERM, true},
                                           SignalCase{"IntWhileWaiting", SIGINT, true},
                                           SignalCase{"TermDuringStartUp", SIGTERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under a file-size limit the settings written at exit do not fit: the write fails like on a full
// disk, the old file stays whole, no temporary file is left, and the program ends normally.
TEST(RunningProgramUnderAFileSizeLimit, ASaveThatDoesNotFitFailsWithoutEndingTheProgram) {
    StagedProgram staged;
    const std::string& dir = staged.dir;
    const std::string before = readWholeFile(dir + "config.ini");
    ASSERT_EQ(runUntilSignal(dir, SIGTERM, true, {}, 200), 0);
    EXPECT_EQ(readWholeFile(dir + "config.ini"), before);
    for (const auto& f : fs::directory_iterator(dir))
        EXPECT_EQ(f.path().filename().string().find("config.ini.tmp"), std::string::npos) << f.path();
}

// ---- settings a user or another program spoiled ----

struct BadSettingsCase {
    const char* name;
    std::function<void(const std::string& dir)> spoil;
    const char* logged; // in Kestrion_Sys.log
    const char* saved;  // in config.ini afterwards, or null when config.ini cannot be written
};

// Replaces the line of key in a settings or language file.
void replaceLine(const std::string& file, const std::string& key, const std::string& line) {
    std::string text = readWholeFile(file);
    const size_t at = text.find(key + "=");
    text.replace(at, text.find('\n', at) - at, line);
    writeWholeFile(file, text);
}

void setConfigLine(const std::string& dir, const std::string& key, const std::string& line) {
    replaceLine(dir + "config.ini", key, line);
}

void turnIntoDirectory(const std::string& path) {
    fs::remove(path);
    fs::create_directories(path);
}

class BadSettings : public ::testing::TestWithParam<BadSettingsCase> {};

TEST_P(BadSettings, TheProgramStartsLogsTheFallbackAndEndsNormally) {
    StagedProgram staged;
    const std::string& dir = staged.dir;
    GetParam().spoil(dir);
    ASSERT_EQ(runUntilSignal(dir, SIGTERM, true), 0);
    EXPECT_NE(readWholeFile(dir + "Kestrion_Sys.log").find(GetParam().logged), std::string::npos)
        << readWholeFile(dir + "Kestrion_Sys.log");
    if (GetParam().saved) {
        const std::string config = readWholeFile(dir + "config.ini");
        EXPECT_NE(config.find(GetParam().saved), std::string::npos) << config;
        EXPECT_NE(config.find("[LinkDatabase]"), std::string::npos) << config;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettings,
    ::testing::Values(
        BadSettingsCase{"ConfigIsADirectory", [](const std::string& d) { turnIntoDirectory(d + "config.ini"); },
                        "Start Kestrion!", nullptr},
        BadSettingsCase{"LanguageSettingIsADirectory",
                        [](const std::string& d) { turnIntoDirectory(d + "Language/setting.ini"); },
                        "Start Kestrion!", "ComNum=42"},
        BadSettingsCase{"PortMapIsADirectory", [](const std::string& d) { turnIntoDirectory(d + "ports.ini"); },
                        "Start Kestrion!", "ComNum=42"},
        BadSettingsCase{"BaudZero", [](const std::string& d) { setConfigLine(d, "ComBaud", "ComBaud=0"); },
                        "ComBaud=0 is not a baud", "ComBaud=57600"},
        BadSettingsCase{"BaudOne", [](const std::string& d) { setConfigLine(d, "ComBaud", "ComBaud=1"); },
                        "ComBaud=1 is not a baud", "ComBaud=57600"},
        BadSettingsCase{"BaudText", [](const std::string& d) { setConfigLine(d, "ComBaud", "ComBaud=abc"); },
                        "ComBaud=abc is not a number", "ComBaud=57600"},
        BadSettingsCase{"BaudHuge",
                        [](const std::string& d) { setConfigLine(d, "ComBaud", "ComBaud=99999999999"); },
                        "ComBaud=99999999999 is out of range", "ComBaud=57600"},
        BadSettingsCase{"StationOutsideTheBus",
                        [](const std::string& d) { setConfigLine(d, "ModAddr", "ModAddr=300"); },
                        "ModAddr=300 is no station", "ModAddr=1"},
        BadSettingsCase{"PortNegative", [](const std::string& d) { setConfigLine(d, "ComNum", "ComNum=-5"); },
                        "ComNum=-5 is no port number", "ComNum=1"},
        BadSettingsCase{"HugeWidthInALanguageText",
                        [](const std::string& d) {
                            replaceLine(d + "Language/chinese_S.ini", "IDS_SysParam_4", "IDS_SysParam_4=COM%999999999d");
                        },
                        "field width too large", "ComNum=42"},
        BadSettingsCase{"UnknownLanguage",
                        [](const std::string& d) {
                            writeWholeFile(d + "Language/setting.ini", "[Setting]\nLanguage=Klingon\n");
                        },
                        "Unknown language \"Klingon\"", "ComNum=42"},
        BadSettingsCase{"EmptyLanguageFile",
                        [](const std::string& d) { writeWholeFile(d + "Language/chinese_S.ini", ""); },
                        "chinese_S.ini is empty", "ComNum=42"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
