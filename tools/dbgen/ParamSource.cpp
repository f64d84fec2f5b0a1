/*
 * Turns text tables into the finished rows of each model. readLines cuts a file into Line objects,
 * parseSource checks them and builds a SourceFile of template rows, and placeSource copies those
 * rows into the open model, once per axis where the source asks for it. loadModels drives this
 * from the manifest, keeps parsed sources for reuse and shares one collection of option sets among
 * them, so a set must be parsed before an entry names it. Manifest order matters as well: applySet
 * reaches only rows included so far, and checkUnique runs when the model ends. Format errors are
 * thrown as SourceError, so a caller gets no partial list.
 */
#include "ParamSource.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace dbgen {
namespace {

// Stands in a per-axis register source where the axis letter will go. It is lower case, so it
// cannot be mistaken for a real group letter, which must be upper case.
constexpr char kAxisPlaceholder = 'x';
// Replaced in group names by the axis number counted from 1, so axis C gives 3.
constexpr const char* kAxisNumberMark = "{axis}";

// One source line split into blank-separated words, with its place for messages.
class Line {
public:
    // Splits the text once and keeps the start of each word beside the word itself. rest() needs
    // those offsets to return the original text with its inner blanks, which joining the words
    // again would lose.
    Line(std::string text, std::string origin) : m_text(std::move(text)), m_origin(std::move(origin)) {
        size_t i = 0;
        while (i < m_text.size()) {
            while (i < m_text.size() && isBlank(m_text[i]))
                ++i;
            // Trailing blanks lead here; without this test they would add an empty last word.
            if (i == m_text.size())
                break;
            size_t end = i;
            while (end < m_text.size() && !isBlank(m_text[end]))
                ++end;
            m_starts.push_back(i);
            m_words.push_back(m_text.substr(i, end - i));
            i = end;
        }
    }

    size_t size() const { return m_words.size(); }
    // An index past the end throws std::out_of_range, which carries no file and line. Checking the
    // word count with expectWords first gives the reader a message with its place.
    const std::string& word(size_t i) const { return m_words.at(i); }
    // The line from word i to its end (a name may contain blanks).
    std::string rest(size_t i) const {
        return i < m_words.size() ? m_text.substr(m_starts[i]) : std::string();
    }
    const std::string& origin() const { return m_origin; }
    bool empty() const { return m_words.empty(); }

    [[noreturn]] void fail(const std::string& why) const { throw SourceError(m_origin + ": " + why); }

    void expectWords(size_t atLeast, const char* form) const {
        if (m_words.size() < atLeast)
            fail(std::string("expected ") + form);
    }

    // Reads word i as a decimal or 0x-prefixed number, with an optional minus sign before the
    // prefix: "-0x10" gives -16. The sign and prefix are taken off by hand because from_chars does
    // not accept "0x". The whole word must be used up, so "12a" fails, as does a value that does
    // not fit 64 bits.
    std::int64_t number(size_t i) const {
        const std::string& w = word(i);
        std::int64_t value = 0;
        const char* first = w.data();
        const char* last = w.data() + w.size();
        bool negative = false;
        if (first != last && *first == '-') {
            negative = true;
            ++first;
        }
        int base = 10;
        // More than two characters are required so that a bare "0x" stays decimal; parsing then
        // stops at the x and the word is rejected.
        if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
            base = 16;
            first += 2;
        }
        auto [end, ec] = std::from_chars(first, last, value, base);
        if (ec != std::errc() || end != last || first == last)
            fail("'" + w + "' is not a number");
        return negative ? -value : value;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }

    std::string m_text;
    std::string m_origin;
    std::vector<std::string> m_words;
    std::vector<size_t> m_starts;
};

// The meaningful lines of a file: without line ends, comments (from a '#' at the start of a
// line or after a blank) and empty lines.
std::vector<Line> readLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SourceError(path.string() + ": cannot be read");
    std::vector<Line> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Counted before comments and empty lines are dropped, so messages show the line number an
        // editor shows.
        ++number;
        // The file is opened in binary mode, so the carriage return of a CRLF line end is still
        // there and would otherwise become part of the last word.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        for (size_t i = 0; i < text.size(); ++i) {
            // A '#' inside a word is kept, so "a#b" stays whole while "a #b" is cut to "a ".
            if (text[i] == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
                text.resize(i);
                break;
            }
        }
        Line line(text, path.filename().string() + ":" + std::to_string(number));
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

