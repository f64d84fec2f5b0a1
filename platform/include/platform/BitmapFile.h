#pragma once

// A picture as a .bmp file: 32 bits per pixel, no colour table. A window renders its picture into
// a pixel buffer; this writes it.

#include <cstddef>
#include <cstdint>
#include <string>

enum class BitmapError {
    None,
    Allocate,
    ReadPixels,
    CreateFile,
    WriteHeader,
    WriteInfo,
    WritePixels,
    CloseFile
};

// The language key of a failed step's message; empty for None.
const char* BitmapErrorKey(BitmapError error);

// The 14-byte file header that leads every .bmp file: "BM", the file size, two reserved zeros and
// the offset of the pixels from the start of the file, all little-endian.
inline constexpr std::uint32_t kBitmapFileHeaderBytes = 14;
std::string BitmapFileHeader(std::uint32_t fileSize, std::uint32_t pixelOffset);

// The file's bytes: the 14-byte header "BM" (file size, two reserved zeros, pixel offset 54), the
// 40-byte info header (width, height, 1 plane, 32 bits, no compression, image size, resolution
// 0, colours used 0, important 0), then the rows bottom-up as B G R 0. pixels holds width ×
// height values 0x??RRGGBB, top row first (the top byte is ignored). Empty for a size of 0 or
// less or a buffer of another length.
std::string BitmapFileBytes(int width, int height, const std::uint32_t* pixels, std::size_t count);

// Writes the file in one step (temporary file, then rename): a failure leaves no half file.
BitmapError WriteBitmapFile(const std::string& path, int width, int height, const std::uint32_t* pixels,
                            std::size_t count);
