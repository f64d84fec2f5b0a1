#include "platform/TargetOpener.h"

#include "platform/Registry.h"
#include "platform/UserInterface.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// A target naming a local file: an absolute path or a file: address.
bool isLocalPath(const std::string& target, std::string& path) {
    if (target.rfind("file://", 0) == 0) {
        path = target.substr(7);
        return true;
    }
    if (!target.empty() && target.front() == '/') {
        path = target;
        return true;
    }
    return false;
}

int codeOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kOpenFileNotFound;
    case EACCES:
    case EPERM:
        return kOpenAccessDenied;
    case ENOEXEC:
        return kOpenBadFormat;
    default:
        return kOpenOutOfResources;
    }
}

// The program file for a name: as given when it holds a '/', else the first executable of that
// name on PATH (else the first such file at all, so that the start reports why it cannot run).
std::string resolveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    const char* env = std::getenv("PATH");
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::string firstFound;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string dir = end > start ? path.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            if (firstFound.empty())
                firstFound = candidate;
        }
        start = end + 1;
    }
    return firstFound;
}

} // namespace

int shellOpenCode(const std::string& target) {
    std::string path;
    struct stat st {};
    if (isLocalPath(target, path) && stat(path.c_str(), &st) != 0)
        return kOpenFileNotFound;
    return userInterface().shellOpen(target) ? kOpenSucceeded : kOpenNoApplication;
}

std::string cutAtTargetPlaceholder(const std::string& command) {
    const std::size_t quoted = command.find("\"%1\"");
    if (quoted != std::string::npos)
        return command.substr(0, quoted);
    const std::size_t plain = command.find("%1");
    return plain != std::string::npos ? command.substr(0, plain) : command;
}

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

int spawnDetached(const std::vector<std::string>& args) {
    if (args.empty() || args.front().empty())
        return kOpenOutOfResources;
    const std::string program = resolveProgram(args.front());
    if (program.empty())
        return kOpenFileNotFound;
    // Everything the children use is made before forking: after a fork in a threaded process
    // only async-signal-safe calls are allowed.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return kOpenOutOfResources;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return kOpenOutOfResources;
    }
    if (child == 0) {
        // The middle child starts the program in a new session and leaves at once, so the
        // program belongs to no one here and is reaped by the system.
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execv(program.c_str(), argv.data());
            const int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            (void)!write(report[1], &error, sizeof error);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec; a failed one sends its errno first.
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error))
        return codeOfErrno(error);
    return kOpenSucceeded;
}

int openTarget(const std::string& target, std::size_t commandLimit) {
    const int shell = shellOpenCode(target);
    if (shell > 32)
        return shell;
    std::string progId;
    std::string command;
    if (!regReadDefault("HKEY_CLASSES_ROOT\\.htm", progId) || progId.empty() ||
        !regReadDefault("HKEY_CLASSES_ROOT\\" + progId + "\\shell\\open\\command", command))
        return shell;
    const std::string program = cutAtTargetPlaceholder(command);
    if (commandLimit > 0 && program.size() + 1 + target.size() > commandLimit)
        return shell;
    std::vector<std::string> args = splitCommandLine(program);
    // A command that is only the placeholder would run the target itself: nothing to start.
    if (args.empty())
        return shell;
    args.push_back(target);
    return spawnDetached(args);
}

} // namespace platform
