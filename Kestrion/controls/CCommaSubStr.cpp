/*
 * Finds a field by skipping n commas from the front of the line.
 */
#include "CCommaSubStr.h"

#include "platform/TextCodec.h"

std::string CCommaSubStr::GetSubStr(int n) const {
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t comma = m_line.find(',', start);
        if (comma == std::string::npos)
            return {};
        start = comma + 1;
    }
    // The last field has no comma after it, so npos takes the rest.
    const size_t end = m_line.find(',', start);
    return platform::trimBlanks(
        std::string_view(m_line).substr(start, end == std::string::npos ? end : end - start));
}
