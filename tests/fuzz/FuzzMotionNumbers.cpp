// libFuzzer entry point of one target.
#include "FuzzMotion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzMotionNumbers(data, size);
}
