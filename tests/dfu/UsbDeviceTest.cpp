// The device layer over the simulated device: descriptor lookups, pipes, result codes, the
// unplug event and the manager under two threads.
#include "DfuSimFixture.h"
#include "TempProgramDir.h"
#include "UsbDeviceApi.h"
#include "UsbText.h"

#include <functional>
#include <thread>

namespace {

// A device with a bulk loopback interface before the DFU interface and class descriptors at
// every level.
dfusim::DeviceDescription loopbackDescription() {
    // The loopback interface takes number 0 and moves the DFU interface with its two alternates to
    // number 1, so tests using this device address DFU as interface 1.
    dfusim::DeviceDescription desc = boardDescription();
    desc.loopback = true;
    desc.classDescriptors = true;
    return desc;
}

// The type looked for at configuration and interface level; the tests also ask for 0x21 at the DFU
// interface and 0x25 at an endpoint.
constexpr uint8_t kClassSpecific = 0x24;

TEST_F(SimDeviceTest, CountsAndFindsDescriptorsAtEveryLevel) {
    auto device = plug(loopbackDescription());
    CUsbDevice* h = nullptr;
    ASSERT_EQ(UsbDeviceOpen(pathOf(device).c_str(), &h, nullptr), kDfuSuccess);

    // Starts at -1 so that a call which reports success without setting the count is noticed.
    int n = -1;
    EXPECT_EQ(UsbDeviceGetNbOfConfigurations(h, &n), kDfuSuccess);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(UsbDeviceGetNbOfInterfaces(h, 0, &n), kDfuSuccess);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(UsbDeviceGetNbOfAlternates(h, 0, 0, &n), kDfuSuccess);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(UsbDeviceGetNbOfAlternates(h, 0, 1, &n), kDfuSuccess);
    EXPECT_EQ(n, 2);
    // An interface descriptor is 9 bytes long, and the call is given no size, so the buffer must
    // hold all of them.
    uint8_t intf[9] = {};
    EXPECT_EQ(UsbDeviceGetInterfaceDescriptor(h, 0, 1, 1, intf), kDfuSuccess);
    EXPECT_EQ(intf[2], 1); // bInterfaceNumber
    EXPECT_EQ(intf[3], 1); // bAlternateSetting
    // Byte 5 is the interface class; 0xFE is the application specific class that DFU belongs to.
    EXPECT_EQ(intf[5], 0xFE);
    // Interfaces and alternates count from zero, so alternate 2 and, below, interface 2 are the
    // first ones that do not exist.
    EXPECT_EQ(UsbDeviceGetInterfaceDescriptor(h, 0, 1, 2, intf), kDfuBadParameter);
    EXPECT_EQ(UsbDeviceGetInterfaceDescriptor(h, 0, 2, 0, intf), kDfuBadParameter);
    EXPECT_EQ(UsbDeviceGetNbOfEndpoints(h, 0, 0, 0, &n), kDfuSuccess);
    EXPECT_EQ(n, 2);
    // Asking for the endpoints of an alternate that does not exist gives a different code from
    // asking for its descriptor above.
    EXPECT_EQ(UsbDeviceGetNbOfEndpoints(h, 0, 1, 7, &n), kDfuDescriptorNotFound);

    // After the level and type come the configuration, interface, alternate and endpoint.
    // Positions below the chosen level are passed as 0.
    EXPECT_EQ(UsbDeviceGetNbOfDescriptors(h, kLevelConfiguration, kClassSpecific, 0, 0, 0, 0, &n),
              kDfuSuccess);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(UsbDeviceGetNbOfDescriptors(h, kLevelInterface, kClassSpecific, 0, 1, 1, 0, &n), kDfuSuccess);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(UsbDeviceGetNbOfDescriptors(h, kLevelInterface, 0x21, 0, 1, 1, 0, &n), kDfuSuccess);
    EXPECT_EQ(n, 1);
    // A class descriptor belongs to the alternate it follows, so 0x21 is found under alternate 1
    // and not under 0. Finding none is a success with a count of 0, not an error.
    EXPECT_EQ(UsbDeviceGetNbOfDescriptors(h, kLevelInterface, 0x21, 0, 1, 0, 0, &n), kDfuSuccess);
    EXPECT_EQ(n, 0);
    // Endpoints are found through the pipes, so level 2 needs them open.
    EXPECT_EQ(UsbDeviceGetNbOfDescriptors(h, kLevelEndpoint, 0x25, 0, 0, 0, 0, &n), kDfuBadParameter);

    uint8_t buffer[16] = {};
    // The descriptor is 4 bytes long, so a buffer of 3 is refused with a code of its own.
    EXPECT_EQ(UsbDeviceGetDescriptor(h, kLevelConfiguration, kClassSpecific, 0, 0, 0, 0, 0, buffer, 3),
              kDfuDescriptorTooLarge);
    EXPECT_EQ(UsbDeviceGetDescriptor(h, kLevelConfiguration, kClassSpecific, 0, 0, 0, 0, 0, buffer, 16),
              kDfuSuccess);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[1], kClassSpecific);
    // The number before the buffer picks among several matches, counting from zero; there is one
    // match, so 1 is past the end.
    EXPECT_EQ(UsbDeviceGetDescriptor(h, kLevelConfiguration, kClassSpecific, 0, 0, 0, 0, 1, buffer, 16),
              kDfuDescriptorNotFound);
    // This call is for class descriptors; a standard type such as the interface descriptor is
    // refused as a bad parameter.
    EXPECT_EQ(UsbDeviceGetDescriptor(h, kLevelConfiguration, kDescInterface, 0, 0, 0, 0, 0, buffer, 16),
              kDfuBadParameter);
    EXPECT_EQ(UsbDeviceGetDescriptor(h, 3, kClassSpecific, 0, 0, 0, 0, 0, buffer, 16), kDfuBadParameter);
    EXPECT_EQ(UsbDeviceGetDescriptor(h, kLevelConfiguration, kClassSpecific, 1, 0, 0, 0, 0, buffer, 16),
              kDfuBadParameter);

