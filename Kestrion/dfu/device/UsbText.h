#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-16LE text of a string descriptor as UTF-8. Unpaired surrogates become U+FFFD; an odd last
// byte is dropped.
std::string utf16leToUtf8(const uint8_t* bytes, size_t size);

// The longest start of UTF-8 text that fits in maxBytes without splitting a character.
std::string_view utf8Prefix(std::string_view text, size_t maxBytes);
