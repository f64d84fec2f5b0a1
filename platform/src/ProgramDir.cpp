/*
 * Finds the folder of the running executable through /proc/self/exe, unless an override is set;
 * the mutex guards that override. The result of programDir() always ends with a slash.
 */
#include "platform/ProgramDir.h"

#include <mutex>
#include <unistd.h>

namespace platform {

namespace {
std::mutex g_mutex;
std::string g_override;
} // namespace

std::string programPath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    // readlink() adds no terminating zero, so the length has to come from n.
    return std::string(buf, static_cast<size_t>(n));
}

std::string programDir() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty())
            return g_override;
    }
    const std::string path = programPath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// An empty dir removes the override.
void setProgramDirForTesting(const std::string& dir) {
    std::lock_guard lock(g_mutex);
    g_override = dir;
    if (!g_override.empty() && g_override.back() != '/')
        g_override += '/';
}

} // namespace platform