    ASSERT_EQ(UsbDeviceOpenPipes(h), kDfuSuccess);
    uint8_t endpoint[7] = {};
    EXPECT_EQ(UsbDeviceGetEndpointDescriptor(h, 0, 0, 0, 1, endpoint), kDfuSuccess);
    // Byte 2 is the endpoint address. Its top bit marks the direction towards the host, so 0x81 is
    // IN endpoint 1.
    EXPECT_EQ(endpoint[2], 0x81);
    EXPECT_EQ(UsbDeviceGetEndpointDescriptor(h, 0, 0, 0, 2, endpoint), kDfuBadParameter);
    // The same request that failed before the pipes were open now succeeds. The extra descriptor
    // sits at the first endpoint, so the second one counts 0.
    EXPECT_EQ(UsbDeviceGetNbOfDescriptors(h, kLevelEndpoint, 0x25, 0, 0, 0, 0, &n), kDfuSuccess);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(UsbDeviceGetNbOfDescriptors(h, kLevelEndpoint, 0x25, 0, 0, 0, 1, &n), kDfuSuccess);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(UsbDeviceClose(h), kDfuSuccess);
}

TEST_F(SimDeviceTest, MovesBulkDataThroughThePipes) {
    auto device = plug(loopbackDescription());
    CUsbDevice* h = nullptr;
    ASSERT_EQ(UsbDeviceOpen(pathOf(device).c_str(), &h, nullptr), kDfuSuccess);
    uint8_t data[100];
    // Goes in as the number of bytes wanted and comes back as the number moved, so it has to be
    // set again before a read.
    uint32_t count = sizeof data;
    EXPECT_EQ(UsbDeviceWrite(h, 0, data, &count, 0), kDfuPipesNotOpen);
    EXPECT_EQ(UsbDevicePipeControl(h, 0, 1), kDfuPipesNotOpen);
    ASSERT_EQ(UsbDeviceOpenPipes(h), kDfuSuccess);
    // Open pipes belong to the current selection, so choosing another one is refused until they
    // are closed.
    EXPECT_EQ(UsbDeviceSelectConfiguration(h, 0, 1, 0), kDfuPipesOpen);
    EXPECT_EQ(UsbDeviceQueryWord(h, data), kDfuPipesOpen);

    // A step of 7 makes all 100 bytes different, so lost or swapped bytes show up.
    for (int i = 0; i < 100; ++i)
        data[i] = uint8_t(i * 7);
    // The refused write above left the count at 100.
    EXPECT_EQ(UsbDeviceWrite(h, 0, data, &count, 0), kDfuSuccess);
    // Larger than the data on purpose: the read succeeds with the 100 bytes that came and says so
    // in the count.
    uint8_t back[128] = {};
    count = sizeof back;
    EXPECT_EQ(UsbDeviceRead(h, 1, back, &count, 0), kDfuSuccess);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 100), std::vector<uint8_t>(data, data + 100));
    // Nothing more to read: the read times out.
    count = sizeof back;
    EXPECT_EQ(UsbDeviceRead(h, 1, back, &count, 10), kDfuPipeTransferTimedOut);
    // A pipe moves data in its own direction only.
    EXPECT_EQ(UsbDeviceRead(h, 0, back, &count, 10), kDfuPipeTransferNotStarted);
    // The interface has pipes 0 and 1, so 2 is out of range.
    EXPECT_EQ(UsbDeviceRead(h, 2, back, &count, 10), kDfuBadParameter);
    uint32_t zero = 0;
    EXPECT_EQ(UsbDeviceRead(h, 1, back, &zero, 10), kDfuBadParameter);
    EXPECT_EQ(UsbDevicePipeControl(h, 0, 1), kDfuSuccess);
    EXPECT_EQ(UsbDevicePipeControl(h, 0, 0), kDfuSuccess);

    EXPECT_EQ(UsbDeviceClosePipes(h), kDfuSuccess);
    // With the pipes closed the selection is accepted; alternate 2 after it does not exist.
    EXPECT_EQ(UsbDeviceSelectConfiguration(h, 0, 1, 1), kDfuSuccess);
    EXPECT_EQ(UsbDeviceSelectConfiguration(h, 0, 1, 2), kDfuBadParameter);
    EXPECT_EQ(UsbDeviceClose(h), kDfuSuccess);
}

