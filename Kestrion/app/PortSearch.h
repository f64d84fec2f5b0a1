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
// the user-interface thread. A stop request ends it before its next request. Neither twin shows
// a box while it runs: what was tried is named once, by the caller, when the search has ended.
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
    // word order found in CSysParam, and what was tried as the last report (triedReport).
    void applyOutcome();
    // What the search tried, in the language in use: the ports searched with their bauds and
    // stations, the ports that could not be opened, or that there is no port at all. Empty
    // before a search ran.
    std::string triedReport() const;
    // User-interface thread: the triedReport of the last search handed over, for the one message
    // that ends a search which found nothing; empty once forgotten or before any search.
    static const std::string& LastReport();
    static void ForgetLastReport();

    // Probes one port: 1 when a drive answered, with station and baud set to where it did. A
    // port that cannot be opened is noted for the report (showErrors: and logged).
    int ProbeSerialPort(int port, int& station, int& baud, int showErrors);
    // The quiet twin's probe: logs nothing about ports that cannot be opened.
    int ProbeSerialPortQuiet(int port, int& station, int& baud);

    // Where the ports come from; the device map unless a test says otherwise.
    PortLister listPorts = [] { return platform::listSerialPorts(); };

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
    // What run tried, for the report: in the order tried, each once.
    struct Tried {
        bool ran = false;
        bool noPorts = false;
        std::vector<int> searched; // ports opened and asked
        std::vector<int> bauds;    // bauds the searched ports were asked at
        int lastStation = 0;       // the highest station a scan asked
        std::vector<int> unopened; // ports that could not be opened
    } m_tried;
};
