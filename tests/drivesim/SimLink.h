#pragma once

#include "Orvelink.h"
#include "TempProgramDir.h"
#include "drivesim/DriveSim.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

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

    // The 8-byte request of a function that names a register and one word, with its CRC.
    std::vector<std::uint8_t> frame(std::uint8_t function, unsigned reg, unsigned word) const {
        std::vector<std::uint8_t> request = {station(),
                                             function,
                                             static_cast<std::uint8_t>(reg >> 8),
                                             static_cast<std::uint8_t>(reg & 0xFF),
                                             static_cast<std::uint8_t>(word >> 8),
                                             static_cast<std::uint8_t>(word & 0xFF)};
        const unsigned short crc = CModbusRTU::CalcCrc16(request.data(), 6);
        request.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        request.push_back(static_cast<std::uint8_t>(crc >> 8));
        return request;
    }

    // Writes one register once and reads up to the end of its echo, with no reply window to miss
    // on a busy machine: for a write that must not be sent twice (a stream start, a soft reset),
    // and without taking the bytes that follow the echo. A late reply to an earlier request may
    // come first and is passed over.
    bool writeOnce(unsigned reg, unsigned value) {
        std::vector<std::uint8_t> request = frame(0x06, reg, value);
        if (port.WriteData(request.data(), 8) != 8)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<std::uint8_t> seen;
        while (std::chrono::steady_clock::now() < deadline) {
            unsigned char byte = 0;
            if (port.ReadData(&byte, 1) != 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            seen.push_back(byte);
            if (seen.size() >= 8 && std::equal(seen.end() - 8, seen.end(), request.begin()))
                return true;
        }
        return false;
    }

    TempDir dir;
    std::string mapFile;
    std::string previousMap;
    drivesim::DriveSim drive;
    CSeriesPort port;
    CModbusRTU rtu;
};

// The requests the drive received as the program asked them. For every doubtful reply the link
// refused (equal replies seen late on a busy machine), it sends the request once more, at once or
// by the caller's retry: a request the drive answered cleanly, refused after it came and sent
// again right behind it, is asked once. A request the program itself sends twice in a row (no
// refusal between the two) is kept twice.
inline std::vector<std::vector<std::uint8_t>> askedOf(const drivesim::DriveSim& drive,
                                                      const CSeriesPort& port) {
    std::deque<std::chrono::steady_clock::time_point> refusals = port.m_line.refusedAt;
    std::vector<std::vector<std::uint8_t>> out;
    const drivesim::LoggedRequest* before = nullptr;
    for (const auto& r : drive.requestLog()) {
        auto refusal = refusals.end();
        if (before && before->clean && r.frame == before->frame) // a refusal between the two
            refusal = std::find_if(refusals.begin(), refusals.end(),
                                   [&](auto at) { return before->arrived < at && at < r.arrived; });
        if (refusal != refusals.end())
            refusals.erase(refusal);
        else
            out.push_back(r.frame);
        before = &r;
    }
    return out;
}
