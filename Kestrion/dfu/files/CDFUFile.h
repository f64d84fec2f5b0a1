#pragma once

#include "DfuResult.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CImage;

// How a .dfu file is opened.
enum DfuOpenFlags : int {
    kDfuOpenReadOnly = 0,
    kDfuOpenCreateReadWrite = 1,
};

// The extended DFU container: an 11-byte prefix ("DfuSe", version 1, image size, target count),
// targets of 274-byte prefix plus elements, and the 16-byte DFU suffix with its CRC. All numbers
// are little-endian.
constexpr size_t kDfuPrefixSize = 11;
constexpr size_t kDfuTargetPrefixSize = 274;
constexpr size_t kDfuElementHeaderSize = 8;
constexpr size_t kDfuSuffixSize = 16;
constexpr size_t kDfuTargetNameSize = 255;
constexpr uint16_t kDfuSuffixVersion = 0x011A;

// The file's CRC: reflected CRC-32 (polynomial 0xEDB88320) started at 0xFFFFFFFF and stored
// without the final inversion. Pass the previous result to go on over more bytes.
uint32_t dfuCrc(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFF);

// One .dfu file, open from construction to destruction. The outcome of the last operation is
// in GetStatus(). Every write replaces the file whole (temporary file and rename), so the file on
// disk is always complete and carries a valid suffix.
class CDFUFile {
public:
    // Opens and checks an existing file.
    CDFUFile(const char* path, int flags);
    // Creates (or replaces) a file with a prefix, no targets and a suffix.
    CDFUFile(const char* path, int flags, uint16_t idVendor, uint16_t idProduct, uint16_t bcdDevice);
    CDFUFile(const CDFUFile&) = delete;
    CDFUFile& operator=(const CDFUFile&) = delete;
    virtual ~CDFUFile();

    // Appends one target built from the image; does nothing when the status is not success.
    DfuResult AppendImage(const CImage& image);
    // Reads the n-th target (by position, from 0) into a new image, which the caller owns.
    DfuResult ReadImage(int n, CImage** image);
    // Appends the suffix with its CRC to the bytes of a file about to be written.
    DfuResult WriteSuffix(std::string& bytes);
    // The CRC of the open file: every byte but the last four.
    uint32_t ComputeCrc();

    uint16_t GetVendorId() const { return m_idVendor; }
    uint16_t GetProductId() const { return m_idProduct; }
    uint16_t GetDeviceVersion() const { return m_bcdDevice; }
    uint8_t GetTargetCount() const { return m_nTargets; }
    DfuResult GetStatus() const { return m_status; }

private:
    bool readAt(uint64_t offset, void* buffer, size_t size);
    bool checkSuffix();
    bool reopen();
    bool readWhole(std::string& bytes);
    void close();

    uint16_t m_idVendor = 0;
    uint16_t m_idProduct = 0;
    uint16_t m_bcdDevice = 0;
    uint8_t m_nTargets = 0;
    std::FILE* m_pFile = nullptr;
    DfuResult m_status = kDfuSuccess;
    std::string m_path;
    int m_flags = kDfuOpenReadOnly;
    uint64_t m_length = 0;
};
