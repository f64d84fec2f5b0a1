// The libusb driver's parts that need no hardware: paths, class detection from descriptors,
// error mapping and the product name from sysfs.
#include "LibusbDriver.h"
#include "CUsbDevicesManager.h"
#include "DfuModules.h"
#include "DfuRequests.h"
#include "TempProgramDir.h"
#include "UsbDeviceApi.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(LibusbDriver, BuildsAndReadsPaths) {
    // A path is the bus, a dash, the port chain joined by dots, a colon, the interface number, and
    // after # an identifier that depends on the interface class. Bus 3 with ports 1, 4, 2 and
    // interface 1 gives USB:3-1.4.2:1. The last row takes seven ports and 255 for both numbers.
    const struct {
        UsbLocation at;
        int interfaceNumber;
        DfuInterfaceClass c;
        const char* path;
    } cases[] = {
        {{1, {2}}, 0, DfuInterfaceClass::DfuMode, "USB:1-2:0#{3FE809AB-FB91-4CB5-A643-69670D52366E}"},
        {{3, {1, 4, 2}},
         1,
         DfuInterfaceClass::RunTime,
         "USB:3-1.4.2:1#{CB979912-5029-420A-AEB1-34FC0A7D5726}"},
        {{255, {7, 7, 7, 7, 7, 7, 7}},
         255,
         DfuInterfaceClass::DfuMode,
         "USB:255-7.7.7.7.7.7.7:255#{3FE809AB-FB91-4CB5-A643-69670D52366E}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildUsbPath(c.at, c.interfaceNumber, c.c), c.path);
        // Paths are built in one fixed case but must be read in either, so the lowered copy has to
        // parse to the same location, number and class.
        std::string lower = c.path;
        // The cast is needed because std::tolower is undefined for negative values, which a plain
        // char can hold.
        for (char& ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (const std::string& path : {std::string(c.path), lower}) {
            ParsedUsbPath parsed;
            ASSERT_TRUE(parseUsbPath(path, parsed)) << path;
            EXPECT_EQ(parsed.location, c.at);
            EXPECT_EQ(parsed.interfaceNumber, c.interfaceNumber);
            EXPECT_EQ(parsed.interfaceClass, c.c);
        }
    }
    // Each text breaks one part of the form: an identifier that is missing, unknown or lacks its
    // #, an empty port chain or one ending in a dot, an interface number that is missing, above
    // 255 or followed by a letter, eight ports instead of at most seven, or another prefix.
    const char* refused[] = {
        "",
        "USB:1-2:0",
        "USB:1-2:0#{00000000-0000-0000-0000-000000000000}",
        "USB:1-2:0{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "USB:1:0#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "USB:1-:0#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "USB:1-2.:0#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "USB:1-2:#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "USB:1-2:256#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "USB:1-2:0x#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "USB:1-1.1.1.1.1.1.1.1:0#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "COM:1-2:0#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
        "\\\\?\\usb#vid_0483&pid_df11#{3FE809AB-FB91-4CB5-A643-69670D52366E}",
    };
    for (const char* path : refused) {
        ParsedUsbPath parsed;
        EXPECT_FALSE(parseUsbPath(path, parsed)) << path;
    }
}

TEST(LibusbDriver, FindsDfuInterfacesInTheConfiguration) {
    // Builds one alternate setting with the fields that tell DFU interfaces apart; the rest stay
    // zero.
    auto alt = [](uint8_t number, uint8_t setting, uint8_t c, uint8_t sub, uint8_t protocol) {
        libusb_interface_descriptor d{};
        d.bLength = 9;
        d.bDescriptorType = LIBUSB_DT_INTERFACE;
        d.bInterfaceNumber = number;
        d.bAlternateSetting = setting;
        d.bInterfaceClass = c;
        d.bInterfaceSubClass = sub;
        d.bInterfaceProtocol = protocol;
        return d;
    };
    // 0 vendor; 1 DFU mode with two alternates; 2 run-time; 3 a DFU class with an unknown
    // protocol; 4 another subclass of the application-specific class.
    libusb_interface_descriptor vendor[] = {alt(0, 0, 0xFF, 0, 0)};
    // Both alternates share interface number 1, so they must yield one entry, not two.
    libusb_interface_descriptor dfu[] = {alt(1, 0, 0xFE, 1, 2), alt(1, 1, 0xFE, 1, 2)};
    libusb_interface_descriptor runTime[] = {alt(2, 0, 0xFE, 1, 1)};
    libusb_interface_descriptor unknown[] = {alt(3, 0, 0xFE, 1, 3)};
    libusb_interface_descriptor irda[] = {alt(4, 0, 0xFE, 2, 0)};
    // These structures only point at the arrays above and carry a count beside each pointer, so
    // the arrays must stay alive while config is read.
    const libusb_interface interfaces[] = {{vendor, 1}, {dfu, 2}, {runTime, 1}, {unknown, 1}, {irda, 1}};
    libusb_config_descriptor config{};
    config.bNumInterfaces = 5;
    config.interface = interfaces;
    const auto found = dfuInterfacesOf(config);
    // Class 0xFE with subclass 1 is needed, and the protocol then decides: 1 is run-time, 2 is DFU
    // mode. Protocol 3 and subclass 2 are left out.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], std::make_pair(1, DfuInterfaceClass::DfuMode));
    EXPECT_EQ(found[1], std::make_pair(2, DfuInterfaceClass::RunTime));
    // The array still holds five interfaces, but the count now admits only the vendor one. The
    // walk must go by the count.
    config.bNumInterfaces = 1;
    EXPECT_TRUE(dfuInterfacesOf(config).empty());
}

TEST(LibusbDriver, MapsLibusbErrors) {
    // NotStarted and Failed must be kept apart. Timeout, pipe, overflow and I/O errors are Failed,
    // while the other errors count as NotStarted. Errno alone cannot tell this: LIBUSB_ERROR_IO
    // and LIBUSB_ERROR_OTHER both become EIO but differ in the transfer outcome. For opening, a
    // device that is gone and one that was not found are both NotFound.
    const struct {
        int libusb;
        int error;
        UsbOpenError open;
        UsbTransferOutcome transfer;
    } cases[] = {
        {LIBUSB_SUCCESS, 0, UsbOpenError::None, UsbTransferOutcome::Done},
        {LIBUSB_ERROR_ACCESS, EACCES, UsbOpenError::AccessDenied, UsbTransferOutcome::NotStarted},
        {LIBUSB_ERROR_NO_DEVICE, ENODEV, UsbOpenError::NotFound, UsbTransferOutcome::NotStarted},
        {LIBUSB_ERROR_NOT_FOUND, ENOENT, UsbOpenError::NotFound, UsbTransferOutcome::NotStarted},
        {LIBUSB_ERROR_TIMEOUT, ETIMEDOUT, UsbOpenError::Failed, UsbTransferOutcome::Failed},
        {LIBUSB_ERROR_PIPE, EPIPE, UsbOpenError::Failed, UsbTransferOutcome::Failed},
        {LIBUSB_ERROR_OVERFLOW, EOVERFLOW, UsbOpenError::Failed, UsbTransferOutcome::Failed},
        {LIBUSB_ERROR_IO, EIO, UsbOpenError::Failed, UsbTransferOutcome::Failed},
        {LIBUSB_ERROR_BUSY, EBUSY, UsbOpenError::Failed, UsbTransferOutcome::NotStarted},
        {LIBUSB_ERROR_INVALID_PARAM, EINVAL, UsbOpenError::Failed, UsbTransferOutcome::NotStarted},
        {LIBUSB_ERROR_NO_MEM, ENOMEM, UsbOpenError::Failed, UsbTransferOutcome::NotStarted},
        {LIBUSB_ERROR_NOT_SUPPORTED, ENOTSUP, UsbOpenError::Failed, UsbTransferOutcome::NotStarted},
        {LIBUSB_ERROR_OTHER, EIO, UsbOpenError::Failed, UsbTransferOutcome::NotStarted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.libusb);
        EXPECT_EQ(errnoFromLibusb(c.libusb), c.error);
        EXPECT_EQ(openErrorFromLibusb(c.libusb), c.open);
        EXPECT_EQ(transferOutcomeFromLibusb(c.libusb), c.transfer);
    }
}

// Whatever this machine has plugged in (or no USB at all): the watcher starts with the first
// listener and stops at its flag when the driver goes.
TEST(LibusbDriver, StartsAndStopsItsWatcher) {
    auto driver = std::make_unique<LibusbDriver>();
    // Atomic because the listener can be called from another thread. It is declared after the
    // driver and would be destroyed before it, which is why the test ends the driver itself.
    std::atomic<int> heard{0};
    const int id = driver->addHotplugListener([&heard](const UsbHotplugEvent&) { ++heard; });
    EXPECT_GE(id, 0);
    // The list may be empty; the rule checked is that a path the driver hands out can be read back
    // by its own parser.
    for (const UsbInterfaceEntry& e : driver->enumerate()) {
        ParsedUsbPath parsed;
        EXPECT_TRUE(parseUsbPath(e.path, parsed)) << e.path;
    }
    // Starts as None, so the later check proves that open set it. The path lacks the identifier
    // after the interface number and cannot be parsed, which is reported as NotFound.
    UsbOpenError error = UsbOpenError::None;
    EXPECT_EQ(driver->open("USB:9-9.9:0", error), nullptr);
    EXPECT_EQ(error, UsbOpenError::NotFound);
    // The listener is taken out first and the driver destroyed next, both while the counter it
    // refers to still exists.
    driver->removeHotplugListener(id);
    driver.reset();
}

TEST(LibusbDriver, TakesTheProductNameFromSysfs) {
    TempDir root;
    // The folder name is bus, dash and ports, so bus 3 with ports 1 and 4 is 3-1.4. Passing the
    // root as an argument lets the test build its own tree in place of the real /sys.
    const std::filesystem::path device = std::filesystem::path(root.path()) / "sys/bus/usb/devices/3-1.4";
    std::filesystem::create_directories(device);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before it is read. The line feed must be dropped, but the two inner spaces kept.
    std::ofstream(device / "product") << "STM32  BOOTLOADER\n";
    EXPECT_EQ(sysfsProductName(root.path(), {3, {1, 4}}), "STM32  BOOTLOADER");
    // Bus 3 with port 1 has no folder here, and a missing product file gives an empty name instead
    // of an error.
    EXPECT_EQ(sysfsProductName(root.path(), {3, {1}}), "");
}

} // namespace