TEST_F(SimDeviceTest, GivesTheLayersCodes) {
    dfusim::DeviceDescription denied = boardDescription();
    denied.location = {1, {2}};
    denied.accessDenied = true;
    dfusim::DeviceDescription unreadable = boardDescription();
    unreadable.location = {1, {3}};
    unreadable.deviceDescriptorUnreadable = true;
    auto board = plug();
    auto refusing = plug(denied);
    auto broken = plug(unreadable);

    CUsbDevice* h = nullptr;
    // A device that is not there and one that may not be opened give the same code.
    // UsbLastOpenAccessDenied() tells them apart, and it must be asked before the next open
    // changes it.
    EXPECT_EQ(UsbDeviceOpen("USB:9-9:0#{3FE809AB-FB91-4CB5-A643-69670D52366E}", &h, nullptr),
              kDfuCannotOpenDevice);
    EXPECT_FALSE(UsbLastOpenAccessDenied());
    EXPECT_EQ(UsbDeviceOpen("", &h, nullptr), kDfuBadParameter);
    EXPECT_EQ(UsbDeviceOpen(pathOf(refusing).c_str(), &h, nullptr), kDfuCannotOpenDevice);
    EXPECT_TRUE(UsbLastOpenAccessDenied());
    EXPECT_EQ(UsbDeviceOpen(pathOf(broken).c_str(), &h, nullptr), kDfuDescriptorsUnreadable);

    // Paths compare ignoring case.
    std::string lower = pathOf(board);
    // The cast is needed because tolower() is undefined for negative char values.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(UsbDeviceOpen(lower.c_str(), &h, nullptr), kDfuSuccess);
    // The refused open had set the flag; an open that succeeds leaves it cleared.
    EXPECT_FALSE(UsbLastOpenAccessDenied());

    // The string copy: index 0 leaves the text alone; a short buffer gets a cut, ended text.
    char text[8] = "keep";
    EXPECT_EQ(UsbDeviceGetStringDescriptor(h, 0, text, sizeof text), 0u);
    EXPECT_STREQ(text, "keep");
    // One byte longer than the size passed in. With a size of 5 the text is cut to four characters
    // and its ending zero, and the untouched last x shows that nothing is written past the size.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(UsbDeviceGetStringDescriptor(h, 2, small, 5), kDfuSuccess);
    EXPECT_STREQ(small, "Kest");
    EXPECT_EQ(small[5], 'x');
    EXPECT_EQ(UsbDeviceGetStringDescriptor(h, 99, text, sizeof text), kDfuStringDescriptorUnreadable);
    EXPECT_EQ(UsbDeviceGetStringDescriptor(h, 2, nullptr, 8), kDfuBadParameter);

    // A control request that moves fewer bytes than asked fails.
    board->addFault({dfusim::FaultKind::ShortIn, 3});
    // This is the DFU status request: request 3 to the interface, reading 6 bytes.
    UsbControlHeader status;
    status.function = kUsbClassInterfaceRequest;
    status.direction = 1;
    status.bRequest = 3;
    status.length = 6;
    uint8_t answer[6];
    EXPECT_EQ(UsbDeviceControlRequest(h, &status, answer), kDfuControlRequestFailed);
    EXPECT_EQ(UsbDeviceControlRequest(h, &status, answer), kDfuSuccess);
    EXPECT_EQ(UsbDeviceControlRequest(h, nullptr, answer), kDfuBadParameter);

    // Requests of the old driver that USB has no counterpart for.
    uint8_t word[2];
    EXPECT_EQ(UsbDeviceQueryWord(h, word), kDfuNoDeviceManager);
    // The pointer is checked first, so a null one gives a bad parameter even for a request that
    // cannot be served.
    EXPECT_EQ(UsbDeviceQueryWord(h, nullptr), kDfuBadParameter);
    EXPECT_EQ(UsbDeviceSendWord(h, 1), kDfuNoDeviceManager);
    EXPECT_EQ(UsbDeviceSendByte(h, 1), kDfuNoDeviceManager);
    EXPECT_EQ(UsbDeviceReset(h), kDfuSuccess);

    EXPECT_EQ(UsbDeviceClose(h), kDfuSuccess);
    // Closing a handle that is already closed counts as success, so callers may close twice.
    EXPECT_EQ(UsbDeviceClose(h), kDfuSuccess);
    uint8_t descriptor[18];
    // After the close the handle is no longer known, which gives a bad parameter and not the code
    // for a device that is not open.
    EXPECT_EQ(UsbDeviceGetDeviceDescriptor(h, descriptor), kDfuBadParameter);
    // The pipe calls report success for a closed handle, so their success does not prove that the
    // device is open.
    EXPECT_EQ(UsbDeviceClosePipes(h), kDfuSuccess);
    EXPECT_EQ(UsbDeviceOpenPipes(h), kDfuSuccess);
}

