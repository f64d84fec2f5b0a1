/*
 * Turns bound values into readable SQL text. sqlWithValues walks the statement once, in step with
 * the values, and has sqlLiteral write each one.
 */
#include "SqlValue.h"

#include <cstdio>

std::string sqlLiteral(const SqlValue& value) {
    switch (value.kind) {
    case SqlValue::Kind::Null:
        return "NULL";
    case SqlValue::Kind::Integer:
        return std::to_string(value.integer);
    case SqlValue::Kind::Real: {
        char buf[40];
        // Seventeen significant digits let a double be read back unchanged: 0.1 becomes
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", value.real);
        return buf;
    }
    case SqlValue::Kind::Text:
        break;
    }
    std::string out = "'";
    for (char c : value.text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

std::string sqlWithValues(const std::string& sql, const SqlValues& values) {
    std::string out;
    size_t next = 0;
    char closing = 0; // the character that ends the quoted text or bracketed name we are in
    for (char c : sql) {
        if (closing) {
            // A doubled quote closes the text and the next character reopens it, so 'it''s ?'
            // keeps its question mark.
            if (c == closing)
                closing = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            closing = c;
            out += c;
        } else if (c == '[') {
            closing = ']';
            out += c;
        } else if (c == '?' && next < values.size()) {
            // Question marks beyond the last value stay as they are.
            out += sqlLiteral(values[next++]);
        } else {
            out += c;
        }
    }
    return out;
}
