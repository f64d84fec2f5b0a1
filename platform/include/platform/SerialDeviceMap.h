#pragma once

#include <string>
#include <vector>

namespace platform {

// The serial ports of this machine, numbered as COM ports.
//
// Explicit mappings come from one INI file, section [SerialComm], lines "COM3=/dev/ttyUSB0":
// the file named by $KESTRION_COMMAP, else config/ports.ini in the program folder.
// Serial devices present but not mapped there are numbered automatically: first the real
// /dev/ttyS* ports (those with a UART behind them), then /dev/ttyUSB*, then /dev/ttyACM*, each
// group in the order of its device number, take the lowest COM numbers not yet in use,
// starting at COM1.
struct SerialPortInfo {
    int comNumber = 0;
    std::string name;         // "COM3"
    std::string devicePath;   // "/dev/ttyUSB0"
    std::string friendlyName; // "FT232R USB UART (COM3)"
};

// Where the automatic numbering looks.
struct SerialScanRoots {
    std::string devDir = "/dev";
    std::string sysClassTty = "/sys/class/tty";

    // The machine's /dev and /sys, or the fake tree under $KESTRION_DEVICE_ROOT (its dev/ and
    // sys/class/tty/): every test runs on one, so that no test probes the machine's own ports.
    static SerialScanRoots system();
};

// The mapping file in force: $KESTRION_COMMAP, else <program folder>/config/ports.ini.
std::string serialMapFile();

// All ports, mapped and automatic, ordered by COM number. Mapped ports whose device is
// missing are not listed.
std::vector<SerialPortInfo> listSerialPorts();
std::vector<SerialPortInfo> listSerialPorts(const std::string& mapFile, const SerialScanRoots& roots);

// The device path of COM<n>: the mapping when there is one, else the automatically numbered
// device; empty when the number means no port.
std::string serialDevicePath(int comNumber);

} // namespace platform
