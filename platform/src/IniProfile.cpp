#include "platform/IniProfile.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <map>
#include <memory>
#include <mutex>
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

struct ParsedFile {
    std::string bytes; // what the file held when it was parsed
    std::vector<Section> sections;
};

std::mutex g_cacheMutex;
std::map<std::string, std::shared_ptr<const ParsedFile>> g_cache;
std::mutex g_writeMutex;

// The file as it is now. The bytes are read on every call and the parse is reused only when
// they are unchanged: no timestamp can tell two quick same-size rewrites apart on every file
// system, and settings files are small.
std::shared_ptr<const ParsedFile> load(const std::string& path) {
    std::string bytes;
    if (!readFileBytes(path, bytes))
        return nullptr;
    {
        std::lock_guard lock(g_cacheMutex);
        auto it = g_cache.find(path);
        if (it != g_cache.end() && it->second->bytes == bytes)
            return it->second;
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
    std::lock_guard lock(g_cacheMutex);
    g_cache[path] = parsed;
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

std::string iniGetString(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& def, size_t maxChars) {
    const auto parsed = load(file);
    const std::string* value = parsed ? lookup(*parsed, trimBlanks(section), trimBlanks(key)) : nullptr;
    return utf8Left(value ? unquote(*value) : def, maxChars);
}

std::vector<std::pair<std::string, std::string>> iniGetSection(const std::string& file,
                                                               const std::string& section) {
    std::vector<std::pair<std::string, std::string>> entries;
    const auto parsed = load(file);
    if (const Section* s = parsed ? findSection(*parsed, trimBlanks(section)) : nullptr)
        for (const auto& [k, v] : s->entries)
            entries.emplace_back(k, unquote(v));
    return entries;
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
    const auto parsed = load(file);
    const std::string* value = parsed ? lookup(*parsed, trimBlanks(section), trimBlanks(key)) : nullptr;
    return value ? parseProfileInt(unquote(*value)) : def;
}

bool iniWriteStrings(const std::string& file, const std::vector<IniEntry>& entries) {
    std::lock_guard lock(g_writeMutex);
    std::string bytes;
    const bool existed = readFileBytes(file, bytes);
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
