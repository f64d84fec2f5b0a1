/*
 * Lets threads exchange a string without sharing a reference to it: a writer replaces the text and
 * a reader gets its own copy, and the lock is free again when the call returns.
 */
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

// A text that one thread may set while another reads it: every access copies under a lock.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : m_text(std::move(text)) {}
    SharedText(const char* text) : m_text(text ? text : "") {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    SharedText& operator=(std::string text) {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
        return *this;
    }
    // Null becomes the empty text; the string overload takes the lock.
    SharedText& operator=(const char* text) { return *this = std::string(text ? text : ""); }
    std::string get() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    operator std::string() const { return get(); }

    // Compares a copy, so the lock is released before the comparison.
    friend bool operator==(const SharedText& a, std::string_view b) { return a.get() == b; }
    friend std::ostream& operator<<(std::ostream& os, const SharedText& t) { return os << t.get(); }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};
