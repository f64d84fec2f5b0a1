#pragma once

// The wave viewer's channel table (the drive quantities a recording can hold) and the folder its
// open chooser starts in.

#include "ScopeCatalogue.h"

#include <string>

// The table file of a language (2052, 1028, 1033) relative to the program folder
// ("config/Channel.set"); empty for any other language.
std::string WaveChannelTableFile(int localeId);

// How the channel table was read: the file, and the damaged line of a refused table (else 0).
struct ChannelTableLoad {
    bool ok = false;
    std::string path;
    int badLine = 0;
    explicit operator bool() const { return ok; }
};

// Reads the table of the language in force (platform::appLocale()) from the program folder: the
// scopes' seven-column catalogue layout. A row whose code does not fit the one byte the drive's
// set-up carries (0-255) is dropped and logged. Not ok when the file cannot be read, is damaged
// or holds no row; the table then keeps its rows.
ChannelTableLoad LoadChannelTable(const std::string& appDir, ChannelCatalogue& table);

// Says why a table was not read, as the scope pages say it of theirs: a damaged line, else that
// the file cannot be read.
void ReportChannelTable(const ChannelTableLoad& loaded, void* owner);

// The folder of the wave files as set: path.ini [Path] VirtualScopePath in the program folder,
// the old default "c:\" when unset. Saving is false when path.ini cannot be written.
std::string WavePathFile(const std::string& appDir);
std::string WaveFolderSetting(const std::string& appDir);
bool SaveWaveFolder(const std::string& appDir, const std::string& folder);

// The folder the open chooser starts in: the folder set; the home folder when it is unset, the
// old default "c:\" or a folder that does not exist here.
std::string WaveOpenFolder(const std::string& appDir);
