/*
 * Searches the serial ports for a drive by reading one register at different ports, baud rates and
 * stations. The calls go in the order prepare, run, applyOutcome: prepare copies the settings from
 * m_sys, run collects its findings in m_link and m_tried, and applyOutcome writes them back.
 * Setting m_stop ends the search early, as it is checked before each request and between ports,
 * baud rates and stations.
 */
#include "PortSearch.h"

#include "CSysParam.h"
#include "DriveFamily.h"
#include "LangText.h"

#include <algorithm>

namespace {

void addOnce(std::vector<int>& list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// Being static, the report outlives the PortSearch that wrote it and is shared by all of them.
std::string& lastReport() {
    static std::string report;
    return report;
}

// "COM3, COM5", or "57600, 9600" with no prefix.
std::string listed(const std::vector<int>& values, const char* prefix) {
    std::string text;
    for (const int value : values)
        text += (text.empty() ? "" : ", ") + std::string(prefix) + std::to_string(value);
    return text;
}

} // namespace

PortSearch::PortSearch(CSysParam& sys, bool quiet) : m_sys(sys), m_quiet(quiet) {}

void PortSearch::prepare() {
    m_stop = false;
    m_ended = false;
    m_link = Link{};
    m_link.comNum = m_sys.m_nComNum;
    m_link.baud = m_sys.m_nBaud;
    m_link.station = m_sys.m_nStation;
    m_link.protocol = m_sys.m_strProtocol;
    m_link.dbFile = m_sys.m_strDbFile;
    m_tried = Tried{};
    const CSysParam::WorkingLink last = m_sys.m_lastWorkingLink;
    // Without a remembered link the configured settings take its place, which makes
    // lastIsConfigured true in run and saves a duplicate first try.
    const bool known = last.comNum > 0;
    m_lastCom = known ? last.comNum : m_link.comNum;
    m_lastBaud = known ? last.baud : m_link.baud;
    m_lastStation = known ? last.station : m_link.station;
}

void PortSearch::run(const Progress& progress) {
    // The pointer refers to the caller's object, so it is valid only during this call and is
    // cleared at the end.
    m_progress = &progress;
    // The search opens ports through its own CSeriesPort objects, so the application's connection
    // has to give up its port first.
    m_sys.ClosePort();
    m_tried.ran = true;

    const std::vector<platform::SerialPortInfo> ports = listPorts();
    if (ports.empty()) {
        m_tried.noPorts = true;
        if (!m_quiet)
            m_sys.WriteLog(LoadLangString("IDS_BaudAutoDetectDlg_2"));
    } else {
        const auto probe = [this](int port) {
            return m_quiet ? ProbeSerialPortQuiet(port, m_link.station, m_link.baud)
                           : ProbeSerialPort(port, m_link.station, m_link.baud, 1);
        };
        const int configured = m_link.comNum;
        // Where the last working settings are the configured ones, the search's first request
        // is that try.
        const bool lastIsConfigured =
            m_lastCom == configured && m_lastBaud == m_link.baud && m_lastStation == m_link.station;
        if (!lastIsConfigured && tryLastWorking())
            m_link.online = 1;
        else
            m_link.online = probe(configured);
        if (!*m_link.online) {
            for (const platform::SerialPortInfo& info : ports) {
                if (m_stop)
                    break;
                if (info.comNumber == configured)
                    continue;
                // The last working settings get another try before each further port, so a drive
                // that starts to answer during the search is found without waiting for the full
                // scan.
                if (tryLastWorking()) {
                    m_link.online = 1;
                    break;
                }
                m_link.online = probe(info.comNumber);
                // ProbeSerialPort fills in station and baud but not the port, so the port is
                // stored here; tryLastWorking stores all three itself.
                if (*m_link.online) {
                    m_link.comNum = info.comNumber;
                    break;
                }
            }
            if (!*m_link.online && !m_stop)
                m_sys.WriteLog(LoadLangString("IDS_BaudAutoDetectDlg_1"));
        }
    }

    m_progress = nullptr;
    m_ended = true;
}

const std::string& PortSearch::LastReport() {
    return lastReport();
}

void PortSearch::ForgetLastReport() {
    lastReport().clear();
}

void PortSearch::applyOutcome() {
    // The report is built from m_link and m_tried, so those must still hold this search's results
    // when this is called.
    lastReport() = triedReport();
    m_sys.m_nComNum = m_link.comNum;
    m_sys.m_nBaud = m_link.baud;
    m_sys.m_nStation = static_cast<unsigned char>(m_link.station);
    // A search that met no ports leaves online unset, and m_bOnline then keeps its value.
    if (m_link.online)
        m_sys.m_bOnline = *m_link.online;
    if (m_link.found)
        m_sys.m_nWordOrder = 1;
}

std::string PortSearch::triedReport() const {
    if (!m_tried.ran)
        return {};
    if (m_tried.noPorts)
        return LoadLangString("IDS_BaudAutoDetectDlg_3");
    std::string text;
    // The scan may have stopped below the configured station, which was asked separately. With a
    // scan that ended at 5 and a configured station of 12, the report gives 12 as the upper end.
    if (!m_tried.searched.empty())
        text = FormatLangString("IDS_BaudAutoDetectDlg_9", listed(m_tried.searched, "COM"),
                                listed(m_tried.bauds, ""), kFirstStation,
                                std::max(m_tried.lastStation, m_link.station));
    if (!m_tried.unopened.empty())
        text += (text.empty() ? "" : "\n") +
                FormatLangString("IDS_BaudAutoDetectDlg_10", listed(m_tried.unopened, "COM"));
    return text;
}

int PortSearch::ProbeSerialPortQuiet(int port, int& station, int& baud) {
    return ProbeSerialPort(port, station, baud, 0);
}

int PortSearch::ProbeSerialPort(int port, int& station, int& baud, int showErrors) {
    const int parity = CSysParam::parityCodeOf(m_link.protocol);
    const int stopBits = CSysParam::stopBitsCodeOf(m_link.protocol);
    CSeriesPort serial;
    if (!serial.Open(port, baud, 8, parity, stopBits)) {
        // Named once at the end, with everything else the search tried.
        addOnce(m_tried.unopened, port);
        if (showErrors)
            m_sys.WriteLog(FormatLangString("IDS_BaudAutoDetectDlg_4", port));
        return 0;
    }
    addOnce(m_tried.searched, port);

    // At the port's current baud: the configured station, then every station.
    const auto searchAt = [&](int atBaud) {
        if (!m_stop)
            addOnce(m_tried.bauds, atBaud);
        // The configured station goes first, so a drive with unchanged settings is found with one
        // request instead of a scan.
        if (probeRequest(serial, station))
            return station;
        if (m_stop)
            return 0;
        report(port, station, 0, atBaud);
        return scanStations(serial, port, atBaud);
    };
    int foundBaud = baud;
    int foundStation = searchAt(baud);
    for (const int other : kBauds) {
        if (foundStation || m_stop)
            break;
        if (other == baud)
            continue;
        // The port must be closed before it can be opened again at another baud rate. A rate that
        // fails to open is skipped and does not appear in the report.
        serial.Close();
        if (!serial.Open(port, other, 8, parity, stopBits))
            continue;
        // This is set together with the search at that rate, so when the loop ends with a station
        // found, foundBaud is the rate it answered at.
        foundBaud = other;
        foundStation = searchAt(other);
    }
    serial.Close();

    if (!foundStation) {
        m_sys.WriteLog(FormatLangString("IDS_BaudAutoDetectDlg_7", port));
        return 0;
    }
    // Both are references to the caller's values and change only on success, so after a failed
    // port the next one still starts from the configured station and baud rate.
    station = foundStation;
    baud = foundBaud;
    m_link.found = true;
    m_sys.WriteLog(FormatLangString("IDS_BaudAutoDetectDlg_6", 1, m_link.dbFile));
    return 1;
}

bool PortSearch::tryLastWorking() {
    if (m_stop)
        return false;
    CSeriesPort serial;
    if (!serial.Open(m_lastCom, m_lastBaud, 8, CSysParam::parityCodeOf(m_link.protocol),
                     CSysParam::stopBitsCodeOf(m_link.protocol)))
        return false;
    // One request to one station is enough here; there is no scan, so a failed try stays short.
    const bool answered = probeRequest(serial, m_lastStation);
    serial.Close();
    if (!answered)
        return false;
    m_link.comNum = m_lastCom;
    m_link.baud = m_lastBaud;
    m_link.station = m_lastStation;
    m_link.found = true;
    m_sys.WriteLog(FormatLangString("IDS_BaudAutoDetectDlg_6", 1, m_link.dbFile));
    return true;
}

bool PortSearch::probeRequest(CSeriesPort& port, int station) {
    if (m_stop)
        return false;
    unsigned long type = 0;
    // The station that the callback is handed is left unnamed, because the request must go to the
    // candidate station.
    return m_sys
               .RetryLinkCallOn(port, 1,
                                [&](CModbusRTU& modbus, CSeriesPort& p, unsigned char, int) {
                                    return modbus.ReadSingleRegister(p, static_cast<unsigned char>(station),
                                                                     kRegDriveType, &type);
                                })
               .ok != 0;
}

int PortSearch::scanStations(CSeriesPort& port, int comNumber, int baud) {
    for (int station = kFirstStation; station <= kLastStation; ++station) {
        if (m_stop)
            return 0;
        const bool answered = probeRequest(port, station);
        // The maximum is kept across ports and baud rates, since a later scan can end at a lower
        // station than an earlier one.
        m_tried.lastStation = std::max(m_tried.lastStation, station);
        report(comNumber, station, station, baud);
        if (answered)
            return station;
    }
    return 0;
}

void PortSearch::report(int port, int stationTried, int stationShown, int baud) {
    // Both the pointer and the function it points to may be empty, so a search can run without
    // progress reports.
    if (m_progress && *m_progress)
        (*m_progress)(port, stationTried, stationShown, baud);
}
