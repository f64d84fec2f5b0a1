/*
 * Emulates a registry in one INI file under the user's configuration folder: the key path is the
 * section and the value name is the entry. Reads and writes go through the INI helpers with the
 * path from registryFile(), which is worked out anew on each call. Integers are stored as text by
 * way of regWriteString(), which creates the folders before writing.
 */
#include "platform/Registry.h"

#include "platform/IniProfile.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace platform {

namespace {

std::string configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg)
        return joinPath(xdg, "kestrion");
    const char* home = std::getenv("HOME");
    return joinPath(joinPath(home && *home ? home : "/tmp", ".config"), "kestrion");
}

bool makeFolders(const std::string& path) {
    // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b". A part that already
    // exists is no error.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

constexpr size_t kMaxValue = 4096;
// Passed as the default on reads, so getting it back means the entry is absent; no stored value
// may equal it.
const char* const kMissing = "\x01missing";

} // namespace

std::string registryFile() {
    return joinPath(configFolder(), "registry.ini");
}

bool regReadInt(const std::string& keyPath, const std::string& name, int& value) {
    const std::string text = iniGetString(registryFile(), keyPath, name, kMissing, kMaxValue);
    if (text == kMissing)
        return false;
    value = parseProfileInt(text);
    return true;
}

bool regWriteInt(const std::string& keyPath, const std::string& name, int value) {
    return regWriteString(keyPath, name, std::to_string(value));
}

std::string regReadString(const std::string& keyPath, const std::string& name, const std::string& def) {
    return iniGetString(registryFile(), keyPath, name, def, kMaxValue);
}

// A key's unnamed value is kept under the entry "@"; value stays unchanged when it is absent.
bool regReadDefault(const std::string& keyPath, std::string& value) {
    const std::string text = iniGetString(registryFile(), keyPath, "@", kMissing, kMaxValue);
    if (text == kMissing)
        return false;
    value = text;
    return true;
}

bool regWriteString(const std::string& keyPath, const std::string& name, const std::string& value) {
    return makeFolders(configFolder()) && iniWriteString(registryFile(), keyPath, name, value);
}

} // namespace platform
