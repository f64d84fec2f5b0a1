/*
 * Stateless number, string and UTF-8 helpers for drawing marked-up text. Declarations are read by
 * moving one shared pos through the text: skipToWordStart finds a name, and readValue, called with
 * pos just after that name, takes the value and leaves pos behind it. Character stepping rests on
 * sequenceLength, which nextChar uses and charCount repeats.
 */
#include "HtmlText.h"

#include <cctype>
#include <cstdlib>

namespace htmltext {

long long mulDiv(long long a, long long b, long long c) {
    if (c == 0)
        return -1;
    // The product has to fit in long long. Rounding works on absolute values because division
    // truncates toward zero: -7 * 1 / 2 becomes (7 + 1) / 2 = 4, then -4.
    const long long num = a * b;
    const bool negative = (num < 0) != (c < 0);
    const long long absNum = num < 0 ? -num : num;
    const long long absC = c < 0 ? -c : c;
    const long long q = (absNum + absC / 2) / absC;
    return negative ? -q : q;
}

long long atoiSaturated(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    // Clamping at every digit keeps v * 10 from overflowing, however long the number is.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = std::min(v * 10 + (text[i] - '0'), kMaxLength);
    return negative ? -v : v;
}

std::string asciiLower(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty from would match at pos forever.
    if (from.empty() || text.find(from) == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0, at;
    // Inserted text is not searched again, so replacing "aa" with "a" in "aaaa" gives "aa".
    while ((at = text.find(from, pos)) != std::string::npos) {
        out.append(text, pos, at - pos);
        out += to;
        pos = at + from.size();
    }
    out.append(text, pos);
    text.swap(out);
}

bool skipToWordStart(const std::string& text, std::size_t& pos) {
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (std::isalnum(c) || c == '.')
            return true;
        ++pos;
    }
    return false;
}

std::string readValue(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos >= text.size() || text[pos] != ':')
        return {};
    ++pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ';'))
        ++pos;
    // Quotes let a value hold a semicolon. An unclosed one uses up the rest of the text and yields
    // an empty value.
    if (pos < text.size() && text[pos] == '"') {
        const std::size_t close = text.find('"', pos + 1);
        if (close == std::string::npos) {
            pos = text.size();
            return {};
        }
        std::string value = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        return value;
    }
    std::size_t end = text.find(';', pos);
    if (end == std::string::npos)
        end = text.size();
    std::string value = text.substr(pos, end - pos);
    // pos rests on the semicolon, which skipToWordStart steps over.
    pos = end;
    return value;
}

std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::size_t nextChar(std::string_view text, std::size_t pos) {
    if (pos >= text.size())
        return text.size();
    std::size_t next = pos + 1;
    const std::size_t limit = std::min(text.size(), pos + sequenceLength(static_cast<unsigned char>(text[pos])));
    // Stops early at a byte that continues nothing, so in E2 82 41 the step goes from 0 to 2 and
    // the letter stays a character of its own.
    while (next < limit && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
        ++next;
    return next;
}

std::size_t charCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = nextChar(text, pos))
        ++n;
    return n;
}

std::size_t countSpaces(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
}

} // namespace htmltext
