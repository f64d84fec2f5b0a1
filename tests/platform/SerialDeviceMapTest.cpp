/*
 * Runs the serial port scan against a made-up device tree and checks which devices get which COM
 * number. FakeDevices builds the tree, listSerialPorts scans it with an optional map file, and
 * summary flattens the result to comparable text. The tests that go through the program's own
 * lookup steer it with environment variables and a temporary program folder. Those variables
 * belong to the whole process, so such tests set or clear them before each lookup that depends on
 * them.
 */
#include "TempProgramDir.h"

#include "platform/SerialDeviceMap.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::SerialPortInfo;
using platform::SerialScanRoots;

namespace {

// A fake /dev and /sys/class/tty: ttyS0 has a UART, ttyS1 is a placeholder, ttyS2 sits on
// the platform bus with no type file; two USB adapters and one ACM device.
struct FakeDevices {
    TempDir dir;
    SerialScanRoots roots;

    // Fills the tree in an order that differs from the expected numbering: ttyUSB1 is made before
    // ttyUSB0. The names tty0 and ttyUSBx are decoys that must not be listed.
    FakeDevices() {
        roots.devDir = dir.path() + "dev";
        roots.sysClassTty = dir.path() + "sys/class/tty";
        for (const char* name :
             {"ttyS0", "ttyS1", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty0", "ttyUSBx"})
            writeWholeFile(roots.devDir + "/" + name, "");
        writeWholeFile(roots.sysClassTty + "/ttyS0/type", "4\n");
        writeWholeFile(roots.sysClassTty + "/ttyS1/type", "0\n");
        fs::create_directories(dir.path() + "sys/bus/platform");
        fs::create_directories(roots.sysClassTty + "/ttyS2/device");
        // The link target's last path part, "platform", names the bus. This marks ttyS2 as a port
        // without a real device behind it, as it has no type file to say so.
        fs::create_symlink(dir.path() + "sys/bus/platform", roots.sysClassTty + "/ttyS2/device/subsystem");
        // USB adapter 0 with its product name two levels above the interface.
        const std::string usb = dir.path() + "sys/devices/usb1/1-1";
        writeWholeFile(usb + "/product", "FT232R USB UART\n");
        fs::create_directories(usb + "/1-1:1.0/ttyUSB0");
        fs::create_directories(roots.sysClassTty + "/ttyUSB0");
        // The product name is found by following this link and climbing from 1-1:1.0/ttyUSB0 to
        // 1-1. ttyUSB1 gets no such entry, so it shows the general name "USB Serial Port".
        fs::create_symlink(usb + "/1-1:1.0/ttyUSB0", roots.sysClassTty + "/ttyUSB0/device");
    }
};

// Keeps just the last part of the device path, since the temporary folder in front of it is not a
// fixed text to compare with.
std::vector<std::string> summary(const std::vector<SerialPortInfo>& list) {
    std::vector<std::string> out;
    for (const SerialPortInfo& p : list)
        out.push_back(p.name + "=" + p.devicePath.substr(p.devicePath.rfind('/') + 1) + " | " +
                      p.friendlyName);
    return out;
}

TEST(SerialDeviceMap, NumbersPresentDevicesInAFixedOrder) {
    FakeDevices fake;
    // An empty map name means no fixed assignments. Numbers then run without gaps over ttyS,
    // ttyUSB and ttyACM, and the skipped ttyS1 and ttyS2 use up none.
    const auto list = platform::listSerialPorts("", fake.roots);
    EXPECT_EQ(summary(list), (std::vector<std::string>{
                                 "COM1=ttyS0 | Communications Port (COM1)",
                                 "COM2=ttyUSB0 | FT232R USB UART (COM2)",
                                 "COM3=ttyUSB1 | USB Serial Port (COM3)",
                                 "COM4=ttyACM0 | USB Serial Device (COM4)",
                             }));
}

TEST(SerialDeviceMap, MappedPortsComeFirstAndAutomaticOnesFillTheGaps) {
    FakeDevices fake;
    TempDir other;
    writeWholeFile(other.path() + "pty", "");
    const std::string map = fake.dir.path() + "ports.ini";
    // The map fixes COM2 and COM5, so the unmapped devices take 1, 3 and 4 in scan order. ttyUSB1
    // is not listed a second time. COM7 drops out because its device does not exist, and COM1
    // under [Other] is ignored.
    writeWholeFile(map, "; my bench\n[SerialComm]\ncom2 = " + fake.roots.devDir + "/ttyUSB1\nCOM5=" +
                            other.path() + "pty\nCOM7=/dev/does-not-exist\n[Other]\nCOM1=/dev/null\n");
    EXPECT_EQ(summary(platform::listSerialPorts(map, fake.roots)),
              (std::vector<std::string>{
                  "COM1=ttyS0 | Communications Port (COM1)",
                  "COM2=ttyUSB1 | USB Serial Port (COM2)",
                  "COM3=ttyUSB0 | FT232R USB UART (COM3)",
                  "COM4=ttyACM0 | USB Serial Device (COM4)",
                  "COM5=pty | Serial Port (COM5)",
              }));
}

TEST(SerialDeviceMap, TheMachineScanCanBePointedAtAFakeTree) {
    FakeDevices fake;
    const char* old = std::getenv("KESTRION_DEVICE_ROOT");
    // Copied into a string at once, because the pointer from getenv may not survive the setenv
    // below.
    const std::string previous = old ? old : "";
    setenv("KESTRION_DEVICE_ROOT", fake.dir.path().c_str(), 1);
    const SerialScanRoots roots = SerialScanRoots::system();
    EXPECT_EQ(roots.devDir, fake.roots.devDir);
    EXPECT_EQ(roots.sysClassTty, fake.roots.sysClassTty);
    TempProgramDir program; // no ports.ini
    unsetenv("KESTRION_COMMAP");
    // Without a map, port 2 is the second device of the automatic order, the same ttyUSB0 as in
    // the plain listing.
    EXPECT_EQ(platform::serialDevicePath(2), fake.roots.devDir + "/ttyUSB0");
    // A variable that was not set before is removed again, not left behind as an empty one.
    if (old)
        setenv("KESTRION_DEVICE_ROOT", previous.c_str(), 1);
    else
        unsetenv("KESTRION_DEVICE_ROOT");
}

TEST(SerialDeviceMap, AMapFileThatIsADirectoryMapsNothing) {
    FakeDevices fake;
    // The same four ports as without a map: an unreadable map does not stop the scan.
    EXPECT_EQ(summary(platform::listSerialPorts(fake.dir.path(), fake.roots)).size(), 4u);
}

TEST(SerialDeviceMap, OnlyTheSerialCommSectionCounts) {
    FakeDevices fake;
    const std::string map = fake.dir.path() + "ports.ini";
    // The section name merely begins like the right one. If a prefix were enough, COM1 would be
    // ttyACM0 here.
    writeWholeFile(map, "[SerialCommX]\nCOM1=" + fake.roots.devDir + "/ttyACM0\n");
    EXPECT_EQ(summary(platform::listSerialPorts(map, fake.roots))[0], "COM1=ttyS0 | Communications Port (COM1)");
}

TEST(SerialDeviceMap, LooksUpTheEnvironmentFileThenThePortsFileOfTheProgramFolder) {
    TempProgramDir program;
    TempDir other;
    program.write("config/ports.ini", "[SerialComm]\nCOM9=/dev/from-program-folder\n");
    const std::string envFile = other.path() + "map.ini";
    writeWholeFile(envFile, "[SerialComm]\nCOM9=/dev/from-environment\n");

    // Cleared first, since a value inherited from the shell would take priority over the program
    // folder.
    unsetenv("KESTRION_COMMAP");
    EXPECT_EQ(platform::serialMapFile(), program.path() + "config/ports.ini");
    // This path exists nowhere, yet it is returned as mapped, whereas the listing leaves out
    // mapped devices that are absent.
    EXPECT_EQ(platform::serialDevicePath(9), "/dev/from-program-folder");

    setenv("KESTRION_COMMAP", envFile.c_str(), 1);
    EXPECT_EQ(platform::serialDevicePath(9), "/dev/from-environment");
    unsetenv("KESTRION_COMMAP");

    // Numbers with no device behind them give an empty path.
    EXPECT_EQ(platform::serialDevicePath(0), "");
    EXPECT_EQ(platform::serialDevicePath(250), "");
}

} // namespace
