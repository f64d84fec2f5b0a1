#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// No settings file comes near this size: a larger one reads as missing (every key its default)
// and is not rewritten, instead of holding the program while it is read again and again.
inline constexpr std::size_t kMaxIniFileBytes = std::size_t{1} << 20;

struct IniParsedFile;

// One settings file read once: answers any number of keys from that read, as the functions
// below answer them, whatever happens to the file afterwards.
class IniProfile {
public:
    IniProfile() = default; // no file: every key gives its default
    explicit IniProfile(const std::string& file);

    std::string getString(const std::string& section, const std::string& key, const std::string& def,
                          size_t maxChars) const;
    int getInt(const std::string& section, const std::string& key, int def) const;
    std::vector<std::pair<std::string, std::string>> getSection(const std::string& section) const;

    // The file was larger than kMaxIniFileBytes, so not read.
    bool tooLarge() const { return m_tooLarge; }

private:
    std::shared_ptr<const IniParsedFile> m_file;
    bool m_tooLarge = false;
};

// INI profile access with the semantics settings files have always had:
// - section and key names compare case-insensitively; the first match wins;
// - values are trimmed of surrounding blanks and of one pair of surrounding quotes;
// - a missing file, section or key gives the default;
// - a read returns at most maxChars characters (the caller's buffer less its terminator);
// - files are UTF-8, or GB18030 when an earlier installation wrote them in that code page.
// - a file larger than kMaxIniFileBytes reads as a missing one.
// Every call sees the file as it is on disk now: a parse is reused while the file's identity is
// unchanged and its modification time lies well before the parse, else only while its bytes are
// unchanged (two quick same-size rewrites may share one coarse timestamp). A directory or unreadable file in place of the file reads as a missing one.
std::string iniGetString(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& def, size_t maxChars);

// An optional sign and the leading decimal digits of the value (no digits: 0); the default
// when the key is missing.
int iniGetInt(const std::string& file, const std::string& section, const std::string& key, int def);

// The entries of the first section of that name, in file order, values unquoted.
std::vector<std::pair<std::string, std::string>> iniGetSection(const std::string& file,
                                                               const std::string& section);

struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Writes every entry as iniWriteString does, in one rewrite of the file.
bool iniWriteStrings(const std::string& file, const std::vector<IniEntry>& entries);

// Writes key=value into the section, creating the file and the section when missing and
// replacing the key in place; every other line, comment and the line endings are kept. The
// file is replaced in one step, never left half-written. False when it cannot be written, and
// (errno EFBIG) when it is larger than kMaxIniFileBytes.
bool iniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

// Parses the integer part of a profile value as iniGetInt does.
int parseProfileInt(const std::string& text);

} // namespace platform
