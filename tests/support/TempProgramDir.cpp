/*
 * Gives tests temporary folders under fresh names and whole-file reads and writes in binary mode.
 * The program folder variant also points the platform's program directory at its folder, and takes
 * that back before deleting it.
 */
#include "TempProgramDir.h"

#include "platform/ProgramDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace {
std::string makeTemp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrion-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    return tmpl + "/";
}
} // namespace

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeWholeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TempDir::TempDir() : m_path(makeTemp()) {}
TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

TempProgramDir::TempProgramDir() : m_path(makeTemp()) {
    platform::setProgramDirForTesting(m_path);
}

TempProgramDir::~TempProgramDir() {
    platform::setProgramDirForTesting("");
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempProgramDir::write(const std::string& relative, const std::string& content) const {
    const std::string full = m_path + relative;
    writeWholeFile(full, content);
    return full;
}

std::string TempProgramDir::read(const std::string& relative) const {
    return readWholeFile(m_path + relative);
}
