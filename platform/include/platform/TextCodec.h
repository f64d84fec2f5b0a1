#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// Text from a file: UTF-8 as it stands (a leading byte-order mark is dropped); anything else
// was written by an earlier installation in the Chinese code page and is decoded as GB18030.
std::string decodeLegacyText(std::string_view bytes);

// Text from a per-language file: UTF-8 when it is valid UTF-8 (a leading byte-order mark is
// dropped), else in the code page of its language: GB18030 for 2052, Big5 for 1028, Windows-1252
// for 1033; any other language id decodes as decodeLegacyText does.
std::string decodeTextForLocale(std::string_view bytes, int localeId);

// UTF-8 text to GB18030, for peers that still expect the old code page.
std::string encodeGb18030(std::string_view utf8);
// GB18030 bytes to UTF-8, whatever else they might also be; an undecodable byte becomes U+FFFD.
std::string decodeGb18030(std::string_view bytes);

// Number of characters (code points) in UTF-8 text.
size_t utf8Length(std::string_view utf8);

// The first maxChars characters of UTF-8 text; never splits a character.
std::string utf8Left(std::string_view utf8, size_t maxChars);

// The text without surrounding blanks (spaces, tabs, CR, LF).
std::string trimBlanks(std::string_view text);

// The lines of a text, without their line ends: LF, CR LF and CR alone (old Macs) alike, also
// mixed; CRs before an LF belong to its end ("\r\r\n" of a text-mode writer). No line after a
// final end.
std::vector<std::string> splitLines(std::string_view text);

// Opens a regular file for reading without ever waiting: a named pipe, a device or a directory
// is refused (-1, errno EINVAL, or EISDIR for a directory) like a missing file. The descriptor
// is the caller's to close.
int openRegularFile(const std::string& path);

// Reads a whole regular file as bytes. False when it cannot be read (missing, a directory, no
// permission, a pipe or a device); bytes are then left as they were.
bool readFileBytes(const std::string& path, std::string& bytes);

// Reads a whole text file through decodeLegacyText. False when it cannot be read.
bool readTextFile(const std::string& path, std::string& utf8);

// Reads a whole text file through decodeTextForLocale. False when it cannot be read.
bool readTextFileForLocale(const std::string& path, int localeId, std::string& utf8);

} // namespace platform
