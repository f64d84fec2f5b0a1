/*
 * Moves the four names between memory and the registry values File1 to File4; an empty entry is
 * skipped on saving, so its stored value stays as it was.
 */
#include "RecentFileList.h"

#include "platform/Registry.h"

namespace {
std::string valueName(int index) {
    return "File" + std::to_string(index + 1);
}
} // namespace

void RecentFileList::Load() {
    for (int i = 0; i < kSize; ++i)
        m_files[i] = platform::regReadString(kKey, valueName(i), "");
    m_loaded = true;
}

void RecentFileList::Save() const {
    if (!m_loaded)
        return;
    for (int i = 0; i < kSize; ++i)
        if (!m_files[i].empty())
            platform::regWriteString(kKey, valueName(i), m_files[i]);
}