using OptionSets = std::map<std::string, std::vector<Option>>;

// A parsed table source, before it is placed into a model: per-axis files still carry the
// placeholder letter and the addresses of the first axis.
struct SourceFile {
    bool objects = false;
    bool perAxis = false;
    // Address distance between neighbouring axes; axis n is moved by n times this value.
    std::int64_t axisStep = 0;
    std::vector<Group> groups;
    std::vector<Entry> entries;
};

// True when count decimal digits stand at from. The length test comes first, so a short string
// gives false and is not read past its end.
bool isDigits(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count)
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Like isDigits for hexadecimal, but lower-case letters are refused. Numbers are later compared as
// text and hex() writes upper case, so one index must not have two spellings.
bool isHexDigits(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count)
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i])) ||
            std::islower(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Pads with zeros to at least the given digits, so 0x5 with 2 digits gives "05"; a larger value is
// not cut to that width.
std::string hex(std::int64_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<long long>(value));
    return text;
}

// The search goes on behind the inserted text, so a replacement that contains what is not expanded
// again. An empty what would match at every position and must not be passed.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Reads "<flags>": '-' for none, 'r' read-only, 'e' enumerated with the option lines that follow,
// "e:<set>" enumerated with a named option set.
void applyFlags(const Line& line, const std::string& flags, const OptionSets& sets, Entry& entry) {
    std::string letters = flags;
    std::string setName;
    if (size_t colon = flags.find(':'); colon != std::string::npos) {
        letters = flags.substr(0, colon);
        setName = flags.substr(colon + 1);
    }
    for (char c : letters) {
        if (c == 'r')
            entry.readOnly = true;
        else if (c == 'e')
            entry.enumerated = true;
        else if (c != '-')
            line.fail("unknown flag '" + std::string(1, c) + "'");
    }
    if (!setName.empty()) {
        if (!entry.enumerated)
            line.fail("an option set needs the flag e");
        auto found = sets.find(setName);
        if (found == sets.end())
            line.fail("unknown option set '" + setName + "'");
        // The entry gets its own copy of the options. The set has to be known by now, either from
        // earlier lines of this source or from a source parsed before it.
        entry.options = found->second;
    }
}

// Reads six words in a row from first: width, sign, min, max, default and unit. Both row formats
// share this order and differ only in where it starts, so the caller checks the word count and
// passes the start. A unit of "-" is stored as an empty string.
void readLimits(const Line& line, size_t first, Entry& entry) {
    entry.width = static_cast<int>(line.number(first));
    if (entry.width != 16 && entry.width != 32)
        line.fail("width must be 16 or 32");
    const std::string& sign = line.word(first + 1);
    if (sign != "s" && sign != "u")
        line.fail("sign must be s or u");
    entry.sign = sign == "s";
    entry.min = line.number(first + 2);
    entry.max = line.number(first + 3);
    entry.def = line.number(first + 4);
    entry.unit = line.word(first + 5) == "-" ? std::string() : line.word(first + 5);
}

