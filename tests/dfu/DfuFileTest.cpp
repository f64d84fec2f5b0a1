/*
 * Exercises the DFU file and image functions on real files in a temporary folder: creating,
 * appending, reading back, and refusing damaged input and dead handles. Expected bytes come from
 * separate builders (dfuBody, withSuffix, dfuFile), so the writer is compared with a second
 * description of the format. A file is an 11-byte prefix, then targets of a 274-byte prefix and
 * their elements, then a 16-byte suffix that ends in a CRC. Open files and images are listed in
 * two global lists, which each fixture test must leave empty. An image read from a file is
 * separate from it and has to be destroyed by itself.
 */
#include "DfuFiles.h"
#include "DfuModules.h"
#include "DfuTestFiles.h"
#include "FileSizeLimit.h"
#include "TempProgramDir.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DfuFileTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Every test closes what it opened; anything left is a leak of the API.
        EXPECT_TRUE(DfuFileList.empty());
        EXPECT_TRUE(DfuImageList.empty());
        // Runs after the checks, so a leak is reported first and then cannot spill over into the
        // next test.
        theDfuFilesModule.ExitInstance();
    }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        writeWholeFile(path(name), bytes);
        return path(name);
    }
    // Leaves out only "." and "..", so a temporary file with a leading dot would still show up.
    // The order is whatever the folder returns.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        DIR* d = opendir(dir.path().c_str());
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(d);
        return names;
    }
    // Reads image n of a file; kDfuSuccess and the image, or the failing code.
    DfuResult readImage(const std::string& file, int n, CImage** image) {
        CDFUFile* f = nullptr;
        DfuResult r = DfuFileOpen(file.c_str(), &f, nullptr, nullptr, nullptr, nullptr);
        if (r != kDfuSuccess)
            return r;
        // The file is closed whether or not the read worked, and the image stays usable after
        // that.
        r = DfuFileReadImage(f, n, image);
        DfuFileClose(f);
        return r;
    }

    TempDir dir;
};

