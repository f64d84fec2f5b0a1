#pragma once

#include <string>

namespace platform {

// Per-user values that a desktop platform keeps in its registry (the program's key, the
// recent-file list). They live in an INI file in the user's configuration folder:
// $XDG_CONFIG_HOME/kestrion/registry.ini, or ~/.config/kestrion/registry.ini. A key path such
// as "Software\\Kestrion" is the section, the value name the key.
std::string registryFile();

// False when the value is missing or the store cannot be read.
bool regReadInt(const std::string& keyPath, const std::string& name, int& value);
bool regWriteInt(const std::string& keyPath, const std::string& name, int value);
std::string regReadString(const std::string& keyPath, const std::string& name, const std::string& def);
bool regWriteString(const std::string& keyPath, const std::string& name, const std::string& value);

// The default (unnamed) value of a key, kept under the name "@" as registry exports write it; the
// key path names its root, "HKEY_CLASSES_ROOT\\.htm". False when the key or value is missing.
bool regReadDefault(const std::string& keyPath, std::string& value);

} // namespace platform