// Parses one table source. Option sets defined here are added to sets.
SourceFile parseSource(const std::filesystem::path& path, OptionSets& sets) {
    std::vector<Line> lines = readLines(path);
    SourceFile file;
    bool kindSeen = false;
    std::int64_t base = 0;
    // Points into file.groups, which may move its elements when it grows. It is set again right
    // after each push_back, and that order must be kept.
    const Group* group = nullptr;
    Entry* openEnum = nullptr; // the enumerated entry whose "=" option lines may follow
    std::vector<Option>* openSet = nullptr;

    for (const Line& line : lines) {
        const std::string& head = line.word(0);
        // Comes before all keyword tests because lines inside a set start with a value, not a
        // keyword. Only "end" leaves this mode.
        if (openSet) {
            if (head == "end") {
                openSet = nullptr;
                continue;
            }
            line.expectWords(2, "<value> <text>");
            openSet->push_back({static_cast<int>(line.number(0)), line.rest(1)});
            continue;
        }
        if (head == "options") {
            line.expectWords(2, "options <name>");
            // sets is shared by all sources, so a name already taken in another file is refused
            // too.
            if (sets.count(line.word(1)))
                line.fail("option set '" + line.word(1) + "' is defined twice");
            // A std::map keeps its elements in place, so this pointer stays valid until the set's
            // "end".
            openSet = &sets[line.word(1)];
            openEnum = nullptr;
            continue;
        }
        if (head == "registers" || head == "objects") {
            if (kindSeen)
                line.fail("the kind of the file is given twice");
            kindSeen = true;
            file.objects = head == "objects";
            size_t next = 1;
            if (!file.objects) {
                line.expectWords(2, "registers <base> [peraxis <step>]");
                base = line.number(1);
                next = 2;
            }
            if (line.size() > next) {
                if (line.word(next) != "peraxis" || line.size() != next + 2)
                    line.fail("expected peraxis <step>");
                file.perAxis = true;
                file.axisStep = line.number(next + 1);
            }
            continue;
        }
        // Option sets are handled above this test, so a source may consist of nothing but option
        // sets and never name a kind.
        if (!kindSeen)
            line.fail("the file must start with 'registers' or 'objects'");
        if (head == "group") {
            line.expectWords(3, "group <number> <name>");
            const std::string& number = line.word(1);
            // Three forms are valid: an upper-case letter and two hexadecimal digits for objects,
            // a letter and two decimal digits for registers, and the placeholder with two decimal
            // digits for per-axis registers, for example "x05".
            bool valid = file.objects
                             ? number.size() == 3 && std::isupper(static_cast<unsigned char>(number[0])) &&
                                   isHexDigits(number, 1, 2)
                             : number.size() == 3 && isDigits(number, 1, 2) &&
                                   (file.perAxis ? number[0] == kAxisPlaceholder
                                                 : std::isupper(static_cast<unsigned char>(number[0])));
            if (!valid)
                line.fail("bad group number '" + number + "'");
            file.groups.push_back({number, line.rest(2)});
            group = &file.groups.back();
            openEnum = nullptr;
            continue;
        }
        if (head == "=") {
            if (!openEnum)
                line.fail("an option line must follow an enumerated code without an option set");
            line.expectWords(3, "= <value> <text>");
            openEnum->options.push_back({static_cast<int>(line.number(1)), line.rest(2)});
            continue;
        }
        if (!group)
            line.fail("a code before the first group");

        Entry entry;
        entry.origin = line.origin();
        entry.group = group->number;
        size_t flagsAt = 0;
        if (file.objects) {
            line.expectWords(10, "<index> <sub> <width> <sign> <min> <max> <default> <unit> <flags> <name>");
            if (head.size() != 4 || !isHexDigits(head, 0, 4))
                line.fail("an object index is four upper-case hexadecimal digits");
            entry.num = head;
            entry.address = std::stoll(head, nullptr, 16);
            entry.subAddress = static_cast<int>(line.number(1));
            if (entry.subAddress < 0 || entry.subAddress > 255)
                line.fail("a sub-index lies in 0..255");
            readLimits(line, 2, entry);
            flagsAt = 8;
        } else {
            line.expectWords(9, "<code> <width> <sign> <min> <max> <default> <unit> <flags> <name>");
            // The code must repeat its group's three characters and add two digits: "A0512" fits
            // group "A05". This also guarantees that the digit arithmetic below sees only digits.
            if (head.size() != 5 || head.compare(0, 3, group->number) != 0 || !isDigits(head, 3, 2))
                line.fail("code '" + head + "' does not belong to group " + group->number);
            entry.num = head;
            int groupDigits = (head[1] - '0') * 10 + (head[2] - '0');
            // Both pairs are read as decimal: "A1203" has group 12 and index 3, which gives base +
            // 0xC03.
            int index = (head[3] - '0') * 10 + (head[4] - '0');
            // Register of a code: the group number in the high byte, the index in the low byte.
            entry.address = base + groupDigits * 0x100 + index;
            readLimits(line, 1, entry);
            flagsAt = 7;
        }
        applyFlags(line, line.word(flagsAt), sets, entry);
        entry.name = line.rest(flagsAt + 1);
        file.entries.push_back(std::move(entry));
        // Looks at the stored element because entry has been moved from. It must follow
        // applyFlags, which fills the options from a named set; only an enumerated entry still
        // without options accepts "=" lines. Setting it for each row also drops a pointer that the
        // push_back may have made invalid.
        openEnum = file.entries.back().enumerated && file.entries.back().options.empty()
                       ? &file.entries.back()
                       : nullptr;
    }
    if (openSet)
        throw SourceError(path.filename().string() + ": option set without 'end'");
    return file;
}

