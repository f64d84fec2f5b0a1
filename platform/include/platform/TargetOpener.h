#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Opening a link target (an address or a file) with the desktop's application, reported with the
// shell's codes: above 32 success; 2 file not found, 5 access denied, 11 not a program, 31 no
// application for the target, 0 out of resources.
inline constexpr int kOpenSucceeded = 33;
inline constexpr int kOpenFileNotFound = 2;
inline constexpr int kOpenAccessDenied = 5;
inline constexpr int kOpenBadFormat = 11;
inline constexpr int kOpenNoApplication = 31;
inline constexpr int kOpenOutOfResources = 0;

// The longest browser command line the HTML drawer's links start.
inline constexpr std::size_t kBrowserCommandLimit = 519;

// The user-interface service's open as a code: a local path that does not exist gives 2 without
// asking it; otherwise 33 when it opened the target, 31 when it did not.
int shellOpenCode(const std::string& target);

// Opens the target: first shellOpenCode; when that fails, the browser registered for ".htm"
// (HKEY_CLASSES_ROOT\.htm names a program id, whose "shell\open\command" holds the command line)
// is started on the target: the line cut at "%1" (browserCommandFor), a blank and the target. With
// a limit, a line longer than that starts nothing. The browser gets the target as one argument,
// never through a shell. Gives the shell's code when no browser is registered or started,
// else the start's code (spawnDetached).
int openTarget(const std::string& target, std::size_t commandLimit = 0);

// A registered command line cut before the first "%1" in double quotes (before the opening
// quote), else before the first "%1"; the whole line when it has neither.
std::string cutAtTargetPlaceholder(const std::string& command);

// Blank-separated words of a command line; double quotes group blanks into a word and are
// dropped.
std::vector<std::string> splitCommandLine(const std::string& line);

// Starts the program args[0] (searched on PATH when it has no '/') with the arguments, detached
// from this process and never through a shell. 33 when it started; 2 no such program, 5 not
// allowed, 11 not an executable, 0 for anything else (also an empty args).
int spawnDetached(const std::vector<std::string>& args);

} // namespace platform
