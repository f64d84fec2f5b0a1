/*
 * Checks how the scope's text files become records and settings, and how those are looked up and
 * written back. The catalogue tests mostly write small files, load them and compare the resulting
 * lists; one reads the delivered files instead, and the look-up test builds its lists in memory.
 * The settings tests go through LoadScopeSettings, which replaces unusable values with defaults,
 * and the save functions. A recurring rule is that a failed load leaves the caller's list alone,
 * so lists are often filled beforehand to make that visible.
 */
#include "TempProgramDir.h"

#include "CIniFile.h"
#include "ScopeCatalogue.h"
#include "ScopeError.h"
#include "ScopeSettings.h"
#include "platform/AppLocale.h"
#include "platform/TextCodec.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iconv.h>

namespace fs = std::filesystem;

namespace {

// UTF-8 text in another encoding, for files as earlier installations wrote them.
std::string encode(const std::string& utf8, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // Four output bytes for each input byte leave room for the target encodings used here; the
    // part iconv did not fill is cut off below.
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // iconv moves dst forward and counts dstLeft down as it writes, so the size less dstLeft is
    // the length of the result. A character the encoding cannot hold makes it return -1, which
    // fails the test and names the encoding.
    EXPECT_NE(iconv(cd, &in, &inLeft, &dst, &dstLeft), static_cast<size_t>(-1)) << encoding;
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

// Names that both Chinese code pages can hold.
const char kCatalogueText[] = "Code\tName\tSigned\tScale\tKind\tMin\tMax\r\n"
                              "0\tNULL\t0\t1\t0\t0\t0\r\n"
                              "128\t速度\t1\t0.1\t0\t-100\t100\r\n"
                              "129\t位置\t0\t2.5\t7\t0\t5000\r\n"
                              "130\t電流\t-1\t1e-2\t-1\t0\t+12\r\n";

TEST(ScopeCatalogue, ReadsTheSameRecordsFromUtf8Gb18030AndBig5) {
    TempDir dir;
    ChannelCatalogue reference;
    writeWholeFile(dir.path() + "/utf8.set", kCatalogueText);
    // The locale is 2052 although the file is UTF-8, so the loader must not take the code page
    // from the locale alone. This result is the reference for the encoded copies.
    ASSERT_TRUE(LoadChannelCatalogue(dir.path() + "/utf8.set", 2052, reference));
    ASSERT_EQ(reference.size(), 4u);
    const CChannelInfo& speed = reference[1];
    EXPECT_EQ(speed.m_nCode, 128);
    EXPECT_EQ(speed.m_strName, "速度");
    EXPECT_EQ(speed.m_bSigned, 1);
    EXPECT_EQ(speed.m_fScale, 0.1f);
    EXPECT_EQ(speed.m_nKind, 0);
    EXPECT_EQ(speed.m_nRangeLow, -100);
    EXPECT_EQ(speed.m_nRangeHigh, 100);
    EXPECT_EQ(reference[2].m_nKind, 3); // 7 and -1 are kind 3
    EXPECT_EQ(reference[3].m_nKind, 3);
    EXPECT_EQ(reference[2].m_bSigned, 0); // 0 and -1 are unsigned
    EXPECT_EQ(reference[3].m_bSigned, 0);
    // The scale may be written with an exponent (1e-2) and a range limit with a plus sign (+12).
    EXPECT_EQ(reference[3].m_fScale, 0.01f);
    EXPECT_EQ(reference[3].m_nRangeLow, 0);
    EXPECT_EQ(reference[3].m_nRangeHigh, 12);

    const std::pair<const char*, int> encodings[] = {{"GB18030", 2052}, {"BIG5", 1028}};
    for (const auto& [encoding, locale] : encodings) {
        const std::string path = dir.path() + "/" + encoding + ".set";
        writeWholeFile(path, encode(kCatalogueText, encoding));
        ChannelCatalogue catalogue;
        // The locale goes with the encoding: 2052 for GB18030 and 1028 for BIG5. Names must come
        // back as the same UTF-8 whichever file they were read from.
        ASSERT_TRUE(LoadChannelCatalogue(path, locale, catalogue)) << encoding;
        ASSERT_EQ(catalogue.size(), reference.size()) << encoding;
        for (size_t i = 0; i < catalogue.size(); ++i) {
            EXPECT_EQ(catalogue[i].m_strName, reference[i].m_strName) << encoding;
            EXPECT_EQ(catalogue[i].m_nCode, reference[i].m_nCode) << encoding;
        }
    }
}

TEST(ScopeCatalogue, CutsOverlongNamesAndRefusesADamagedCatalogueWhole) {
    TempDir dir;
    const std::string path = dir.path() + "/c.set";
    // One blank record is put in beforehand, so a failed load that cleared the list would show.
    ChannelCatalogue catalogue = {CChannelInfo{}};
    // A missing file leaves the list as it was.
    EXPECT_FALSE(LoadChannelCatalogue(path, 1033, catalogue));
    EXPECT_EQ(catalogue.size(), 1u);

    const std::string header = "h1 h2 h3 h4 h5 h6 h7\r\n";
    // Fields may be separated by spaces as well as tabs, and the empty line between the two rows
    // is no error. The name of 150 characters is cut to 99, and its record is still accepted.
    writeWholeFile(path, header + "0 NULL 0 1 0 0 0\r\n\r\n128 " + std::string(150, 'n') + " 1 1 0 0 1\r\n");
    ASSERT_TRUE(LoadChannelCatalogue(path, 1033, catalogue));
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[1].m_strName, std::string(99, 'n'));
    const ChannelCatalogue good = catalogue;

    // Damaged files in the old code page: the catalogue keeps what it held, the line is named.
    struct Case {
        const char* what;
        std::string rows;
        int line;
    };
    const Case cases[] = {
        {"bad number", "0 NULL 0 1 0 0 0\r\n12O 速度 1 1 0 0 1\r\n", 3},
        {"full-width digit", "１28 速度 1 1 0 0 1\r\n", 2},
        {"old non-finite scale", "128 速度 1 1.#QO 0 0 1\r\n", 2},
        {"overlong number", "128 速度 1 1 0 0 " + std::string(100, '1') + "\r\n", 2},
        {"too few fields", "0 NULL 0 1 0 0 0\r\n129 Torn 1 1\r\n", 3},
        {"too many fields", "129 速度 1 1 0 0 1 7\r\n", 2},
        {"cut last line", "0 NULL 0 1 0 0 0\r\n129 速度 1 1 0 0 1", 3},
    };
    for (const Case& c : cases) {
        writeWholeFile(path, encode(header + c.rows, "GB18030"));
        // Set back to 0 for each case so that a line number left from the case before cannot pass.
        int badLine = 0;
        EXPECT_FALSE(LoadChannelCatalogue(path, 2052, catalogue, &badLine)) << c.what;
        EXPECT_EQ(badLine, c.line) << c.what;
        ASSERT_EQ(catalogue.size(), good.size()) << c.what;
        EXPECT_EQ(catalogue[1].m_strName, good[1].m_strName) << c.what;
    }

    // A header without rows is a valid, empty catalogue: the load succeeds and replaces the old
    // records, unlike the damaged files above.
    writeWholeFile(path, "h1 h2 h3 h4 h5 h6 h7\r\n");
    EXPECT_TRUE(LoadChannelCatalogue(path, 1033, catalogue));
    EXPECT_TRUE(catalogue.empty());
}

// The bit names are a look-up table: a bad line is skipped (and logged), the good lines stay.
TEST(ScopeCatalogue, BitNamesSkipBadLinesAndKeepTheGoodOnes) {
    TempDir dir;
    const std::string path = dir.path() + "/b.txt";
    // Builds one complete line: the leading fields, then sixteen names made of the prefix and the
    // bit number, such as s0 to s15.
    const auto row = [](const std::string& head, const char* bit) {
        std::string line = head;
        for (int b = 0; b < 16; ++b)
            line += " " + std::string(bit) + std::to_string(b);
        return line + "\r\n";
    };
    // Only codes 3 and 7 survive. Hidden is complete but starts with 1 instead of 0; the next
    // three have a code that is too long, contains a letter O or uses a full-width digit; Torn has
    // two bit names. Cut keeps 20 characters, which end after c3 and a space, without a line end.
    const std::string bits = row("F C N", "B") + row("0 3 Status", "s") + row("1 4 Hidden", "h") +
                             row("0 000000000005 Long", "l") + row("0 1O Letter", "x") +
                             row("0 ６ Wide", "w") + "0 6 Torn a b\r\n" + row("0 7 Last", "t") +
                             row("0 8 Cut", "c").substr(0, 20);
    writeWholeFile(path, encode(bits, "GB18030"));
    BitWordList words;
    ASSERT_TRUE(LoadBitNames(path, 2052, words));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].m_nCode, 3);
    EXPECT_EQ(words[0].m_BitNames[15], "s15");
    EXPECT_EQ(words[1].m_nCode, 7);
    EXPECT_EQ(words[1].m_strName, "Last");
}

