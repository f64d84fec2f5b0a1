/*
 * Checks the ini reader and writer against real files, each test working in a temporary folder of
 * its own. A test writes raw bytes, calls the free functions or a loaded IniProfile, then compares
 * the returned values or the whole resulting text, so line endings, blanks and key spelling count
 * too. The tests cover lookup rules, length limits, edits that keep the rest of the file,
 * refusals, rereading after a change, old encodings and parallel writers. The expected values are
 * the contract that existing settings files depend on.
 */
#include "TempProgramDir.h"

#include "platform/IniProfile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using platform::iniGetInt;
using platform::iniGetString;
using platform::iniWriteString;

namespace {

// Packs the awkward cases into one text: blanks around a key, quotes, a repeated key and a section
// that appears twice under different case. The write test holds an edited copy of this text, so a
// change here has to be made there too.
const char* const kSample = "; settings written by hand\r\n"
                            "[SerialPort]\r\n"
                            "  ComNum = 7  \r\n"
                            "Protocol=\"8-E-1\"\r\n"
                            "Quoted=' padded '\r\n"
                            "Half=\"open\r\n"
                            "comnum=99\r\n"
                            "\r\n"
                            "[serialport]\r\n"
                            "Later=second section\r\n"
                            "[Path]\r\n"
                            "RecipePath=/home/op/recipes/\r\n";

// One lookup in kSample. The lookups pass "default" as fallback, so that word as the expected
// value means the key must not be found.
struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(IniProfile, ReadsValuesAsSettingsFilesAlwaysDid) {
    TempDir dir;
    const std::string file = dir.path() + "a.ini";
    writeWholeFile(file, kSample);
    const ReadCase cases[] = {
        {"SerialPort", "ComNum", "7"},        // blanks trimmed
        {"SERIALPORT", "comNUM", "7"},        // names case-insensitive, first match wins
        {"SerialPort", "Protocol", "8-E-1"},  // one pair of quotes dropped
        {"SerialPort", "Quoted", " padded "}, // quotes keep inner blanks
        {"SerialPort", "Half", "\"open"},     // unmatched quote stays
        {"SerialPort", "Later", "default"},   // a later twin section is not searched
        {"Path", "RecipePath", "/home/op/recipes/"},
        {"Path", "Missing", "default"},
        {"NoSection", "ComNum", "default"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(iniGetString(file, c.section, c.key, "default", 259), c.expected)
            << c.section << "/" << c.key;
    // A file that does not exist is no error for a reader; it gives the fallback just as a missing
    // key does.
    EXPECT_EQ(iniGetString(dir.path() + "missing.ini", "A", "B", "dflt", 259), "dflt");
}

TEST(IniProfile, CutsResultsToTheCallersBufferInCharacters) {
    TempDir dir;
    const std::string file = dir.path() + "a.ini";
    writeWholeFile(file, "[S]\nlong=" + std::string(300, 'x') + "\nzh=参数数据库\n");
    EXPECT_EQ(iniGetString(file, "S", "long", "", 259).size(), 259u);
    // The limit counts characters, not bytes: these two take six bytes in UTF-8, and a cut after
    // two bytes would split the first one.
    EXPECT_EQ(iniGetString(file, "S", "zh", "", 2), "参数");
    // The fallback is cut by the same limit as a stored value, so "abcdef" with room for 3 comes
    // back as "abc".
    EXPECT_EQ(iniGetString(file, "S", "missing", "abcdef", 3), "abc");
}

TEST(IniProfile, IntegerReadsTakeSignAndLeadingDigits) {
    TempDir dir;
    const std::string file = dir.path() + "a.ini";
    writeWholeFile(file, "[N]\na=300\nb=-42\nc=+5\nd=12abc\ne=abc\nf=\ng=\"17\"\n");
    // The fallback 9 is for an absent key alone. A key that is present but has no leading digits,
    // as in "abc" or an empty value, reads as 0. Quotes go before the digits are read, so "17" in
    // quotes gives 17.
    const std::pair<const char*, int> cases[] = {{"a", 300}, {"b", -42}, {"c", 5},  {"d", 12},
                                                 {"e", 0},   {"f", 0},   {"g", 17}, {"missing", 9}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(iniGetInt(file, "N", key, 9), expected) << key;
}

TEST(IniProfile, WriteKeepsOtherLinesCommentsAndLineEndings) {
    TempDir dir;
    const std::string file = dir.path() + "a.ini";
    writeWholeFile(file, kSample);
    // The names match without regard to case and the first match is replaced. The new line takes
    // the caller's spelling and loses the old blanks, so "  ComNum = 7  " becomes "COMNUM=3",
    // while the later comnum=99 stays as it was.
    ASSERT_TRUE(iniWriteString(file, "serialport", "COMNUM", "3"));
    ASSERT_TRUE(iniWriteString(file, "Path", "Extra", "x"));
    ASSERT_TRUE(iniWriteString(file, "New", "Key", "v"));
    // Equals kSample but for three edits: the replaced line, Extra behind the last entry of
    // [Path], and [New] at the end after a blank line. The added lines end in CRLF like the rest
    // of the file.
    const std::string expected = "; settings written by hand\r\n"
                                 "[SerialPort]\r\n"
                                 "COMNUM=3\r\n"
                                 "Protocol=\"8-E-1\"\r\n"
                                 "Quoted=' padded '\r\n"
                                 "Half=\"open\r\n"
                                 "comnum=99\r\n"
                                 "\r\n"
                                 "[serialport]\r\n"
                                 "Later=second section\r\n"
                                 "[Path]\r\n"
                                 "RecipePath=/home/op/recipes/\r\n"
                                 "Extra=x\r\n"
                                 "\r\n"
                                 "[New]\r\n"
                                 "Key=v\r\n";
    EXPECT_EQ(readWholeFile(file), expected);
    EXPECT_EQ(iniGetInt(file, "SerialPort", "ComNum", 0), 3);
}

TEST(IniProfile, WriteCreatesFileAndAppendsKeyAfterLastEntryOfItsSection) {
    TempDir dir;
    const std::string file = dir.path() + "new.ini";
    ASSERT_TRUE(iniWriteString(file, "A", "one", "1"));
    ASSERT_TRUE(iniWriteString(file, "B", "x", "y"));
    // The section A is no longer the last one here. Its new key has to land directly below one=1,
    // above the blank line that separates [B], and not at the end of the file.
    ASSERT_TRUE(iniWriteString(file, "A", "two", "2"));
    EXPECT_EQ(readWholeFile(file), "[A]\none=1\ntwo=2\n\n[B]\nx=y\n");
}

TEST(IniProfile, FailedWriteLeavesNoFileBehind) {
    TempDir dir;
    // A folder that is not there is not made.
    EXPECT_FALSE(iniWriteString(dir.path() + "no/such/folder/a.ini", "A", "k", "v"));
    // Looks at the topmost missing folder, so a partly created path would show up as well.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "no"));
    // A target that cannot be replaced (a folder of that name): its temporary file goes too.
    std::filesystem::create_directory(dir.path() + "a.ini");
    EXPECT_FALSE(iniWriteString(dir.path() + "a.ini", "A", "k", "v"));
    // Lists the whole folder instead of testing for one name, so a leftover temporary file is
    // caught whatever it is called.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"a.ini"});
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "a.ini"));
}

TEST(IniProfile, SeesEditsMadeBetweenCalls) {
    TempDir dir;
    const std::string file = dir.path() + "a.ini";
    writeWholeFile(file, "[A]\nk=1\n");
    // This read comes before the rewrite on purpose: content kept from it would make the second
    // read return 1.
    EXPECT_EQ(iniGetInt(file, "A", "k", 0), 1);
    writeWholeFile(file, "[A]\nk=2\n"); // same size, rewritten in place
    EXPECT_EQ(iniGetInt(file, "A", "k", 0), 2);
}

TEST(IniProfile, SeesASameSizeRewriteEvenWhenTheTimestampDoesNotMove) {
    // File systems with coarse timestamps (FAT, some kernels) give two quick rewrites the
    // same modification time.
    TempDir dir;
    const std::string file = dir.path() + "a.ini";
    writeWholeFile(file, "[A]\nk=1\n");
    // Keeps the times of the first version so that they can be put back after the edit.
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    EXPECT_EQ(iniGetInt(file, "A", "k", 0), 1);
    // Opening with in and out keeps the file from being truncated. Offset 6 is the value: "[A]\n"
    // takes bytes 0 to 3 and "k=" bytes 4 and 5. The unnamed stream closes at the end of the
    // statement, so the byte is on file before the times are reset.
    std::ofstream(file, std::ios::in | std::ios::out | std::ios::binary).seekp(6) << '2';
    // With size and modification time both equal to the first version, only the content tells the
    // two apart.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(iniGetInt(file, "A", "k", 0), 2);
}

TEST(IniProfile, ADirectoryInPlaceOfTheFileReadsAsMissingAndCannotBeWritten) {
    TempDir dir;
    // The path of the temporary folder itself stands in for the ini file.
    EXPECT_EQ(iniGetString(dir.path(), "A", "k", "default", 259), "default");
    EXPECT_EQ(iniGetInt(dir.path(), "A", "k", 5), 5);
    EXPECT_TRUE(platform::iniGetSection(dir.path(), "A").empty());
    EXPECT_FALSE(iniWriteString(dir.path(), "A", "k", "v"));
}

// A file far larger than any settings file reads as missing and is not rewritten; one at the
// limit is read as usual.
TEST(IniProfile, AFileLargerThanAnySettingsFileReadsAsMissingAndIsNotRewritten) {
    TempDir dir;
    const std::string file = dir.path() + "big.ini";
    const std::string head = "[A]\r\nk=1\r\n;";
    // Comes to exactly one byte over the limit: the head plus (limit - head + 1) filler bytes. The
    // filler continues a comment line, so k=1 stays well formed and size is the sole reason for
    // the fallback values below.
    const std::string big = head + std::string(platform::kMaxIniFileBytes - head.size() + 1, 'x');
    writeWholeFile(file, big);
    EXPECT_EQ(iniGetInt(file, "A", "k", 5), 5);
    EXPECT_EQ(iniGetString(file, "A", "k", "default", 259), "default");
    EXPECT_TRUE(platform::iniGetSection(file, "A").empty());
    EXPECT_TRUE(platform::IniProfile(file).tooLarge());
    // Cleared first so that EFBIG can only come from the write that follows.
    errno = 0;
    EXPECT_FALSE(iniWriteString(file, "A", "k", "2"));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(readWholeFile(file), big);

    // Dropping the last filler byte leaves exactly the limit, which still counts as readable, and
    // k gives its stored 1 in place of the fallback 5.
    writeWholeFile(file, big.substr(0, platform::kMaxIniFileBytes));
    EXPECT_FALSE(platform::IniProfile(file).tooLarge());
    EXPECT_EQ(iniGetInt(file, "A", "k", 5), 1);
    EXPECT_TRUE(iniWriteString(file, "A", "j", "2"));
}

// A loaded profile answers every key from its one read: the file rewritten or removed after it
// is not seen by it, while a fresh read sees the file as it is.
TEST(IniProfile, ALoadedProfileAnswersManyKeysFromItsOneRead) {
    TempDir dir;
    const std::string file = dir.path() + "a.ini";
    writeWholeFile(file, "[A]\r\nk=1\r\nname=\"x y\"\r\n[B]\r\nj=3\r\n");
    // Loaded before the rewrite and the removal below, so its answers must be the first version: k
    // is 1 here while a fresh read gives 2.
    const platform::IniProfile profile(file);
    writeWholeFile(file, "[A]\r\nk=2\r\n");
    EXPECT_EQ(iniGetInt(file, "A", "k", 0), 2);
    std::filesystem::remove(file);
    EXPECT_EQ(profile.getInt("a", "K", 0), 1);
    EXPECT_EQ(profile.getString("A", "name", "", 259), "x y");
    EXPECT_EQ(profile.getString("A", "name", "", 1), "x");
    EXPECT_EQ(profile.getSection("B"), (std::vector<std::pair<std::string, std::string>>{{"j", "3"}}));
    EXPECT_EQ(profile.getInt("B", "missing", 7), 7);
    EXPECT_FALSE(profile.tooLarge());
    // A profile built without a file holds no entries and answers with the fallback.
    EXPECT_EQ(platform::IniProfile().getInt("A", "k", 7), 7);
    EXPECT_EQ(platform::IniProfile(file).getString("A", "k", "gone", 259), "gone");
}

TEST(IniProfile, SeveralKeysAreWrittenInOneRewriteAsSingleWritesWould) {
    TempDir dir;
    const std::string batch = dir.path() + "batch.ini";
    const std::string single = dir.path() + "single.ini";
    const char* start = "; mine\r\n[B]\r\nx=0\r\n\r\n[A]\r\nk=old\r\n";
    writeWholeFile(batch, start);
    writeWholeFile(single, start);
    // The last entry names the first key again in other case. Entries apply in order, so k becomes
    // "new" and then "last", and the line ends up spelled K. B gains a key in an existing section
    // and C has to be created.
    const std::vector<platform::IniEntry> entries = {{"A", "k", "new"}, {"B", "y", "2"}, {"C", "z", "3"}, {"a", "K", "last"}};
    ASSERT_TRUE(platform::iniWriteStrings(batch, entries));
    for (const auto& e : entries)
        ASSERT_TRUE(iniWriteString(single, e.section, e.key, e.value));
    EXPECT_EQ(readWholeFile(batch), readWholeFile(single));
    // Equal files alone would also pass if both ways were wrong in the same manner, so the content
    // is checked by itself too.
    EXPECT_EQ(iniGetString(batch, "A", "k", "", 259), "last");
    EXPECT_EQ((platform::iniGetSection(batch, "b")),
              (std::vector<std::pair<std::string, std::string>>{{"x", "0"}, {"y", "2"}}));
}

TEST(IniProfile, ReadsFilesWrittenInTheChineseCodePage) {
    TempDir dir;
    const std::string file = dir.path() + "gbk.ini";
    // "[String]\nKey=参数\n" in GB18030.
    writeWholeFile(file, "[String]\r\nKey=\xB2\xCE\xCA\xFD\r\n");
    // The stored bytes are not valid UTF-8, since 0xB2 cannot begin a character there, yet the
    // caller receives UTF-8.
    EXPECT_EQ(iniGetString(file, "String", "Key", "", 999), "参数");
    // A write turns the file into UTF-8 and keeps its content.
    ASSERT_TRUE(iniWriteString(file, "String", "Other", "值"));
    // The old value grows from four bytes to six, because the whole file is converted and not just
    // the new line; otherwise it would mix two encodings.
    EXPECT_EQ(readWholeFile(file), "[String]\r\nKey=参数\r\nOther=值\r\n");
}

TEST(IniProfile, ConcurrentWritersLoseNoKey) {
    TempDir dir;
    const std::string file = dir.path() + "a.ini";
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop variable changes while the threads
    // run. The file name is shared by reference, which holds because the threads are joined before
    // it goes out of scope.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                iniWriteString(file, "S", "k" + std::to_string(t) + "_" + std::to_string(i), "v");
        });
    for (auto& th : threads)
        th.join();
    // All 4 x 25 = 100 keys must be there. A write replaces the file as a whole, so two writers
    // starting from the same old content would drop one of the keys.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(iniGetString(file, "S", "k" + std::to_string(t) + "_" + std::to_string(i), "", 9), "v");
}

} // namespace
