/*
 * Checks how the four-channel scope loads its object catalogue, bit words and bit selections, and
 * how object names become a run record, protocol code words and enabled controls. The file tests
 * write small files into a temporary program folder, choose a language through the process-wide
 * locale, load with a ScopeCatalogue4 and compare lists and look-ups. The record tests pass
 * hand-made catalogues to FillSamplingRun and read the result through ChannelCodeWords. Locale and
 * bit selections outlive a test, so the locale is put back at tear-down and the selection tests
 * clear theirs before use.
 */
#include "TempProgramDir.h"

#include "CSysParam.h"
#include "SamplingRun4.h"
#include "ScopeCatalogue4.h"
#include "ScopeSettings.h"
#include "platform/AppLocale.h"
#include "platform/ProgramDir.h"
#include "platform/TextCodec.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using scope4::ScopeCatalogue4;

// The rows built below follow this column order, so "128, Speed, 1, 0.5, 7, -10, 10" would be a
// signed object of scale 0.5 and kind 7. The loader passes over this line and does not count it as
// an entry.
const std::string kCatalogueHeader = "Code\tName\tSigned\tScale\tKind\tMin\tMax\r\n";

// The folder stands in for the program's own and starts without catalogues, so a test sees just
// the files it writes. The flags in sys take part in choosing the catalogue file.
class FourChannelCatalogue : public ::testing::Test {
protected:
    // Without this a later test in the same process would start in the last language set here,
    // which may be one that has no files.
    void TearDown() override { platform::setAppLocale(platform::kLocaleChineseSimplified); }

    TempProgramDir program;
    CSysParam sys;
};

