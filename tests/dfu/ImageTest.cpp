/*
 * Exercises CImage in memory and on disk: compacting, cutting to the sectors of a memory map,
 * range reads, overlap checks, and loading and saving Intel HEX and Motorola S-record text. The
 * in-memory tests build an image element by element through add, run one operation and compare the
 * result of spansOf, so element order counts as much as address and size. The file tests share a
 * fixture with a temporary folder; load cases run through expectLoad, and saves are compared with
 * the exact text expected. Filter changes the image in place, so totals and left-out ranges are
 * taken before it. The last tests also go through the DfuImage functions, whose images must be
 * destroyed to leave DfuImageList empty.
 */
#include "DfuFiles.h"
#include "DfuModules.h"
#include "FileSizeLimit.h"
#include "TempProgramDir.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Spans = std::vector<std::pair<uint32_t, uint32_t>>; // address, size

// Keeps the element order of the image, so a comparison also proves how an operation sorted its
// result. The end of a span is not stored: address plus size can pass 32 bits.
Spans spansOf(const CImage& image) {
    Spans spans;
    for (const CImage::Element& e : image.elements())
        spans.emplace_back(e.address, uint32_t(e.data.size()));
    return spans;
}

// Appends by using the current element count as the index, so elements stay in call order even if
// their addresses descend. A failed ASSERT_TRUE returns from this helper only; the calling test
// runs on, marked as failed.
void add(CImage& image, uint32_t address, uint32_t size, uint8_t fill) {
    std::vector<uint8_t> data(size, fill);
    ASSERT_TRUE(image.SetElement(image.GetElementCount(), 1, address, size, data.data()));
}

// Both address fields get the start and the third field stays 0, so tests built on this helper
// vary only start, size, type and selection.
MappingSector sector(uint32_t start, uint32_t size, char type, bool selected = true) {
    return {start, start, 0, size, type, selected ? 1 : 0};
}

// One row of a load table. The extension in name matters as well as the text, and spans is
// compared only when error is null.
struct LoadCase {
    const char* what;
    const char* name;
    std::string text;
    const char* error; // null: the load succeeds
    Spans spans;
};

// Each test gets a fresh fixture and so its own folder, which lets tests reuse file names without
// meeting each other's files.
class ImageFileTest : public ::testing::Test {
protected:
    // Returns the full path as a temporary string. Callers that pass its c_str() straight into a
    // call are fine, because the string lives until that full expression ends.
    std::string write(const std::string& name, const std::string& text) const {
        writeWholeFile(dir.path() + "/" + name, text);
        return dir.path() + "/" + name;
    }
    // Loads the case's text and checks the outcome, the message and the elements.
    void expectLoad(const LoadCase& c) const;
    TempDir dir;
};

