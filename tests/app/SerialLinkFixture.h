#pragma once

#include "ScriptedUserInterface.h"
#include "SimLink.h"
#include "TempProgramDir.h"

#include "CVeltraneApp.h"

#include "platform/SerialDeviceMap.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// A program folder with the delivered language files, the application object speaking English,
// a scripted user and link settings naming COM7 at 57600 baud, station 1, format 8-N-2. A
// simulated drive goes on COM7 with startDrive.
class SerialLinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(std::string(KESTRION_SOURCE_DIR) + "/appdir/Language",
                              program.path() + "Language");
        app.InitAppDir();
        app.SelectLanguage("EnglishUS");
        sys.m_Config.SetPath(""); // nothing is written back at the end
        sys.m_strDataDir = program.path() + "data/";
        sys.m_strDbFile = "KX520B_Params.mdb";
        sys.m_nComNum = SimLink::kCom;
        sys.m_nBaud = 57600;
        sys.m_nStation = 1;
        sys.m_strProtocol = "8-N-2";
    }

    // A drive at station and baud on COM7; openPort: its port is held open by the test's own
    // CSeriesPort.
    void startDrive(int station = 1, int baud = 57600, bool openPort = false) {
        drivesim::Config config;
        config.station = station;
        config.baud = baud;
        link.emplace(std::move(config), openPort);
    }

    // The stations addressed by the requests that reached the drive, in order.
    std::vector<int> stationsAsked() const {
        std::vector<int> stations;
        for (const auto& frame : askedOf(link->drive, sys.m_Port))
            stations.push_back(frame[0]);
        return stations;
    }

    std::string operationLog() const { return program.read("Kestrion.log"); }

    TempProgramDir program;
    ScopedScriptedUi ui;
    CVeltraneApp app;
    CSysParam& sys = app.m_SysParam;
    std::optional<SimLink> link;
};

// A port as the device map lists it.
inline platform::SerialPortInfo listedPort(int com, const std::string& friendlyName = {}) {
    const std::string name = "COM" + std::to_string(com);
    return {com, name, "/dev/null-" + name,
            friendlyName.empty() ? "USB Serial Port (" + name + ")" : friendlyName};
}