// Runs the same two-row catalogue through each language and drive kind and tells the file that was
// read by the name of its first object. It then checks what a load leaves behind when the file is
// missing and when it holds no rows.
TEST_F(FourChannelCatalogue, LoadsTheFileOfTheLanguageAndDriveKind) {
    // Each file names its first object after itself; 速度 / 電流 in the code page of the language.
    const std::string tail = "\t1\t0.5\t7\t-10\t10\r\n129\t" + std::string(120, 'n') + "\t0\t1\t2\t0\t0\r\n";
    program.write("config/NewChannel_Rotate.set",
                  platform::encodeGb18030(kCatalogueHeader + "128\tRotate速度" + tail));
    program.write("config/NewChannel_Line.set",
                  platform::encodeGb18030(kCatalogueHeader + "128\tLine" + tail));
    program.write("config/NewChannel_Multi.set",
                  platform::encodeGb18030(kCatalogueHeader + "128\tMulti" + tail));
    // Big5 bytes go in as they are, while the table below holds the decoded name, so a load in the
    // wrong code page shows up as a different text. A \x escape takes every hex digit that follows
    // it, which is why the bytes end the literal.
    program.write("config/NewChannel_T.set", kCatalogueHeader + "128\tT\xB9\x71\xAC\x79" + tail); // Big5
    program.write("config/NewChannel_E.set", kCatalogueHeader + "128\tE" + tail);
    // Bit words: a header, a row passed over for its flag, and a word named after its file.
    const auto bitRows = [](const std::string& name) {
        std::string rows = "Flag Code Name" + std::string(16 * 3, ' ') + "\r\n";
        // The row with flag 1 is the one passed over, which leaves one word of code 3. Both
        // elements have to be std::string, or the braces would not deduce a list to loop over.
        for (const std::string& head : {std::string("1\t4\tHidden"), "0\t3\t" + name}) {
            rows += head;
            for (int b = 0; b < 16; ++b)
                rows += "\tb" + std::to_string(b);
            rows += "\r\n";
        }
        return rows;
    };
    program.write("config/ChBit.txt", platform::encodeGb18030(bitRows("字速度")));
    program.write("config/ChBit_T.txt", bitRows("T\xA6\xEC\xB8\x6D")); // Big5
    program.write("config/ChBit_E.txt", bitRows("Word"));
    struct Case {
        int locale;
        bool multiAxis;
        int linear;
        const char* first;
        const char* bitWord;
    };
    // The drive flags matter for 2052 alone, and there multi-axis goes before linear motor: with
    // both set, "Multi" is read. The last case has both set too and still reads the one English
    // file.
    const Case cases[] = {
        {2052, false, 0, "Rotate速度", "字速度"},
        {2052, false, 1, "Line", "字速度"},
        {2052, true, 1, "Multi", "字速度"},
        {1028, false, 0, "T電流", "T位置"},
        {1033, true, 1, "E", "Word"},
    };
    for (const Case& c : cases) {
        platform::setAppLocale(c.locale);
        sys.m_bMultiAxis = c.multiAxis ? 1 : 0;
        sys.m_bLinearMotor = c.linear;
        // A new catalogue for each case, so that entries of the case before cannot pass for a
        // successful load.
        ScopeCatalogue4 catalogue;
        ASSERT_TRUE(catalogue.LoadChannelCatalogue(sys)) << c.first;
        ASSERT_EQ(catalogue.m_ChannelCatalogue.size(), 2u) << c.first;
        const CChannelInfo& e = catalogue.m_ChannelCatalogue[0];
        EXPECT_EQ(e.m_strName, c.first);
        EXPECT_EQ(e.m_nKind, 3) << "a kind of 7 is kind 3";
        EXPECT_EQ(e.m_fScale, 0.5f);
        EXPECT_EQ(catalogue.m_ChannelCatalogue[1].m_strName, std::string(99, 'n'))
            << "tokens end at 99 characters";
        ASSERT_TRUE(catalogue.LoadBitNames()) << c.first;
        ASSERT_EQ(catalogue.m_BitWordList.size(), 1u) << c.first;
        EXPECT_EQ(catalogue.m_BitWordList[0].m_strName, c.bitWord);
        EXPECT_EQ(catalogue.m_BitWordList[0].m_nCode, 3);
    }

    // Another language has no file: the catalogue keeps what it held. A header alone empties it.
    ScopeCatalogue4 catalogue;
    platform::setAppLocale(1033);
    ASSERT_TRUE(catalogue.LoadChannelCatalogue(sys));
    ASSERT_TRUE(catalogue.LoadBitNames());
    // The locale changes after a good load, so a load that emptied the lists before it looked for
    // its file would be noticed.
    platform::setAppLocale(1041);
    EXPECT_FALSE(catalogue.LoadChannelCatalogue(sys));
    EXPECT_EQ(catalogue.m_ChannelCatalogue.size(), 2u);
    EXPECT_FALSE(catalogue.LoadBitNames());
    EXPECT_EQ(catalogue.m_BitWordList.size(), 1u);
    platform::setAppLocale(1033);
    // A readable file without rows is a success, unlike a missing one. A caller can therefore not
    // take true to mean that there are entries.
    program.write("config/NewChannel_E.set", kCatalogueHeader);
    EXPECT_TRUE(catalogue.LoadChannelCatalogue(sys));
    EXPECT_TRUE(catalogue.m_ChannelCatalogue.empty());
}

// Builds a catalogue and a bit word that clash in both ways: the name "Shared" belongs to
// catalogue code 200 and bit word 5, and code 5 belongs to catalogue entry "Five" and bit word
// "Shared". The look-ups then show which list wins.
TEST_F(FourChannelCatalogue, BitWordsAndLookUpsPreferTheCatalogueByNameAndTheBitWordByCode) {
    std::string row = "0\t5\tShared";
    for (int b = 0; b < 16; ++b)
        row += "\tb" + std::to_string(b);
    program.write("config/ChBit_E.txt", "Flag Code Name" + std::string(16 * 3, ' ') + "\r\n" + row + "\r\n");
    program.write("config/NewChannel_E.set", kCatalogueHeader +
                                                 "0\tNULL\t0\t1\t0\t0\t0\r\n1\tDI\t0\t1\t0\t0\t0\r\n"
                                                 "200\tShared\t1\t1\t2\t0\t0\r\n5\tFive\t1\t1\t1\t0\t0\r\n");
    platform::setAppLocale(1033);
    ScopeCatalogue4 c;
    ASSERT_TRUE(c.LoadChannelCatalogue(sys));
    ASSERT_TRUE(c.LoadBitNames());
    ASSERT_EQ(c.m_BitWordList.size(), 1u);
    const CHBit4& word = c.m_BitWordList[0];
    EXPECT_EQ(word.m_BitNames[15], "b15");

    // Indexes count from 0 without the header: NULL, DI, Shared, Five. Names are compared with
    // their case, and -1 means not found.
    EXPECT_EQ(c.FindCatalogueIndex("Shared"), 2);
    EXPECT_EQ(c.FindCatalogueIndex("shared"), -1);
    EXPECT_EQ(c.FindBitWordIndex("Shared"), 0);
    EXPECT_EQ(c.GetObjectCode("Shared"), 200);
    // An unknown name gives 0, which is also the code of "NULL", so the two cannot be told apart
    // by the result.
    EXPECT_EQ(c.GetObjectCode("Nothing"), 0);
    // By code the bit word goes first, so 5 is "Shared"; GetCatalogueName passes the bit words
    // over and finds "Five". By name, above, the catalogue goes first and gives 200, not 5.
    EXPECT_EQ(c.GetObjectName(5), "Shared");
    EXPECT_EQ(c.GetCatalogueName(5), "Five");
    EXPECT_EQ(c.GetObjectName(77), "");
    EXPECT_EQ(c.GetDataKind("Shared"), 2);
    // Kind 0 is also a real kind, so this result does not prove that the object exists.
    EXPECT_EQ(c.GetDataKind("Nothing"), 0);
}

