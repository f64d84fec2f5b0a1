/*
 * Checks two log writers by reading back the files they leave in a temporary program folder and
 * matching them against regular expressions. The operation log is written through CSysParam, from
 * a foreign working folder and from several threads at once. CLogFile is taken through its
 * switches in order, since each setting shapes the lines written after it.
 */
#include "TempProgramDir.h"

#include "CLogFile.h"
#include "CSysParam.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace {

TEST(OperationLog, WritesTimeStampedLinesBesideTheProgramFromAnyFolder) {
    TempProgramDir program;
    TempDir elsewhere;
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before the checks and
    // later tests do not inherit it.
    std::filesystem::current_path(elsewhere.path());
    CSysParam sys;
    sys.m_strDataDir = program.path() + "data/";
    EXPECT_EQ(sys.WriteLog("Open port COM1"), 1);
    EXPECT_EQ(sys.WriteLogText(""), 1);
    std::filesystem::current_path(cwd);

    EXPECT_TRUE(std::regex_match(
        program.read("Kestrion.log"),
        std::regex(
            R"(\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\):Open port COM1\r\n\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\):\r\n)")));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() + "Kestrion.log"));
}

TEST(OperationLog, LinesFromSeveralThreadsNeverMix) {
    TempProgramDir program;
    CSysParam sys;
    sys.m_strDataDir = program.path() + "data/";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&sys, t] {
            for (int i = 0; i < 50; ++i)
                sys.WriteLog(std::string(200, static_cast<char>('a' + t)));
        });
    for (auto& th : threads)
        th.join();
    const std::string log = program.read("Kestrion.log");
    // One captured letter and 199 repeats of it make the 200 characters of one message. A line
    // holding letters of two threads cannot match, so 4 threads with 50 lines each must give
    // exactly 200 matches.
    const std::regex line(R"(\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\):([a-d])\1{199}\r\n)");
    size_t count = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        ++count;
    EXPECT_EQ(count, 200u);
}

TEST(SystemLog, WritesDateTimeSeparatorAndMessage) {
    TempProgramDir program;
    CLogFile log;
    EXPECT_EQ(log.Write("%s", "before init"), 0); // no path yet
    log.Init("Kestrion_Sys.log");
    log.SetTimeStamp(1);
    log.SetEnabled(1);
    EXPECT_EQ(log.GetPath(), program.path() + "Kestrion_Sys.log");
    EXPECT_EQ(log.Write("Start Kestrion!"), 1);
    EXPECT_EQ(log.Write("%d of %s", 3, "x"), 1);
    const char* noFormat = nullptr;
    EXPECT_EQ(log.Write(noFormat), 0);
    log.SetPrefix(1);
    log.SetTimeStamp(0);
    EXPECT_EQ(log.Write("%s", std::string(5000, 'z').c_str()), 1); // cut to 2999 characters
    log.SetEnabled(0);
    // Returns 1 although nothing is written: the match below covers the whole file and has no
    // place for this text.
    EXPECT_EQ(log.Write("hidden"), 1);

    EXPECT_TRUE(std::regex_match(program.read("Kestrion_Sys.log"),
                                 std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d : Start Kestrion!\n)"
                                            R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d : 3 of x\n)"
                                            R"(app_core_tests : z{2999}\n)")));
}

} // namespace
