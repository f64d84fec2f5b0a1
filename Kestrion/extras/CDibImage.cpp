/*
 * Keeps an uncompressed bitmap in one memory block laid out as in a BMP file: info header,
 * palette, then pixel rows from the bottom up. Create or Clone must succeed before the other
 * operations have any effect; they edit the block in place through GetPalette and GetBits. Draw
 * copies the block into a bitmap section made on first use, and WriteBitmapFile puts a file header
 * in front of it. Free drops everything and returns the object to its empty state.
 */
#include "CDibImage.h"

#include "platform/AtomicFile.h"
#include "platform/BitmapFile.h"
#include "platform/ui/DeviceContext.h"

#include <QFile>
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the block is copied as little-endian bytes");

namespace {

constexpr int kInfoHeaderBytes = 40;
// Beyond this a block could not be described by the header's 32-bit image size.
constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 30;

// Only depths of 1, 4 and 8 bits index a palette; for any other depth the pixels follow the header
// directly.
int paletteEntries(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

} // namespace

CDibImage::~CDibImage() {
    Free();
}

std::uint8_t* CDibImage::Create(int width, int height, int bitsPerPixel) {
    // The old image goes first, so it is lost even when the new size is refused.
    Free();
    if (width < 0 || height < 0 || bitsPerPixel <= 0 || bitsPerPixel > 32)
        return nullptr;
    // Rows are padded to a multiple of four bytes: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8
    // bytes, and 3 pixels of 24 bits give 12.
    const std::int64_t lineWidth = (std::int64_t{width} * bitsPerPixel + 31) / 32 * 4;
    const std::int64_t imageBytes = lineWidth * height;
    const int colours = paletteEntries(bitsPerPixel);
    if (imageBytes > kMaxImageBytes)
        return nullptr;
    // An image of 100 by 50 at 8 bits takes 40 + 1024 + 5000 = 6064 bytes.
    const std::size_t total = static_cast<std::size_t>(kInfoHeaderBytes + 4 * colours + imageBytes);
    // Zeroed, so that an image drawn before its palette and pixels are set shows no stale memory.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[total]());
    if (!block)
        return nullptr;

    // The members are set only once the memory is there, so a failed call leaves the empty state
    // made by Free.
    m_header.biSize = kInfoHeaderBytes;
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = static_cast<std::uint16_t>(bitsPerPixel);
    m_header.biCompression = 0;
    m_header.biSizeImage = static_cast<std::uint32_t>(imageBytes);
    m_nLineWidth = static_cast<int>(lineWidth);
    m_nColorCount = static_cast<std::uint16_t>(colours);
    // The header now exists twice: the methods here read m_header, while the file gets the copy in
    // the block. A change to one must be made to the other.
    std::memcpy(block.get(), &m_header, sizeof m_header);
    m_pBlock = std::move(block);
    // This is the start of the header, not of the pixels; those are at GetBits().
    return m_pBlock.get();
}

std::uint8_t* CDibImage::Clone(const CDibImage& source) {
    // Create would free the source before it could be copied.
    if (&source == this)
        return m_pBlock.get();
    if (!source.m_pBlock) {
        Free();
        return nullptr;
    }
    if (!Create(source.GetWidth(), source.GetHeight(), source.GetBitCount()))
        return nullptr;
    // Both blocks have the same size because Create was given the same dimensions and depth. The
    // section is not copied; the next Draw makes one.
    std::memcpy(m_pBlock.get(), source.m_pBlock.get(), static_cast<std::size_t>(GetTotalSize()));
    return m_pBlock.get();
}

void CDibImage::Free() {
    // The device context was built on the section, so it has to go before it.
    m_memDC.reset();
    m_section.reset();
    m_pBlock.reset();
    m_header = DibInfoHeader{};
    m_nLineWidth = 0;
    m_nColorCount = 0;
}

void CDibImage::Draw(platform::ui::DeviceContext& dc, int x, int y) {
    if (!m_pBlock)
        return;
    if (!m_section) {
        auto section = std::make_unique<platform::ui::Bitmap>(
            platform::ui::Bitmap::createDibSection(GetWidth(), GetHeight(), GetBitCount()));
        // m_section stays unset on failure, so the next Draw tries again.
        if (section->isNull())
            return;
        m_section = std::move(section);
        m_memDC = std::make_unique<platform::ui::DeviceContext>(*m_section);
    }
    // Palette entries are blue, green, red, 0: little-endian 0x00RRGGBB.
    std::vector<std::uint32_t> palette(m_nColorCount);
    if (m_nColorCount)
        std::memcpy(palette.data(), GetPalette(), palette.size() * sizeof palette[0]);
    // Copied on every call, because the palette and pixels can change in the block without the
    // section knowing.
    if (!m_section->setDibBits(GetBits(), m_header.biSizeImage, palette))
        return;
    dc.BitBlt(x, y, GetWidth(), GetHeight(), *m_memDC, 0, 0, platform::ui::SRCCOPY);
}

void CDibImage::Clear(std::uint8_t value) {
    // Fills whole bytes, row padding included. At 8 bits the value is a palette index; at 4 bits
    // one byte holds two pixels, so 0x11 sets both to index 1.
    if (m_pBlock)
        std::memset(GetBits(), value, m_header.biSizeImage);
}

void CDibImage::BlendPalette(platform::ui::COLORREF colour, int percent) {
    DibQuad* palette = GetPalette();
    if (!palette)
        return;
    const int p = std::min(percent, 100);
    const auto blend = [p](int towards, std::uint8_t& channel) {
        // With 25 percent, a channel of 100 blended towards 200 becomes (25 * 200 + 75 * 100) /
        // 100 = 125. The result replaces the entry, so a second call starts from 125 and gives
        // 143.
        channel = static_cast<std::uint8_t>((p * towards + (100 - p) * channel) / 100);
    };
    for (int i = 0; i < m_nColorCount; ++i) {
        blend(platform::ui::blueOf(colour), palette[i].blue);
        blend(platform::ui::greenOf(colour), palette[i].green);
        blend(platform::ui::redOf(colour), palette[i].red);
    }
}

void CDibImage::SetPaletteEntry(std::uint8_t index, int red, int green, int blue) {
    DibQuad* palette = GetPalette();
    if (!palette || index >= m_nColorCount)
        return;
    palette[index] = DibQuad{static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                             static_cast<std::uint8_t>(red), 0};
}

void CDibImage::SetPixelIndex(int x, int y, std::uint8_t index) {
    if (!GetPalette() || m_header.biBitCount != 8 || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return;
    // y counts from the top but rows are stored from the bottom. With a height of 3 and rows of 8
    // bytes, pixel (2, 0) lies at (3 - 1 - 0) * 8 + 2 = 18.
    GetBits()[static_cast<std::size_t>(GetHeight() - 1 - y) * m_nLineWidth + x] = index;
}

void CDibImage::SetGrayPalette() {
    DibQuad* palette = GetPalette();
    if (!palette)
        return;
    for (int i = 0; i < m_nColorCount; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        palette[i] = DibQuad{v, v, v, 0};
    }
    palette[0] = DibQuad{0, 0, 0, 0};
    // With two colours the loop leaves entry 1 almost black; this makes it white. With 256 colours
    // it changes nothing.
    palette[m_nColorCount - 1] = DibQuad{255, 255, 255, 0};
}

int CDibImage::WriteBitmapFile(const QString& fileName) const {
    if (fileName.isEmpty() || !m_pBlock)
        return 0;
    // The distance from the start of the file to the pixels: with 256 colours and the 14-byte BMP
    // file header it is 40 + 1024 + 14 = 1078.
    const auto offset = static_cast<std::uint32_t>(kInfoHeaderBytes + GetPaletteSize() + kBitmapFileHeaderBytes);
    const std::uint32_t fileSize = m_header.biSizeImage + offset;
    std::string bytes;
    bytes.reserve(fileSize);
    bytes += BitmapFileHeader(fileSize, offset);
    bytes.append(reinterpret_cast<const char*>(m_pBlock.get()), static_cast<std::size_t>(GetTotalSize()));
    return platform::writeFileAtomic(QFile::encodeName(fileName).toStdString(), bytes) ? 1 : 0;
}

DibQuad CDibImage::ColorToQuad(platform::ui::COLORREF colour) {
    return DibQuad{static_cast<std::uint8_t>(platform::ui::blueOf(colour)),
                   static_cast<std::uint8_t>(platform::ui::greenOf(colour)),
                   static_cast<std::uint8_t>(platform::ui::redOf(colour)), 0};
}

// Null without an image. The pointer is valid only until the next Create, Clone or Free.
std::uint8_t* CDibImage::GetBits() const {
    return m_pBlock ? m_pBlock.get() + kInfoHeaderBytes + GetPaletteSize() : nullptr;
}

DibQuad* CDibImage::GetPalette() const {
    // Null both without an image and without a palette, so the palette methods need just one test.
    return m_pBlock && m_nColorCount ? reinterpret_cast<DibQuad*>(m_pBlock.get() + kInfoHeaderBytes) : nullptr;
}

std::int64_t CDibImage::GetTotalSize() const {
    return std::int64_t{m_header.biSizeImage} + GetPaletteSize() + kInfoHeaderBytes;
}