// "A-D" gives the axis numbers 0..3.
std::vector<int> parseAxes(const Line& line, const std::string& range) {
    // These tests together keep both letters within A to F and in rising order. A single axis is
    // written with the same letter twice, and "B-C" gives 1 and 2, not 0 and 1.
    if (range.size() != 3 || range[1] != '-' || range[0] < 'A' || range[2] > 'F' || range[0] > range[2])
        line.fail("axes are given as a range of letters A to F, e.g. axes=A-D");
    std::vector<int> axes;
    for (char c = range[0]; c <= range[2]; ++c)
        axes.push_back(c - 'A');
    return axes;
}

// Places the rows of one source into the model, once per axis for per-axis sources.
void placeSource(const Line& line, const SourceFile& file, const std::vector<int>& axes,
                 ModelContent& model) {
    if (file.perAxis && axes.empty())
        line.fail("a per-axis source needs axes=");
    if (!file.perAxis && !axes.empty())
        line.fail("axes= is only for per-axis sources");
    // A source that is not per-axis is placed once as axis 0, so its offset is 0 and the loop
    // below serves both cases.
    std::vector<int> each = file.perAxis ? axes : std::vector<int>{0};
    auto& groups = file.objects ? model.objGroups : model.groups;
    auto& entries = file.objects ? model.objects : model.params;
    for (int axis : each) {
        std::int64_t offset = axis * file.axisStep;
        auto placeGroup = [&](std::string number) {
            if (!file.perAxis)
                return number;
            // With a step of 0x800, axis C has offset 0x1000, so group "H20" becomes "H30": the
            // letter stays and the high byte grows by 0x10. A step below 0x100 would give axes A
            // and B the same group number, which checkUnique rejects.
            if (file.objects) // the group carries the high byte of its first index
                return number.substr(0, 1) +
                       hex(std::stoll(number.substr(1), nullptr, 16) + offset / 0x100, 2);
            number[0] = static_cast<char>('A' + axis);
            return number;
        };
        // Works on copies, here and for the entries, because the parsed source is kept and may be
        // placed again in another model.
        for (Group g : file.groups) {
            g.number = placeGroup(g.number);
            replaceAll(g.name, kAxisNumberMark, std::to_string(axis + 1));
            groups.push_back(std::move(g));
        }
        for (Entry e : file.entries) {
            e.group = placeGroup(e.group);
            // Must come before the object number is rebuilt, as that text is derived from the
            // moved address: index 2000 with offset 0x800 becomes "2800".
            e.address += offset;
            if (file.objects)
                e.num = hex(e.address, 4);
            else if (file.perAxis)
                e.num[0] = static_cast<char>('A' + axis);
            entries.push_back(std::move(e));
        }
    }
}

// "set <code> key=value ...": changes a row of the model; a code with the placeholder letter
// changes that code on every axis.
void applySet(const Line& line, ModelContent& model) {
    line.expectWords(3, "set <code> <key>=<value> ...");
    const std::string& code = line.word(1);
    bool anyAxis = !code.empty() && code[0] == kAxisPlaceholder;
    int hits = 0;
    // Only register codes are searched, not objects, and only those included so far; a later
    // include brings its rows in unchanged.
    for (Entry& e : model.params) {
        // With the placeholder, the first character is ignored and the rest compared, so "x0512"
        // matches A0512, B0512 and so on, whichever source the row came from.
        if (e.num.size() != code.size() ||
            (anyAxis ? e.num.compare(1, std::string::npos, code, 1) != 0 : e.num != code))
            continue;
        ++hits;
        for (size_t i = 2; i < line.size(); ++i) {
            const std::string& pair = line.word(i);
            // Splits at the first '=', so the value may contain more of them. The line was already
            // split at blanks, so a name set here is a single word.
            size_t eq = pair.find('=');
            if (eq == std::string::npos)
                line.fail("expected <key>=<value>");
            std::string key = pair.substr(0, eq);
            std::string value = pair.substr(eq + 1);
            // Wrapping the value in a Line reuses its number parser, with hexadecimal support and
            // the place in error messages.
            Line number(value, line.origin());
            if (key == "default")
                e.def = number.number(0);
            else if (key == "min")
                e.min = number.number(0);
            else if (key == "max")
                e.max = number.number(0);
            else if (key == "name")
                e.name = value;
            else if (key == "unit")
                e.unit = value == "-" ? std::string() : value;
            else
                line.fail("unknown key '" + key + "'");
        }
        // Later messages about this row then point to the set line that changed it last.
        e.origin = line.origin();
    }
    // A set that matches nothing is an error, so a mistyped code does not go unnoticed.
    if (hits == 0)
        line.fail("the model has no code " + code);
}

