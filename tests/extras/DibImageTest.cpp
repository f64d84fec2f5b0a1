/*
 * Tests a device-independent bitmap kept in one memory block: header, then palette, then pixel
 * rows stored bottom-up. The tests check the block's layout at each tested colour depth, how
 * refused sizes and empty sources clear an image, palette and pixel access, and the bitmap file
 * written from the block. Files go to a temporary directory and are read back both as raw bytes
 * and through QImage.
 */
#include "CDibImage.h"
#include "FileSizeLimit.h"
#include "TempProgramDir.h"

#include <QImage>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct LayoutCase {
    int width, height, bits;
    // Rows are padded to a multiple of 4 bytes. At 10 pixels, 1 bit needs 2 bytes and takes 4, 8
    // bits need 10 and take 12, and 24 bits need 30 and take 32; imageBytes is that times the
    // height of 3.
    int lineWidth, colours, imageBytes;
};

class DibLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DibLayout, HeaderMembersAndBlockAgree) {
    const LayoutCase c = GetParam();
    CDibImage image;
    ASSERT_NE(image.Create(c.width, c.height, c.bits), nullptr);
    EXPECT_EQ(image.GetLineWidth(), c.lineWidth);
    EXPECT_EQ(image.GetColorCount(), c.colours);
    EXPECT_EQ(image.GetHeader().biSizeImage, static_cast<unsigned>(c.imageBytes));
    // A 40-byte header, 4 bytes for each palette entry, then the pixels: 40 + 1024 + 36 = 1100 for
    // the 8-bit case. At 24 and 32 bits there is no palette and the pixels follow the header
    // directly.
    EXPECT_EQ(image.GetTotalSize(), 40 + 4 * c.colours + c.imageBytes);
    EXPECT_EQ(image.GetBits(), image.GetBlock() + 40 + 4 * c.colours);
    DibInfoHeader inBlock;
    // The header is copied out of the raw block, so this checks the stored bytes and not just what
    // the accessors report.
    std::memcpy(&inBlock, image.GetBlock(), sizeof inBlock);
    EXPECT_EQ(inBlock.biSize, 40u);
    EXPECT_EQ(inBlock.biWidth, c.width);
    EXPECT_EQ(inBlock.biHeight, c.height);
    EXPECT_EQ(inBlock.biPlanes, 1);
    EXPECT_EQ(inBlock.biBitCount, c.bits);
    EXPECT_EQ(inBlock.biSizeImage, static_cast<unsigned>(c.imageBytes));
}

INSTANTIATE_TEST_SUITE_P(Depths, DibLayout,
                         ::testing::Values(LayoutCase{10, 3, 8, 12, 256, 36}, LayoutCase{10, 3, 1, 4, 2, 12},
                                           LayoutCase{10, 3, 4, 8, 16, 24}, LayoutCase{10, 3, 24, 32, 0, 96},
                                           LayoutCase{10, 3, 32, 40, 0, 120}));

