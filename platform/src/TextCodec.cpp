/*
 * Reads text files and converts between UTF-8 and older encodings. A file passes through
 * openRegularFile() and readFileBytes() as raw bytes, then decodeTextForLocale() keeps valid UTF-8
 * and converts the rest by locale. convert() is the shared iconv loop behind the decoders and
 * encodeGb18030(); it replaces bad bytes instead of failing, so decoding reports no errors. The
 * file readers return false on failure and leave the caller's output unchanged.
 */
#include "platform/TextCodec.h"

#include "platform/AppLocale.h"

#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace {

std::string convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // If iconv lacks the encoding, the bytes come back unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(in);
    std::string out;
    // A first guess only: CP1252 byte 0x80 needs three bytes in UTF-8, and the E2BIG case below
    // doubles the buffer when it is full.
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
        // Taken afresh on each round, because resize() may move the buffer; used counts the bytes
        // already written.
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // An undecodable byte becomes U+FFFD (or '?' in the old code page) and decoding goes on.
            const std::string_view repl = std::string_view(to) == "UTF-8" ? "\xEF\xBF\xBD" : "?";
            if (out.size() - used < repl.size())
                out.resize(out.size() * 2);
            out.replace(used, repl.size(), repl);
            used += repl.size();
            // Only one byte is skipped, so iconv can pick up again at the next one; a character
            // cut off at the end of the input is handled here too.
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

} // namespace

std::string decodeTextForLocale(std::string_view bytes, int localeId) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Valid UTF-8, which includes plain ASCII, wins over the locale; localeId matters only for the
    // remaining texts.
    if (isValidUtf8(bytes))
        return std::string(bytes);
    switch (localeId) {
    case kLocaleChineseTraditional:
        return convert(bytes, "UTF-8", "BIG5");
    case kLocaleEnglishUS:
        return convert(bytes, "UTF-8", "CP1252");
    default:
        return convert(bytes, "UTF-8", "GB18030");
    }
}

std::string decodeLegacyText(std::string_view bytes) {
    return decodeTextForLocale(bytes, 0);
}

std::string encodeGb18030(std::string_view utf8) {
    return convert(utf8, "GB18030", "UTF-8");
}

std::string decodeGb18030(std::string_view bytes) {
    return convert(bytes, "UTF-8", "GB18030");
}

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string utf8Left(std::string_view s, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // The cut falls before the start byte of the first surplus character, so none is
            // split: "aéb" with a limit of 2 gives the three bytes of "aé".
            if (chars == maxChars)
                return std::string(s.substr(0, i));
            ++chars;
        }
    }
    return std::string(s);
}

std::string trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

// On success the caller owns the descriptor and must close it; on failure errno tells why.
int openRegularFile(const std::string& path) {
    // Opening a pipe with nobody writing to it would wait forever, and a terminal would become
    // ours: open without waiting and without a controlling terminal, then look at what it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Kept aside because close() may overwrite errno. st was zeroed, so a failed fstat() gives
        // EINVAL.
        const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = why;
        return -1;
    }
    // O_NONBLOCK was needed only for the open; it is cleared so that later reads block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool readFileBytes(const std::string& path, std::string& bytes) {
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    struct stat st {};
    fstat(fd, &st);
    std::string data;
    // The size only reserves memory; the loop reads to the end, so a file that has grown or
    // reports size 0 is still read in full.
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (ok)
        bytes = std::move(data);
    return ok;
}

// Accepts LF, CR LF and lone CR endings. A final line end adds no empty line, so "a\n" gives one
// line and empty text gives none.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (end < text.size() && text[end] == '\r') {
            // CRs up to an LF end the line with it; else each CR ends a line alone.
            size_t next = text.find_first_not_of('\r', end);
            if (next != std::string_view::npos && text[next] == '\n') {
                // Here "a\r\r\nb" becomes just "a" and "b".
                start = next + 1;
                continue;
            }
            if (next == std::string_view::npos)
                next = text.size();
            // The first CR ended the line just stored, so each further one adds an empty line:
            // "a\r\rb" gives "a", "" and "b".
            lines.insert(lines.end(), next - start, std::string());
            start = next;
        }
    }
    return lines;
}

bool readTextFile(const std::string& path, std::string& utf8) {
    return readTextFileForLocale(path, 0, utf8);
}

bool readTextFileForLocale(const std::string& path, int localeId, std::string& utf8) {
    std::string bytes;
    if (!readFileBytes(path, bytes))
        return false;
    utf8 = decodeTextForLocale(bytes, localeId);
    return true;
}

} // namespace platform
