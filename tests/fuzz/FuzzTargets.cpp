#include "FuzzTargets.h"

#include "DfuFiles.h"
#include "DfuModules.h"
#include "DfuRequests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The APIs read files by path: each input goes to one file of this process.
std::string inputFile(const char* extension, const uint8_t* data, size_t size) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrion-fuzz-" + std::to_string(getpid()) + extension;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// A map with sectors of every kind around the addresses inputs tend to use.
const MappingRecord& fuzzMapping() {
    static MappingSector sectors[] = {
        {0x00000000, 0x00000000, 0, 0x100, 'g', 1},  {0x00000100, 0x00000100, 1, 0x100, 'a', 1},
        {0x00000200, 0x00000200, 2, 0x100, 'b', 1},  {0x00000300, 0x00000300, 3, 0x100, 'd', 0},
        {0x08000000, 0x08000000, 4, 0x4000, 'g', 1}, {0x08004000, 0x08004000, 5, 0x4000, 'e', 1},
        {0xFFFFFF00, 0xFFFFFF00, 6, 0x100, 'g', 1},
    };
    static const MappingRecord record{0, "Fuzz", sizeof sectors / sizeof sectors[0], sectors};
    return record;
}

uint64_t bytesIn(const std::vector<AddressRange>& ranges) {
    uint64_t bytes = 0;
    for (const AddressRange& r : ranges)
        bytes += r.end - r.first;
    return bytes;
}

// What the download's cut leaves out and what it keeps make up the image (elements that overlap
// are kept twice by the cut, so only images without overlaps are weighed).
void checkLeftOut(CImage* handle) {
    const CImage* image = DfuImageObject(handle);
    if (image == nullptr || image->HasOverlappingElements())
        return;
    const uint64_t outside = bytesIn(image->OutsideOf(fuzzMapping(), kDfuOperationDownload));
    CImage kept(*image);
    kept.Filter(fuzzMapping(), kDfuOperationDownload, 0);
    if (kept.GetTotalSize() + outside != bytesIn(image->Ranges()))
        std::abort();
}

// Everything a caller may do with an image it was handed; the image is destroyed afterwards.
void exercise(CImage* image) {
    uint32_t count = 0;
    DfuImageGetElementCount(image, &count);
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        ImageElement e;
        if (DfuImageGetElement(image, i, &e) != kDfuSuccess || e.size > (1u << 20))
            continue;
        std::string buffer(e.size, '\0');
        e.data = reinterpret_cast<uint8_t*>(buffer.data());
        DfuImageGetElement(image, i, &e);
    }
    int overlapping = 0;
    DfuImageHasOverlaps(image, &overlapping);
    char name[kImageNameSize];
    DfuImageGetName(image, name);
    for (uint8_t operation = 1; operation <= 4; ++operation) {
        for (int skipBlank = 0; skipBlank <= 1; ++skipBlank) {
            CImage* copy = nullptr;
            if (DfuImageDuplicate(image, &copy) != kDfuSuccess)
                continue;
            DfuImageFilter(copy, &fuzzMapping(), operation, skipBlank);
            DfuImageDestroy(&copy);
        }
    }
    checkLeftOut(image);
    DfuImageDestroy(&image);
}

int loadImage(const char* extension, const uint8_t* data, size_t size) {
    const std::string path = inputFile(extension, data, size);
    CImage* image = nullptr;
    if (DfuImageCreateFromFile(path.c_str(), &image, 0) == kDfuSuccess)
        exercise(image);
    std::remove(path.c_str());
    return 0;
}

} // namespace

// Opens the file and reads every target; false when the open refused it.
static bool readDfuFile(const std::string& path) {
    CDFUFile* file = nullptr;
    uint8_t targets = 0;
    if (DfuFileOpen(path.c_str(), &file, nullptr, nullptr, nullptr, &targets) != kDfuSuccess)
        return false;
    // One past the count too: the count is not trusted.
    for (int n = 0; n <= targets; ++n) {
        CImage* image = nullptr;
        if (DfuFileReadImage(file, n, &image) == kDfuSuccess)
            exercise(image);
    }
    DfuFileClose(file);
    return true;
}

int fuzzDfuFile(const uint8_t* data, size_t size) {
    std::string path = inputFile(".dfu", data, size);
    // A changed byte almost always breaks the CRC: read the input once more with its CRC made
    // right, so that the targets behind the suffix check are reached too.
    if (!readDfuFile(path) && size >= 16) {
        std::string sealed(reinterpret_cast<const char*>(data), size - 4);
        const uint32_t crc = dfuCrc(reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size());
        for (int i = 0; i < 4; ++i)
            sealed.push_back(char(crc >> (8 * i)));
        path = inputFile(".dfu", reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size());
        readDfuFile(path);
    }
    std::remove(path.c_str());
    return 0;
}

int fuzzHexLoad(const uint8_t* data, size_t size) {
    return loadImage(".hex", data, size);
}

int fuzzS19Load(const uint8_t* data, size_t size) {
    return loadImage(".s19", data, size);
}

int fuzzMapping(const uint8_t* data, size_t size) {
    // The text as the device layer hands it over: at most a string descriptor's worth, ended.
    char text[kStringDescriptorSize] = {};
    std::memcpy(text, data, std::min(size, sizeof text - 1));
    MappingRecord record;
    if (DfuParseMapping(text, &record) == kDfuSuccess) {
        // Every sector the count announces is there, inside the address space, in order.
        if (record.sectorCount == 0 || record.sectorCount > kMaxMappingSectors || !record.sectors ||
            std::memchr(record.name, 0, sizeof record.name) == nullptr)
            std::abort();
        for (uint32_t i = 0; i < record.sectorCount; ++i) {
            const MappingSector& s = record.sectors[i];
            if (s.index != i || s.size == 0 || uint64_t(s.startAddress) + s.size > (uint64_t(1) << 32))
                std::abort();
        }
        delete[] record.sectors;
    } else if (record.sectors || record.sectorCount) {
        std::abort();
    }
    return 0;
}