TEST_F(FourChannelCatalogue, BitSelectionFileRowsAndAFailedWriteReported) {
    scope4::g_ScopeBitSelection4.clear();
    ScopeCatalogue4 c;
    // With nothing selected the save still writes the header, so the file exists afterwards.
    ASSERT_TRUE(c.SaveBitSelection());
    EXPECT_EQ(program.read(kBitSelectionFile), "ID\tbitset\r\n");

    scope4::SetBitSelection4(7, std::bitset<16>(0x8001));
    scope4::SetBitSelection4(3, std::bitset<16>(0x0004));
    scope4::SetBitSelection4(7, std::bitset<16>(0x8001)); // replaces, no second row
    EXPECT_EQ(scope4::GetBitSelection4(3), std::bitset<16>(4));
    EXPECT_EQ(scope4::GetBitSelection4(9), std::bitset<16>());
    ASSERT_TRUE(c.SaveBitSelection());
    // Rows come in the order in which the codes were first set, 7 before 3, and not by code. The
    // highest bit is written first: 0x8001 has a 1 at both ends, 0x0004 has it third from the
    // right.
    EXPECT_EQ(program.read(kBitSelectionFile),
              "ID\tbitset\r\n7\t1000000000000001\r\n3\t0000000000000100\r\n");

    // A program folder that cannot take the file: the save says so.
    platform::setProgramDirForTesting(program.path() + "missing/");
    EXPECT_FALSE(c.SaveBitSelection());
    platform::setProgramDirForTesting(program.path());
}

// Both scopes read the file when their pages open and write it when they close; each keeps the
// other's changes whichever closes first.
TEST_F(FourChannelCatalogue, BitSelectionsOfBothScopesSurviveClosingInEitherOrder) {
    const std::string path = program.path() + kBitSelectionFile;
    for (const bool sixClosesFirst : {true, false}) {
        writeWholeFile(path,
                       "ID\tbitset\r\n1\t0000000000000001\r\n2\t0000000000000010\r\n5\t0000000000000101\r\n");
        // Holds what the six-channel side read at opening. Its save needs this to tell a changed
        // row from an untouched one: it still has 0x0002 for code 2 and must not write that over
        // the other scope's 0x0F00.
        BitSelection sixRead;
        g_ScopeBitSelection.clear();
        LoadBitSelection(path, g_ScopeBitSelection, sixRead);
        ScopeCatalogue4 four;
        scope4::g_ScopeBitSelection4.clear();
        four.LoadBitSelection();

        // The six-channel side changes code 1 and adds code 7, the four-channel side changes code
        // 2, so no row is changed by both.
        SetBitSelection(g_ScopeBitSelection, 1, std::bitset<16>(0x00F0));
        SetBitSelection(g_ScopeBitSelection, 7, std::bitset<16>(0x0007));
        scope4::SetBitSelection4(2, std::bitset<16>(0x0F00));
        scope4::SetBitSelection4(5, std::bitset<16>(0x0005)); // set to what it was: no change

        // ASSERT_TRUE leaves just the lambda, so after a failed save the round goes on and the
        // file comparison reports as well.
        const auto closeSix = [&] { ASSERT_TRUE(SaveBitSelection(path, g_ScopeBitSelection, sixRead)); };
        const auto closeFour = [&] { ASSERT_TRUE(four.SaveBitSelection()); };
        if (sixClosesFirst) {
            closeSix();
            closeFour();
        } else {
            closeFour();
            closeSix();
        }
        BitSelection file;
        LoadBitSelection(path, file);
        const std::pair<int, unsigned long> want[] = {{1, 0x00F0}, {2, 0x0F00}, {5, 0x0005}, {7, 0x0007}};
        EXPECT_EQ(file.size(), 4u) << sixClosesFirst;
        for (const auto& [code, bits] : want)
            EXPECT_EQ(GetBitSelection(file, code).to_ulong(), bits)
                << code << ", six first " << sixClosesFirst;
        // The header takes 11 characters and a row 20, so 31 characters reach to the end of the
        // first row. 0x00F0 reads 0000000011110000.
        EXPECT_EQ(readWholeFile(path).substr(0, 31), "ID\tbitset\r\n1\t0000000011110000\r\n") << "same rows";
    }
}

