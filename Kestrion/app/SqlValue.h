#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A value bound to a '?' of an SQL statement. Typed text always travels this way, never inside
// the statement text, so that an apostrophe or "1 or 1=1" is only ever a value.
struct SqlValue {
    enum class Kind { Null, Integer, Real, Text };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int v) : kind(Kind::Integer), integer(v) {}
    SqlValue(unsigned v) : kind(Kind::Integer), integer(v) {}
    SqlValue(long v) : kind(Kind::Integer), integer(v) {}
    SqlValue(long long v) : kind(Kind::Integer), integer(v) {}
    SqlValue(double v) : kind(Kind::Real), real(v) {}
    SqlValue(const char* v) : kind(Kind::Text), text(v ? v : "") {}
    SqlValue(std::string v) : kind(Kind::Text), text(std::move(v)) {}

    Kind kind = Kind::Null;
    long long integer = 0;
    double real = 0.0;
    std::string text;
};

using SqlValues = std::vector<SqlValue>;

// The value as an SQL literal: text in single quotes with inner quotes doubled, NULL, or the
// number.
std::string sqlLiteral(const SqlValue& value);

// The statement with each '?' outside quotes and brackets replaced by the literal of its value,
// for log lines and messages.
std::string sqlWithValues(const std::string& sql, const SqlValues& values);
