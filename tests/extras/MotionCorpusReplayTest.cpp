// Every input of the motion numbers' fuzz corpus, seeds and past findings alike, through the same
// body in the ordinary (sanitizer) build.
#include "FuzzMotion.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST(MotionCorpusReplay, RunsEveryInputCleanly) {
    std::vector<std::string> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KESTRION_FUZZ_CORPUS) + "/motion_numbers"))
        inputs.push_back(entry.path().string());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty());
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string bytes = readWholeFile(input);
        EXPECT_EQ(fuzzMotionNumbers(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

} // namespace
