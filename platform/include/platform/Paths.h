#pragma once

#include <string>

namespace platform {

// Joins two path pieces with exactly one '/' between them.
std::string joinPath(const std::string& a, const std::string& b);

// The path of name inside folder. Files stored by Windows installations came from a
// case-insensitive file system, so when no entry has exactly that name, an entry whose name
// matches it case-insensitively is taken; with neither, the exact path is returned.
std::string resolveInFolder(const std::string& folder, const std::string& name);

// Case-insensitive comparison of ASCII letters; other bytes compare exactly.
bool equalsNoCase(const std::string& a, const std::string& b);

// The extension of the path's last name from its last '.', in lower case ASCII; empty when the
// name has none.
std::string lowerExtension(const std::string& path);

bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// The user's home folder with a trailing '/' ("/" when HOME is unset).
std::string homeFolder();

} // namespace platform