// Object names of the page, by layout item: what the run record holds and the words 2 and 3.
TEST_F(FourChannelCatalogue, RunRecordsAndCodeWordsFollowTheLayout) {
    // Code 0x1A0 of "Wide" does not fit in a byte; the test uses it further down for the code
    // words.
    const ChannelCatalogue catalogue = {{0, 0, 0, 0, 1.0f, 0, "NULL"},  {1, 0, 0, 0, 1.0f, 0, "DI"},
                                        {2, 0, 0, 0, 1.0f, 0, "DO"},    {128, 1, 0, 0, 0.1f, 0, "Speed"},
                                        {129, 0, 0, 0, 1.0f, 1, "Pos"}, {0x1A0, 1, 0, 0, 1.0f, 0, "Wide"}};
    BitWordList bitWords(1);
    bitWords[0].m_nCode = 9;
    bitWords[0].m_strName = "Word9";
    // "Word9" is missing from the catalogue and is found among the bit words, which channel 4
    // accepts.
    const scope4::ChannelNames names = {"Speed", "Pos", "DI", "Word9"};
    struct Case {
        int item;
        std::array<int, 4> codes;
        std::uint16_t w2, w3;
    };
    // Word 2 holds channel 1 in the high and channel 2 in the low byte, word 3 likewise channels 3
    // and 4. Item 0 gives 128 and 129 as 0x8081, 1 and 9 as 0x0109. A channel outside the layout
    // counts as code 0, so item 1 has 0x8000.
    const Case cases[] = {
        {0, {128, 129, 1, 9}, 0x8081, 0x0109}, {1, {128, 0, 1, 9}, 0x8000, 0x0109},
        {2, {128, 0, 1, 0}, 0x8000, 0x0100},   {3, {128, 0, 0, 0}, 0x8000, 0x0000},
        {4, {128, 0, 0, 0}, 0x8000, 0x0000},   {5, {128, 129, 1, 9}, 0x8081, 0x0109},
    };
    for (const Case& c : cases) {
        const int kind = LayoutKindOfItem(c.item);
        for (const bool stream : {false, true}) {
            scope4::SamplingRun& run = stream ? scope4::StreamRun() : scope4::SingleShotRun();
            std::string missing;
            ASSERT_TRUE(scope4::FillSamplingRun(run, catalogue, bitWords, names, kind, stream, missing))
                << missing;
            // Stream kinds lie five above the single-shot ones, so item 0 streams as kind 5 and
            // item 5, which is kind 10, as kind 15.
            EXPECT_EQ(run.kind, stream ? kind + 5 : kind);
            for (size_t s = 0; s < 4; ++s)
                EXPECT_EQ(run.slotInfo[s].m_nCode, c.codes[s]) << "item " << c.item << ", channel " << s + 1;
            EXPECT_EQ(run.slotInfo[3].m_strName, c.codes[3] ? "" : "NULL")
                << "a bit word brings its code only";
            EXPECT_EQ(run.slotInfo[4].m_nCode, 0);
            EXPECT_EQ(scope4::ChannelCodeWords(run), (std::array<std::uint16_t, 2>{c.w2, c.w3})) << c.item;
        }
    }
    EXPECT_EQ(LayoutKindOfItem(5), 10);
    // The folder has no settings file, so these are the default counts: 8192 for the last layout
    // and 4096 for the first.
    EXPECT_EQ(ReadScopePoints(program.path(), kFourChannelSettings, 5), 8192);
    EXPECT_EQ(ReadScopePoints(program.path(), kFourChannelSettings, 0), 4096);

    // A code above one byte keeps to its own byte of the word.
    scope4::SamplingRun run;
    std::string missing;
    ASSERT_TRUE(
        scope4::FillSamplingRun(run, catalogue, bitWords, {"Wide", "Pos", "DO", "DI"}, 0, false, missing));
    // 0x1A0 leaves 0xA0 in the high byte beside 129, which is 0x81: 0xA081. DO is 2 and DI is 1,
    // hence 0x0201.
    EXPECT_EQ(scope4::ChannelCodeWords(run), (std::array<std::uint16_t, 2>{0xA081, 0x0201}));

    // Names found nowhere, or a bit word on channel 2, stop the start and are named.
    struct Missing {
        scope4::ChannelNames names;
        const char* missing;
    };
    // The second entry fails although "Word9" exists: channel 2 takes catalogue objects and no bit
    // words, unlike channel 4 above.
    const Missing refused[] = {
        {{"Gone", "Pos", "DI", "DO"}, "Gone"},
        {{"Speed", "Word9", "DI", "DO"}, "Word9"},
        {{"Speed", "Pos", "DI", "Gone"}, "Gone"},
    };
    for (const Missing& m : refused) {
        EXPECT_FALSE(scope4::FillSamplingRun(run, catalogue, bitWords, m.names, 0, false, missing));
        EXPECT_EQ(missing, m.missing);
    }
    EXPECT_FALSE(scope4::FillSamplingRun(run, {}, bitWords, names, 0, false, missing));
    EXPECT_EQ(missing, "Speed") << "an empty catalogue fails on channel 1";
}