uint32_t le32At(const std::string& bytes, size_t at) {
    // The casts to uint8_t stop sign extension: where char is signed, a byte 0xF0 would otherwise
    // become 0xFFFFFFF0 and spoil the upper bits.
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The file with its CRC made right again after a change to the suffix.
std::string resealed(std::string bytes) {
    // The CRC is the last four bytes and covers everything before them. With it right again, a
    // refusal must come from the changed suffix field and not from the checksum.
    bytes.resize(bytes.size() - 4);
    appendLe(bytes, dfuCrc(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 4);
    return bytes;
}

// Asks twice: the first call, without a buffer, delivers the size, and the second fills a string
// of that size.
std::string elementData(CImage* image, uint32_t index, uint32_t* address = nullptr) {
    ImageElement e;
    EXPECT_EQ(DfuImageGetElement(image, index, &e), kDfuSuccess);
    std::string data(e.size, '\0');
    e.data = reinterpret_cast<uint8_t*>(data.data());
    EXPECT_EQ(DfuImageGetElement(image, index, &e), kDfuSuccess);
    if (address)
        *address = e.address;
    return data;
}

TEST(DfuCrc, StoresTheComplementOfTheUsualCrc32) {
    // The usual CRC-32 of "abc" is 0x352441C2; inverting every bit gives 0xCADBBE3D.
    EXPECT_EQ(dfuCrc(reinterpret_cast<const uint8_t*>("abc"), 3), 0xCADBBE3Du);
}

TEST_F(DfuFileTest, NewFileIsPrefixAndSuffixAndGrowsByOneTarget) {
    const std::string file = path("new.dfu");
    CDFUFile* f = nullptr;
    ASSERT_EQ(DfuFileCreate(file.c_str(), &f, 0x0483, 0xDF11, 0x2200), kDfuSuccess);
    // The file is complete on disk as soon as it is created, before any close.
    EXPECT_EQ(readWholeFile(file), withSuffix(dfuBody({})));
    // 11 bytes of prefix and 16 of suffix, with no target between them.
    EXPECT_EQ(readWholeFile(file).size(), 27u);

    CImage* image = nullptr;
    ASSERT_EQ(DfuImageCreate(&image, 0), kDfuSuccess);
    uint8_t data[4] = {1, 2, 3, 4};
    ASSERT_EQ(DfuImageSetElement(image, 0, 1, {0x08000000, 4, data}), kDfuSuccess);
    ASSERT_EQ(DfuFileAppendImage(f, image), kDfuSuccess);
    ASSERT_EQ(DfuFileClose(f), kDfuSuccess);
    ASSERT_EQ(DfuImageDestroy(&image), kDfuSuccess);

    const std::string bytes = readWholeFile(file);
    // The target adds its 274-byte prefix and one element: 8 bytes of address and size, then 4 of
    // data.
    EXPECT_EQ(bytes.size(), 27u + 274u + 12u);
    // The size field at offset 6 leaves out the suffix: 313 bytes in all minus 16 is 297.
    EXPECT_EQ(le32At(bytes, 6), 297u);
    // Byte 10, the last of the prefix, counts the targets.
    EXPECT_EQ(bytes[10], 1);
    EXPECT_EQ(bytes, dfuFile({{0, "", {{0x08000000, "\x01\x02\x03\x04"}}}}));

    uint16_t vid = 0, pid = 0, bcd = 0;
    uint8_t targets = 0;
    ASSERT_EQ(DfuFileOpen(file.c_str(), &f, &vid, &pid, &bcd, &targets), kDfuSuccess);
    EXPECT_EQ(vid, 0x0483);
    EXPECT_EQ(pid, 0xDF11);
    EXPECT_EQ(bcd, 0x2200);
    EXPECT_EQ(targets, 1);
    DfuFileClose(f);
}

TEST_F(DfuFileTest, RefusesFilesThatAreNotExtendedDfuFiles) {
    const std::string good = dfuFile({{0, "", {{0x08000000, "abcd"}}}});
    std::string flipped = good;
    flipped[300] ^= 0x10;
    std::string badCrc = good;
    badCrc.back() ^= 0x01;
    // The suffix is cut off here and a fresh one added in the table, so the CRC fits the changed
    // body and the version is the only thing wrong.
    std::string version2 = good.substr(0, good.size() - 16);
    // The version byte follows the five signature bytes.
    version2[5] = 2;
    std::string otherPrefix = good.substr(0, good.size() - 16);
    otherPrefix[0] = 'd';
    std::string otherSuffix = withSuffix(dfuBody({}));
    // The suffix of an empty file starts at 11. Its signature begins 8 bytes in, after four 16-bit
    // fields, and its length byte sits at 11.
    otherSuffix[11 + 8] = 'X';
    std::string shortSuffix = withSuffix(dfuBody({}));
    shortSuffix[11 + 11] = 15;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one bit flipped in the data", flipped},
        {"one bit flipped in the CRC", badCrc},
        {"bcdDFU 0x011B", withSuffix(good.substr(0, good.size() - 16), 0x0483, 0xDF11, 0x2200, 0x011B)},
        {"version 2", withSuffix(version2)},
        {"another prefix signature", withSuffix(otherPrefix)},
        {"another suffix signature", resealed(otherSuffix)},
        {"a suffix length of 15", resealed(shortSuffix)},
        {"shorter than 16 bytes", good.substr(0, 15)},
        {"ends after the prefix", good.substr(0, 11)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDFUFile* f = nullptr;
        EXPECT_EQ(DfuFileOpen(write("bad.dfu", c.bytes).c_str(), &f, nullptr, nullptr, nullptr, nullptr),
                  kDfuBadFile);
        // A refused file must not leave a handle behind that the caller would have to close.
        EXPECT_EQ(f, nullptr);
    }
    CDFUFile* f = nullptr;
    // Failures of the system are passed on as their errno value, unlike the kDfu codes for bad
    // content.
    EXPECT_EQ(DfuFileOpen(path("missing.dfu").c_str(), &f, nullptr, nullptr, nullptr, nullptr),
              DfuResult(ENOENT));
    EXPECT_EQ(DfuFileCreate(path("no/such/folder.dfu").c_str(), &f, 1, 2, 3), DfuResult(ENOENT));
}

// A named pipe nobody writes to would hold the open forever; it is refused at once.
TEST_F(DfuFileTest, APipeIsRefusedWithoutWaiting) {
    const std::string fifo = path("pipe.dfu");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CDFUFile* f = nullptr;
    // The open runs on its own thread, so a blocking one shows up as a time-out and does not hang
    // the whole test run.
    auto open = std::async(std::launch::async,
                           [&] { return DfuFileOpen(fifo.c_str(), &f, nullptr, nullptr, nullptr, nullptr); });
    if (open.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the open waits";
        // A writer lets the blocked reader's open return. Without it the wait below, and the
        // future's destructor as well, would never finish.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // lets it go
        open.wait();
        ::close(writer);
        // Only after the wait is f settled, so it is closed here and not earlier.
        DfuFileClose(f);
        return;
    }
    EXPECT_EQ(open.get(), DfuResult(EINVAL));
    EXPECT_EQ(f, nullptr);
}

TEST_F(DfuFileTest, ReadsTargetsByPositionNotByAlternate) {
    const std::string file =
        write("two.dfu", dfuFile({{1, "Option Bytes", {{0x1FFFF800, "xy"}}}, {0, "Internal Flash", {}}}));
    CImage* image = nullptr;
    ASSERT_EQ(readImage(file, 0, &image), kDfuSuccess);
    // Starting at 9, a value the file does not hold, shows that the call really wrote its result.
    uint8_t alternate = 9;
    EXPECT_EQ(DfuImageGetAlternate(image, &alternate), kDfuSuccess);
    // Position 0 holds the target with alternate setting 1, so a lookup by alternate would have
    // returned the other one.
    EXPECT_EQ(alternate, 1);
    DfuImageDestroy(&image);

    // A target with no elements is a valid, empty image.
    ASSERT_EQ(readImage(file, 1, &image), kDfuSuccess);
    uint32_t count = 9;
    EXPECT_EQ(DfuImageGetElementCount(image, &count), kDfuSuccess);
    EXPECT_EQ(count, 0u);
    char name[kImageNameSize] = {};
    EXPECT_EQ(DfuImageGetName(image, name), kDfuSuccess);
    EXPECT_STREQ(name, "Internal Flash");
    DfuImageDestroy(&image);

    // With two targets the last valid position is 1.
    EXPECT_EQ(readImage(file, 2, &image), kDfuBadFile);
    EXPECT_EQ(image, nullptr);
}

TEST_F(DfuFileTest, WrittenTargetsReadBackEqual) {
    const std::string file = path("round.dfu");
    CDFUFile* f = nullptr;
    ASSERT_EQ(DfuFileCreate(file.c_str(), &f, 0x1234, 0x5678, 0x0100), kDfuSuccess);
    // The elements are not in address order and one of them is empty; both facts must survive the
    // round trip.
    const std::vector<std::vector<std::pair<uint32_t, std::string>>> written = {
        {{0x08000000, std::string(1000, 'a')}, {0x08010000, "bc"}, {0x08000400, std::string(5000, '\xff')}},
        {{0x1FFFF800, "\x5a\xa5\x00\xff"}, {0x1FFFF804, ""}},
    };
    const char* names[] = {"Internal Flash"};
    const std::string longName(300, 'n');
    for (size_t t = 0; t < written.size(); ++t) {
        CImage* image = nullptr;
        ASSERT_EQ(DfuImageCreate(&image, uint8_t(t)), kDfuSuccess);
        ASSERT_EQ(DfuImageSetName(image, t == 0 ? names[0] : longName.c_str()), kDfuSuccess);
        for (const auto& [address, data] : written[t]) {
            // The current count is the index behind the last element, so elements are stored in
            // the order given here and not sorted by address.
            uint32_t count = 0;
            DfuImageGetElementCount(image, &count);
            ImageElement e{address, uint32_t(data.size()),
                           reinterpret_cast<uint8_t*>(const_cast<char*>(data.data()))};
            ASSERT_EQ(DfuImageSetElement(image, count, 1, e), kDfuSuccess);
        }
        ASSERT_EQ(DfuFileAppendImage(f, image), kDfuSuccess);
        DfuImageDestroy(&image);
    }
    DfuFileClose(f);

    uint8_t targets = 0;
    ASSERT_EQ(DfuFileOpen(file.c_str(), &f, nullptr, nullptr, nullptr, &targets), kDfuSuccess);
    EXPECT_EQ(targets, 2);
    for (size_t t = 0; t < written.size(); ++t) {
        CImage* image = nullptr;
        ASSERT_EQ(DfuFileReadImage(f, int(t), &image), kDfuSuccess);
        uint8_t alternate = 0;
        DfuImageGetAlternate(image, &alternate);
        // Each image was created with its position as its alternate setting.
        EXPECT_EQ(alternate, t);
        char name[kImageNameSize] = {};
        DfuImageGetName(image, name);
        // A name keeps at most 255 bytes.
        EXPECT_EQ(std::string(name), t == 0 ? std::string(names[0]) : longName.substr(0, 255));
        uint32_t count = 0;
        DfuImageGetElementCount(image, &count);
        // This has to be an ASSERT, because the loop below indexes the expected elements with the
        // count read from the file.
        ASSERT_EQ(count, written[t].size());
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t address = 0;
            EXPECT_EQ(elementData(image, i, &address), written[t][i].second);
            EXPECT_EQ(address, written[t][i].first);
        }
        DfuImageDestroy(&image);
    }
    DfuFileClose(f);
}

TEST_F(DfuFileTest, DamagedTargetsFailWithTheirCode) {
    const TestTarget first{0, "first", {{0x100, "0123456789"}}};
    const TestTarget second{1, "", {{0x200, "abcdefgh"}, {0x300, "ij"}}};
    const std::string body = dfuBody({first, second});
    // The first target takes 274 bytes of prefix plus 18 for its element, 8 of header and 10 of
    // data, so the second begins at 303 and its first element at 577.
    const size_t secondAt = 11 + 274 + 18; // the second target's prefix
    const size_t elementAt = secondAt + 274;

    TestTarget huge = second;
    huge.elements[1].sizeField = 0xFFFFFFF0; // 4 GiB claimed, 2 bytes there
    // The reader has to stop where the elements run out, however many the count claims.
    TestTarget countless = second;
    countless.countField = 0xFFFFFFFF;
    TestTarget pastEnd = first;
    // The size field serves to step over a target: reading target 0 still works, but target 1 can
    // no longer be reached.
    pastEnd.sizeField = 0x7FFFFFFF;
    // 255 characters fill the whole name field, leaving no room for a terminating zero.
    TestTarget unterminated{2, std::string(255, 'N'), {}};
    std::string badSignature = body;
    badSignature[secondAt] = 't';

    // Every body gets a valid suffix, so the failure arises while the target is read. A bad or
    // unreachable target prefix gives kDfuBadFile, an element that does not fit gives
    // kDfuWriteFailed. Ten bytes at 0xFFFFFFF6 end exactly at 4 GiB and are accepted; at
    // 0xFFFFFFF8 they run two bytes past it and are refused.
    struct Case {
        const char* what;
        std::string bytes;
        int n;
        DfuResult expected;
    } cases[] = {
        {"cut inside the second target's prefix", withSuffix(body.substr(0, secondAt + 100)), 1, kDfuBadFile},
        {"cut inside an element header", withSuffix(body.substr(0, elementAt + 5)), 1, kDfuWriteFailed},
        {"cut inside element data", withSuffix(body.substr(0, elementAt + 8 + 3)), 1, kDfuWriteFailed},
        {"a wrong target signature", withSuffix(badSignature), 1, kDfuBadFile},
        {"an element size past the suffix", withSuffix(dfuBody({first, huge})), 1, kDfuWriteFailed},
        {"element count 0xFFFFFFFF with two elements", withSuffix(dfuBody({first, countless})), 1,
         kDfuWriteFailed},
        {"a target size past the end", withSuffix(dfuBody({pastEnd, second})), 1, kDfuBadFile},
        {"a target size past the end, target itself", withSuffix(dfuBody({pastEnd, second})), 0, kDfuSuccess},
        {"an unterminated name", withSuffix(dfuBody({unterminated})), 0, kDfuSuccess},
        {"an element across 4 GiB", withSuffix(dfuBody({{0, "t", {{0xFFFFFFF8, "0123456789"}}}})), 0,
         kDfuWriteFailed},
        {"an element up to 4 GiB", withSuffix(dfuBody({{0, "t", {{0xFFFFFFF6, "0123456789"}}}})), 0,
         kDfuSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage* image = nullptr;
        EXPECT_EQ(readImage(write("damaged.dfu", c.bytes), c.n, &image), c.expected);
        if (image) {
            char name[kImageNameSize + 8];
            // The buffer is larger than a name and filled with 'x', so a missing terminator would
            // show as a length above 255 and not be hidden by a zero that happened to be there.
            std::memset(name, 'x', sizeof name);
            DfuImageGetName(image, name);
            EXPECT_LE(std::strlen(name), 255u);
            DfuImageDestroy(&image);
        }
    }
}

TEST_F(DfuFileTest, FailedAppendLeavesThePreviousFileAndNoTemporaryFile) {
    const std::string file = path("kept.dfu");
    CDFUFile* f = nullptr;
    ASSERT_EQ(DfuFileCreate(file.c_str(), &f, 1, 2, 3), kDfuSuccess);
    CImage* image = nullptr;
    DfuImageCreate(&image, 0);
    std::vector<uint8_t> data(4096, 0x42);
    DfuImageSetElement(image, 0, 1, {0x08000000, uint32_t(data.size()), data.data()});
    ASSERT_EQ(DfuFileAppendImage(f, image), kDfuSuccess);
    const std::string before = readWholeFile(file);
    {
        // The second target needs 274 + 8 + 4096 = 4378 more bytes but only 100 are allowed, so
        // the write fails part of the way. The block ends the limit before the file is read back.
        FileSizeLimit limit(before.size() + 100); // the second target does not fit
        EXPECT_EQ(DfuFileAppendImage(f, image), kDfuWriteFailed);
    }
    EXPECT_EQ(readWholeFile(file), before);
    // Only the original file may remain, with no half-written one beside it.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"kept.dfu"});
    DfuImageDestroy(&image);
    DfuFileClose(f);
}

TEST_F(DfuFileTest, UnknownAndClosedHandlesAreRefused) {
    CDFUFile* closedFile = nullptr;
    ASSERT_EQ(DfuFileCreate(path("c.dfu").c_str(), &closedFile, 1, 2, 3), kDfuSuccess);
    ASSERT_EQ(DfuFileClose(closedFile), kDfuSuccess);
    CImage* destroyed = nullptr;
    ASSERT_EQ(DfuImageCreate(&destroyed, 0), kDfuSuccess);
    // Destroying an image sets the caller's pointer to null, so a second copy of the handle is
    // needed to try it afterwards.
    CImage* kept = destroyed;
    ASSERT_EQ(DfuImageDestroy(&destroyed), kDfuSuccess);
    EXPECT_EQ(destroyed, nullptr);
    EXPECT_EQ(DfuImageDestroy(&destroyed), kDfuBadImage);

    // These are valid addresses that the API never handed out, so being non-null is not enough to
    // be accepted.
    CDFUFile* strangerFile = reinterpret_cast<CDFUFile*>(&closedFile);
    CImage* strangerImage = reinterpret_cast<CImage*>(&kept);
    CImage* live = nullptr;
    ASSERT_EQ(DfuImageCreate(&live, 0), kDfuSuccess);
    MappingRecord record{};
    for (CDFUFile* file : {closedFile, strangerFile, static_cast<CDFUFile*>(nullptr)}) {
        CImage* out = nullptr;
        EXPECT_EQ(DfuFileClose(file), kDfuUnknownHandle);
        EXPECT_EQ(DfuFileReadImage(file, 0, &out), kDfuUnknownHandle);
        // The image is a live one, which leaves the file handle as the only reason to refuse.
        EXPECT_EQ(DfuFileAppendImage(file, live), kDfuUnknownHandle);
    }
    CDFUFile* liveFile = nullptr;
    // Now the other way round: the file is live and only the image is wrong.
    ASSERT_EQ(DfuFileCreate(path("live.dfu").c_str(), &liveFile, 1, 2, 3), kDfuSuccess);
    for (CImage* image : {kept, strangerImage, static_cast<CImage*>(nullptr)})
        EXPECT_EQ(DfuFileAppendImage(liveFile, image), kDfuBadImage);
    DfuFileClose(liveFile);
    for (CImage* image : {kept, strangerImage, static_cast<CImage*>(nullptr)}) {
        SCOPED_TRACE(image == kept ? "destroyed" : "stranger");
        CImage* out = nullptr;
        uint8_t alternate = 0;
        char name[kImageNameSize] = {};
        uint32_t count = 0;
        ImageElement e;
        int overlapping = 0;
        // Destroy takes the address of a handle and may change it, so it works on a copy and the
        // other calls keep the tested value.
        CImage* handle = image;
        // Collected in a table because these functions share one answer to a bad image; Duplicate
        // and GetSize answer differently and are checked after it.
        const std::vector<std::pair<const char*, std::function<DfuResult()>>> calls = {
            {"SaveFile", [&] { return DfuImageSaveFile(path("x.hex").c_str(), image); }},
            {"Destroy", [&] { return DfuImageDestroy(&handle); }},
            {"Filter", [&] { return DfuImageFilter(image, &record, 4, 0); }},
            {"GetAlternate", [&] { return DfuImageGetAlternate(image, &alternate); }},
            {"GetName", [&] { return DfuImageGetName(image, name); }},
            {"SetName", [&] { return DfuImageSetName(image, "n"); }},
            {"GetElementCount", [&] { return DfuImageGetElementCount(image, &count); }},
            {"GetElement", [&] { return DfuImageGetElement(image, 0, &e); }},
            {"SetElement", [&] { return DfuImageSetElement(image, 0, 1, ImageElement{}); }},
            {"RemoveElement", [&] { return DfuImageRemoveElement(image, 0); }},
            {"HasOverlaps", [&] { return DfuImageHasOverlaps(image, &overlapping); }},
        };
        for (const auto& [what, call] : calls)
            EXPECT_EQ(call(), kDfuBadImage) << what;
        EXPECT_EQ(DfuImageDuplicate(image, &out), kDfuUnknownHandle);
        // GetSize returns a size and not a result code, so a bad handle can only be reported as 0.
        EXPECT_EQ(DfuImageGetSize(image), 0u);
    }
    // The refused save must not have created its output file either.
    EXPECT_FALSE(platform::fileExists(path("x.hex")));
    DfuImageDestroy(&live);
}

// Freed memory is handed out again at once in a build without sanitizers: a new image (or file)
// may live where a destroyed one lived. Its handle is new all the same, and the old one stays
// refused instead of acting on the new object.
TEST_F(DfuFileTest, AStaleHandleStaysInvalidWhenANewObjectTakesTheOldAddress) {
    CImage* stale = nullptr;
    ASSERT_EQ(DfuImageCreate(&stale, 1), kDfuSuccess);
    // The object's real address is compared only, never followed, once the image has been
    // destroyed.
    const CImage* address = DfuImageObject(stale);
    ASSERT_NE(address, nullptr);
    CImage* kept = stale;
    ASSERT_EQ(DfuImageDestroy(&stale), kDfuSuccess);
    std::vector<CImage*> fresh;
    // Keeps creating images until one lands on the old address, at most 64 times. Those before it
    // stay alive, so the allocator has to hand out different memory each time. The checks below
    // hold even if the address never comes back.
    for (int i = 0; i < 64; ++i) {
        CImage* image = nullptr;
        ASSERT_EQ(DfuImageCreate(&image, 2), kDfuSuccess);
        fresh.push_back(image);
        if (DfuImageObject(image) == address)
            break;
    }
    uint8_t alternate = 0;
    EXPECT_EQ(DfuImageGetAlternate(kept, &alternate), kDfuBadImage);
    EXPECT_EQ(DfuImageSetName(kept, "stale"), kDfuBadImage);
    EXPECT_EQ(DfuImageGetSize(kept), 0u);
    EXPECT_EQ(DfuImageDestroy(&kept), kDfuBadImage);
    for (CImage* image : fresh) {
        EXPECT_NE(image, kept);
        char name[kImageNameSize] = "none";
        EXPECT_EQ(DfuImageGetName(image, name), kDfuSuccess);
        // The new images have no name, and GetName leaves the buffer alone for those. Had the
        // stale handle reached one of them, "stale" would be read here.
        EXPECT_STREQ(name, "none") << "the stale handle named a new image";
        ASSERT_EQ(DfuImageGetAlternate(image, &alternate), kDfuSuccess);
        // The destroyed image had alternate 1 and the new ones have 2, so this also shows that
        // they were left unchanged.
        EXPECT_EQ(alternate, 2);
        DfuImageDestroy(&image);
    }

    CDFUFile* closed = nullptr;
    ASSERT_EQ(DfuFileCreate(path("old.dfu").c_str(), &closed, 1, 2, 3), kDfuSuccess);
    ASSERT_EQ(DfuFileClose(closed), kDfuSuccess);
    CDFUFile* open = nullptr;
    ASSERT_EQ(DfuFileCreate(path("new.dfu").c_str(), &open, 1, 2, 3), kDfuSuccess);
    // The same rule for files: a new file never gets the handle of the closed one, so closing the
    // old handle again cannot close the new file.
    EXPECT_NE(open, closed);
    EXPECT_EQ(DfuFileClose(closed), kDfuUnknownHandle);
    EXPECT_EQ(DfuFileClose(open), kDfuSuccess);
}

TEST_F(DfuFileTest, UnnamedImageLeavesTheCallersNameAlone) {
    CImage* image = nullptr;
    ASSERT_EQ(DfuImageCreate(&image, 0), kDfuSuccess);
    char name[kImageNameSize] = "untouched";
    // An image without a name still reports success and writes nothing, so a caller has to
    // initialise the buffer before the call.
    EXPECT_EQ(DfuImageGetName(image, name), kDfuSuccess);
    EXPECT_STREQ(name, "untouched");
    DfuImageDestroy(&image);
}

TEST_F(DfuFileTest, ExitInstanceDestroysEverythingStillListed) {
    CDFUFile* f = nullptr;
    ASSERT_EQ(DfuFileCreate(path("left.dfu").c_str(), &f, 1, 2, 3), kDfuSuccess);
    CImage* image = nullptr;
    ASSERT_EQ(DfuImageCreate(&image, 0), kDfuSuccess);
    CImage* copy = nullptr;
    // A duplicate is an image of its own with its own place in the list, so it needs cleaning up
    // separately.
    ASSERT_EQ(DfuImageDuplicate(image, &copy), kDfuSuccess);
    // Nothing is closed by hand here. TearDown() calls ExitInstance() once more, so a second call
    // with nothing left to destroy must work too.
    EXPECT_EQ(theDfuFilesModule.ExitInstance(), 0);
    EXPECT_TRUE(DfuFileList.empty());
    EXPECT_TRUE(DfuImageList.empty());
    // The leak checker of the sanitizer build tells whether they were really destroyed.
    EXPECT_EQ(DfuFileClose(f), kDfuUnknownHandle);
}

} // namespace