namespace {

// With a board plugged in (KESTRION_DFU_BOARD=1, run by hand): every DFU interface is listed,
// and a DFU-mode board's memory map is read, or it is refused as access denied when the udev rule
// is missing.
TEST(RealBoard, ListsAndMapsThePluggedBoards) {
    // Only the presence of the variable is tested, not its value.
    if (!std::getenv("KESTRION_DFU_BOARD"))
        GTEST_SKIP() << "set KESTRION_DFU_BOARD=1 with a board plugged in";
    // The driver must be set on the shared manager first, since the listing and mapping calls
    // below take no driver of their own.
    theUsbDeviceModule.m_pManager->SetDriver(std::make_shared<LibusbDriver>());
    std::vector<UsbInterfaceEntry> entries;
    ASSERT_EQ(UsbListDfuInterfaces(&entries), kDfuSuccess);
    ASSERT_FALSE(entries.empty()) << "no DFU interface found";
    for (const UsbInterfaceEntry& e : entries) {
        std::printf("%s  %s\n", e.path.c_str(),
                    e.description.empty() ? "(no description)" : e.description.c_str());
        // Run-time interfaces are listed and printed, but only DFU-mode ones are asked for a map.
        if (e.interfaceClass != DfuInterfaceClass::DfuMode)
            continue;
        MappingRecord* mapping = nullptr;
        int count = 0;
        const DfuResult r = DfuCreateMapping(e.path.c_str(), &mapping, &count);
        // This result code alone does not say why opening failed, so the access check separates
        // missing permission, which is tolerated, from other causes, which fail the test.
        if (r == kDfuCannotOpenDevice) {
            EXPECT_TRUE(UsbLastOpenAccessDenied()) << "opening failed for another reason than permission";
            std::printf("  access denied: install packaging/70-kestrion-dfu.rules and replug\n");
            continue;
        }
        ASSERT_EQ(r, kDfuSuccess) << std::hex << r;
        for (int i = 0; i < count; ++i) {
            std::printf("  alternate %d \"%s\": %u sectors\n", mapping[i].alternate, mapping[i].name,
                        mapping[i].sectorCount);
            for (uint32_t s = 0; s < mapping[i].sectorCount; ++s)
                std::printf("    %08X %7u %c\n", mapping[i].sectors[s].startAddress,
                            mapping[i].sectors[s].size, mapping[i].sectors[s].type);
        }
        // The caller owns the map and gives it back inside the loop, once per mapped interface.
        DfuDestroyMapping(&mapping);
    }
}

} // namespace