TEST(ScopeCatalogue, BitSelectionRoundTripsThroughItsFile) {
    TempDir dir;
    const std::string path = dir.path() + "/" + kBitSelectionFile;
    BitSelection selection;
    SetBitSelection(selection, 3, std::bitset<16>(0b101));
    SetBitSelection(selection, 7, std::bitset<16>(0x8001));
    SetBitSelection(selection, 3, std::bitset<16>(0b101)); // replaces, no second record
    ASSERT_TRUE(SaveBitSelection(path, selection));
    // Each set is written as sixteen digits with bit 15 first, so 0b101 becomes 0000000000000101.
    // The records keep the order in which their codes were first set.
    EXPECT_EQ(readWholeFile(path), "ID\tbitset\r\n3\t0000000000000101\r\n7\t1000000000000001\r\n");
    // The record with ID 9 must disappear: a successful load replaces the selection and does not
    // add to it.
    BitSelection back = {{9, {}}};
    LoadBitSelection(path, back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].ID, 3);
    EXPECT_EQ(back[0].bitset, std::bitset<16>(0b101));

    // Plain line feeds and spaces are read as well as the CRLF and tabs the program writes. A
    // short value fills the low bits, so 1 is bit 0. The second row for 7 is kept as a record of
    // its own, which gives the four records 5, 6, 7 and 7.
    writeWholeFile(path, "ID bitset\n5 1\n6 1000000000000000\n7 10000000000000001\n8 10x1\n7 1\n9\n");
    LoadBitSelection(path, back);
    ASSERT_EQ(back.size(), 4u); // the row with "x" is skipped, the incomplete last one dropped
    EXPECT_EQ(back[0].bitset, std::bitset<16>(1));
    EXPECT_EQ(back[1].bitset, std::bitset<16>(0x8000));
    EXPECT_EQ(back[2].bitset, std::bitset<16>(0x8000));           // the first sixteen characters
    EXPECT_EQ(GetBitSelection(back, 7), std::bitset<16>(0x8000)); // the first record of 7
    // An unknown ID gives an empty set, the same answer as a record with no bits selected.
    EXPECT_EQ(GetBitSelection(back, 42), std::bitset<16>());

    // A missing file keeps what the selection held.
    LoadBitSelection(dir.path() + "/none.bss", back);
    EXPECT_EQ(back.size(), 4u);
}

