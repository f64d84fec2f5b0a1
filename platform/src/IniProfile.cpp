#include "platform/IniProfile.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

std::string unquote(const std::string& s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

bool isComment(const std::string& trimmed) {
    return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#');
}

// A section header's name, or false when the line is no header.
bool sectionName(const std::string& trimmed, std::string& name) {
    if (trimmed.empty() || trimmed[0] != '[')
        return false;
    const auto close = trimmed.find(']');
    name = trimBlanks(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// A key line's key and value, or false when the line holds no '='.
bool keyValue(const std::string& trimmed, std::string& key, std::string& value) {
    const auto eq = trimmed.find('=');
    if (eq == std::string::npos || isComment(trimmed))
        return false;
    key = trimBlanks(trimmed.substr(0, eq));
    value = trimBlanks(trimmed.substr(eq + 1));
    return true;
}

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

} // namespace

struct IniParsedFile {
    std::string bytes; // what the file held when it was parsed
    struct stat identity {};
    std::vector<Section> sections;
};

namespace {

using ParsedFile = IniParsedFile;

std::mutex g_cacheMutex;
std::mutex g_writeMutex;

// File systems keep modification times this coarsely at worst (FAT: 2 s).
constexpr time_t kCoarsestTimestamp = 2;

bool sameIdentity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Whether a parse of a file with this identity, taken at parsedAt, still holds: only when the
// file's modification time lies well before the parse. A rewrite after that moves the time on
// any file system; a rewrite within the timestamps' resolution may not, and is caught by
// comparing the bytes instead.
bool settled(const struct stat& identity, time_t parsedAt) {
    return parsedAt >= identity.st_mtim.tv_sec + kCoarsestTimestamp;
}

struct CachedParse {
    std::shared_ptr<const ParsedFile> file;
    time_t parsedAt = 0;
};
std::map<std::string, CachedParse> g_parseTimes;

// The file as it is now. A parse is reused while the file's identity (inode, size, modification
// time) is unchanged and that time lies well before the parse; otherwise the bytes are read and
// the parse is reused only when they are unchanged, so two quick same-size rewrites are told
// apart on file systems with coarse timestamps too. A file over kMaxIniFileBytes is not read:
// nothing is returned and tooLarge is set.
std::shared_ptr<const ParsedFile> load(const std::string& path, bool& tooLarge) {
    tooLarge = false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxIniFileBytes) {
        tooLarge = true;
        return nullptr;
    }
    std::shared_ptr<const ParsedFile> cached;
    {
        std::lock_guard lock(g_cacheMutex);
        auto it = g_parseTimes.find(path);
        if (it != g_parseTimes.end()) {
            cached = it->second.file;
            if (sameIdentity(cached->identity, st) && settled(st, it->second.parsedAt))
                return cached;
        }
    }
    const time_t now = std::time(nullptr);
    std::string bytes;
    if (!readFileBytes(path, bytes))
        return nullptr;
    if (bytes.size() > kMaxIniFileBytes) { // grew since the size was looked at
        tooLarge = true;
        return nullptr;
    }
    struct stat after {};
    if (stat(path.c_str(), &after) != 0 || static_cast<off_t>(bytes.size()) != after.st_size)
        after = {}; // changed while read: never trusted by its identity
    if (cached && cached->bytes == bytes) {
        auto same = std::make_shared<ParsedFile>(*cached);
        same->identity = after;
        std::lock_guard lock(g_cacheMutex);
        g_parseTimes[path] = {same, now};
        return same;
    }
    auto parsed = std::make_shared<ParsedFile>();
    Section* current = nullptr;
    for (const std::string& raw : splitLines(decodeLegacyText(bytes))) {
        const std::string line = trimBlanks(raw);
        std::string name, key, value;
        if (sectionName(line, name)) {
            parsed->sections.push_back({name, {}});
            current = &parsed->sections.back();
        } else if (current && keyValue(line, key, value)) {
            current->entries.emplace_back(std::move(key), std::move(value));
        }
    }
    parsed->bytes = std::move(bytes);
    parsed->identity = after;
    std::lock_guard lock(g_cacheMutex);
    g_parseTimes[path] = {parsed, now};
    return parsed;
}

const Section* findSection(const ParsedFile& file, const std::string& section) {
    for (const Section& s : file.sections)
        if (equalsNoCase(s.name, section))
            return &s; // only the first section of that name counts, as for writes
    return nullptr;
}

const std::string* lookup(const ParsedFile& file, const std::string& section, const std::string& key) {
    if (const Section* s = findSection(file, section))
        for (const auto& [k, v] : s->entries)
            if (equalsNoCase(k, key))
                return &v;
    return nullptr;
}

// Sets key=value in the lines: in place in the first section of that name, else after the
// section's last entry, else in a new section at the end.
void setEntry(std::vector<std::string>& lines, const IniEntry& entry) {
    const std::string wantSection = trimBlanks(entry.section);
    const std::string wantKey = trimBlanks(entry.key);
    const std::string newLine = wantKey + "=" + entry.value;

    size_t sectionStart = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (sectionName(trimBlanks(lines[i]), name) && equalsNoCase(name, wantSection)) {
            sectionStart = i;
            break;
        }
    }
    if (sectionStart == lines.size()) {
        if (!lines.empty() && !trimBlanks(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + wantSection + "]");
        lines.push_back(newLine);
        return;
    }
    size_t lastEntry = sectionStart;
    for (size_t i = sectionStart + 1; i < lines.size(); ++i) {
        const std::string line = trimBlanks(lines[i]);
        std::string name, k, v;
        if (sectionName(line, name))
            break;
        if (keyValue(line, k, v) && equalsNoCase(k, wantKey)) {
            lines[i] = newLine;
            return;
        }
        if (!line.empty())
            lastEntry = i;
    }
    lines.insert(lines.begin() + static_cast<long>(lastEntry + 1), newLine);
}

} // namespace

IniProfile::IniProfile(const std::string& file) {
    m_file = load(file, m_tooLarge);
}

std::string IniProfile::getString(const std::string& section, const std::string& key, const std::string& def,
                                  size_t maxChars) const {
    const std::string* value = m_file ? lookup(*m_file, trimBlanks(section), trimBlanks(key)) : nullptr;
    return utf8Left(value ? unquote(*value) : def, maxChars);
}

int IniProfile::getInt(const std::string& section, const std::string& key, int def) const {
    const std::string* value = m_file ? lookup(*m_file, trimBlanks(section), trimBlanks(key)) : nullptr;
    return value ? parseProfileInt(unquote(*value)) : def;
}

std::vector<std::pair<std::string, std::string>> IniProfile::getSection(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    if (const Section* s = m_file ? findSection(*m_file, trimBlanks(section)) : nullptr)
        for (const auto& [k, v] : s->entries)
            entries.emplace_back(k, unquote(v));
    return entries;
}

std::string iniGetString(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& def, size_t maxChars) {
    return IniProfile(file).getString(section, key, def, maxChars);
}

std::vector<std::pair<std::string, std::string>> iniGetSection(const std::string& file,
                                                               const std::string& section) {
    return IniProfile(file).getSection(section);
}

int parseProfileInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // 32-bit arithmetic that wraps, as the profile functions always did.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

int iniGetInt(const std::string& file, const std::string& section, const std::string& key, int def) {
    return IniProfile(file).getInt(section, key, def);
}

bool iniWriteStrings(const std::string& file, const std::vector<IniEntry>& entries) {
    std::lock_guard lock(g_writeMutex);
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) > kMaxIniFileBytes) {
        errno = EFBIG;
        return false;
    }
    std::string bytes;
    const bool existed = readFileBytes(file, bytes);
    if (bytes.size() > kMaxIniFileBytes) {
        errno = EFBIG;
        return false;
    }
    const std::string text = existed ? decodeLegacyText(bytes) : std::string();
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines = splitLines(text);
    for (const IniEntry& entry : entries)
        setEntry(lines, entry);
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += eol;
    }
    return writeFileAtomic(file, out);
}

bool iniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
    return iniWriteStrings(file, {{section, key, value}});
}

} // namespace platform
