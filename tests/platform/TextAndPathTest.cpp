/*
 * Checks the text, path, file and number helpers, largely through tables of inputs and expected
 * results. The text cases cover choosing an encoding, counting characters and splitting lines. The
 * file cases work on real files in a temporary folder of their own, because they depend on name
 * case, leftover files, locks and pipes. The number cases fix what happens at the borders of
 * 32-bit integers, where plain C++ conversions would be undefined or depend on the width of long.
 */
#include "TempProgramDir.h"

#include "platform/AtomicFile.h"
#include "platform/Numeric.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(TextCodec, DecodesUtf8AsItStandsAndAnythingElseAsGb18030) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xEF\xBB\xBF"
         "参数",
         "参数"},                     // byte-order mark dropped
        {"\xB2\xCE\xCA\xFD", "参数"}, // GB18030
        {"\xB9\xA6\xC4\xDC\xC2\xEB F0102", "功能码 F0102"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(platform::decodeLegacyText(in), out);
    EXPECT_EQ(platform::encodeGb18030("参数"), "\xB2\xCE\xCA\xFD");
    // Overlong forms, surrogates and cut sequences are not UTF-8.
    for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xE5\x8F", "\xF8\x88\x80\x80\x80"})
        EXPECT_FALSE(platform::isValidUtf8(bad)) << bad;
}

TEST(TextCodec, DecodesAPerLanguageFileInItsLanguagesCodePageUnlessItIsUtf8) {
    struct Case {
        int locale;
        std::string in, out;
    };
    // The UTF-8 check comes before the language: the same two characters under 1028 are read from
    // Big5 bytes in one row and kept as UTF-8 in another. Locale 0 must read B2 CE CA FD just as
    // 2052 does.
    const Case cases[] = {
        {2052, "\xB2\xCE\xCA\xFD", "参数"},          // GB18030
        {1028, "\xB0\xD1\xBC\xC6", "參數"},          // Big5
        {1033, "90\xB0 \x80 caf\xE9", "90° € café"}, // Windows-1252
        {1028, "參數", "參數"},                      // valid UTF-8 stays as it is in every language
        {1033,
         "\xEF\xBB\xBF"
         "é",
         "é"},
        {0, "\xB2\xCE\xCA\xFD", "参数"}, // no language: the Chinese code page of old installations
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::decodeTextForLocale(c.in, c.locale), c.out) << c.locale << " " << c.in;
}

TEST(TextCodec, CountsAndCutsCharactersNotBytes) {
    EXPECT_EQ(platform::utf8Length("a参数b"), 4u);
    // Each Chinese character takes three bytes in UTF-8, so the two characters kept here are four
    // bytes; a cut after two bytes would split one.
    EXPECT_EQ(platform::utf8Left("a参数b", 2), "a参");
    EXPECT_EQ(platform::utf8Left("abc", 10), "abc");
}

