/*
 * Checks how a target, a web address or a local file, gets opened and which code comes back. A
 * local file that does not exist is refused before the shell is asked. Otherwise openTarget asks
 * the scripted shell first, and when that opens nothing it turns to the registered browser
 * command, which is cut at its placeholder, split into words and started with the target as an
 * argument. The last test calls spawnDetached directly to tie each kind of failed start to its
 * code.
 */
#include "RecordingBrowser.h"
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
    // The cut takes the quote before %1 along, so the first command leaves two words. In the
    // second the bare %1 lies before the cut and stays an ordinary word. A pair of quotes with
    // nothing between still makes an empty word, while "%1" alone leaves no word at all.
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
    // The shell would report success here, so this code and the empty call list show that the file
    // is looked for first.
    EXPECT_EQ(openTarget("/no/such/folder/page.htm"), kOpenFileNotFound);
    EXPECT_EQ(openTarget("file:///no/such/folder/page.htm"), kOpenFileNotFound);
    EXPECT_TRUE(ui->calls().empty());
    ui->shellResult(false);
    EXPECT_EQ(openTarget("https://example.com/"), kOpenNoApplication); // nothing registered
}

// The shell opens nothing; a recording browser is registered.
class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override { m_ui->shellResult(false); }

    ScopedScriptedUi m_ui;
    RecordingBrowser m_browser;
};

TEST_F(BrowserFixture, TheBrowserGetsTheWholeTargetAsOneArgument) {
    const std::string target = R"(https://example.com/a b?q="x y"&r='z' ; $(touch pwned) `id` %1 \)";
    EXPECT_EQ(openTarget(target, kBrowserCommandLimit), kOpenSucceeded);
    // The record is the argument count and then each argument in brackets; a target split at its
    // blanks would give a count above 1.
    EXPECT_EQ(m_browser.recorded(), "1\n[" + target + "]\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(BrowserFixture, ALineOverTheLimitStartsNothing) {
    std::string target = "https://example.com/";
    // A line of length L gets limit - L + 1 more characters and so ends one over the limit; the
    // pop_back below brings it to exactly the limit, which is still allowed.
    target += std::string(kBrowserCommandLimit - m_browser.lineLength(target) + 1, 'x');
    ASSERT_EQ(m_browser.lineLength(target), kBrowserCommandLimit + 1);
    EXPECT_EQ(openTarget(target, kBrowserCommandLimit), kOpenNoApplication); // the shell's code
    target.pop_back();
    EXPECT_EQ(openTarget(target, kBrowserCommandLimit), kOpenSucceeded);
    EXPECT_EQ(m_browser.recorded(), "1\n[" + target + "]\n");
}

TEST_F(BrowserFixture, ACommandOfOnlyThePlaceholderNeverRunsTheTarget) {
    // This command leaves no words before the target, so a target simply appended to them would
    // become the program to run.
    m_browser.registerCommand("\"%1\"");
    // The target is a program that would record its start.
    const std::string& recorder = m_browser.program();
    EXPECT_EQ(openTarget(recorder), kOpenNoApplication);
    EXPECT_EQ(openTarget(recorder + " " + m_browser.output()), kOpenFileNotFound); // no such local file
    EXPECT_FALSE(m_browser.started());
}

TEST(TargetOpener, FailedStartsGiveTheShellsCodes) {
    TempDir dir;
    const std::string plain = dir.path() + "/plain.txt";
    writeWholeFile(plain, "not a program\n");
    const std::string garbage = dir.path() + "/garbage";
    writeWholeFile(garbage, "not a program either\n");
    // With the execute permission set, the start fails on the content of the file and not on its
    // rights, which separates the bad format from the denied access.
    chmod(garbage.c_str(), 0755);
    EXPECT_EQ(spawnDetached({dir.path() + "/missing", "x"}), kOpenFileNotFound);
    EXPECT_EQ(spawnDetached({"kestrion-no-such-program-anywhere"}), kOpenFileNotFound);
    EXPECT_EQ(spawnDetached({plain}), kOpenAccessDenied);
    EXPECT_EQ(spawnDetached({garbage}), kOpenBadFormat);
    EXPECT_EQ(spawnDetached({}), kOpenOutOfResources);
    EXPECT_EQ(spawnDetached({"true"}), kOpenSucceeded);
}

} // namespace
