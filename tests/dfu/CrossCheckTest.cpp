// Our files against the field's own tools: dfu-suffix (dfu-util) for the DFU suffix and srec_cat
// (srecord) for Intel HEX and S-records. Skipped where the tools are not installed.
#include "DfuFiles.h"
#include "DfuModules.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sys/wait.h>

namespace {

struct ToolRun {
    int exitCode;
    std::string output;
};

// Runs a shell command and returns its exit code with stdout and stderr in one string. The code is
// -1 when the pipe cannot be opened or the command did not exit normally, for example when a
// signal ended it.
ToolRun run(const std::string& command) {
    ToolRun r{-1, {}};
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t n;
    // Reading to the end before pclose() keeps a tool with much output from blocking on a full
    // pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        r.output.append(buffer, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Nothing inside is escaped, so the text must not contain a single quote itself.
std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

std::vector<uint8_t> randomBytes(size_t size, unsigned seed) {
    // The generator's sequence is fixed by the C++ standard, so the same seed gives the same bytes
    // on each run and platform.
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(gen());
    return bytes;
}

// An image of two elements with a gap, the second crossing a 64 KiB boundary.
CImage* twoElementImage(uint32_t base) {
    CImage* image = nullptr;
    DfuImageCreate(&image, 0);
    // The first element ends at offset 3000 and the second begins at 4096, which leaves a gap of
    // 1096 bytes. The second ends at 74096 and so passes offset 65536, where a HEX file needs a
    // new upper address.
    std::vector<uint8_t> a = randomBytes(3000, 1), b = randomBytes(70000, 2);
    DfuImageSetElement(image, 0, 1, {base, uint32_t(a.size()), a.data()});
    DfuImageSetElement(image, 1, 1, {base + 0x1000, uint32_t(b.size()), b.data()});
    return image;
}

class CrossCheckTest : public ::testing::Test {
protected:
    // Clears what a test left listed when an ASSERT ended it before its own clean-up.
    void TearDown() override { theDfuFilesModule.ExitInstance(); }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    TempDir dir;
};

TEST_F(CrossCheckTest, DfuSuffixAcceptsOurFilesAndRebuildsTheirSuffix) {
    if (std::string(DFU_SUFFIX_PATH).empty())
        GTEST_SKIP() << "dfu-suffix is not installed";
    const std::string tool = DFU_SUFFIX_PATH;
    const std::string file = path("ours.dfu");
    CDFUFile* f = nullptr;
    ASSERT_EQ(DfuFileCreate(file.c_str(), &f, 0x0483, 0xDF11, 0x2200), kDfuSuccess);
    CImage* image = twoElementImage(0x08000000);
    DfuImageSetName(image, "Internal Flash");
    ASSERT_EQ(DfuFileAppendImage(f, image), kDfuSuccess);
    // The same image goes in twice, so the tool sees a file with two targets.
    ASSERT_EQ(DfuFileAppendImage(f, image), kDfuSuccess);
    DfuImageDestroy(&image);
    DfuFileClose(f);
    // The bytes are kept here because the file itself is overwritten with a damaged copy further
    // down.
    const std::string ours = readWholeFile(file);

    const ToolRun check = run(tool + " -c " + quoted(file));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("Vendor ID:\t0x0483"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("Product ID:\t0xDF11"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("BCD device:\t0x2200"), std::string::npos) << check.output;

    // Its suffix rebuilt by the tool is ours to the byte.
    const std::string copy = path("rebuilt.dfu");
    writeWholeFile(copy, ours);
    ASSERT_EQ(run(tool + " -D " + quoted(copy)).exitCode, 0);
    // Removing the suffix takes exactly its 16 bytes away.
    EXPECT_EQ(readWholeFile(copy).size(), ours.size() - 16);
    // The suffix is rebuilt with the same ids and DFU version 0x011a, so only a difference in
    // layout or CRC could make the files differ.
    const ToolRun add = run(tool + " -a " + quoted(copy) + " -v 0x0483 -p 0xdf11 -d 0x2200 -S 0x011a");
    ASSERT_EQ(add.exitCode, 0) << add.output;
    EXPECT_EQ(readWholeFile(copy), ours);

    // A flipped bit: both refuse it.
    std::string flipped = ours;
    flipped[ours.size() / 2] ^= 0x04;
    writeWholeFile(file, flipped);
    // The exact code matters: a shell that cannot find the tool returns 127, which must not pass
    // as a refusal.
    EXPECT_EQ(run(tool + " -c " + quoted(file)).exitCode, 65);
    EXPECT_EQ(DfuFileOpen(file.c_str(), &f, nullptr, nullptr, nullptr, nullptr), kDfuBadFile);
}

class SrecCatTest : public CrossCheckTest {
protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test body from running.
        if (std::string(SREC_CAT_PATH).empty())
            GTEST_SKIP() << "srec_cat is not installed";
    }
    ToolRun srecCat(const std::string& arguments) {
        return run(std::string(SREC_CAT_PATH) + " " + arguments);
    }
};

TEST_F(SrecCatTest, OurSavesConvertToTheImageBytes) {
    constexpr uint32_t kBase = 0x08000000;
    CImage* image = twoElementImage(kBase);
    // The end is exclusive: 0x08000000 + 0x1000 + 70000 is 0x08012170, so 74096 bytes are
    // compared.
    const uint64_t end = kBase + 0x1000 + 70000;
    std::vector<uint8_t> expected(end - kBase);
    // The gap is filled with 0xFF on both sides.
    ASSERT_EQ(DfuImageObject(image)->ReadRange(kBase, uint32_t(expected.size()), expected.data()), 1);
    char range[64];
    // The fill closes the gap with 0xFF, then the negative offset moves the data down to address
    // 0. Without that move the binary output would begin with 128 MiB in front of the image.
    std::snprintf(range, sizeof range, "-fill 0xFF 0x%X 0x%llX -offset -0x%X", kBase, (unsigned long long)end,
                  kBase);
    for (const char* name : {"ours.hex", "ours.s19"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(DfuImageSaveFile(path(name).c_str(), image), kDfuSuccess);
        // Index 5 is the first letter of the extension: 'h' in "ours.hex", 's' in "ours.s19".
        const char* format = name[5] == 'h' ? "-intel" : "-motorola";
        const ToolRun r = srecCat(quoted(path(name)) + " " + format + " " + range + " -o " +
                                  quoted(path("out.bin")) + " -binary");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string bin = readWholeFile(path("out.bin"));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 74096-byte strings.
        EXPECT_TRUE(bin == std::string(expected.begin(), expected.end()));
    }
    DfuImageDestroy(&image);
}

TEST_F(SrecCatTest, FilesWrittenBySrecCatLoadToTheSameBytes) {
    const std::vector<uint8_t> blob = randomBytes(100000, 3);
    writeWholeFile(path("blob.bin"), std::string(blob.begin(), blob.end()));
    // The cases cover both ways Intel HEX extends its 16-bit addresses, linear and segment, and
    // the three address widths of S-records.
    struct Case {
        const char* name;
        const char* output;
        uint32_t address;
    } cases[] = {
        {"linear.hex", "-intel", 0x08000000},
        {"segment.hex", "-intel -address-length=3", 0x00010000},
        {"s1.s19", "-motorola -address-length=2", 0x00000000},
        {"s2.s19", "-motorola -address-length=3", 0x00020000},
        {"s3.s19", "-motorola -address-length=4", 0x08000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // S1 addresses stop at 64 KiB.
        const size_t size = c.address == 0 ? 0x10000 : blob.size();
        char offset[32];
        std::snprintf(offset, sizeof offset, "0x%X", c.address);
        // The crop comes before the offset because its range counts from the start of the blob,
        // not from the target address.
        const ToolRun r = srecCat(quoted(path("blob.bin")) + " -binary -crop 0 " + std::to_string(size) +
                                  " -offset " + offset + " -o " + quoted(path(c.name)) + " " + c.output);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        CImage* image = nullptr;
        ASSERT_EQ(DfuImageCreateFromFile(path(c.name).c_str(), &image, 0), kDfuSuccess);
        uint32_t count = 0;
        DfuImageGetElementCount(image, &count);
        // Records that follow each other must join into one element, also where the 100000-byte
        // blob crosses a 64 KiB boundary.
        ASSERT_EQ(count, 1u);
        std::vector<uint8_t> data(size);
        ImageElement e{0, 0, data.data()};
        ASSERT_EQ(DfuImageGetElement(image, 0, &e), kDfuSuccess);
        EXPECT_EQ(e.address, c.address);
        ASSERT_EQ(e.size, size);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), blob.begin()));
        DfuImageDestroy(&image);
    }
}

} // namespace
