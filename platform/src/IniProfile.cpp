#include "platform/IniProfile.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

std::string trim(const std::string& s) {
    return trimBlanks(s);
}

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
    name = trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// A key line's key and value, or false when the line holds no '='.
bool keyValue(const std::string& trimmed, std::string& key, std::string& value) {
    const auto eq = trimmed.find('=');
    if (eq == std::string::npos || isComment(trimmed))
        return false;
    key = trim(trimmed.substr(0, eq));
    value = trim(trimmed.substr(eq + 1));
    return true;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = nl + 1;
    }
    return lines;
}

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

struct ParsedFile {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    std::vector<Section> sections;
};

std::mutex g_cacheMutex;
std::map<std::string, std::shared_ptr<const ParsedFile>> g_cache;
std::mutex g_writeMutex;

bool sameIdentity(const ParsedFile& p, const struct stat& st) {
    return p.dev == st.st_dev && p.ino == st.st_ino && p.size == st.st_size &&
           p.mtime.tv_sec == st.st_mtim.tv_sec && p.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

std::shared_ptr<const ParsedFile> load(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return nullptr;
    {
        std::lock_guard lock(g_cacheMutex);
        auto it = g_cache.find(path);
        if (it != g_cache.end() && sameIdentity(*it->second, st))
            return it->second;
    }
    std::string bytes;
    if (!readFileBytes(path, bytes))
        return nullptr;
    auto parsed = std::make_shared<ParsedFile>();
    parsed->dev = st.st_dev;
    parsed->ino = st.st_ino;
    parsed->size = st.st_size;
    parsed->mtime = st.st_mtim;
    // A file changed while we read it is parsed, but not remembered.
    struct stat after {};
    const bool stable = stat(path.c_str(), &after) == 0 && sameIdentity(*parsed, after) &&
                        static_cast<off_t>(bytes.size()) == st.st_size;
    Section* current = nullptr;
    for (const std::string& raw : splitLines(decodeLegacyText(bytes))) {
        const std::string line = trim(raw);
        std::string name, key, value;
        if (sectionName(line, name)) {
            parsed->sections.push_back({name, {}});
            current = &parsed->sections.back();
        } else if (current && keyValue(line, key, value)) {
            current->entries.emplace_back(std::move(key), std::move(value));
        }
    }
    if (stable) {
        std::lock_guard lock(g_cacheMutex);
        g_cache[path] = parsed;
    }
    return parsed;
}

const std::string* lookup(const ParsedFile& file, const std::string& section, const std::string& key) {
    for (const Section& s : file.sections) {
        if (!equalsNoCase(s.name, section))
            continue;
        for (const auto& [k, v] : s.entries)
            if (equalsNoCase(k, key))
                return &v;
        return nullptr; // only the first section of that name counts, as for writes
    }
    return nullptr;
}

} // namespace

std::string iniGetString(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& def, size_t maxChars) {
    const auto parsed = load(file);
    const std::string* value = parsed ? lookup(*parsed, trim(section), trim(key)) : nullptr;
    return utf8Left(value ? unquote(*value) : def, maxChars);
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
    const std::string* value = parsed ? lookup(*parsed, trim(section), trim(key)) : nullptr;
    return value ? parseProfileInt(unquote(*value)) : def;
}

bool iniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
    std::lock_guard lock(g_writeMutex);
    std::string bytes;
    const bool existed = readFileBytes(file, bytes);
    const std::string text = existed ? decodeLegacyText(bytes) : std::string();
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines = splitLines(text);
    const std::string wantSection = trim(section);
    const std::string wantKey = trim(key);
    const std::string newLine = wantKey + "=" + value;

    // Find the first matching section, then the key inside it.
    size_t sectionStart = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (sectionName(trim(lines[i]), name) && equalsNoCase(name, wantSection)) {
            sectionStart = i;
            break;
        }
    }
    if (sectionStart == lines.size()) {
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + wantSection + "]");
        lines.push_back(newLine);
    } else {
        size_t end = sectionStart + 1;
        size_t lastEntry = sectionStart;
        bool replaced = false;
        for (; end < lines.size(); ++end) {
            const std::string line = trim(lines[end]);
            std::string name, k, v;
            if (sectionName(line, name))
                break;
            if (keyValue(line, k, v)) {
                if (equalsNoCase(k, wantKey)) {
                    lines[end] = newLine;
                    replaced = true;
                    break;
                }
            }
            if (!line.empty())
                lastEntry = end;
        }
        if (!replaced)
            lines.insert(lines.begin() + static_cast<long>(lastEntry + 1), newLine);
    }

    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += eol;
    }
    return writeFileAtomic(file, out);
}

} // namespace platform