// Files of old Macs end their lines with CR alone; a text-mode writer of "\r\n" leaves CR CR LF.
TEST(TextCodec, SplitsLinesAtCrLfAndCrLfAlikeMixedToo) {
    using Lines = std::vector<std::string>;
    // CR CR LF counts as one line end, but two CRs without a LF are two ends with an empty line
    // between them. An end closes its line and opens no further one, so a lone CR gives one empty
    // line and an empty text gives none.
    const std::pair<std::string, Lines> cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\r\nb", {"a", "b"}},
        {"a\r\rb\n\nc", {"a", "", "b", "", "c"}},
        {"\r", {""}},
        {"", {}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(platform::splitLines(text), lines) << ::testing::PrintToString(text);
}

TEST(Paths, ResolvesNamesCaseInsensitivelyPreferringExactMatch) {
    TempDir dir;
    writeWholeFile(dir.path() + "KX520A_Params.mdb", "a");
    writeWholeFile(dir.path() + "Both.txt", "exact");
    // Differs from the file above in case alone, so the test needs a case-sensitive file system;
    // elsewhere this write would replace the content "exact".
    writeWholeFile(dir.path() + "BOTH.txt", "other");
    EXPECT_EQ(platform::resolveInFolder(dir.path(), "kx520a_params.MDB"), dir.path() + "KX520A_Params.mdb");
    EXPECT_EQ(readWholeFile(platform::resolveInFolder(dir.path(), "Both.txt")), "exact");
    // A name without a match comes back joined to the folder as it was given, not as an empty
    // string.
    EXPECT_EQ(platform::resolveInFolder(dir.path(), "none.txt"), dir.path() + "none.txt");
    EXPECT_EQ(platform::joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(platform::joinPath("/a", "b"), "/a/b");
}

TEST(Paths, LowerExtensionIsTheLastNamesOwn) {
    // Just the last dot of the last name counts: the dot in the folder a.d gives no extension, and
    // a name that starts with its dot is all extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/wave.CSV", ".csv"}, {"/a/wave.tar.Bmp", ".bmp"}, {"/a.d/wave", ""}, {"wave", ""}, {"/a/.csv", ".csv"},
    };
    for (const auto& [path, ext] : cases)
        EXPECT_EQ(platform::lowerExtension(path), ext) << path;
}

TEST(AtomicFile, ReplacesWholeFileAndKeepsOldOneOnFailure) {
    TempDir dir;
    const std::string file = dir.path() + "f.txt";
    writeWholeFile(file, "old");
    ASSERT_TRUE(platform::writeFileAtomic(file, "new content"));
    EXPECT_EQ(readWholeFile(file), "new content");
    // The copy fails for want of a source, and the target must keep its content, not end up empty
    // or cut short.
    EXPECT_FALSE(platform::copyFileAtomic(dir.path() + "missing", file));
    EXPECT_EQ(readWholeFile(file), "new content");
}

// A killed save leaves its temporary file; the next save of the same file removes it, but not a
// save at work nor a file that only looks alike.
TEST(AtomicFile, TheNextSaveRemovesTheLeftoversOfItsTarget) {
    TempDir dir;
    const std::string file = dir.path() + "f.csv";
    // Each of the three files that follow differs from this one in a single point: a shorter
    // suffix, another base name, or a lock held on it.
    writeWholeFile(file + ".tmpA1b2C3", "killed");
    writeWholeFile(file + ".tmp1", "not ours");
    writeWholeFile(dir.path() + "g.csv.tmpA1b2C3", "another target's");
    writeWholeFile(file + ".tmpBusy01", "at work");
    const int busy = ::open((file + ".tmpBusy01").c_str(), O_RDONLY);
    // A flock lock belongs to the open file, not to the process, so this descriptor can play
    // another save at work within the same process. It has to stay open until writeFileAtomic
    // returns, because closing it gives up the lock.
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    ASSERT_TRUE(platform::writeFileAtomic(file, "new"));
    ::close(busy);
    EXPECT_FALSE(platform::fileExists(file + ".tmpA1b2C3"));
    EXPECT_TRUE(platform::fileExists(file + ".tmp1"));
    EXPECT_TRUE(platform::fileExists(dir.path() + "g.csv.tmpA1b2C3"));
    EXPECT_TRUE(platform::fileExists(file + ".tmpBusy01"));
    EXPECT_EQ(readWholeFile(file), "new");
}

// A named pipe nobody writes to would hold a reader forever; it is refused at once like a folder.
TEST(TextCodec, APipeADeviceOrAFolderIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.path() + "pipe.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null"), dir.path()}) {
        std::string bytes = "before";
        // The read runs on its own thread so that a blocked one shows up as a timeout. The future
        // of std::async waits for its thread when destroyed, so a stuck reader has to be freed
        // before the loop goes on.
        auto read = std::async(std::launch::async, [&] { return platform::readFileBytes(path, bytes); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << path << ": the read waits";
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // lets it go
            read.wait();
            ::close(writer);
            continue;
        }
        EXPECT_FALSE(read.get()) << path;
        EXPECT_EQ(bytes, "before") << path;
    }
}