// Codes and groups must be unique in a file: the program finds rows by their code.
void checkUnique(const ModelContent& model, const std::string& origin) {
    auto fail = [&](const std::string& what) {
        throw SourceError(origin + ": model " + model.model + ": " + what);
    };
    std::set<std::string> seen;
    for (const Group& g : model.groups)
        if (!seen.insert(g.number).second)
            fail("group " + g.number + " twice");
    // Register groups and object groups are separate tables, so the same number may occur once in
    // each.
    seen.clear();
    for (const Group& g : model.objGroups)
        if (!seen.insert(g.number).second)
            fail("object group " + g.number + " twice");
    seen.clear();
    for (const Entry& e : model.params)
        if (!seen.insert(e.num).second)
            fail("code " + e.num + " twice (" + e.origin + ")");
    // One object index may have many sub-indexes, so the pair of both is the key.
    std::set<std::pair<std::string, int>> objects;
    for (const Entry& e : model.objects)
        if (!objects.insert({e.num, e.subAddress}).second)
            fail("object " + e.num + " sub-index " + std::to_string(e.subAddress) + " twice (" + e.origin +
                 ")");
}

} // namespace

std::vector<ModelContent> loadModels(const std::string& manifestPath) {
    std::filesystem::path manifest(manifestPath);
    std::filesystem::path folder = manifest.parent_path();
    OptionSets sets;
    // Parsed sources by the name written in the manifest. Map elements do not move, so the
    // references handed out by source() survive later insertions.
    std::map<std::string, SourceFile> sources;
    std::vector<ModelContent> models;
    ModelContent* current = nullptr;
    std::string modelOrigin;

    // Parses a source on first use and returns the kept result afterwards. This is more than a
    // saving: parsing a file twice would report its option sets as defined twice.
    auto source = [&](const Line& line, const std::string& name) -> const SourceFile& {
        auto found = sources.find(name);
        if (found == sources.end()) {
            std::filesystem::path path = folder / name;
            if (!std::filesystem::exists(path))
                line.fail("no source " + name);
            found = sources.emplace(name, parseSource(path, sets)).first;
        }
        return found->second;
    };

    for (const Line& line : readLines(manifest)) {
        const std::string& head = line.word(0);
        if (head == "use") {
            line.expectWords(2, "use <file>");
            if (current)
                line.fail("'use' belongs before the first model");
            // The result is dropped on purpose: parsing adds the file's option sets to sets, while
            // its rows go into no model.
            source(line, line.word(1));
        } else if (head == "model") {
            line.expectWords(2, "model <name>");
            if (current)
                line.fail("model " + current->model + " has no 'end'");
            models.push_back({});
            // Points into models, whose growth could move the elements. A new model is added only
            // while none is open, so the pointer is not used after such a move.
            current = &models.back();
            current->model = line.word(1);
            modelOrigin = line.origin();
        } else if (!current) {
            line.fail("'" + head + "' outside a model");
        } else if (head == "include") {
            line.expectWords(2, "include <file> [axes=<range>]");
            std::vector<int> axes;
            for (size_t i = 2; i < line.size(); ++i) {
                // rfind with position 0 tests only the start of the word, which makes it a prefix
                // check.
                if (line.word(i).rfind("axes=", 0) != 0)
                    line.fail("unknown option '" + line.word(i) + "'");
                axes = parseAxes(line, line.word(i).substr(5));
            }
            placeSource(line, source(line, line.word(1)), axes, *current);
        } else if (head == "set") {
            applySet(line, *current);
        } else if (head == "end") {
            // Waits for the end of the model because duplicates can come from different includes.
            checkUnique(*current, modelOrigin);
            current = nullptr;
        } else {
            line.fail("unknown directive '" + head + "'");
        }
    }
    // The file ended inside a model, whose uniqueness check has therefore not run, so nothing is
    // returned.
    if (current)
        throw SourceError(modelOrigin + ": model " + current->model + " has no 'end'");
    return models;
}

} // namespace dbgen
