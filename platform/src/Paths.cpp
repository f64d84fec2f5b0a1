/*
 * Joins and inspects file paths and finds files whose names differ only in letter case.
 * resolveInFolder() builds on the other helpers: it tries the exact name first and scans the
 * folder only if that fails. The stat-based checks follow symbolic links, and a path that cannot
 * be examined counts as absent.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform {

// A leading slash in b does not make it absolute: "/a/" and "/b" give "/a/b".
std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool slashA = a.back() == '/';
    const bool slashB = b.front() == '/';
    if (slashA && slashB)
        return a + b.substr(1);
    if (slashA || slashB)
        return a + b;
    return a + "/" + b;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string lowerExtension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension, while
    // "a.tar.GZ" gives ".gz".
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    std::string path = home && *home ? home : "/";
    if (path.back() != '/')
        path += '/';
    return path;
}

std::string resolveInFolder(const std::string& folder, const std::string& name) {
    const std::string exact = joinPath(folder, name);
    if (fileExists(exact))
        return exact;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return exact;
    std::string found;
    while (const dirent* e = readdir(dir)) {
        if (equalsNoCase(e->d_name, name)) {
            found = joinPath(folder, e->d_name);
            break;
        }
    }
    closedir(dir);
    // With no match the exact path comes back, so a caller must still test that the file exists.
    return found.empty() ? exact : found;
}

} // namespace platform
