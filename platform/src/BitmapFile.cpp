/*
 * Builds an uncompressed 32-bit BMP in memory and saves it with one atomic write. WriteBitmapFile
 * has BitmapFileBytes check the picture and lay out file header, info header and pixels in that
 * order; an empty result means the picture was refused, and nothing is written. Numbers go through
 * put16 and put32, low byte first on any machine.
 */
#include "platform/BitmapFile.h"

#include "platform/AtomicFile.h"

#include <new>

namespace {

constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kPixelOffset = kBitmapFileHeaderBytes + kInfoHeaderBytes;
constexpr std::uint16_t kBitsPerPixel = 32;
// The largest picture taken: a plot is a few thousand pixels wide at most; this keeps the sizes
// inside the header's 32-bit fields.
constexpr long long kMaxImageBytes = 1LL << 30;

void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

} // namespace

const char* BitmapErrorKey(BitmapError error) {
    switch (error) {
    case BitmapError::None:
        return "";
    case BitmapError::Allocate:
        return "IDS_SaveBitmap_1";
    case BitmapError::ReadPixels:
        return "IDS_SaveBitmap_2";
    case BitmapError::CreateFile:
        return "IDS_SaveBitmap_3";
    case BitmapError::WriteHeader:
        return "IDS_SaveBitmap_4";
    case BitmapError::WriteInfo:
        return "IDS_SaveBitmap_5";
    case BitmapError::WritePixels:
        return "IDS_SaveBitmap_6";
    case BitmapError::CloseFile:
        return "IDS_SaveBitmap_7";
    }
    return "";
}

// 2 + 4 + 2 + 2 + 4 = 14 bytes; kBitmapFileHeaderBytes must agree, as kPixelOffset is built on it.
std::string BitmapFileHeader(std::uint32_t fileSize, std::uint32_t pixelOffset) {
    std::string out = "BM";
    put32(out, fileSize);
    put16(out, 0);
    put16(out, 0);
    put32(out, pixelOffset);
    return out;
}

std::string BitmapFileBytes(int width, int height, const std::uint32_t* pixels, std::size_t count) {
    if (width <= 0 || height <= 0 || !pixels)
        return {};
    // 4LL makes the product 64-bit: 30000 x 30000 gives 3,600,000,000, beyond an int, and is
    // refused below as over 1 GiB.
    const long long imageBytes = 4LL * width * height;
    if (imageBytes > kMaxImageBytes ||
        count != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    std::string out;
    out.reserve(kPixelOffset + static_cast<std::size_t>(imageBytes));
    out += BitmapFileHeader(kPixelOffset + static_cast<std::uint32_t>(imageBytes), kPixelOffset);
    put32(out, kInfoHeaderBytes);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, kBitsPerPixel);
    put32(out, 0); // no compression
    put32(out, static_cast<std::uint32_t>(imageBytes));
    put32(out, 0); // resolution
    put32(out, 0);
    put32(out, 0); // colours used: none with 32 bits
    put32(out, 0);
    // A positive height in the header means rows run bottom up, so the last row goes first.
    // Four-byte pixels need no row padding.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // The top byte of a pixel is dropped: 0x80112233 is stored as 33 22 11 00.
            out += static_cast<char>(p & 0xFF);         // blue
            out += static_cast<char>((p >> 8) & 0xFF);  // green
            out += static_cast<char>((p >> 16) & 0xFF); // red
            out += '\0';
        }
    }
    return out;
}

BitmapError WriteBitmapFile(const std::string& path, int width, int height, const std::uint32_t* pixels,
                            std::size_t count) {
    std::string bytes;
    try {
        bytes = BitmapFileBytes(width, height, pixels, count);
    } catch (const std::bad_alloc&) {
        return BitmapError::Allocate;
    }
    // Even a 1 x 1 picture takes 58 bytes, so empty can only mean refused input.
    if (bytes.empty())
        return BitmapError::ReadPixels;
    // A failed write or rename also comes back as CreateFile; errno keeps the cause.
    return platform::writeFileAtomic(path, bytes) ? BitmapError::None : BitmapError::CreateFile;
}

