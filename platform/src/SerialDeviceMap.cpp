/*
 * Builds a list of numbered COM ports from Linux tty devices. Entries of the mapping file fix
 * numbers to device paths; the device folder is then scanned, and each remaining port gets the
 * lowest free number. Descriptions use the USB product name where sysfs has one. Nothing is
 * cached, so each listing reads the mapping file and the folders again, and the number of an
 * unmapped port can change as devices come and go.
 */
#include "platform/SerialDeviceMap.h"

#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "platform/ProgramDir.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <strings.h>
#include <unistd.h>

namespace platform {

namespace {

std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return trimBlanks(line);
}

// COM number of a "COMn" name, or 0.
int comNumberOf(const std::string& name) {
    if (name.size() < 4 || strncasecmp(name.c_str(), "COM", 3) != 0)
        return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        // The bound is tested before the multiplication, so n never passes 1000009 and cannot
        // overflow. "COM0" and malformed names both end as 0, which readMapFile() drops.
        if (name[i] < '0' || name[i] > '9' || n > 100000)
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// [SerialComm] of the mapping file, COM number to device path.
std::map<int, std::string> readMapFile(const std::string& file) {
    std::map<int, std::string> map;
    if (file.empty())
        return map;
    for (const auto& [key, path] : iniGetSection(file, "SerialComm")) {
        const int com = comNumberOf(key);
        if (com > 0 && !path.empty())
            map.emplace(com, path); // first line for a number wins
    }
    return map;
}

struct Device {
    int group;  // 0 ttyS, 1 ttyUSB, 2 ttyACM
    int number; // the device's own number
    std::string name;
};

bool parseDevice(const std::string& name, Device& dev) {
    static const char* const prefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
    for (int g = 0; g < 3; ++g) {
        const std::string prefix = prefixes[g];
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        // Six digits at most keep atoi() in range. A name such as "ttySAC0" fails here because
        // "AC0" is not a number.
        if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return false;
        dev = {g, std::atoi(digits.c_str()), name};
        return true;
    }
    return false;
}

// A ttyS node exists for every possible UART; only those with a UART behind it are ports.
bool isRealUart(const SerialScanRoots& roots, const std::string& name) {
    const std::string base = joinPath(roots.sysClassTty, name);
    const std::string type = readFirstLine(joinPath(base, "type"));
    // Type 0 is the kernel's unknown UART, so such a node is left out. Without a readable type the
    // subsystem link decides below.
    if (!type.empty())
        return std::atoi(type.c_str()) != 0;
    char buf[512];
    const ssize_t n = readlink(joinPath(base, "device/subsystem").c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return false;
    const std::string target(buf, static_cast<size_t>(n));
    return target.substr(target.rfind('/') + 1) != "platform";
}

// The product name of the USB device behind a tty, found a few levels up in sysfs.
std::string usbProduct(const SerialScanRoots& roots, const std::string& name) {
    char resolved[4096];
    const std::string link = joinPath(joinPath(roots.sysClassTty, name), "device");
    if (!realpath(link.c_str(), resolved))
        return {};
    std::string dir = resolved;
    // The search starts at the tty's own device folder and climbs at most three parents, since the
    // product file belongs to the USB device above the interface.
    for (int up = 0; up < 4 && dir.size() > 1; ++up) {
        const std::string product = readFirstLine(joinPath(dir, "product"));
        if (!product.empty())
            return product;
        dir = dir.substr(0, dir.rfind('/'));
    }
    return {};
}

std::string describe(const SerialScanRoots& roots, const std::string& devicePath) {
    const std::string name = devicePath.substr(devicePath.rfind('/') + 1);
    Device dev;
    if (!parseDevice(name, dev))
        return "Serial Port";
    if (dev.group == 0)
        return "Communications Port";
    const std::string product = usbProduct(roots, name);
    if (!product.empty())
        return product;
    return dev.group == 1 ? "USB Serial Port" : "USB Serial Device";
}

} // namespace

std::string serialMapFile() {
    const char* env = std::getenv("KESTRION_COMMAP");
    if (env && *env)
        return env;
    return joinPath(programDir(), "config/ports.ini");
}

std::vector<SerialPortInfo> listSerialPorts(const std::string& mapFile, const SerialScanRoots& roots) {
    const std::map<int, std::string> mapped = readMapFile(mapFile);
    std::map<int, std::string> ports; // COM number to device path
    std::set<std::string> taken;
    for (const auto& [com, path] : mapped) {
        char resolved[4096];
        // Both the resolved path and the path as written are noted, so an entry that names a
        // symbolic link also keeps its target from being listed a second time by the scan.
        taken.insert(realpath(path.c_str(), resolved) ? std::string(resolved) : path);
        taken.insert(path);
        // A mapped device that is absent is not listed, but its number stays reserved through
        // mapped.
        if (fileExists(path))
            ports.emplace(com, path);
    }

    std::vector<Device> found;
    if (DIR* dir = opendir(roots.devDir.c_str())) {
        while (const dirent* e = readdir(dir)) {
            Device dev;
            if (parseDevice(e->d_name, dev) && (dev.group != 0 || isRealUart(roots, dev.name)))
                found.push_back(dev);
        }
        closedir(dir);
    }
    // readdir() promises no order; sorting by numeric value puts ttyS2 before ttyS10 and makes the
    // numbering repeatable for the same devices.
    std::sort(found.begin(), found.end(), [](const Device& a, const Device& b) {
        return a.group != b.group ? a.group < b.group : a.number < b.number;
    });
    int next = 1;
    for (const Device& dev : found) {
        const std::string path = joinPath(roots.devDir, dev.name);
        char resolved[4096];
        if (taken.count(path) || (realpath(path.c_str(), resolved) && taken.count(resolved)))
            continue;
        // With COM1 and COM3 mapped, two new devices get COM2 and COM4. next is not raised after
        // use, as ports.count() steps past it on the following round.
        while (mapped.count(next) || ports.count(next))
            ++next;
        ports.emplace(next, path);
    }

    std::vector<SerialPortInfo> list;
    for (const auto& [com, path] : ports) {
        SerialPortInfo info;
        info.comNumber = com;
        info.name = "COM" + std::to_string(com);
        info.devicePath = path;
        info.friendlyName = describe(roots, path) + " (" + info.name + ")";
        list.push_back(std::move(info));
    }
    return list;
}

// With the variable set, both roots move under one folder, so the device nodes and their sysfs
// data stay together; otherwise the struct's own defaults stand.
SerialScanRoots SerialScanRoots::system() {
    SerialScanRoots roots;
    const char* root = std::getenv("KESTRION_DEVICE_ROOT");
    if (root && *root) {
        roots.devDir = joinPath(root, "dev");
        roots.sysClassTty = joinPath(root, "sys/class/tty");
    }
    return roots;
}

std::vector<SerialPortInfo> listSerialPorts() {
    return listSerialPorts(serialMapFile(), SerialScanRoots::system());
}

// The mapping is consulted first and its path returned without testing that the device exists;
// only unmapped numbers need the full scan. An unknown number gives an empty string.
std::string serialDevicePath(int comNumber) {
    if (comNumber <= 0)
        return {};
    const std::map<int, std::string> mapped = readMapFile(serialMapFile());
    if (auto it = mapped.find(comNumber); it != mapped.end())
        return it->second;
    for (const SerialPortInfo& info : listSerialPorts())
        if (info.comNumber == comNumber)
            return info.devicePath;
    return {};
}

} // namespace platform
