/*
 * Keeps one process-wide locale id in an atomic, 0 until setAppLocale stores another.
 */
#include "platform/AppLocale.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int> g_locale{0};
}

int appLocale() {
    return g_locale.load();
}
void setAppLocale(int localeId) {
    g_locale.store(localeId);
}

} // namespace platform
