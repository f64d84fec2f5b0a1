#pragma once

#include <string>

// How a reader tells that a user's file cannot be read. A file the user opens is refused whole:
// the box names the file and the line, and nothing of it is applied. A look-up table skips the
// line and only logs it.

// Logs and shows "line N of the file cannot be read, nothing was loaded" as an error box.
void ReportDamagedFile(const std::string& path, int line, void* owner = nullptr);
// The same for a recipe that gives the page no row to load.
void ReportEmptyRecipe(const std::string& path, void* owner = nullptr);
// The same for a recipe with rows none of whose codes is in the database dbFile: names the first
// code and its line.
void ReportRecipeOfNoRecord(const std::string& path, const std::string& dbFile, const std::string& code, int line,
                            void* owner = nullptr);
// A sound line that cannot be loaded (a value outside the range it must lie in, a value its record
// does not take): "line N of the file cannot be loaded: <reason>, nothing was loaded".
void ReportRefusedLine(const std::string& path, int line, const std::string& reason, void* owner = nullptr);
// The same for a file that cannot be opened or read at all.
void ReportUnreadableFile(const std::string& path, void* owner = nullptr);
// Logs a line a look-up table passed over, with the reason.
void LogSkippedLine(const std::string& path, int line, const std::string& reason);
