#pragma once

#include <string>

// One line of comma-separated text whose fields are handed out by number. There is no
// quoting: every comma separates.
class CCommaSubStr {
public:
    explicit CCommaSubStr(std::string line = {}) : m_line(std::move(line)) {}
    virtual ~CCommaSubStr() = default;

    void SetStr(std::string line) { m_line = std::move(line); }
    // Field n (0 the first; a negative n counts as 0) without surrounding blanks, or empty
    // when the line has no such field.
    std::string GetSubStr(int n) const;

private:
    std::string m_line;
};