// Compact sorts by address, then joins an element to the one before it only where that one's end
// equals its start. In the chain, 0x00-0x10, 0x10-0x20 and 0x20-0x30 become one span of 0x30
// bytes. In the overlap row the first ends at 0x10 but the second starts at 0x08, so both stay.
// Compared as signed numbers, 0x90000000 would be negative and sort before 0x08000000.
TEST(ImageCompact, SortsAndJoinsElementsThatMeet) {
    struct Case {
        const char* what;
        Spans in;
        Spans out;
    } cases[] = {
        {"reverse order", {{0x08000100, 0x80}, {0x08000000, 0x100}}, {{0x08000000, 0x180}}},
        {"sorted as unsigned", {{0x90000000, 4}, {0x08000000, 4}}, {{0x08000000, 4}, {0x90000000, 4}}},
        {"a chain of three", {{0x20, 0x10}, {0x00, 0x10}, {0x10, 0x10}}, {{0x00, 0x30}}},
        {"overlaps stay apart", {{0x00, 0x10}, {0x08, 0x10}}, {{0x00, 0x10}, {0x08, 0x10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage image(0, 0, nullptr);
        uint8_t fill = 1;
        for (auto [address, size] : c.in)
            add(image, address, size, fill++);
        image.Compact();
        EXPECT_EQ(spansOf(image), c.out);
    }
    // Joined data keeps each byte where it belongs.
    CImage image(0, 0, nullptr);
    // The higher element goes in first, so a join in insertion order would put the two 0xBB bytes
    // ahead of the sixteen 0xAA bytes.
    add(image, 0x10, 2, 0xBB);
    add(image, 0x00, 0x10, 0xAA);
    image.Compact();
    std::vector<uint8_t> expected(0x10, 0xAA);
    expected.insert(expected.end(), 2, 0xBB);
    EXPECT_EQ(image.elements()[0].data, expected);
}

// The element covers 0x08003000-0x08005000 and the sector starts at 0x08004000, so the lower
// 0x1000 bytes fall away and 0x1000 bytes remain from the sector's start.
TEST(ImageFilter, CutsAnElementToItsSector) {
    std::vector<MappingSector> sectors = {sector(0x08004000, 0x4000, 'g')};
    // The record only points into the vector, so the vector must outlive it and must not grow
    // while the record is in use.
    MappingRecord record{0, "Internal Flash", 1, sectors.data()};
    CImage image(0, 0, nullptr);
    add(image, 0x08003000, 0x2000, 0x12);
    ASSERT_TRUE(image.Filter(record, kDfuOperationDownload, 0));
    EXPECT_EQ(spansOf(image), (Spans{{0x08004000, 0x1000}}));
}

// One element over five sectors: A readable, D all three kinds but blank in the image, B erasable,
// C writable, E not selected.
TEST(ImageFilter, EachOperationTakesItsSectors) {
    // The type letters here stand for: a readable, b erasable, d writable, g all three. The last
    // sector has type g but is not selected, so it must be missing from each result, even for
    // operation 7.
    std::vector<MappingSector> sectors = {sector(0x1000, 0x100, 'a'), sector(0x1100, 0x100, 'g'),
                                          sector(0x1200, 0x100, 'b'), sector(0x1300, 0x100, 'd'),
                                          sector(0x1400, 0x100, 'g', false)};
    const MappingRecord record{0, "", uint32_t(sectors.size()), sectors.data()};
    // Operations 1 and 2 both take the readable sectors, but 1 gives one element per sector while
    // 2 joins them into one of 0x200 bytes. Operation 3 gives entries of size 0 that carry only
    // the sector address. Skipping blanks affects operations 3 and 4, where the blank sector at
    // 0x1100 drops out; 1 and 2 keep it.
    struct Case {
        uint8_t operation;
        int skipBlank;
        Spans out;
    } cases[] = {
        {0, 0, {}},
        {0, 1, {}},
        {1, 0, {{0x1000, 0x100}, {0x1100, 0x100}}},
        {1, 1, {{0x1000, 0x100}, {0x1100, 0x100}}},
        {2, 0, {{0x1000, 0x200}}},
        {2, 1, {{0x1000, 0x200}}},
        {3, 0, {{0x1100, 0}, {0x1200, 0}}},
        {3, 1, {{0x1200, 0}}},
        {4, 0, {{0x1100, 0x100}, {0x1300, 0x100}}},
        {4, 1, {{0x1300, 0x100}}},
        {7, 0, {{0x1000, 0x100}, {0x1100, 0x100}, {0x1200, 0x100}, {0x1300, 0x100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << int(c.operation) << " skip " << c.skipBlank);
        CImage image(0, 0, nullptr);
        std::vector<uint8_t> data(0x500, 0x11);
        // Offsets 0x100 to 0x200 of an element at 0x1000 are addresses 0x1100 to 0x1200, exactly
        // the second sector, so that sector is blank as a whole.
        std::fill(data.begin() + 0x100, data.begin() + 0x200, 0xFF);
        image.SetElement(0, 1, 0x1000, uint32_t(data.size()), data.data());
        // Filter succeeds even when nothing is left, as for operation 0, so an empty image must be
        // told from the spans and not from the return value.
        ASSERT_TRUE(image.Filter(record, c.operation, c.skipBlank));
        EXPECT_EQ(spansOf(image), c.out);
    }
}

// The element at 0x0280 is added before the one at 0x0010, yet the entries come out as 0x0000,
// then 0x0200. Sector 0x0100 holds no image byte and gets no entry. Each entry names the start of
// the sector, not of the data in it.
TEST(ImageFilter, EraseEntriesComeInSectorOrderAndOnlyForTouchedSectors) {
    std::vector<MappingSector> sectors = {sector(0x0000, 0x100, 'g'), sector(0x0100, 0x100, 'g'),
                                          sector(0x0200, 0x100, 'g'), sector(0x0300, 0x100, 'a')};
    const MappingRecord record{0, "", uint32_t(sectors.size()), sectors.data()};
    CImage image(0, 0, nullptr);
    add(image, 0x0280, 0x10, 0x00);
    add(image, 0x0010, 0x10, 0x00);
    ASSERT_TRUE(image.Filter(record, kDfuOperationErase, 1));
    EXPECT_EQ(spansOf(image), (Spans{{0x0000, 0}, {0x0200, 0}}));

    // Nothing of the image in an erasable sector: nothing to erase.
    CImage readOnly(0, 0, nullptr);
    add(readOnly, 0x0300, 0x10, 0x00);
    // Blank skipping is off here, so the empty result comes from the sector type alone.
    ASSERT_TRUE(readOnly.Filter(record, kDfuOperationErase, 0));
    EXPECT_TRUE(spansOf(readOnly).empty());

    // Where two elements overlap, the earlier one's bytes are the image's.
    CImage layered(0, 0, nullptr);
    // The first element blanks 0x0100-0x0110, but the second reaches on to 0x0120 with zeros.
    // Those last 0x10 bytes are visible, so the sector is not blank and must be erased.
    add(layered, 0x0100, 0x10, 0xFF);
    add(layered, 0x0100, 0x20, 0x00);
    ASSERT_TRUE(layered.Filter(record, kDfuOperationErase, 1));
    EXPECT_EQ(spansOf(layered), (Spans{{0x0100, 0}}));
    CImage hidden(0, 0, nullptr);
    // Here the zeros lie wholly under the earlier 0xFF bytes. The sector counts as blank, and with
    // skipping on there is nothing to erase.
    add(hidden, 0x0100, 0x10, 0xFF);
    add(hidden, 0x0100, 0x10, 0x00);
    ASSERT_TRUE(hidden.Filter(record, kDfuOperationErase, 1));
    EXPECT_TRUE(spansOf(hidden).empty());
}

// What the download's cut leaves out: every byte that lies in no selected, writable sector.
TEST(ImageFilter, NamesWhatTheCutLeavesOut) {
    // The map has three kinds of hole: a read-only sector at 0x1200, no sector at all from 0x1300
    // to 0x1400, and an unselected sector at 0x1500.
    std::vector<MappingSector> sectors = {sector(0x1000, 0x100, 'g'), sector(0x1100, 0x100, 'g'),
                                          sector(0x1200, 0x100, 'a'), sector(0x1400, 0x100, 'g'),
                                          sector(0x1500, 0x100, 'g', false)};
    const MappingRecord record{0, "", uint32_t(sectors.size()), sectors.data()};
    // Ranges are half-open, and sectors that meet are merged: 0x1000-0x1100 and 0x1100-0x1200 give
    // one range. The read-only and the unselected sector are not in it.
    EXPECT_EQ(mappedRanges(record, kDfuOperationDownload),
              (std::vector<AddressRange>{{0x1000, 0x1200}, {0x1400, 0x1500}}));
    // In the read-only row the element runs from 0x11F0 to 0x1410. The ranges keep 0x11F0-0x1200
    // and 0x1400-0x1410, which leaves 0x1200-0x1400 outside as one piece, although it spans both a
    // sector and a gap. Elements that meet are likewise reported as one sorted range, whatever
    // order they were added in. The end 0x100000100 needs more than 32 bits.
    struct Case {
        const char* what;
        Spans in;
        std::vector<AddressRange> outside;
    } cases[] = {
        {"inside", {{0x1080, 0x100}}, {}},
        {"below the map", {{0x0F00, 0x200}}, {{0x0F00, 0x1000}}},
        {"over a read-only sector and a gap", {{0x11F0, 0x220}}, {{0x1200, 0x1400}}},
        {"in an unselected sector and above", {{0x14F0, 0x200}}, {{0x1500, 0x16F0}}},
        {"elements that meet",
         {{0x1510, 0x10}, {0x0FF0, 0x20}, {0x1500, 0x10}},
         {{0x0FF0, 0x1000}, {0x1500, 0x1520}}},
        {"past 4 GiB", {{0xFFFFFF00, 0x200}}, {{0xFFFFFF00, 0x100000100}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage image(0, 0, nullptr);
        for (auto [address, size] : c.in)
            add(image, address, size, 0x11);
        // This has to come before Filter, which removes the very bytes that are being asked for.
        EXPECT_EQ(image.OutsideOf(record, kDfuOperationDownload), c.outside);
        // What is left out and what the cut keeps make up the image.
        uint64_t outside = 0;
        for (const AddressRange& r : c.outside)
            outside += r.end - r.first;
        // Taken before the cut for the same reason. The sum works because the elements within a
        // case do not overlap: in the read-only row 0x20 kept bytes and 0x200 outside make the
        // 0x220 of the element.
        const uint64_t total = image.GetTotalSize();
        ASSERT_TRUE(image.Filter(record, kDfuOperationDownload, 0));
        EXPECT_EQ(image.GetTotalSize() + outside, total);
    }
}

// The element ends at 0x100000100. Cut to 32 bits that end would be 0x100, below its own start,
// and the data could seem to cover address 0.
TEST(ImageRanges, EndsPastFourGibibytesDoNotWrap) {
    CImage image(0, 0, nullptr);
    add(image, 0xFFFFFF00, 0x200, 0x5A);
    uint8_t buffer[0x10] = {};
    // A range that holds no byte of the image gives false and leaves the first buffer byte as it
    // was.
    EXPECT_FALSE(image.ReadRange(0x0, sizeof buffer, buffer));
    EXPECT_EQ(buffer[0], 0);
    // This range itself crosses 4 GiB: it starts at 0xFFFFFFF8 and ends at 0x100000008, and both
    // its first and its last byte must come from the element.
    EXPECT_TRUE(image.ReadRange(0xFFFFFFF8, sizeof buffer, buffer));
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[15], 0x5A);

    // The sector at 0 would catch wrapped data, and the other ends exactly at 4 GiB. Only the
    // 0x100 bytes below 4 GiB may survive, and none may appear at 0.
    std::vector<MappingSector> sectors = {sector(0x0, 0x1000, 'g'), sector(0xFFFFFF00, 0x100, 'g')};
    const MappingRecord record{0, "", uint32_t(sectors.size()), sectors.data()};
    ASSERT_TRUE(image.Filter(record, kDfuOperationDownload, 0));
    EXPECT_EQ(spansOf(image), (Spans{{0xFFFFFF00, 0x100}}));

    // A new image is needed because the filter has already cut the first one down to what fits.
    // Neither file format can state an address above 32 bits, so both saves are refused.
    CImage tooHigh(0, 0, nullptr);
    add(tooHigh, 0xFFFFFF00, 0x200, 0x5A);
    TempDir dir;
    EXPECT_FALSE(tooHigh.SaveToFile((dir.path() + "/high.hex").c_str()));
    EXPECT_FALSE(tooHigh.SaveToFile((dir.path() + "/high.s19").c_str()));
}

// The read covers 0x12-0x1E over elements at 0x10-0x14 and 0x18-0x1C: two bytes of 1, four blanks,
// four bytes of 2, two blanks. Partial cover is enough for success.
TEST(ImageRanges, ReadRangeFillsGapsWithBlank) {
    CImage image(0, 0, nullptr);
    add(image, 0x10, 4, 0x01);
    add(image, 0x18, 4, 0x02);
    uint8_t buffer[16];
    // The buffer starts as 0x77, which is neither data nor blank, so byte 12 shows that the read
    // stops at the requested length.
    std::fill(std::begin(buffer), std::end(buffer), 0x77);
    ASSERT_TRUE(image.ReadRange(0x12, 12, buffer));
    const uint8_t expected[12] = {1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 2, 2, 2, 2, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(expected, expected + 12, buffer));
    EXPECT_EQ(buffer[12], 0x77);
}

// Touching is not overlapping: 0x00-0x10 beside 0x10-0x20 is fine, while a size of 0x11 shares the
// one address 0x10. The rows also cover an element nested in another, and one ending past 4 GiB,
// which must not count as reaching address 0.
TEST(ImageOverlaps, TellsOverlappingElementsApart) {
    struct Case {
        Spans in;
        bool overlapping;
    } cases[] = {
        {{{0x00, 0x10}, {0x10, 0x10}}, false},
        {{{0x10, 0x10}, {0x00, 0x11}}, true},
        {{{0x00, 0x100}, {0x20, 0x10}}, true},
        {{{0x00, 0x100}, {0x80, 0x00}}, false}, // an empty element holds no address
        {{{0xFFFFFF00, 0x200}, {0x0, 0x10}}, false},
    };
    for (const Case& c : cases) {
        CImage image(0, 0, nullptr);
        for (auto [address, size] : c.in)
            add(image, address, size, 0);
        EXPECT_EQ(image.HasOverlappingElements(), c.overlapping);
    }
}

// The map constructor takes the alternate from the record and fills each selected sector's element
// with 0xFF. The type does not matter here, as the read-only sector gets one too; the unselected
// one is skipped.
TEST(ImageMapping, MakesOneBlankElementPerSelectedSector) {
    std::vector<MappingSector> sectors = {sector(0x08000000, 0x4000, 'g'),
                                          sector(0x08004000, 0x4000, 'g', false),
                                          sector(0x08008000, 0x10, 'a')};
    const MappingRecord record{3, "Internal Flash", uint32_t(sectors.size()), sectors.data()};
    CImage image(record, 0, nullptr);
    EXPECT_EQ(image.GetAlternate(), 3);
    EXPECT_EQ(spansOf(image), (Spans{{0x08000000, 0x4000}, {0x08008000, 0x10}}));
    EXPECT_EQ(image.elements()[1].data, std::vector<uint8_t>(0x10, 0xFF));
}

// The message is compared in full. It holds the word FILE where a path could stand, so the tables
// do not depend on the temporary folder.
void ImageFileTest::expectLoad(const LoadCase& c) const {
    SCOPED_TRACE(c.what);
    CImage image(0, write(c.name, c.text).c_str(), 0, nullptr);
    EXPECT_EQ(image.IsValid(), c.error == nullptr);
    EXPECT_EQ(image.GetLastError(), c.error ? c.error : "");
    if (!c.error) {
        EXPECT_EQ(spansOf(image), c.spans);
    }
}

TEST_F(ImageFileTest, LoadsIntelHexAndReportsTheLine) {
    // The last byte of a record brings the sum of its bytes to 0 modulo 256: 03+00+30+00+02+33+7A
    // is E2, so 1E is right and 1F is refused. A segment base counts times 16, 0x1000 giving
    // 0x10000, and a linear base is the upper half of the address. Both add up: 0xFFFF0000 plus
    // 0xFFFF0 passes 4 GiB.
    const LoadCase cases[] = {
        {"one data record", "a.hex", ":0300300002337A1E\n:00000001FF\n", nullptr, {{0x30, 3}}},
        {"a wrong checksum",
         "b.HEX",
         ":0300300002337A1F\n:00000001FF\n",
         "FILE : line 1: Bad hexadecimal checksum!",
         {}},
        // A carriage return and a line feed count a line each.
        {"not a record", "c.hex", ":0300300002337A1E\r\nx", "FILE : line 3: Not in Intel Hex format!", {}},
        {"an unknown type", "d.hex", ":00000006FA\n", "FILE : line 1: Not in Intel Hex format!", {}},
        {"a segment base", "e.hex", ":020000021000EC\n:0100000055AA\n:00000001FF\n", nullptr, {{0x10000, 1}}},
        {"a linear base",
         "f.hex",
         ":020000040800F2\n:0100000055AA\n:00000001FF\n",
         nullptr,
         {{0x08000000, 1}}},
        {"records that meet join",
         "g.hex",
         ":0100010055A9\n:0100000055AA\n:00000001FF\n",
         nullptr,
         {{0x0, 2}}},
        {"a record cut short", "h.hex", ":03003000023", "FILE : line 1: Not in Intel Hex format!", {}},
        {"nothing after the end record is read", "i.hex", ":00000001FF\ngarbage", nullptr, {}},
        {"no end-of-file record",
         "l.hex",
         ":0300300002337A1E\n",
         "FILE : line 2: Not in Intel Hex format!",
         {}},
        {"an empty file", "m.hex", "", "FILE : line 1: Not in Intel Hex format!", {}},
        // Computed in 32 bits the first record would end at 0 and the second would join it.
        {"an element ending at 4 GiB is not continued at 0",
         "k.hex",
         ":02000004FFFFFC\n:08FFF8000001020304050607E5\n:020000040000FA\n:040000001122334452\n:00000001FF\n",
         nullptr,
         {{0x0, 4}, {0xFFFFFFF8, 8}}},
        // Past 4 GiB the addresses would wrap to 0: such a file is refused at the record.
        {"data across 4 GiB",
         "n.hex",
         ":02000004FFFFFC\n:10FFF800000102030405060708090A0B0C0D0E0F81\n:00000001FF\n",
         "FILE : line 2: Data beyond the 4 GiB address space!",
         {}},
        {"segment and linear bases summing past 4 GiB",
         "o.hex",
         ":02000004FFFFFC\n:02000002FFFFFE\n:0100000055AA\n:00000001FF\n",
         "FILE : line 3: Data beyond the 4 GiB address space!",
         {}},
    };
    for (const LoadCase& c : cases)
        expectLoad(c);
    // The table checks only addresses and sizes, so the bytes themselves are compared here.
    CImage loaded(0, write("j.hex", ":0300300002337A1E\n:00000001FF\n").c_str(), 0, nullptr);
    EXPECT_EQ(loaded.elements()[0].data, (std::vector<uint8_t>{0x02, 0x33, 0x7A}));
}

TEST_F(ImageFileTest, LoadsMotorolaSRecordsAndReportsTheLine) {
    // The count byte covers address, data and checksum, so S1 needs at least 3. The checksum is
    // the complement of the sum's low byte: 05+00+10+AA+BB is 17A, giving 85. S1 data at 0x10 and
    // S2 data at 0x12 join into one element. Unlike Intel HEX, a file may end without an end
    // record, but it must hold some record. Four bytes at 0xFFFFFFFC end exactly at 4 GiB and are
    // accepted.
    const LoadCase cases[] = {
        {"an S5 record and S9", "a.s19", "S5030002FA\nS9030000FC\n", nullptr, {}},
        {"an S5 record of count 4",
         "b.s19",
         "S504000002F9\nS9030000FC\n",
         "FILE : line 1: S5 line 'byte count' error!",
         {}},
        {"S1, S2 and S3 data",
         "c.S19",
         "S1050010AABB85\nS2060000120102E4\nS307000000200304D1\nS9030000FC\n",
         nullptr,
         {{0x10, 4}, {0x20, 2}}},
        {"S1 with count below 3", "d.s19", "S102001CFF\n", "FILE : line 1: Checksum error!", {}},
        {"a wrong checksum", "e.s19", "\nS1050010AABB86\n", "FILE : line 2: Checksum error!", {}},
        {"an S4 record", "f.s19", "S4030000FC\n", "FILE : line 1: Not in Motorola S19 format!", {}},
        {"an S7 record of count 4",
         "g.s19",
         "S70400000000FB\n",
         "FILE : line 1: S7 line 'byte count' error!",
         {}},
        {"an S8 record of count 5",
         "h.s19",
         "S8050000000000FA\n",
         "FILE : line 1: S8 line 'byte count' error!",
         {}},
        {"an S9 record of count 5",
         "i.s19",
         "S9050000000000FA\n",
         "FILE : line 1: S9 line 'byte count' error!",
         {}},
        {"an S0 header is not checked", "j.s19", "S00600004844521B\nS1040020AA31\n", nullptr, {{0x20, 1}}},
        {"another character", "k.s19", "S1040020AA31\n:", "FILE : line 2: Not in Motorola S19 format!", {}},
        {"an empty file", "l.s19", "\n", "FILE : line 2: Not in Motorola S19 format!", {}},
        {"S3 data up to 4 GiB", "m.s19", "S309FFFFFFFC01020304F3\n", nullptr, {{0xFFFFFFFC, 4}}},
        {"S3 data across 4 GiB",
         "n.s19",
         "S1040020AA31\nS309FFFFFFFE01020304F1\n",
         "FILE : line 2: Data beyond the 4 GiB address space!",
         {}},
    };
    for (const LoadCase& c : cases)
        expectLoad(c);
}

// The record type follows from the last byte, not from the start. Two bytes at 0xFFFE end at
// 0xFFFF and fit S1, while at 0xFFFF the second byte sits at 0x10000 and forces S2. The end record
// changes along with it: S9 for S1, S8 for S2, S7 for S3.
TEST_F(ImageFileTest, SavesTheSmallestRecordsThatHoldTheHighestAddress) {
    struct Case {
        uint32_t address;
        const char* name;
        std::string text;
    } cases[] = {
        {0xFFFE, "low.s19", "S105FFFE0102FA\nS9030000FC\n"},
        {0xFFFF, "edge.s19", "S20600FFFF0102F8\nS804000000FB\n"},
        {0x00FFFFFE, "mid.s19", "S206FFFFFE0102FA\nS804000000FB\n"},
        {0x01000000, "high.s19", "S307010000000102F4\nS70500000000FA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image(0, 0, nullptr);
        const uint8_t data[2] = {1, 2};
        image.SetElement(0, 1, c.address, 2, data);
        const std::string path = dir.path() + "/" + c.name;
        ASSERT_TRUE(image.SaveToFile(path.c_str()));
        EXPECT_EQ(readWholeFile(path), c.text);
        // Loading the file back checks that writer and reader agree on the addresses as well as on
        // the text.
        CImage back(0, path.c_str(), 0, nullptr);
        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(spansOf(back), spansOf(image));
    }
}

// A data record holds only the low 16 address bits, so it may not cross a 64 KiB border. Of the 40
// bytes from 0x0800FFF0, 16 reach 0x08010000; then a new base record follows and the other 24
// (0x18) start at offset 0.
TEST_F(ImageFileTest, SavesIntelHexWithAnAddressRecordPerBlock) {
    CImage image(0, 0, nullptr);
    std::vector<uint8_t> data(40);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    image.SetElement(0, 1, 0x0800FFF0, uint32_t(data.size()), data.data());
    image.SetElement(1, 1, 0x08020000, 0, nullptr); // empty: not written
    const std::string path = dir.path() + "/out.hex";
    ASSERT_TRUE(image.SaveToFile(path.c_str()));
    EXPECT_EQ(readWholeFile(path), ":020000040800F2\n"
                                   ":10FFF000000102030405060708090A0B0C0D0E0F89\n"
                                   ":020000040801F1\n"
                                   ":18000000101112131415161718191A1B1C1D1E1F202122232425262754\n"
                                   ":00000001FF\n");
}

TEST_F(ImageFileTest, RefusedSavesLeaveNoFileOrTheOldOne) {
    CImage* image = nullptr;
    ASSERT_EQ(DfuImageCreate(&image, 0), kDfuSuccess);
    // At two digits a byte, 8192 bytes need at least 16384 characters, far beyond the limit of
    // 1024 set below, so both saves run into it.
    std::vector<uint8_t> data(8192, 0x33);
    DfuImageSetElement(image, 0, 1, {0x08000000, uint32_t(data.size()), data.data()});

    const std::string bin = dir.path() + "/image.bin";
    // The extension alone decides this refusal; it happens without the size limit and must not
    // leave a file behind.
    EXPECT_EQ(DfuImageSaveFile(bin.c_str(), image), kDfuBadImage);
    EXPECT_FALSE(platform::fileExists(bin));

    const std::string hex = write("old.hex", ":00000001FF\n");
    const std::string s19 = dir.path() + "/new.s19";
    {
        // The limit holds for the whole process, so the block keeps it to the two saves and lifts
        // it before the results are looked at.
        FileSizeLimit limit(1024);
        EXPECT_EQ(DfuImageSaveFile(hex.c_str(), image), kDfuBadImage);
        EXPECT_EQ(DfuImageSaveFile(s19.c_str(), image), kDfuBadImage);
    }
    // The old content must be complete, not cut short or emptied: a failed save may not touch the
    // existing file.
    EXPECT_EQ(readWholeFile(hex), ":00000001FF\n");
    EXPECT_FALSE(platform::fileExists(s19));
    DfuImageDestroy(&image);
    EXPECT_TRUE(DfuImageList.empty());
}

// Covers a wrong checksum, an unsupported extension, a missing file, a missing end record and an
// empty file. A failed load must leave the caller's pointer null and no entry in DfuImageList,
// since the caller has nothing to destroy.
TEST_F(ImageFileTest, FailedLoadGivesNoImage) {
    CImage* image = nullptr;
    EXPECT_EQ(DfuImageCreateFromFile(write("bad.hex", ":0300300002337A1F\n").c_str(), &image, 0),
              kDfuBadFile);
    EXPECT_EQ(DfuImageCreateFromFile(write("bad.bin", "").c_str(), &image, 0), kDfuBadFile);
    EXPECT_EQ(DfuImageCreateFromFile((dir.path() + "/missing.s19").c_str(), &image, 0), kDfuBadFile);
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(DfuImageList.empty());
    EXPECT_EQ(DfuImageCreateFromFile(write("cut.hex", ":0300300002337A1E\n").c_str(), &image, 0),
              kDfuBadFile);
    EXPECT_EQ(DfuImageCreateFromFile(write("empty.s19", "").c_str(), &image, 0), kDfuBadFile);
    // The last argument becomes the image's alternate, and the size counts the three data bytes,
    // not the length of the text.
    ASSERT_EQ(
        DfuImageCreateFromFile(write("good.hex", ":0300300002337A1E\n:00000001FF\n").c_str(), &image, 2),
        kDfuSuccess);
    uint8_t alternate = 0;
    DfuImageGetAlternate(image, &alternate);
    EXPECT_EQ(alternate, 2);
    EXPECT_EQ(DfuImageGetSize(image), 3u);
    DfuImageDestroy(&image);
}

// Each record ends where the data loaded before it begins, so the loader has to join downwards,
// across the 64 KiB borders too. 32768 times 32 bytes make 0x100000, one element of 1 MiB.
TEST_F(ImageFileTest, DescendingHexRecordsJoinIntoOneElement) {
    // 32768 records of 32 bytes, highest address first.
    constexpr int kRecords = 32768;
    std::string text = ":020000040800F2\n";
    char line[80];
    for (int r = kRecords - 1; r >= 0; --r) {
        const uint32_t address = uint32_t(r) * 32;
        // 0xFFE0 is the highest record offset in a 64 KiB block, so going down it is the first one
        // met, and the new base must be written before it. For the top record, 0xFFFE0 >> 16 is
        // 0xF and the base becomes 0x080F.
        if ((address & 0xFFFF) == 0xFFE0 || r == kRecords - 1) {
            const unsigned upper = 0x0800 + (address >> 16);
            // Length 2, type 4 and the two base bytes are summed: 2+4+08+0F is 1D, so the checksum
            // is E3.
            std::snprintf(line, sizeof line, ":02000004%04X%02X\n", upper,
                          unsigned(0x100 - ((2 + 4 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
            text += line;
        }
        // Starts with the length 0x20 and the two address bytes; the type is 00 and adds nothing.
        unsigned sum = 0x20 + ((address >> 8) & 0xFF) + (address & 0xFF);
        std::snprintf(line, sizeof line, ":20%04X00", address & 0xFFFF);
        text += line;
        for (int i = 0; i < 32; ++i) {
            // Each data byte is the low byte of its own offset, which lets the final check work
            // out what belongs at a position.
            const unsigned b = (address + i) & 0xFF;
            sum += b;
            std::snprintf(line, sizeof line, "%02X", b);
            text += line;
        }
        // The outer mask matters when the low byte of the sum is 0: 0x100 would print as three
        // digits instead of 00.
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    text += ":00000001FF\n";
    CImage image(0, write("descending.hex", text).c_str(), 0, nullptr);
    ASSERT_TRUE(image.IsValid()) << image.GetLastError();
    ASSERT_EQ(spansOf(image), (Spans{{0x08000000, kRecords * 32}}));
    // 4099 is 16 times 256 plus 3, so the expected value moves by 3 at each step. A multiple of
    // 256 would compare the same value again and again and miss misplaced blocks.
    for (uint32_t i = 0; i < kRecords * 32; i += 4099)
        ASSERT_EQ(image.elements()[0].data[i], uint8_t(i));
}

} // namespace