TEST(Numeric, SaturatingIntTruncatesAndHoldsToItsBounds) {
    struct Case {
        double value;
        int lo, hi, expected;
    };
    // The limits have to be applied before the conversion, since turning a double beyond int into
    // an int is undefined. Fractions are cut toward zero, infinities give the nearer bound, and
    // NaN, which compares with nothing, gives the lower one.
    const Case cases[] = {
        {2.9, INT_MIN, INT_MAX, 2},
        {-2.9, INT_MIN, INT_MAX, -2},
        {1e308, INT_MIN, INT_MAX, INT_MAX},
        {1e300, 0, 1000, 1000},
        {-1e308, INT_MIN, INT_MAX, INT_MIN},
        {INFINITY, -10, 10, 10},
        {-INFINITY, -10, 10, -10},
        {NAN, -10, 10, -10},
        {2147483647.5, INT_MIN, INT_MAX, INT_MAX},
        {5.5, 0, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::saturatingInt(c.value, c.lo, c.hi), c.expected) << c.value;
    EXPECT_EQ(platform::saturatingPixel(1e308), platform::kPixelLimit);
    EXPECT_EQ(platform::saturatingPixel(-1e308), -platform::kPixelLimit);
}

TEST(Numeric, MulDivRoundsHalvesAwayFromZeroAndFailsAsMinusOne) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // Halves move away from zero on both sides: 127.5 becomes 128 and -127.5 becomes -128. INT_MIN
    // / -1 would be 2147483648, one more than int holds, and so fails. As -1 can also be a true
    // quotient, the result alone does not prove a failure.
    const Case cases[] = {
        {255, 1, 2, 128},           // 127.5
        {-255, 1, 2, -128},
        {255, -1, 2, -128},
        {-255, -1, -2, -128},
        {254, 1, 4, 64},            // 63.5
        {253, 1, 4, 63},            // 63.25
        {10, 75, 100, 8},           // 7.5
        {7, 3, 0, -1},              // zero divisor
        {INT_MAX, INT_MAX, 1, -1},  // beyond int
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product needs 64 bits
        {INT_MIN, 1, -1, -1},
        {INT_MIN, 1, 1, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::mulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(Numeric, CNumberReadingsGive32BitResults) {
    struct Case {
        const char* text;
        std::uint32_t value;
        std::size_t used;
    };
    // The prefix picks the base: 0x10 is 16 and 010 is 8. "0x" without a digit is read as the
    // single character 0. A minus sign wraps the value, so -1 gives 0xFFFFFFFF, while a number too
    // large gives the same value but still uses up all its digits. Without digits nothing is used,
    // not even a sign or blanks.
    const Case unsignedCases[] = {
        {"0x10", 16, 4},        {"010", 8, 3},          {"  42px", 42, 4},
        {"0", 0, 1},            {"0x", 0, 1},           {"09", 0, 1}, // 9 is no octal digit
        {"-1", 0xFFFFFFFF, 2},  {"+7", 7, 2},           {"0XfF", 255, 4},
        {"4294967295", 0xFFFFFFFF, 10},
        {"4294967296", 0xFFFFFFFF, 10},                 // beyond 32 bits
        {"0x123456789", 0xFFFFFFFF, 11},
        {"-99999999999", 0xFFFFFFFF, 12},
        {"red", 0, 0},          {"", 0, 0},             {"-", 0, 0},
    };
    for (const Case& c : unsignedCases) {
        // No case expects 99, so a call that leaves the count unset is noticed.
        std::size_t used = 99;
        EXPECT_EQ(platform::strtoul32(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    struct IntCase {
        const char* text;
        int value;
    };
    // These are read in base 10 whatever the prefix, so "0x10" stops at the x and gives 0, unlike
    // in the table above.
    const IntCase intCases[] = {
        {"150", 150}, {" -12abc", -12}, {"bold", 0}, {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"0x10", 0},
    };
    for (const IntCase& c : intCases)
        EXPECT_EQ(platform::atoi32(c.text), c.value) << c.text;
}

TEST(Numeric, Rand15StaysIn15BitsAndRepeatsUnderASeed) {
    platform::seedRand15(12345);
    std::vector<int> first;
    int highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const int v = platform::rand15();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, platform::kRand15Max);
        highest = std::max(highest, v);
        if (i < 16)
            first.push_back(v);
    }
    // With values spread evenly over 15 bits about one in 43 lies above 32000, so 10000 draws are
    // ample; the fixed seed keeps the outcome the same in each run.
    EXPECT_GT(highest, 32000); // the whole range is used
    platform::seedRand15(12345);
    for (int v : first)
        EXPECT_EQ(platform::rand15(), v);
    platform::seedRand15(1);
    const int a = platform::rand15();
    platform::seedRand15(2);
    EXPECT_NE(platform::rand15(), a);
}

} // namespace