TEST_F(SimDeviceTest, AFailedSelectionLeavesTheDeviceClosedButListed) {
    auto device = plug();
    CUsbDevice* h = nullptr;
    ASSERT_EQ(UsbDeviceOpen(pathOf(device).c_str(), &h, nullptr), kDfuSuccess);
    m_sim->unplug(device);
    // The selection reads the descriptors again, which fails now that the device is gone.
    EXPECT_EQ(UsbDeviceSelectConfiguration(h, 0, 0, 1), kDfuDescriptorsUnreadable);
    uint8_t descriptor[18];
    // The handle is still known but its device is closed, hence this code. Once UsbDeviceClose()
    // has dropped the handle, the same call gives a bad parameter, so the close is still due after
    // a failed selection.
    EXPECT_EQ(UsbDeviceGetDeviceDescriptor(h, descriptor), kDfuDeviceNotOpen);
    EXPECT_EQ(UsbDeviceClose(h), kDfuSuccess);
    EXPECT_EQ(UsbDeviceGetDeviceDescriptor(h, descriptor), kDfuBadParameter);
}

TEST_F(SimDeviceTest, SetsTheUnplugEventWhenTheDeviceLeaves) {
    auto device = plug();
    std::vector<UsbHotplugEvent> heard;
    int listener = -1;
    // The listener keeps a reference to the local list, so it has to be removed before the list
    // goes out of scope.
    ASSERT_EQ(UsbAddHotplugListener([&heard](const UsbHotplugEvent& e) { heard.push_back(e); }, &listener),
              kDfuSuccess);
    CUsbDevice* h = nullptr;
    std::shared_ptr<UsbEvent> unplugged;
    // The third argument asks for an event that is set when the device leaves; the other tests
    // pass null and get none.
    ASSERT_EQ(UsbDeviceOpen(pathOf(device).c_str(), &h, &unplugged), kDfuSuccess);
    ASSERT_TRUE(unplugged);
    // A wait of zero only looks at the state without blocking.
    EXPECT_FALSE(unplugged->wait(std::chrono::milliseconds(0)));

    // The device leaves at its next request.
    device->addFault({dfusim::FaultKind::Unplug});
    uint8_t state = 0;
    UsbControlHeader getState;
    getState.function = kUsbClassInterfaceRequest;
    getState.direction = 1;
    getState.bRequest = 5;
    getState.length = 1;
    // The request that makes the device leave fails itself, with ENODEV from the system, before
    // the hotplug change is flushed.
    EXPECT_EQ(UsbDeviceControlRequest(h, &getState, &state), kDfuControlRequestFailed);
    EXPECT_EQ(usbLastSystemError(), ENODEV);
    m_sim->flushHotplug();
    // Returns as soon as the event is set; the five seconds only keep a missing event from
    // blocking the test.
    EXPECT_TRUE(unplugged->wait(std::chrono::seconds(5)));
    EXPECT_EQ(UsbDeviceControlRequest(h, &getState, &state), kDfuControlRequestFailed);
    // Removed before the list is read, so no further change can be added meanwhile.
    UsbRemoveHotplugListener(listener);
    // One departure is one notice, even though two requests failed. The arrival is not in the list
    // because the listener was added after it.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(heard[0].arrived);
    EXPECT_EQ(heard[0].entry.path, pathOf(device));

    std::vector<UsbInterfaceEntry> present;
    EXPECT_EQ(UsbListDfuInterfaces(&present), kDfuSuccess);
    EXPECT_TRUE(present.empty());
    // The handle outlives its device and still has to be closed.
    EXPECT_EQ(UsbDeviceClose(h), kDfuSuccess);
}

