#pragma once

// The wave viewer page's program folder for a test: the delivered settings and one channel table
// for the three languages; the state a closed page leaves to the next one back at its start.

#include "TempProgramDir.h"
#include "WavePageLogic.h"

#include <filesystem>
#include <string>

inline void SetUpWaveProgram(TempProgramDir& program, const char* channelTable) {
    std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/config", program.path() + "config",
                          std::filesystem::copy_options::recursive);
    for (const char* name : {"config/Channel.set", "config/Channel_T.set", "config/Channel_E.set"})
        program.write(name, channelTable);
    g_WavePeriod = 1;
    g_WaveChannelSel = {0, 0, 0};
    g_WaveTrigger = {};
}