TEST(ScopeCatalogue, LookupsSayWhenNothingMatches) {
    // The initialisers put the name last, whereas the file has it in the second column. Code 3 is
    // in both lists on purpose, and so is the name Speed, to show which list is asked first.
    const ChannelCatalogue catalogue = {{0, 0, 0, 0, 1.0f, 0, "NULL"},
                                        {1, 0, 0, 0, 1.0f, 0, "DI"},
                                        {128, 1, -5, 5, 0.1f, 1, "Speed"},
                                        {3, 0, 0, 0, 1.0f, 0, "Shared"}};
    BitWordList bits(2);
    bits[0].m_nCode = 3;
    bits[0].m_strName = "Status";
    bits[1].m_nCode = 4;
    bits[1].m_strName = "Speed"; // the catalogue's entry of the name wins

    bool found = true;
    EXPECT_EQ(FindCatalogueEntry(catalogue, "Speed"), 2);
    EXPECT_EQ(FindCatalogueEntry(catalogue, "speed"), -1); // names compare exactly
    EXPECT_EQ(FindBitWord(bits, "Status"), 0);
    // By name the catalogue goes first, so the result is 128 and not the bit word's 4. By code the
    // order is reversed, as the checks on code 3 below show.
    EXPECT_EQ(GetObjectCode(catalogue, bits, "Speed"), 128);
    EXPECT_EQ(GetObjectCode(catalogue, bits, "Status"), 3);
    // Code 0 is the result both for the NULL entry and for an unknown name, so only the found flag
    // tells them apart.
    EXPECT_EQ(GetObjectCode(catalogue, bits, "NULL", &found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(GetObjectCode(catalogue, bits, "Nothing", &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(GetObjectName(catalogue, bits, 3), "Status"); // a bit word wins
    EXPECT_EQ(GetObjectName(catalogue, bits, 128), "Speed");
    EXPECT_EQ(GetObjectName(catalogue, bits, 99, &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(GetCatalogueName(catalogue, 3), "Shared");
    EXPECT_EQ(GetCatalogueKind(catalogue, "Speed"), 1);
    EXPECT_EQ(GetCatalogueKind(catalogue, "Nothing", &found), 0);
    EXPECT_FALSE(found);

    EXPECT_EQ(SlotRecordFor(catalogue, bits, "Speed", false).m_fScale, 0.1f);
    // The last argument decides whether a bit word is acceptable. If it is, the record carries the
    // word's code but no name; if not, the same name throws. A name in neither list throws even
    // when bit words are allowed.
    const CChannelInfo word = SlotRecordFor(catalogue, bits, "Status", true);
    EXPECT_EQ(word.m_nCode, 3);
    EXPECT_EQ(word.m_strName, "");
    EXPECT_THROW(SlotRecordFor(catalogue, bits, "Status", false), ScopeArgumentError);
    EXPECT_THROW(SlotRecordFor(catalogue, bits, "Nothing", true), ScopeArgumentError);
}

TEST(ScopeCatalogue, DeliveredFilesByLanguageAndDriveKindHoldWhatTheScopeNeeds) {
    struct Case {
        int locale;
        bool multiAxis, linear;
        const char* catalogue;
        const char* bitWords;
    };
    // For 2052 the drive kind picks the file, and multi-axis takes precedence over linear, as the
    // third row shows. Locale 0 has no files and gets empty names.
    const Case cases[] = {
        {2052, false, false, "config/NewChannel_Rotate.set", "config/ChBit.txt"},
        {2052, false, true, "config/NewChannel_Line.set", "config/ChBit.txt"},
        {2052, true, true, "config/NewChannel_Multi.set", "config/ChBit.txt"},
        {1028, true, false, "config/NewChannel_T.set", "config/ChBit_T.txt"},
        {1033, false, true, "config/NewChannel_E.set", "config/ChBit_E.txt"},
        {0, false, false, "", ""},
    };
    const std::string appDir = std::string(KESTRION_APPDIR_CONFIG) + "/../";
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelCatalogueFile(c.locale, c.multiAxis, c.linear), c.catalogue);
        EXPECT_EQ(BitWordFile(c.locale), c.bitWords);
        if (c.locale == 0)
            continue;
        ChannelCatalogue catalogue;
        BitWordList bits;
        ASSERT_TRUE(LoadChannelCatalogue(ScopeFilePath(appDir, c.catalogue), c.locale, catalogue))
            << c.catalogue;
        ASSERT_TRUE(LoadBitNames(ScopeFilePath(appDir, c.bitWords), c.locale, bits)) << c.bitWords;
        bool found = false;
        // An unknown name also returns a code, so the found flag is needed to prove that the file
        // really has a NULL entry.
        EXPECT_EQ(GetObjectCode(catalogue, bits, "NULL", &found), kCodeNone);
        EXPECT_TRUE(found) << c.catalogue;
        EXPECT_EQ(GetObjectCode(catalogue, bits, "DI"), kCodeDI) << c.catalogue;
        EXPECT_EQ(GetObjectCode(catalogue, bits, "DO"), kCodeDO) << c.catalogue;
        for (int code = 128; code <= 135; ++code) // the presets' objects
            EXPECT_FALSE(GetCatalogueName(catalogue, code).empty()) << c.catalogue << " " << code;
        ASSERT_FALSE(bits.empty()) << c.bitWords;
        for (const CHBit& w : bits) {
            EXPECT_TRUE(w.m_nCode >= 3 && w.m_nCode < kFirstAnalogueCode) << w.m_strName;
            // Bit 15 is the last of the sixteen names.
            EXPECT_FALSE(w.m_BitNames[15].empty()) << w.m_strName;
        }
    }
}

TEST(ScopeCatalogue, LoadsTheFilesOfTheLanguageInForce) {
    TempProgramDir program;
    program.write("config/NewChannel_E.set", "h h h h h h h\n0 NULL 0 1 0 0 0\n128 Speed 1 1 0 0 1\n");
    program.write("config/NewChannel_Line.set", "h h h h h h h\n0 NULL 0 1 0 0 0\n");
    // The locale is shared by the whole process, so it is remembered here and put back at the end
    // for the tests that run later.
    const int before = platform::appLocale();
    ChannelCatalogue catalogue;
    BitWordList bits = {CHBit{}};
    platform::setAppLocale(platform::kLocaleEnglishUS);
    CatalogueLoad loaded = LoadScopeCatalogues(program.path(), false, true, catalogue, bits);
    EXPECT_TRUE(loaded.catalogue);
    EXPECT_FALSE(loaded.bitWords); // no ChBit_E.txt: the list keeps what it held
    EXPECT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(bits.size(), 1u);
    platform::setAppLocale(platform::kLocaleChineseSimplified);
    // The single record of the Line file replaces the two English ones, so the size alone shows
    // which file was read.
    loaded = LoadScopeCatalogues(program.path(), false, true, catalogue, bits);
    EXPECT_TRUE(loaded.catalogue);
    EXPECT_EQ(catalogue.size(), 1u);
    platform::setAppLocale(0); // no language: no files
    loaded = LoadScopeCatalogues(program.path(), false, true, catalogue, bits);
    EXPECT_FALSE(loaded.catalogue);
    EXPECT_EQ(catalogue.size(), 1u);
    // The checks above are EXPECT, which carry on after a failure; an ASSERT would return before
    // this line and leave the locale changed.
    platform::setAppLocale(before);
}

TEST(ScopeSettings, MissingFileGivesTheDefaultsAndTheScopeDataFolder) {
    TempProgramDir program;
    // Loading also has a side effect: with no folder stored, it creates ScopeData in the program
    // folder. The path already ends in a separator, so the name is simply appended.
    const ScopeSettings s = LoadScopeSettings(program.path(), kSixChannelSettings);
    EXPECT_EQ(s.channelColors, kDeliveredTraceColours);
    EXPECT_EQ(s.backColor, kDeliveredBackColour);
    EXPECT_EQ(s.cycleCount, 0);
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.channelSel, (std::array<int, 6>{}));
    EXPECT_EQ(s.points, 6144);
    EXPECT_EQ(s.streamFolder, program.path() + "ScopeData");
    EXPECT_TRUE(fs::is_directory(s.streamFolder));
    EXPECT_EQ(LoadScopeSettings(program.path(), kFourChannelSettings).points, 4096);
    // With 5 as the last argument the count is twice the layout's default: 2 x 4096 = 8192.
    EXPECT_EQ(ReadScopePoints(program.path(), kFourChannelSettings, 5), 8192);
}

// The colours the program falls back to are those its settings files are delivered with.
TEST(ScopeSettings, TheDeliveredFilesHoldTheDeliveredColours) {
    for (const ScopeSettingsLayout& layout : {kSixChannelSettings, kFourChannelSettings}) {
        const CIniFile delivered((std::string(KESTRION_APPDIR_CONFIG) + "/" + layout.fileName).c_str());
        // Keys count from ch1 and the array from 0. Both layouts share one colour array, the
        // four-channel one using its first four entries. The fallback of -1 is no colour, so a
        // missing key fails the comparison.
        for (int c = 0; c < layout.channels; ++c)
            EXPECT_EQ(delivered.GetInt("NewScopeColor", ("ch" + std::to_string(c + 1)).c_str(), -1),
                      int(kDeliveredTraceColours[size_t(c)]))
                << layout.fileName << " ch" << c + 1;
        EXPECT_EQ(delivered.GetInt("NewScopeColor", "back", -1), int(kDeliveredBackColour)) << layout.fileName;
    }
}

// A colour entry that is missing, empty, not a number, too long or past 0xFFFFFF takes its
// delivered colour; the others keep theirs. A set of traces all in the background's colour (what
// earlier versions wrote back for unreadable entries) takes the delivered set whole.
TEST(ScopeSettings, ColoursThatCannotBeReadTakeTheDeliveredOnes) {
    const std::string tooLong(300, '9');
    struct Case {
        const char* what;
        std::string section; // the [NewScopeColor] lines
        std::array<std::uint32_t, 6> traces;
        std::uint32_t back;
    };
    const auto& d = kDeliveredTraceColours;
    // 16777216 is 0xFFFFFF + 1, the first value out of range, and 0x10 is refused because
    // hexadecimal is not read as a number. The last case shows the limit of the whole-set rule: a
    // single trace in the background's colour is kept as stored.
    const Case cases[] = {
        {"no section", "", d, kDeliveredBackColour},
        {"empty entries", "ch1=\nch2=\nch3=\nch4=\nch5=\nch6=\nback=\n", d, kDeliveredBackColour},
        {"text, too long, negative, too large",
         "ch1=red\nch2=" + tooLong + "\nch3=-1\nch4=16777216\nch5=255\nch6=0x10\nback=8421504\n",
         {d[0], d[1], d[2], d[3], 255, d[5]}, 8421504},
        {"some missing", "ch2=255\nback=16777215\n", {d[0], 255, d[2], d[3], d[4], d[5]}, 0xFFFFFF},
        {"all black on black", "ch1=0\nch2=0\nch3=0\nch4=0\nch5=0\nch6=0\nback=0\n", d, kDeliveredBackColour},
        {"all white on white", "ch1=16777215\nch2=16777215\nch3=16777215\nch4=16777215\n"
                               "ch5=16777215\nch6=16777215\nback=16777215\n", d, kDeliveredBackColour},
        {"one black trace on black", "ch1=0\nback=0\n", {0, d[1], d[2], d[3], d[4], d[5]}, 0},
    };
    for (const Case& c : cases) {
        for (const ScopeSettingsLayout& layout : {kSixChannelSettings, kFourChannelSettings}) {
            SCOPED_TRACE(std::string(c.what) + " in " + layout.fileName);
            TempProgramDir program;
            // With an empty section no file is written at all, so that case covers a missing
            // settings file. The program folder is new for each layout, so nothing carries over.
            if (!c.section.empty())
                program.write(std::string("config/") + layout.fileName, "[NewScopeColor]\n" + c.section);
            const ScopeSettings s = LoadScopeSettings(program.path(), layout);
            for (int k = 0; k < layout.channels; ++k)
                EXPECT_EQ(s.channelColors[size_t(k)], c.traces[size_t(k)]) << "ch" << k + 1;
            EXPECT_EQ(s.backColor, c.back);
        }
    }
}

TEST(ScopeSettings, StreamFolderIsKeptOnlyWhenItNamesAnExistingFolderAsItStands) {
    TempProgramDir program;
    const std::string kept = program.path() + "waves";
    fs::create_directories(kept);
    // The same existing folder is refused once it ends in a slash, and a path that names a file is
    // refused too. SaveStreamFolder accepts all of these; the decision is made when the settings
    // are loaded.
    const std::pair<std::string, std::string> cases[] = {
        {kept, kept},
        {kept + "/", program.path() + "ScopeData"},
        {"C:\\", program.path() + "ScopeData"},
        {program.path() + "missing", program.path() + "ScopeData"},
        {program.write("afile", "x"), program.path() + "ScopeData"},
    };
    for (const auto& [stored, folder] : cases) {
        ASSERT_TRUE(SaveStreamFolder(program.path(), kSixChannelSettings, stored));
        EXPECT_EQ(LoadScopeSettings(program.path(), kSixChannelSettings).streamFolder, folder) << stored;
    }
}

TEST(ScopeSettings, WritesColoursAndChannelsBackAndReadsPointCountsPerLayout) {
    TempProgramDir program;
    program.write("config/scope.ini", "[NewScopePoints]\ncount=3000\n[NewScopeFilePath]\npath=C:\\\n");
    ScopeSettings s = LoadScopeSettings(program.path(), kSixChannelSettings);
    EXPECT_EQ(s.points, 3000);
    // The values cover the ends of what must survive a save: the largest colour, 0xFFFFFF, and a
    // channel selection of -1.
    s.channelColors = {0x0000FF, 0x00FF00, 0xFF0000, 1, 2, 0xFFFFFF};
    s.backColor = 0x202020;
    s.cycleCount = 4;
    s.mode = 5;
    s.channelSel = {1, 2, 3, 4, 5, -1};
    ASSERT_TRUE(SaveScopeSettings(program.path(), kSixChannelSettings, s));
    const ScopeSettings back = LoadScopeSettings(program.path(), kSixChannelSettings);
    EXPECT_EQ(back.channelColors, s.channelColors);
    EXPECT_EQ(back.backColor, s.backColor);
    EXPECT_EQ(back.cycleCount, 4);
    EXPECT_EQ(back.mode, 5);
    EXPECT_EQ(back.channelSel, s.channelSel);
    // With 5 the stored 3000 is not used and the result is 2 x 6144 = 12288; with 2 the stored
    // count applies.
    EXPECT_EQ(ReadScopePoints(program.path(), kSixChannelSettings, 5), 12288);
    EXPECT_EQ(ReadScopePoints(program.path(), kSixChannelSettings, 2), 3000);
    // The points and the folder are left as the file had them.
    const std::string text = program.read("config/scope.ini");
    // The loaded settings hold a replacement for the unusable folder, so saving them must not
    // write streamFolder over the stored path.
    EXPECT_NE(text.find("count=3000"), std::string::npos);
    EXPECT_NE(text.find("path=C:\\"), std::string::npos);

    // The four-channel scope has keys for its four channels only.
    ASSERT_TRUE(SaveScopeSettings(program.path(), kFourChannelSettings, s));
    const std::string four = program.read("config/scope4.ini");
    EXPECT_NE(four.find("ch4sel=4"), std::string::npos);
    // Searching for the bare prefix covers both the colour key and the selection key of a fifth
    // channel.
    EXPECT_EQ(four.find("ch5"), std::string::npos);
}

} // namespace
