// Every input in the fuzz targets' corpus, seeds and past findings alike, through the same
// bodies in the ordinary (sanitizer) build, so the regression check needs no clang.
#include "DfuModules.h"
#include "FuzzTargets.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>

namespace {

struct Target {
    const char* name; // the corpus folder
    int (*body)(const uint8_t*, size_t);
};

class CorpusReplay : public ::testing::TestWithParam<Target> {};

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.')
                names.push_back(folder + "/" + e->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(CorpusReplay, RunsEveryInputCleanly) {
    const std::vector<std::string> inputs =
        filesIn(std::string(KESTRION_FUZZ_CORPUS) + "/" + GetParam().name);
    ASSERT_FALSE(inputs.empty());
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string bytes = readWholeFile(input);
        EXPECT_EQ(GetParam().body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        EXPECT_TRUE(DfuFileList.empty());
        EXPECT_TRUE(DfuImageList.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Dfu, CorpusReplay,
                         ::testing::Values(Target{"dfu_file", fuzzDfuFile}, Target{"hex_load", fuzzHexLoad},
                                           Target{"s19_load", fuzzS19Load},
                                           Target{"mapping", fuzzMapping}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
