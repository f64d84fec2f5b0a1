#include "platform/AtomicFile.h"

#include "platform/TextCodec.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char kTempSuffix[] = ".tmp"; // then the six characters mkstemp picks

// Whether name is target's name followed by the temporary suffix and six letters or digits.
bool isTempNameOf(const std::string& name, const std::string& target) {
    const size_t head = target.size() + std::strlen(kTempSuffix);
    if (name.size() != head + 6 || name.compare(0, target.size(), target) != 0 ||
        name.compare(target.size(), std::strlen(kTempSuffix), kTempSuffix) != 0)
        return false;
    for (size_t i = head; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes the temporary files a killed writer left beside path (a wave file's can be tens of
// MB). A writer at work holds a lock on its file, so only the abandoned ones go.
void removeLeftovers(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (!isTempNameOf(entry->d_name, target))
            continue;
        const std::string leftover = (slash == std::string::npos ? "" : folder) + entry->d_name;
        const int fd = ::open(leftover.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(leftover.c_str());
        ::close(fd);
    }
    closedir(dir);
}

} // namespace

bool writeFileAtomic(const std::string& path, std::string_view content) {
    const int savedErrno = errno;
    removeLeftovers(path);
    errno = savedErrno;
    std::string tmpl = path + kTempSuffix + "XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    // Locked until it is renamed, so that another save does not take it for a leftover. The lock
    // belongs to the open file, which a duplicate keeps open past the checked close.
    flock(fd, LOCK_EX);
    const int lockFd = dup(fd);
    // Keep the permissions of the file we replace; a new file gets the usual 0644 less umask.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    const char* p = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(tmpl.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        const int why = errno; // the caller tells the user why
        ::unlink(tmpl.c_str());
        errno = why;
    }
    if (lockFd >= 0) {
        const int why = errno;
        ::close(lockFd);
        errno = why;
    }
    return ok;
}

bool copyFileAtomic(const std::string& from, const std::string& to) {
    std::string bytes;
    return readFileBytes(from, bytes) && writeFileAtomic(to, bytes);
}

} // namespace platform
