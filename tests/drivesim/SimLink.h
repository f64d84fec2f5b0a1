#pragma once

#include "Orvelink.h"
#include "TempProgramDir.h"
#include "drivesim/DriveSim.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// A simulated drive on a pty, reachable as COM<com> through a temporary COM map, with a port and
// a client. The port is opened at the drive's baud unless told otherwise.
struct SimLink {
    static constexpr int kCom = 7;

    explicit SimLink(drivesim::Config config = {}, bool open = true) : drive(std::move(config)) {
        std::string error;
        if (!drive.start(&error))
            ADD_FAILURE() << "the simulated drive did not start: " << error;
        mapFile = dir.path() + "ports.ini";
        writeWholeFile(mapFile, "[SerialComm]\nCOM" + std::to_string(kCom) + "=" + drive.slavePath() + "\n");
        if (const char* old = std::getenv("KESTRION_COMMAP"))
            previousMap = old;
        setenv("KESTRION_COMMAP", mapFile.c_str(), 1);
        if (open && !port.Open(kCom, drive.config().baud, 8, 0, 0))
            ADD_FAILURE() << "the port did not open: code " << port.GetLastErrorCode();
    }

    ~SimLink() {
        port.Close();
        drive.stop();
        if (previousMap.empty())
            unsetenv("KESTRION_COMMAP");
        else
            setenv("KESTRION_COMMAP", previousMap.c_str(), 1);
    }

    unsigned char station() const { return static_cast<unsigned char>(drive.config().station); }

    TempDir dir;
    std::string mapFile;
    std::string previousMap;
    drivesim::DriveSim drive;
    CSeriesPort port;
    CModbusRTU rtu;
};
