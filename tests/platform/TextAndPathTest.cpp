#include "TempProgramDir.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(platform::utf8Left("a参数b", 2), "a参");
    EXPECT_EQ(platform::utf8Left("abc", 10), "abc");
}

TEST(Paths, ResolvesNamesCaseInsensitivelyPreferringExactMatch) {
    TempDir dir;
    writeWholeFile(dir.path() + "KX520A_Params.mdb", "a");
    writeWholeFile(dir.path() + "Both.txt", "exact");
    writeWholeFile(dir.path() + "BOTH.txt", "other");
    EXPECT_EQ(platform::resolveInFolder(dir.path(), "kx520a_params.MDB"), dir.path() + "KX520A_Params.mdb");
    EXPECT_EQ(readWholeFile(platform::resolveInFolder(dir.path(), "Both.txt")), "exact");
    EXPECT_EQ(platform::resolveInFolder(dir.path(), "none.txt"), dir.path() + "none.txt");
    EXPECT_EQ(platform::joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(platform::joinPath("/a", "b"), "/a/b");
}

TEST(AtomicFile, ReplacesWholeFileAndKeepsOldOneOnFailure) {
    TempDir dir;
    const std::string file = dir.path() + "f.txt";
    writeWholeFile(file, "old");
    ASSERT_TRUE(platform::writeFileAtomic(file, "new content"));
    EXPECT_EQ(readWholeFile(file), "new content");
    EXPECT_FALSE(platform::copyFileAtomic(dir.path() + "missing", file));
    EXPECT_EQ(readWholeFile(file), "new content");
}

} // namespace
