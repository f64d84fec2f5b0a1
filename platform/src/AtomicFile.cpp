#include "platform/AtomicFile.h"

#include "platform/TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool writeFileAtomic(const std::string& path, std::string_view content) {
    std::string tmpl = path + ".tmpXXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return false;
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
    if (!ok)
        ::unlink(tmpl.c_str());
    return ok;
}

bool copyFileAtomic(const std::string& from, const std::string& to) {
    std::string bytes;
    return readFileBytes(from, bytes) && writeFileAtomic(to, bytes);
}

} // namespace platform
