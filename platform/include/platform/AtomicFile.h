#pragma once

#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with content in one step: the bytes go to a temporary file in the
// same folder, are flushed, and the temporary file is renamed over the target. A failure at any
// point leaves the old file untouched and removes the temporary file.
bool writeFileAtomic(const std::string& path, std::string_view content);

// Copies a file the same way (temporary file beside the target, then rename).
bool copyFileAtomic(const std::string& from, const std::string& to);

} // namespace platform
