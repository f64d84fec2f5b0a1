#pragma once

#include "ScopedEnv.h"
#include "TempProgramDir.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>

// A web browser registered for ".htm" in a registry of its own (the user configuration folder is
// moved to a temporary one): a script that writes the number of its arguments and then each in
// brackets, one per line, to a file. The registered command line is the script, the file and a
// quoted "%1".
class RecordingBrowser {
public:
    RecordingBrowser() {
        writeWholeFile(m_program, "#!/bin/sh\nout=\"$1\"; shift\n{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.part\"\nmv \"$out.part\" \"$out\"\n");
        chmod(m_program.c_str(), 0755);
        registerCommand("\"" + m_program + "\" \"" + m_output + "\" \"%1\"");
    }
    // Registers another command line for ".htm".
    void registerCommand(const std::string& command) {
        std::filesystem::create_directories(m_dir.path() + "/config/kestrion");
        // Values in quotes lose one pair when read, as the store keeps them.
        writeWholeFile(registry(), "[HKEY_CLASSES_ROOT\\.htm]\n@=webpage\n"
                                   "[HKEY_CLASSES_ROOT\\webpage\\shell\\open\\command]\n@=\"" + command + "\"\n");
    }
    std::string registry() const { return m_dir.path() + "/config/kestrion/registry.ini"; }
    // The recording once the program has written it (at most ten seconds), else empty.
    std::string recorded() const {
        for (int i = 0; i < 200 && !std::filesystem::exists(m_output); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::filesystem::exists(m_output) ? readWholeFile(m_output) : std::string();
    }
    bool started() const { return std::filesystem::exists(m_output); }
    // The length of the command line started for the target.
    std::size_t lineLength(const std::string& target) const {
        return std::string("\"" + m_program + "\" \"" + m_output + "\" ").size() + 1 + target.size();
    }
    const std::string& program() const { return m_program; }
    const std::string& output() const { return m_output; }

private:
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.path() + "/config"};
    std::string m_program = m_dir.path() + "/record browser.sh";
    std::string m_output = m_dir.path() + "/args.txt";
};
