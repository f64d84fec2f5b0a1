// The memory map of a DFU device: the parser on its own, and DfuCreateMapping against the
// simulated device.
#include "DfuRequests.h"
#include "DfuSimFixture.h"

#include <cstring>

namespace {

// A run of neighbouring sectors. It keeps expected maps short: twelve sectors of main memory
// become three rows.
struct Sectors {
    uint32_t count;
    uint32_t size;
    uint32_t firstAddress;
    char type;
};

// The sectors of a record as runs of equal size and type.
std::vector<Sectors> runsOf(const MappingRecord& record) {
    std::vector<Sectors> runs;
    for (uint32_t i = 0; i < record.sectorCount; ++i) {
        const MappingSector& s = record.sectors[i];
        EXPECT_EQ(s.index, i);
        EXPECT_EQ(s.selected, 1);
        // A sector extends the run only if size and type match and it starts where the run ends.
        // Four sectors of 16384 from 0x08000000 end at 0x08010000, so a gap or a jump to a new
        // segment starts a new run even with equal sizes.
        if (!runs.empty() && runs.back().size == s.size && runs.back().type == s.type &&
            runs.back().firstAddress + runs.back().count * s.size == s.startAddress)
            ++runs.back().count;
        else
            runs.push_back({1, s.size, s.startAddress, s.type});
    }
    return runs;
}

// Needed to compare whole vectors of runs; the vector's own == calls it for each pair.
bool operator==(const Sectors& a, const Sectors& b) {
    return a.count == b.count && a.size == b.size && a.firstAddress == b.firstAddress && a.type == b.type;
}

// Lets a failed comparison print readable runs. Only the address is in hex, and the stream is set
// back to decimal so that the next run's count and size print correctly.
std::ostream& operator<<(std::ostream& out, const Sectors& s) {
    return out << s.count << "*" << s.size << "@" << std::hex << s.firstAddress << std::dec << s.type;
}

struct WellFormed {
    const char* text;
    const char* name;
    std::vector<Sectors> runs;
};

TEST(DfuMapping, WellFormedTextsGiveTheirSectors) {
    // Sizes count in bytes, K or M, and the type letter follows. In the row named Two, 1 MiB puts
    // the next group at 0x100000, and a new address, with or without 0x, starts another segment.
    // The row named Top ends exactly at 4 GiB, which is still allowed.
    const WellFormed cases[] = {
        {kMainMemoryText,
         "Main Memory ",
         {{4, 16384, 0x08000000, 'g'}, {1, 65536, 0x08010000, 'g'}, {7, 131072, 0x08020000, 'g'}}},
        {kOptionBytesText, "Option Bytes  ", {{1, 16, 0x1FFFF800, 'e'}}},
        // A final unit "g" is bytes of type "g", right at the end of the text.
        {"@Tail/0x20000000/02*016g", "Tail", {{2, 16, 0x20000000, 'g'}}},
        {"@Two/0x0/1*1Ma,2*4Ka/08000000/3*2Kg",
         "Two",
         {{1, 1048576, 0, 'a'}, {2, 4096, 0x100000, 'a'}, {3, 2048, 0x08000000, 'g'}}},
        {"@Top/0xFFFFF000/01*004Kb", "Top", {{1, 4096, 0xFFFFF000, 'b'}}},
    };
    for (const WellFormed& c : cases) {
        SCOPED_TRACE(c.text);
        MappingRecord record;
        ASSERT_EQ(DfuParseMapping(c.text, &record), kDfuSuccess);
        EXPECT_STREQ(record.name, c.name);
        EXPECT_EQ(runsOf(record), c.runs);
        // The parser allocates the sector array and the caller releases it with delete[]. Each
        // parsed record needs this once.
        delete[] record.sectors;
    }
}

// The second address moves on with the start: sector 1 begins 0x1000 later, so its second address
// is 0x20001FFF + 0x1000 = 0x20002FFF. It is not the end of the sector itself.
TEST(DfuMapping, ASegmentWrittenAsARangeCarriesItsEndAddress) {
    MappingRecord record;
    ASSERT_EQ(DfuParseMapping("@Ram/0x20000000-0x20001FFF/2*4Kf", &record), kDfuSuccess);
    ASSERT_EQ(record.sectorCount, 2u);
    EXPECT_EQ(record.sectors[0].secondAddress, 0x20001FFFu);
    EXPECT_EQ(record.sectors[1].startAddress, 0x20001000u);
    EXPECT_EQ(record.sectors[1].secondAddress, 0x20002FFFu);
    delete[] record.sectors;
}

TEST(DfuMapping, RefusesTextsThatAreNoMap) {
    // Among the range limits, two sectors of 4 KiB from 0xFFFFF000 would end at 0x100001000, and
    // 4096 M is 2^32, one more than a 32-bit size can hold. Numbers of twenty digits must be
    // refused too, not wrapped into something small.
    const char* cases[] = {
        "Main Memory /0x08000000/04*016Kg", // no "@"
        "",
        "@",
        "@Main Memory",                  // no "/"
        "@Main Memory /0x08000000",      // no "*"
        "@M/0x08000000/00*016Kg",        // no sector
        "@M/0x08000000/*016Kg",          // a group without a count
        "@M/0x08000000/04*Kg",           // a group without a size
        "@M/0x08000000/04*016",          // no unit
        "@M/0x08000000/04*016K",         // no type
        "@M/0x08000000/04*016Kh",        // no such type
        "@M/0x08000000/04*016Kg,",       // a comma and nothing
        "@M/0x08000000/04*016Kg;01*1Kg", // not a separator
        "@M/0x08000000/04*000Kg",        // empty sectors
        "@M/zz/04*016Kg",                // no address
        "@M/0x100000000/01*1Kg",         // beyond 32 bits
        "@M/0xFFFFF000/02*004Kg",        // runs past 4 GiB
        "@M/0x0/65537*1 g",              // more sectors than any device has
        "@M/0x0/99999999999999999999*1Kg",
        "@M/0x0/01*99999999999999999999 g",
        "@M/0x0/01*4096Mg", // a sector of 4 GiB
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        MappingRecord record;
        EXPECT_EQ(DfuParseMapping(text, &record), kDfuUnknownHandle);
        // A refused text leaves no sectors behind, even if the error comes after a good group, so
        // there is nothing to release.
        EXPECT_EQ(record.sectors, nullptr);
        EXPECT_EQ(record.sectorCount, 0u);
    }
}

TEST(DfuMapping, CutsALongNameOnACharacterBoundary) {
    std::string text = "@";
    for (int i = 0; i < 200; ++i)
        text += "\xC3\xA9"; // é: 400 bytes of name
    text += "/0x0/1*1Kg";
    MappingRecord record;
    ASSERT_EQ(DfuParseMapping(text, &record), kDfuSuccess);
    // 258 bytes are 129 whole characters of two bytes. One byte more would split the next
    // character.
    EXPECT_EQ(std::strlen(record.name), 258u);
    delete[] record.sectors;
}

TEST_F(SimDeviceTest, CreatesTheMappingOfEveryAlternate) {
    auto device = plug();
    MappingRecord* mapping = nullptr;
    int count = 0;
    ASSERT_EQ(DfuCreateMapping(pathOf(device).c_str(), &mapping, &count), kDfuSuccess);
    // The count covers the two alternates only. The array holds one more record after them, with
    // no sectors, a null pointer and an empty name, so it can also be walked without the count.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(mapping[0].alternate, 0);
    EXPECT_STREQ(mapping[0].name, "Main Memory ");
    // 4 + 1 + 7 sectors from the three groups of the main memory text.
    EXPECT_EQ(mapping[0].sectorCount, 12u);
    EXPECT_EQ(mapping[1].alternate, 1);
    EXPECT_STREQ(mapping[1].name, "Option Bytes  ");
    ASSERT_EQ(mapping[1].sectorCount, 1u);
    EXPECT_EQ(mapping[1].sectors[0].startAddress, 0x1FFFF800u);
    EXPECT_EQ(mapping[1].sectors[0].size, 16u);
    EXPECT_EQ(mapping[1].sectors[0].type, 'e');
    EXPECT_EQ(mapping[2].sectorCount, 0u);
    EXPECT_EQ(mapping[2].sectors, nullptr);
    EXPECT_EQ(mapping[2].name[0], '\0');
    EXPECT_EQ(DfuDestroyMapping(&mapping), kDfuBadParameter);
    EXPECT_EQ(mapping, nullptr);
    // The device was closed again.
    CUsbDevice* h = nullptr;
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    EXPECT_EQ(DfuClose(&h), kDfuSuccess);
}

TEST_F(SimDeviceTest, AMappingFailsForADeviceWithoutAGoodMap) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*change)(dfusim::DeviceDescription&);
        DfuResult expected;
    };
    // One bad alternate spoils the whole map: each malformed row damages a single text and leaves
    // the other alone, yet no partial map comes back. Failures before the parser, such as an
    // unreadable descriptor or denied access, keep their own codes.
    const Case cases[] = {
        {"iInterface 0", [](dfusim::DeviceDescription& s) { s.iInterfaceZero = true; }, kDfuUnknownHandle},
        {"no @", [](dfusim::DeviceDescription& s) { s.alternates[1] = "Option Bytes  /0x1FFFF800/01*016 e"; },
         kDfuUnknownHandle},
        {"malformed", [](dfusim::DeviceDescription& s) { s.alternates[0] = "@Main Memory /0x08000000/04*016Kg,01"; },
         kDfuUnknownHandle},
        {"no functional descriptor", [](dfusim::DeviceDescription& s) { s.functionalDescriptor = false; },
         kDfuDescriptorNotFound},
        {"unreadable device descriptor", [](dfusim::DeviceDescription& s) { s.deviceDescriptorUnreadable = true; },
         kDfuDescriptorsUnreadable},
        {"access denied", [](dfusim::DeviceDescription& s) { s.accessDenied = true; }, kDfuCannotOpenDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh description for each case, so that one change does not carry over into the next.
        dfusim::DeviceDescription desc = boardDescription();
        c.change(desc);
        auto device = plug(desc);
        MappingRecord* mapping = nullptr;
        // Starts at -1 so that the check below can show a failed call does not write the count,
        // not even as 0.
        int count = -1;
        EXPECT_EQ(DfuCreateMapping(pathOf(device).c_str(), &mapping, &count), c.expected);
        EXPECT_EQ(mapping, nullptr);
        EXPECT_EQ(count, -1);
        m_sim->unplug(device);
    }
}

} // namespace

namespace {

// The device file shipped for trying the upgrade without a board describes a mappable device.
TEST(DfuMapping, TheShippedSimulatorBoardsHaveMaps) {
    std::vector<dfusim::DeviceDescription> devices;
    // KESTRION_SOURCE_DIR must be a string literal from the build, because it is joined to the
    // rest of the path by the compiler.
    ASSERT_TRUE(dfusim::readDeviceFile(KESTRION_SOURCE_DIR "/tools/dfusim/boards.ini", devices));
    for (const dfusim::DeviceDescription& device : devices) {
        EXPECT_FALSE(device.alternates.empty());
        for (const std::string& text : device.alternates) {
            MappingRecord record;
            EXPECT_EQ(DfuParseMapping(text, &record), kDfuSuccess) << text;
            // Also fine after a failed parse, which leaves the pointer null, and delete[] does
            // nothing on null.
            delete[] record.sectors;
        }
    }
}

} // namespace
