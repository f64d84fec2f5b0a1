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
    MappedDrive(int com, drivesim::Config config) : drive(std::move(config)) {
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

    drivesim::DriveSim drive;
    std::string folder;
    std::string map;
};
