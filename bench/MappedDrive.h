#pragma once

// A simulated drive on a pty, reachable as a COM number through a temporary COM map
// ($KESTRION_COMMAP), for the benchmarks.

#include "drivesim/DriveSim.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

struct MappedDrive {
    MappedDrive(int comNumber, drivesim::Config config) : drive(std::move(config)), com(comNumber) {
        char dir[] = "/tmp/kestrion-bench-XXXXXX";
        if (!mkdtemp(dir) || !drive.start())
            throw std::runtime_error("no simulated drive");
        folder = dir;
        map = folder + "/ports.ini";
        std::ofstream(map) << "[SerialComm]\nCOM" << com << "=" << drive.slavePath() << "\n";
        setenv("KESTRION_COMMAP", map.c_str(), 1);
    }
    ~MappedDrive() {
        drive.stop();
        unlink(map.c_str());
        rmdir(folder.c_str());
    }
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;

    // Points the program's link (its CSysParam) at this drive, at the drive's baud and station in
    // 8-N-2, and opens the port; false when it does not open.
    template <class SysParam> bool openPort(SysParam& sys) const {
        sys.m_nComNum = com;
        sys.m_nBaud = drive.config().baud;
        sys.m_nStation = static_cast<unsigned char>(drive.config().station);
        sys.m_strProtocol = "8-N-2";
        return sys.ReopenPort() == 1;
    }

    drivesim::DriveSim drive;
    int com;
    std::string folder;
    std::string map;
};