TEST(DibImage, RefusedSizesLeaveItEmpty) {
    CDibImage image;
    ASSERT_NE(image.Create(4, 4, 8), nullptr);
    // A refused Create also drops the image held before; it does not keep the old 4 x 4 one.
    EXPECT_EQ(image.Create(-1, 4, 8), nullptr);
    EXPECT_EQ(image.GetBlock(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetColorCount(), 0);
    // 2^20 * 2^20 pixels of 4 bytes are 2^42 bytes, far beyond a 32-bit size, so the product must
    // not be allowed to wrap to something small.
    EXPECT_EQ(image.Create(1 << 20, 1 << 20, 32), nullptr);
    EXPECT_EQ(image.GetBits(), nullptr);
}

TEST(DibImage, PixelIndexZeroZeroIsTheTopRowWhichComesLastInMemory) {
    CDibImage image;
    image.Create(10, 3, 8);
    image.Clear(0);
    image.SetPixelIndex(0, 0, 7);
    image.SetPixelIndex(9, 2, 9);
    image.SetPixelIndex(10, 0, 1); // outside: ignored
    image.SetPixelIndex(0, -1, 1);
    // Row 0 of three is stored last, at 2 * 12. Row 2 is stored first, so its pixel 9 is simply
    // byte 9.
    EXPECT_EQ(image.GetBits()[2 * 12], 7);
    EXPECT_EQ(image.GetBits()[9], 9);
    int set = 0;
    // Counts over the padding too: an unchecked write to (10, 0) would land in padding byte 2 * 12
    // + 10 = 34 and show up here.
    for (int i = 0; i < 36; ++i)
        set += image.GetBits()[i] != 0;
    EXPECT_EQ(set, 2);
}

TEST(DibImage, BlendPaletteAbove100ActsAs100) {
    CDibImage a, b;
    a.Create(2, 2, 8);
    a.SetGrayPalette();
    b.Clone(a);
    a.BlendPalette(0x00336699, 150);
    b.BlendPalette(0x00336699, 100);
    EXPECT_EQ(std::memcmp(a.GetPalette(), b.GetPalette(), 1024), 0);
    // At 100 percent each entry becomes the colour itself, so entry 17 serves as well as another.
    // Red is the low byte of 0x00336699, blue the third.
    EXPECT_EQ(a.GetPalette()[17].red, 0x99);
    EXPECT_EQ(a.GetPalette()[17].blue, 0x33);
}

TEST(DibImage, GrayPaletteEndsInWhite) {
    CDibImage image;
    image.Create(1, 1, 4);
    image.SetGrayPalette();
    EXPECT_EQ(image.GetPalette()[0].red, 0);
    // Entries are not scaled to the depth: entry 14 of 16 is gray 14, and just the last one is
    // raised to 255.
    EXPECT_EQ(image.GetPalette()[14].green, 14);
    EXPECT_EQ(image.GetPalette()[15].blue, 255);
}

TEST(DibImage, CloneCopiesTheWholeBlockAndAnEmptySourceGivesAnEmptyImage) {
    CDibImage source, copy;
    source.Create(5, 2, 8);
    source.SetGrayPalette();
    source.Clear(0x5A);
    ASSERT_NE(copy.Clone(source), nullptr);
    ASSERT_EQ(copy.GetTotalSize(), source.GetTotalSize());
    EXPECT_EQ(std::memcmp(copy.GetBlock(), source.GetBlock(), static_cast<size_t>(source.GetTotalSize())), 0);

    const CDibImage empty;
    // The target held a picture, so this shows that cloning an empty source clears it.
    EXPECT_EQ(copy.Clone(empty), nullptr);
    EXPECT_EQ(copy.GetBlock(), nullptr);
    EXPECT_EQ(copy.GetWidth(), 0);
    EXPECT_EQ(copy.GetLineWidth(), 0);
}

TEST(DibImage, WritesABitmapFileThatQImageReads) {
    TempDir dir;
    CDibImage image;
    image.Create(10, 3, 8);
    image.SetGrayPalette();
    image.SetPaletteEntry(1, 255, 0, 0);
    image.Clear(0);
    image.SetPixelIndex(3, 0, 1);
    const QString path = QString::fromStdString(dir.path() + "a.bmp");
    ASSERT_EQ(image.WriteBitmapFile(path), 1);
    const std::string bytes = readWholeFile(dir.path() + "a.bmp");
    // A 14-byte file header comes before the block of 1100 bytes. The pixels start at 14 + 40 +
    // 1024 = 1078.
    ASSERT_EQ(bytes.size(), 1114u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    std::uint32_t fileSize = 0, offset = 0;
    std::memcpy(&fileSize, bytes.data() + 2, 4);
    std::memcpy(&offset, bytes.data() + 10, 4);
    EXPECT_EQ(fileSize, 1114u);
    EXPECT_EQ(offset, 1078u);
    const QImage read(path);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(10, 3));
    // Red at the top and black at the bottom of the same column show that the row order survives
    // the trip through the file.
    EXPECT_EQ(read.pixel(3, 0), qRgb(255, 0, 0));
    EXPECT_EQ(read.pixel(3, 2), qRgb(0, 0, 0));

    EXPECT_EQ(image.WriteBitmapFile(""), 0);
    EXPECT_EQ(CDibImage().WriteBitmapFile(path), 0);
}

TEST(DibImage, AFailedWriteKeepsTheOldFileAndGivesZero) {
    TempDir dir;
    const std::string file = dir.path() + "b.bmp";
    writeWholeFile(file, "old picture");
    CDibImage image;
    image.Create(64, 64, 8);
    image.Clear(1);
    {
        // The picture needs 14 + 40 + 1024 + 64 * 64 = 5174 bytes, so the write cannot finish
        // under the limit. The scope ends the limit before the file is read back.
        FileSizeLimit limit(100);
        EXPECT_EQ(image.WriteBitmapFile(QString::fromStdString(file)), 0);
    }
    EXPECT_EQ(readWholeFile(file), "old picture");
}

} // namespace
