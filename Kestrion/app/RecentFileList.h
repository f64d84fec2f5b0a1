#pragma once

#include <array>
#include <string>

// The framework's list of recently used files: four names in the registry store under the
// profile key of start-up. Nothing in the program adds to it or shows it; start-up loads it and
// the end of the program saves it back.
class RecentFileList {
public:
    static constexpr int kSize = 4;
    static constexpr const char* kKey =
        "Software\\Local AppWizard-Generated Applications\\Kestrion\\Recent File List";

    void Load();
    // Writes the entries back; nothing when the list was never loaded.
    void Save() const;

    const std::array<std::string, kSize>& Files() const { return m_files; }

private:
    std::array<std::string, kSize> m_files;
    bool m_loaded = false;
};
