#pragma once

#include "platform/ui/ColorRef.h"
#include "platform/ui/DeviceContext.h"

#include <QString>
#include <cstdint>
#include <memory>

// The 40-byte bitmap information header as it stands at the front of a .bmp file's picture and of
// a device-independent bitmap's block; all fields little-endian.
struct DibInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: the first row in memory is the bottom row
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(DibInfoHeader) == 40);

// A palette entry: blue, green, red, 0.
struct DibQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
};
static_assert(sizeof(DibQuad) == 4);

// An in-memory device-independent bitmap: one block holding the 40-byte header, the palette and
// the pixel rows (bottom row first, each padded to 4 bytes), as a .bmp file holds them after its
// 14-byte file header. Drawing goes through a section of the image's depth and a memory surface
// on it, made by the first Draw and kept until Free.
class CDibImage {
public:
    CDibImage() = default;
    virtual ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    // Frees the image and makes a new one, palette and pixels all zero. Gives the block, or
    // null when it cannot be made (the image is then empty).
    std::uint8_t* Create(int width, int height, int bitsPerPixel);
    // Frees the image and makes a copy of the source's whole block; an empty source gives an
    // empty image.
    std::uint8_t* Clone(const CDibImage& source);
    void Free();

    // Copies the rows into the section and blits the whole image to (x, y). Nothing is drawn for
    // an image without pixels or of a depth no section takes (only 1, 8 and 32 bits do).
    void Draw(platform::ui::DeviceContext& dc, int x, int y);

    // Sets every byte of the pixel rows.
    void Clear(std::uint8_t value);
    // Moves every palette entry percent (held to 100) of the way to the colour.
    void BlendPalette(platform::ui::COLORREF colour, int percent);
    void SetPaletteEntry(std::uint8_t index, int red, int green, int blue);
    // For an 8-bit image: the index of column x in the row y rows below the top.
    void SetPixelIndex(int x, int y, std::uint8_t index);
    // Entry i is (i, i, i), then entry 0 black and the last one white.
    void SetGrayPalette();
    // Writes the image as a .bmp file in one step; 1 on success, 0 for an empty name or image or
    // a file that cannot be written (the old file stays).
    int WriteBitmapFile(const QString& fileName) const;

    static DibQuad ColorToQuad(platform::ui::COLORREF colour);

    std::uint8_t* GetBits() const;
    DibQuad* GetPalette() const;
    const std::uint8_t* GetBlock() const { return m_pBlock.get(); }
    const DibInfoHeader& GetHeader() const { return m_header; }
    int GetWidth() const { return m_header.biWidth; }
    int GetHeight() const { return m_header.biHeight; }
    int GetLineWidth() const { return m_nLineWidth; }
    int GetBitCount() const { return m_header.biBitCount; }
    int GetColorCount() const { return m_nColorCount; }
    int GetPaletteSize() const { return 4 * m_nColorCount; }
    std::int64_t GetTotalSize() const;

private:
    std::unique_ptr<std::uint8_t[]> m_pBlock;
    DibInfoHeader m_header;
    int m_nLineWidth = 0;
    std::uint16_t m_nColorCount = 0;
    std::unique_ptr<platform::ui::Bitmap> m_section;
    std::unique_ptr<platform::ui::DeviceContext> m_memDC;
};
