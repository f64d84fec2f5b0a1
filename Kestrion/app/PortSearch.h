#pragma once

#include "platform/SerialDeviceMap.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CSeriesPort;
class CSysParam;

// One search for the drive over the serial ports, their bauds and station addresses: first the
// configured port, baud and station, then every station at the configured baud, then every
// station at each other baud, then the same on every other listed port. The port, baud and
// station that last worked get one request before the search (where they differ from the
// configured ones) and again before each further port, so a drive back on its old settings is
// found without the rest of the search. Each probe is one read
// of the drive type register through the link routine on a temporary port of the search's own.
//
// The search works on a copy of the link settings taken on the user-interface thread (prepare),
// runs on a worker (run) and leaves CSysParam alone until applyOutcome hands the result over on
// the user-interface thread. A stop request ends it before its next request.
class PortSearch {
public:
    // port, station tried, station shown (0 for the configured station), baud.
    using Progress = std::function<void(int port, int stationTried, int stationShown, int baud)>;
    using PortLister = std::function<std::vector<platform::SerialPortInfo>()>;

    // The bauds tried after the configured one, in this order.
    static constexpr int kBauds[] = {57600, 115200, 38400, 19200, 9600, 4800, 2400};
    static constexpr int kFirstStation = 1;
    static constexpr int kLastStation = 247;

    // quiet: the twin used for automatic reconnection, which shows no message boxes.
    PortSearch(CSysParam& sys, bool quiet);

    // User-interface thread, before run: copies the link settings the search starts from.
    void prepare();
    // Worker: the whole search. Closes the shared port (under the link lock) first; ended()
    // turns true as its very last step, when no temporary port is open any more.
    void run(const Progress& progress);
    // Asks run to stop before its next request; what was found so far is kept.
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }
    bool ended() const { return m_ended; }
    // User-interface thread, after run ended: stores the port, baud, station, online flag and
    // word order found in CSysParam.
    void applyOutcome();

    // Probes one port: 1 when a drive answered, with station and baud set to where it did.
    // showErrors: a port that cannot be opened is reported in a message box.
    int ProbeSerialPort(int port, int& station, int& baud, int showErrors);
    // The quiet twin's probe: never shows a box.
    int ProbeSerialPortQuiet(int port, int& station, int& baud);

    // Where the ports come from; the device map unless a test says otherwise.
    PortLister listPorts = [] { return platform::listSerialPorts(); };
    // The window that owns the message boxes, or null.
    void* boxOwner = nullptr;

private:
    // One read of the drive type at station on port; false without a request once a stop was
    // asked for.
    bool probeRequest(CSeriesPort& port, int station);
    // One request at the port, baud and station that last worked; on an answer they are the
    // search's result.
    bool tryLastWorking();
    // Stations 1 to 247 at the port's current baud; the station that answered, or 0.
    int scanStations(CSeriesPort& port, int comNumber, int baud);
    void report(int port, int stationTried, int stationShown, int baud);

    CSysParam& m_sys;
    const bool m_quiet;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    const Progress* m_progress = nullptr;

    // The search's copy of the link settings, the result once run ended.
    struct Link {
        int comNum = 0;
        int baud = 0;
        int station = 1;
        std::string protocol;
        std::string dbFile;
        std::optional<int> online; // set by every probe that ran
        bool found = false;
    } m_link;
    // Where the drive last answered (the configured settings when none is known).
    int m_lastCom = 0, m_lastBaud = 0, m_lastStation = 1;
};
