#include "ScriptedUserInterface.h"
#include "ScopedEnv.h"
#include "TempProgramDir.h"
#include "platform/TargetOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace platform;

namespace {

TEST(TargetOpener, CommandLinesAreCutAtThePlaceholderAndSplitOnce) {
    struct Case {
        const char* command;
        const char* cut;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {R"("/opt/web browser/run" -new "%1")", R"("/opt/web browser/run" -new )", {"/opt/web browser/run", "-new"}},
        {R"(browser %1 "%1")", "browser %1 ", {"browser", "%1"}}, // the quoted one wins
        {"browser -url %1 -x", "browser -url ", {"browser", "-url"}},
        {"browser", "browser", {"browser"}},
        {R"("%1")", "", {}},
        {"  a\t\"\"  b ", "  a\t\"\"  b ", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        const std::string cut = cutAtTargetPlaceholder(c.command);
        EXPECT_EQ(cut, c.cut) << c.command;
        EXPECT_EQ(splitCommandLine(cut), c.words) << c.command;
    }
}

TEST(TargetOpener, TheShellOpeningItIsSuccess) {
    ScopedScriptedUi ui;
    ui->shellResult(true);
    EXPECT_EQ(openTarget("https://example.com/"), kOpenSucceeded);
    ASSERT_EQ(ui->calls().size(), 1u);
    EXPECT_EQ(ui->calls()[0].text, "https://example.com/");
}

TEST(TargetOpener, AMissingLocalFileGivesFileNotFound) {
    ScopedScriptedUi ui;
    ui->shellResult(true);
    EXPECT_EQ(openTarget("/no/such/folder/page.htm"), kOpenFileNotFound);
    EXPECT_EQ(openTarget("file:///no/such/folder/page.htm"), kOpenFileNotFound);
    EXPECT_TRUE(ui->calls().empty());
    ui->shellResult(false);
    EXPECT_EQ(openTarget("https://example.com/"), kOpenNoApplication); // nothing registered
}

// A registered browser that writes its arguments, one per line in brackets, to a file.
class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_ui->shellResult(false);
        m_recorder = m_dir.path() + "/record browser.sh";
        writeWholeFile(m_recorder, "#!/bin/sh\nout=\"$1\"; shift\n{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.part\"\nmv \"$out.part\" \"$out\"\n");
        chmod(m_recorder.c_str(), 0755);
        m_output = m_dir.path() + "/args.txt";
        // Values in quotes lose one pair when read, as the store keeps them.
        std::filesystem::create_directories(m_dir.path() + "/config/kestrion");
        writeWholeFile(m_dir.path() + "/config/kestrion/registry.ini",
                       "[HKEY_CLASSES_ROOT\\.htm]\n@=webpage\n"
                       "[HKEY_CLASSES_ROOT\\webpage\\shell\\open\\command]\n@=\"\"" + m_recorder + "\" \"" +
                           m_output + "\" \"%1\"\"\n");
    }
    // The recorder's output once it has written it (at most ten seconds).
    std::string recorded() {
        for (int i = 0; i < 200 && !std::filesystem::exists(m_output); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::filesystem::exists(m_output) ? readWholeFile(m_output) : std::string();
    }
    std::size_t lineLength(const std::string& target) const {
        return std::string("\"" + m_recorder + "\" \"" + m_output + "\" ").size() + 1 + target.size();
    }

    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.path() + "/config"};
    ScopedScriptedUi m_ui;
    std::string m_recorder;
    std::string m_output;
};

TEST_F(BrowserFixture, TheBrowserGetsTheWholeTargetAsOneArgument) {
    const std::string target = R"(https://example.com/a b?q="x y"&r='z' ; $(touch pwned) `id` %1 \)";
    EXPECT_EQ(openTarget(target, kBrowserCommandLimit), kOpenSucceeded);
    EXPECT_EQ(recorded(), "1\n[" + target + "]\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(BrowserFixture, ALineOverTheLimitStartsNothing) {
    std::string target = "https://example.com/";
    target += std::string(kBrowserCommandLimit - lineLength(target) + 1, 'x');
    ASSERT_EQ(lineLength(target), kBrowserCommandLimit + 1);
    EXPECT_EQ(openTarget(target, kBrowserCommandLimit), kOpenNoApplication); // the shell's code
    target.pop_back();
    EXPECT_EQ(openTarget(target, kBrowserCommandLimit), kOpenSucceeded);
    EXPECT_EQ(recorded(), "1\n[" + target + "]\n");
}

TEST_F(BrowserFixture, ACommandOfOnlyThePlaceholderNeverRunsTheTarget) {
    writeWholeFile(m_dir.path() + "/config/kestrion/registry.ini",
                   "[HKEY_CLASSES_ROOT\\.htm]\n@=webpage\n"
                   "[HKEY_CLASSES_ROOT\\webpage\\shell\\open\\command]\n@=\"\"%1\"\"\n");
    // The target is a program that would record its start.
    EXPECT_EQ(openTarget(m_recorder), kOpenNoApplication);
    EXPECT_EQ(openTarget(m_recorder + " " + m_output), kOpenFileNotFound); // no such local file
    EXPECT_FALSE(std::filesystem::exists(m_output));
}

TEST(TargetOpener, FailedStartsGiveTheShellsCodes) {
    TempDir dir;
    const std::string plain = dir.path() + "/plain.txt";
    writeWholeFile(plain, "not a program\n");
    const std::string garbage = dir.path() + "/garbage";
    writeWholeFile(garbage, "not a program either\n");
    chmod(garbage.c_str(), 0755);
    EXPECT_EQ(spawnDetached({dir.path() + "/missing", "x"}), kOpenFileNotFound);
    EXPECT_EQ(spawnDetached({"kestrion-no-such-program-anywhere"}), kOpenFileNotFound);
    EXPECT_EQ(spawnDetached({plain}), kOpenAccessDenied);
    EXPECT_EQ(spawnDetached({garbage}), kOpenBadFormat);
    EXPECT_EQ(spawnDetached({}), kOpenOutOfResources);
    EXPECT_EQ(spawnDetached({"true"}), kOpenSucceeded);
}

} // namespace