TEST(FourChannelGroups, LayoutAndObjectDecideWhatOfAChannelIsEnabled) {
    // Rows are layout items and columns channels 1 to 4. Items 3 and 4 enable the same channel and
    // differ in kind, not in this table.
    const bool inLayout[6][4] = {
        {true, true, true, true},    {true, false, true, true},   {true, false, true, false},
        {true, false, false, false}, {true, false, false, false}, {true, true, true, true},
    };
    for (int item = 0; item < 6; ++item)
        for (int ch = 1; ch <= 4; ++ch)
            EXPECT_EQ(scope4::ChannelInLayout(item, ch), inLayout[item][ch - 1]) << item << "," << ch;
    EXPECT_FALSE(scope4::ChannelInLayout(0, 5));

    struct Case {
        int channel;
        bool on;
        int code;
        bool box, bits, analogue;
    };
    // Codes 1 and 9 on channels 3 and 4 give the bit button in place of the analogue controls.
    // Channel 1 keeps its analogue controls even with code 5. A channel that is off has nothing
    // enabled, whatever its code.
    const Case cases[] = {
        {3, true, kCodeDI, true, true, false}, {3, true, 130, true, false, true},
        {4, true, 9, true, true, false},       {3, false, kCodeDI, false, false, false},
        {1, true, 5, true, false, true},       {2, false, 128, false, false, false},
    };
    for (const Case& c : cases) {
        const scope4::ChannelGroupEnable e = scope4::EnableChannelGroup(c.channel, c.on, c.code);
        EXPECT_EQ(e.objectBox, c.box) << c.channel << " " << c.code;
        EXPECT_EQ(e.bitButton, c.bits) << c.channel << " " << c.code;
        EXPECT_EQ(e.analogue, c.analogue) << c.channel << " " << c.code;
    }
    // ChannelGroups() counts from 0, so index 2 is channel 3, while ChannelInLayout and
    // EnableChannelGroup take channels from 1.
    EXPECT_EQ(scope4::ChannelGroups()[2].bitButton, 1215);
    EXPECT_EQ(scope4::ChannelGroups()[3].objectBox, 1219);
}

} // namespace
