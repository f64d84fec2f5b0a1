// libFuzzer entry point of the HTML text drawer's target.
#include "FuzzHtmlMarkup.h"

#include <QGuiApplication>
#include <cstdlib>

// The drawer reads the palette and makes cursors: it needs an application object.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzHtmlMarkup(data, size);
}