TEST_F(SimDeviceTest, OpensQueriesAndClosesFromTwoThreadsAtOnce) {
    dfusim::DeviceDescription second = boardDescription();
    second.location = {2, {4, 1}};
    const std::string paths[2] = {pathOf(plug()), pathOf(plug(second))};
    // Both threads count into this, hence atomic; it is checked after the joins.
    std::atomic<int> failures{0};
    auto work = [&](const std::string& path) {
        for (int i = 0; i < 200; ++i) {
            CUsbDevice* h = nullptr;
            int alternates = 0;
            char name[64];
            // The chain stops at the first call that fails, so such a round skips its close and
            // leaves the path open, and later opens of that path can then fail too. A high count
            // may come from a single failure.
            if (UsbDeviceOpen(path.c_str(), &h, nullptr) != kDfuSuccess ||
                UsbDeviceGetNbOfAlternates(h, 0, 0, &alternates) != kDfuSuccess || alternates != 2 ||
                UsbDeviceGetStringDescriptor(h, 4, name, sizeof name) != kDfuSuccess ||
                UsbDeviceClose(h) != kDfuSuccess)
                ++failures;
        }
    };
    // Each thread keeps to its own path, since a path can be open only once at a time.
    std::thread a(work, paths[0]);
    std::thread b(work, paths[1]);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);

    // The old driver opened without sharing: one open of a path at a time.
    CUsbDevice* first = nullptr;
    CUsbDevice* again = nullptr;
    ASSERT_EQ(UsbDeviceOpen(paths[0].c_str(), &first, nullptr), kDfuSuccess);
    // The refused open leaves the handle null, and closing the first one makes the path available
    // again.
    EXPECT_EQ(UsbDeviceOpen(paths[0].c_str(), &again, nullptr), kDfuCannotOpenDevice);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(UsbDeviceClose(first), kDfuSuccess);
    EXPECT_EQ(UsbDeviceOpen(paths[0].c_str(), &again, nullptr), kDfuSuccess);
    EXPECT_EQ(UsbDeviceClose(again), kDfuSuccess);
}

