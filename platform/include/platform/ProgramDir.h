#pragma once

#include <string>

namespace platform {

// The folder of the running program with a trailing '/': every file that lives "beside the
// program" is found there. Tests may point it at a temporary program folder.
std::string programDir();

// Full path of the running program file.
std::string programPath();

// Replaces the folder that programDir() reports (an empty string restores the real one).
void setProgramDirForTesting(const std::string& dir);

} // namespace platform