TEST(UsbDeviceLayer, EveryFunctionSaysSoWithoutAManager) {
    // The manager is global, so it is put back at the end. The checks in between are EXPECT, not
    // ASSERT, because leaving early would skip that and leave later tests without a manager.
    CUsbDevicesManager* manager = theUsbDeviceModule.m_pManager;
    theUsbDeviceModule.m_pManager = nullptr;
    CUsbDevice* h = nullptr;
    uint8_t b[32] = {};
    uint32_t count = 1;
    int n = 0;
    char text[8];
    // Some arguments are bad on purpose, such as the null header of ControlRequest, which gives a
    // bad parameter when a manager is there. The missing manager must therefore be noticed before
    // the arguments are checked.
    const std::vector<std::pair<const char*, std::function<DfuResult()>>> calls = {
        {"Open", [&] { return UsbDeviceOpen("USB:1-1:0#x", &h, nullptr); }},
        {"Close", [&] { return UsbDeviceClose(h); }},
        {"ClosePipes", [&] { return UsbDeviceClosePipes(h); }},
        {"OpenPipes", [&] { return UsbDeviceOpenPipes(h); }},
        {"ControlRequest", [&] { return UsbDeviceControlRequest(h, nullptr, b); }},
        {"PipeControl", [&] { return UsbDevicePipeControl(h, 0, 1); }},
        {"GetConfigurationDescriptor", [&] { return UsbDeviceGetConfigurationDescriptor(h, 0, b); }},
        {"GetDescriptor", [&] { return UsbDeviceGetDescriptor(h, 0, 0x24, 0, 0, 0, 0, 0, b, 32); }},
        {"GetDeviceDescriptor", [&] { return UsbDeviceGetDeviceDescriptor(h, b); }},
        {"GetEndpointDescriptor", [&] { return UsbDeviceGetEndpointDescriptor(h, 0, 0, 0, 0, b); }},
        {"GetInterfaceDescriptor", [&] { return UsbDeviceGetInterfaceDescriptor(h, 0, 0, 0, b); }},
        {"QueryWord", [&] { return UsbDeviceQueryWord(h, b); }},
        {"GetNbOfAlternates", [&] { return UsbDeviceGetNbOfAlternates(h, 0, 0, &n); }},
        {"GetNbOfConfigurations", [&] { return UsbDeviceGetNbOfConfigurations(h, &n); }},
        {"GetNbOfDescriptors", [&] { return UsbDeviceGetNbOfDescriptors(h, 0, 0x24, 0, 0, 0, 0, &n); }},
        {"GetNbOfEndpoints", [&] { return UsbDeviceGetNbOfEndpoints(h, 0, 0, 0, &n); }},
        {"GetNbOfInterfaces", [&] { return UsbDeviceGetNbOfInterfaces(h, 0, &n); }},
        {"GetStringDescriptor", [&] { return UsbDeviceGetStringDescriptor(h, 1, text, 8); }},
        {"Read", [&] { return UsbDeviceRead(h, 0, b, &count, 0); }},
        {"Write", [&] { return UsbDeviceWrite(h, 0, b, &count, 0); }},
        {"Reset", [&] { return UsbDeviceReset(h); }},
        {"SelectConfiguration", [&] { return UsbDeviceSelectConfiguration(h, 0, 0, 0); }},
        {"SetDefaultTimeout", [&] { return UsbDeviceSetDefaultTimeout(h, 10); }},
        {"SendWord", [&] { return UsbDeviceSendWord(h, 1); }},
        {"SendByte", [&] { return UsbDeviceSendByte(h, 1); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), kDfuNoDeviceManager) << name;
    theUsbDeviceModule.m_pManager = manager;
}

TEST(UsbText, ConvertsStringDescriptorsAndCutsOnCharacterBoundaries) {
    // "Aé€😀" and an unpaired surrogate.
    const uint8_t utf16[] = {'A', 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8};
    EXPECT_EQ(utf16leToUtf8(utf16, sizeof utf16), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD");
    const std::string text = "A\xC3\xA9\xE2\x82\xAC";
    // The text is 1 + 2 + 3 = 6 bytes long and the size is a limit in bytes. At 2 the second
    // character would be split, so only A is left; at 5 the third is dropped whole; at 9 the text
    // is returned unchanged.
    const std::pair<size_t, const char*> cuts[] = {{0, ""},
                                                   {1, "A"},
                                                   {2, "A"},
                                                   {3, "A\xC3\xA9"},
                                                   {5, "A\xC3\xA9"},
                                                   {6, "A\xC3\xA9\xE2\x82\xAC"},
                                                   {9, "A\xC3\xA9\xE2\x82\xAC"}};
    for (const auto& [size, expected] : cuts)
        EXPECT_EQ(utf8Prefix(text, size), expected) << size;
}

} // namespace

namespace {

TEST(UsbDeviceLayer, ChoosesTheSimulatorNamedByTheEnvironment) {
    TempDir folder;
    const std::string file = folder.path() + "/boards.ini";
    // Two devices: the first with two alternates and no class given, the second with Class=B,
    // which is expected to come up as a run-time device.
    writeWholeFile(file, "[Device1]\n"
                         "Product=Simulated board\n"
                         "TransferSize=1024\n"
                         "Alternate0=@Main Memory /0x08000000/04*016Kg,01*064Kg,07*128Kg\n"
                         "Alternate1=@Option Bytes  /0x1FFFF800/01*016 e\n"
                         "[Device2]\n"
                         "Class=B\n"
                         "Alternate0=@Main Memory /0x08000000/04*016Kg\n");
    // The variable is set just around the choice and removed right after it, so that later code in
    // this process does not pick the simulator by accident.
    setenv("KESTRION_DFUSIM", file.c_str(), 1);
    const std::shared_ptr<UsbDriver> driver = chooseUsbDriver();
    unsetenv("KESTRION_DFUSIM");
    // The cast gives null for a driver of another kind, so this shows that the simulator was
    // chosen.
    ASSERT_NE(std::dynamic_pointer_cast<dfusim::SimDriver>(driver), nullptr);
    const auto entries = driver->enumerate();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].description, "Simulated board");
    EXPECT_EQ(entries[0].interfaceClass, DfuInterfaceClass::DfuMode);
    EXPECT_EQ(entries[1].interfaceClass, DfuInterfaceClass::RunTime);

    // This driver stays in the global manager after the test.
    theUsbDeviceModule.m_pManager->SetDriver(driver);
    CUsbDevice* h = nullptr;
    ASSERT_EQ(UsbDeviceOpen(entries[0].path.c_str(), &h, nullptr), kDfuSuccess);
    char text[64];
    // String 5 is the name of the second alternate and must come back exactly as in the file, with
    // both spaces before the slash.
    EXPECT_EQ(UsbDeviceGetStringDescriptor(h, 5, text, sizeof text), kDfuSuccess);
    EXPECT_STREQ(text, "@Option Bytes  /0x1FFFF800/01*016 e");
    EXPECT_EQ(UsbDeviceClose(h), kDfuSuccess);
}

} // namespace
