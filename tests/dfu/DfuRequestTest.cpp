// The DFU class requests as they reach the simulated device, the handle rules of the requests
// that end a device, and the DFU descriptor.
#include "DfuRequests.h"
#include "DfuSimFixture.h"

#include <cerrno>
#include <tuple>

namespace {

// Holds the five setup fields of one control request, without its payload, so a whole log can be
// compared with a literal table. Payloads are compared separately.
struct RequestSetup {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

// Keeps the order of the log, so a comparison also checks the order in which requests arrived.
std::vector<RequestSetup> setupsOf(const std::vector<dfusim::LogEntry>& log) {
    std::vector<RequestSetup> setups;
    for (const auto& e : log)
        setups.push_back({e.requestType, e.request, e.value, e.index, e.length});
    return setups;
}

// EXPECT_EQ on two vectors of setups compares them element by element through this operator.
bool operator==(const RequestSetup& a, const RequestSetup& b) {
    return a.requestType == b.requestType && a.request == b.request && a.value == b.value &&
           a.index == b.index && a.length == b.length;
}

// Prints a readable setup when a comparison fails. The int casts matter because a uint8_t would be
// streamed as a character; {0xA1, 5, 0, 0, 1} prints as {161,5,0,0,1}.
std::ostream& operator<<(std::ostream& out, const RequestSetup& s) {
    return out << "{" << int(s.requestType) << "," << int(s.request) << "," << s.value << "," << s.index
               << "," << s.length << "}";
}

// Builds a five-byte command: the code, then the address with its lowest byte first. Address
// 0x08000000 gives code, 00, 00, 00, 08.
std::vector<uint8_t> command(uint8_t code, uint32_t address) {
    return {code, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(address >> 24)};
}

// The calls below run in the same order as the expected table further down. Adding, removing or
// moving a request means changing that table and the two log positions checked after it.
TEST_F(SimDeviceTest, EncodesEveryRequest) {
    auto device = plug();
    CUsbDevice* h = nullptr;
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    std::vector<uint8_t> setAddress = command(dfusim::kCmdSetAddress, 0x08000000);
    std::vector<uint8_t> block(16, 0x5A);
    DfuStatus status;
    uint8_t state = 0;
    uint8_t upload[16] = {};

    EXPECT_EQ(DfuGetState(&h, &state), kDfuSuccess);
    EXPECT_EQ(state, kDfuStateIdle);
    // Commands travel as a download with block number 0, while memory data starts at block 2.
    EXPECT_EQ(DfuDnload(&h, setAddress.data(), 5, 0), kDfuSuccess);
    EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
    EXPECT_EQ(status.bState, kDfuStateDownloadBusy);
    EXPECT_EQ(dfuPollTimeout(status), 1u);
    // The first status request after a download reports busy with the poll time, and the second
    // finds the work done.
    EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
    EXPECT_EQ(status.bState, kDfuStateDownloadIdle);
    EXPECT_EQ(DfuDnload(&h, block.data(), 16, 2), kDfuSuccess);
    EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
    EXPECT_EQ(dfuPollTimeout(status), 20u);
    EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
    // Takes the device from download-idle back to idle, a state in which it accepts an upload.
    EXPECT_EQ(DfuAbort(&h), kDfuSuccess);
    // Block 2 is the one just written, so the upload must return the same 16 bytes from the
    // address set above.
    EXPECT_EQ(DfuUpload(&h, upload, 16, 2), kDfuSuccess);
    EXPECT_EQ(std::vector<uint8_t>(upload, upload + 16), block);
    EXPECT_EQ(DfuAbort(&h), kDfuSuccess);
    // A request the device refuses leaves it in dfuERROR, which CLRSTATUS clears.
    EXPECT_EQ(DfuClrStatus(&h), kDfuControlRequestFailed);
    EXPECT_EQ(DfuGetState(&h, &state), kDfuSuccess);
    EXPECT_EQ(state, kDfuStateError);
    EXPECT_EQ(DfuClrStatus(&h), kDfuSuccess);
    EXPECT_EQ(DfuClose(&h), kDfuSuccess);
    EXPECT_NE(h, nullptr); // DfuClose leaves the caller's variable

    // One entry per request in call order, with block numbers in the value field: 2 for the data
    // download and for the upload. The refused CLRSTATUS is logged too, so request 4 appears
    // twice, around the GETSTATE. DfuClose adds no entry.
    const std::vector<RequestSetup> expected = {
        {0xA1, 5, 0, 0, 1}, {0x21, 1, 0, 0, 5}, {0xA1, 3, 0, 0, 6}, {0xA1, 3, 0, 0, 6},  {0x21, 1, 2, 0, 16},
        {0xA1, 3, 0, 0, 6}, {0xA1, 3, 0, 0, 6}, {0x21, 6, 0, 0, 0}, {0xA1, 2, 2, 0, 16}, {0x21, 6, 0, 0, 0},
        {0x21, 4, 0, 0, 0}, {0xA1, 5, 0, 0, 1}, {0x21, 4, 0, 0, 0},
    };
    const auto log = device->log();
    EXPECT_EQ(setupsOf(log), expected);
    // Entry 1 is the address command and entry 4 the data block, counting from 0 after the opening
    // GETSTATE.
    EXPECT_EQ(log.at(1).data, setAddress);
    EXPECT_EQ(log.at(4).data, block);
}

TEST_F(SimDeviceTest, DetachNamesTheInterfaceAndEndsTheHandle) {
    dfusim::DeviceDescription runTime = boardDescription();
    runTime.runTime = true;
    runTime.loopback = true; // the DFU interface is number 1
    auto device = plug(runTime);
    EXPECT_EQ(device->interfaces().at(0).interfaceClass, DfuInterfaceClass::RunTime);
    CUsbDevice* h = nullptr;
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    // The argument 0x101 must not show up as the index: the logged request carries interface 1,
    // and 5000 as its value.
    EXPECT_EQ(DfuDetach(&h, 0x101), kDfuSuccess);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(setupsOf(device->log()), (std::vector<RequestSetup>{{0x21, 0, 5000, 1, 0}}));
    // Detaching set the variable to null, so a later request through it is refused as a bad
    // parameter.
    EXPECT_EQ(DfuAbort(&h), kDfuBadParameter);
}

TEST_F(SimDeviceTest, ManifestationStatesEndTheHandle) {
    for (uint8_t manifestation : {kDfuStateManifest, kDfuStateManifestWaitReset}) {
        auto device = plug();
        // Replaces the state in one GETSTATUS reply (request 3) with the manifestation state, so
        // no real download is needed to reach it.
        device->addFault({dfusim::FaultKind::UnexpectedState, 3, -1, 0, 1, 0, manifestation});
        CUsbDevice* h = nullptr;
        ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
        DfuStatus status;
        EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
        EXPECT_EQ(status.bState, manifestation);
        // Unlike DfuClose, a status reply with a manifestation state clears the caller's variable.
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(DfuClrStatus(&h), kDfuBadParameter);
        // The device itself was closed: its path opens again.
        ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
        EXPECT_EQ(DfuClose(&h), kDfuSuccess);
        // The next pass plugs a board with the same description, so this one has to leave first.
        m_sim->unplug(device);
    }
}

// Covers a null buffer, a null result pointer and a null handle address. The empty log at the end
// shows that the refusals happen before anything is sent.
TEST_F(SimDeviceTest, NullArgumentsAreRefused) {
    auto device = plug();
    CUsbDevice* h = nullptr;
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    DfuStatus status;
    uint8_t byte = 0;
    // A null buffer is refused even with length 0, so a caller sending an empty download still has
    // to pass a valid pointer.
    EXPECT_EQ(DfuDnload(&h, nullptr, 0, 0), kDfuBadParameter);
    EXPECT_EQ(DfuUpload(&h, nullptr, 1, 2), kDfuBadParameter);
    EXPECT_EQ(DfuGetStatus(&h, nullptr), kDfuBadParameter);
    EXPECT_EQ(DfuGetState(&h, nullptr), kDfuBadParameter);
    EXPECT_EQ(DfuGetStatus(nullptr, &status), kDfuBadParameter);
    EXPECT_EQ(DfuGetState(nullptr, &byte), kDfuBadParameter);
    EXPECT_EQ(DfuAbort(nullptr), kDfuBadParameter);
    EXPECT_EQ(DfuClose(&h), kDfuSuccess);
    EXPECT_TRUE(device->log().empty());
}

TEST_F(SimDeviceTest, AFailedUploadGivesTheSystemsReason) {
    auto device = plug();
    CUsbDevice* h = nullptr;
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    uint8_t buffer[16];
    // Block 1 is no block: the device stalls it (a broken pipe to the system).
    EXPECT_EQ(DfuUpload(&h, buffer, 16, 1), DfuResult(EPIPE));
    // Not open any more: no request reaches the system, the layer's code stands.
    ASSERT_EQ(DfuClose(&h), kDfuSuccess);
    EXPECT_EQ(DfuUpload(&h, buffer, 16, 2), kDfuBadParameter);
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    // The device drops off the bus when the UPLOAD request (2) arrives, so the failure comes
    // during the transfer and not at opening.
    device->addFault({dfusim::FaultKind::Unplug, 2});
    EXPECT_EQ(DfuUpload(&h, buffer, 16, 2), DfuResult(ENODEV));
    EXPECT_EQ(DfuClose(&h), kDfuSuccess);
}

// The number starts at -1, which no interface can have, so a lookup that fills in nothing is not
// mistaken for interface 0.
struct DfuInterface {
    DfuResult result = 0;
    int number = -1;
    int alternates = 0;
    DfuFunctionalDescriptor functional;
};

// Opens the path, reads the descriptor and closes again. The lookup's result is returned and not
// checked here, because one caller expects it to fail.
DfuInterface dfuInterfaceOf(const std::string& path) {
    DfuInterface found;
    CUsbDevice* h = nullptr;
    EXPECT_EQ(DfuOpen(path.c_str(), &h), kDfuSuccess);
    found.result = DfuGetDfuDescriptor(&h, &found.number, &found.alternates, &found.functional);
    EXPECT_EQ(DfuClose(&h), kDfuSuccess);
    return found;
}

TEST_F(SimDeviceTest, ReadsTheDfuDescriptorOfTheLastInterface) {
    for (bool loopback : {false, true}) {
        dfusim::DeviceDescription desc = boardDescription();
        // The loopback interface moves the DFU interface from number 0 to number 1, so the lookup
        // cannot pass by assuming 0.
        desc.loopback = loopback;
        desc.classDescriptors = loopback;
        desc.transferSize = 1024;
        desc.bcdDfuVersion = 0x011A;
        auto device = plug(desc);
        const DfuInterface found = dfuInterfaceOf(pathOf(device));
        EXPECT_EQ(found.result, kDfuSuccess);
        EXPECT_EQ(found.number, loopback ? 1 : 0);
        // One alternate setting for each of the two memories in boardDescription.
        EXPECT_EQ(found.alternates, 2);
        EXPECT_EQ(found.functional.bDescriptorType, 0x21);
        // 0x0B is binary 1011: download, upload and will-detach are set, manifestation-tolerant
        // (bit 2) is not.
        EXPECT_EQ(found.functional.bmAttributes, 0x0B);
        EXPECT_EQ(int(found.functional.wTransferSize), 1024);
        EXPECT_EQ(int(found.functional.bcdDFUVersion), 0x011A);
        m_sim->unplug(device);
    }
    dfusim::DeviceDescription bare = boardDescription();
    bare.functionalDescriptor = false;
    EXPECT_EQ(dfuInterfaceOf(pathOf(plug(bare))).result, kDfuDescriptorNotFound);
}

// The simulated device itself: the flash rules the upgrade relies on.
TEST_F(SimDeviceTest, SimulatedFlashErasesProgramsAndRefuses) {
    auto device = plug();
    CUsbDevice* h = nullptr;
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    DfuStatus status;
    // Sends one download, polls it to its end and returns the error status, or 0 when there was
    // none. After an error it clears the status, so the next call starts from a usable state. It
    // allows for a single busy reply; longer busy periods are polled by hand below.
    auto run = [&](std::vector<uint8_t> data, uint16_t blockNumber) {
        EXPECT_EQ(DfuDnload(&h, data.data(), uint16_t(data.size()), blockNumber), kDfuSuccess);
        EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
        if (status.bState == kDfuStateDownloadBusy) {
            EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
        }
        const uint8_t result = status.bState == kDfuStateError ? status.bStatus : 0;
        if (status.bState == kDfuStateError) {
            EXPECT_EQ(DfuClrStatus(&h), kDfuSuccess);
        }
        return result;
    };
    // Puts non-erased bytes straight into the flash, so that the erase has something to remove.
    ASSERT_TRUE(device->writeFlash(0x08004000, {0x00, 0x0F}));
    // The address lies one byte inside a sector. The first four sectors are 16 KB (0x4000), so the
    // second starts at 0x08004000 and is erased from its start.
    EXPECT_EQ(run(command(dfusim::kCmdErase, 0x08004001), 0), dfusim::OK);
    std::vector<uint8_t> flash;
    ASSERT_TRUE(device->readFlash(0x08004000, 2, flash));
    EXPECT_EQ(flash, (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(run(command(dfusim::kCmdSetAddress, 0x08004000), 0), dfusim::OK);
    EXPECT_EQ(run({0x12, 0x34}, 2), dfusim::OK);
    // Programming only clears bits: writing over data that is not erased fails to verify.
    EXPECT_EQ(run({0xFF, 0xFF}, 2), dfusim::errVERIFY);
    // The option bytes are a listed memory, but their sector letter e does not include erasing,
    // hence errERASE. 0x20000000 in the next call belongs to no listed memory, hence errADDRESS.
    EXPECT_EQ(run(command(dfusim::kCmdErase, 0x1FFFF800), 0), dfusim::errERASE);
    EXPECT_EQ(run(command(dfusim::kCmdErase, 0x20000000), 0), dfusim::errADDRESS);
    // The main memory is 4*16 + 64 + 7*128 = 1024 KB, so its last byte is 0x080FFFFF. Setting that
    // address is valid; writing two bytes there is not.
    EXPECT_EQ(run(command(dfusim::kCmdSetAddress, 0x080FFFFF), 0), dfusim::OK);
    EXPECT_EQ(run({0x00, 0x00}, 2), dfusim::errADDRESS); // runs past the end of the flash
    // The byte that would still have fitted stays erased: a block crossing the end is refused
    // whole.
    ASSERT_TRUE(device->readFlash(0x080FFFFF, 1, flash));
    EXPECT_EQ(flash, (std::vector<uint8_t>{0xFF}));

    // A device busy after a block stays busy as long as it says, and in dfuERROR after block 3.
    EXPECT_EQ(run(command(dfusim::kCmdSetAddress, 0x08010000), 0), dfusim::OK);
    // Added after the address command has finished, because its own status requests would
    // otherwise use up the two busy replies.
    device->addFault({dfusim::FaultKind::Busy, 3, -1, 0, 2, 0, 0, 5});
    device->addFault({dfusim::FaultKind::ErrorAfterBlock, -1, 3, 0, 1, dfusim::errWRITE});
    uint8_t one = 0x01;
    EXPECT_EQ(DfuDnload(&h, &one, 1, 2), kDfuSuccess);
    // Two replies come from the fault with a poll time of 5, and the third reports download-idle
    // with 0.
    for (uint8_t expected : {kDfuStateDownloadBusy, kDfuStateDownloadBusy, kDfuStateDownloadIdle}) {
        EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
        EXPECT_EQ(status.bState, expected);
        EXPECT_EQ(dfuPollTimeout(status), expected == kDfuStateDownloadBusy ? 5u : 0u);
    }
    EXPECT_EQ(run({0x01}, 3), dfusim::errWRITE);

    // Read unprotect erases everything, then the device leaves the bus.
    std::vector<uint8_t> unprotect = command(dfusim::kCmdReadUnprotect, 0);
    EXPECT_EQ(DfuDnload(&h, unprotect.data(), 5, 0), kDfuSuccess);
    // The command takes effect on this status request, which is still answered; the next one fails
    // because the device has gone.
    EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
    EXPECT_FALSE(device->plugged());
    EXPECT_EQ(DfuGetStatus(&h, &status), kDfuControlRequestFailed);
    // The test's pointer keeps the simulated device alive after it left the bus. These two bytes
    // last held 0x12 and 0x34, so 0xFF shows that the erase reached them.
    ASSERT_TRUE(device->readFlash(0x08004000, 2, flash));
    EXPECT_EQ(flash, (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(DfuClose(&h), kDfuSuccess);
}

// At real timing the device paces the host: every request waits out the busy time, and the
// answers are those of the instant device.
TEST_F(SimDeviceTest, SimulatedDeviceWorksAtRealTiming) {
    dfusim::DeviceDescription desc = boardDescription();
    desc.timeScale = 1;
    desc.eraseMs = 30;
    desc.programMs = 5;
    auto device = plug(desc);
    CUsbDevice* h = nullptr;
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    DfuStatus status;
    std::vector<uint8_t> erase = command(dfusim::kCmdErase, 0x08000000);
    std::vector<uint8_t> setAddress = command(dfusim::kCmdSetAddress, 0x08000000);
    std::vector<uint8_t> data(2048, 0xA5);
    // The erase comes first because programming can only clear bits. The last number in each tuple
    // is the poll time expected in the first status reply: eraseMs, 1 for the address command,
    // then programMs.
    for (auto [bytes, block, busy] : {std::tuple{&erase, 0, 30u}, {&setAddress, 0, 1u}, {&data, 2, 5u}}) {
        ASSERT_EQ(DfuDnload(&h, bytes->data(), uint16_t(bytes->size()), uint16_t(block)), kDfuSuccess);
        ASSERT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
        EXPECT_EQ(status.bState, kDfuStateDownloadBusy);
        EXPECT_EQ(dfuPollTimeout(status), busy);
        // Sent without sleeping: the device itself holds the answer back until the busy time is
        // over, so this reply is already download-idle.
        ASSERT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
        EXPECT_EQ(status.bState, kDfuStateDownloadIdle);
    }
    std::vector<uint8_t> flash;
    ASSERT_TRUE(device->readFlash(0x08000000, 2048, flash));
    EXPECT_EQ(flash, data);
    EXPECT_EQ(DfuClose(&h), kDfuSuccess);
}

TEST_F(SimDeviceTest, SimulatedFaultsAreCounted) {
    auto device = plug();
    // The second GETSTATE stalls, twice; CLRSTATUS once keeps the error.
    device->addFault({dfusim::FaultKind::Stall, 5, -1, 1, 2});
    device->addFault({dfusim::FaultKind::ClrStatusKeepsError});
    // Applies to GETSTATUS (3), so it stays pending through the GETSTATE and CLRSTATUS calls until
    // the one status request at the end.
    device->addFault({dfusim::FaultKind::StatusInOtherState, 3, -1, 0, 1, dfusim::errTARGET});
    CUsbDevice* h = nullptr;
    ASSERT_EQ(DfuOpen(pathOf(device).c_str(), &h), kDfuSuccess);
    uint8_t state = 0;
    EXPECT_EQ(DfuGetState(&h, &state), kDfuSuccess);
    EXPECT_EQ(DfuGetState(&h, &state), kDfuControlRequestFailed);
    EXPECT_EQ(DfuGetState(&h, &state), kDfuControlRequestFailed);
    EXPECT_EQ(DfuGetState(&h, &state), kDfuSuccess);
    // The stalls left the device in its error state, as a refused request does.
    EXPECT_EQ(state, kDfuStateError);
    // The request itself succeeds although the error remains, so its return code alone does not
    // prove that the device recovered.
    EXPECT_EQ(DfuClrStatus(&h), kDfuSuccess);
    EXPECT_EQ(DfuGetState(&h, &state), kDfuSuccess);
    EXPECT_EQ(state, kDfuStateError);
    EXPECT_EQ(DfuClrStatus(&h), kDfuSuccess);
    DfuStatus status;
    EXPECT_EQ(DfuGetStatus(&h, &status), kDfuSuccess);
    // The reply pairs an error status with the idle state, so the two fields have to be checked
    // separately.
    EXPECT_EQ(status.bStatus, dfusim::errTARGET);
    EXPECT_EQ(status.bState, kDfuStateIdle);
    EXPECT_EQ(DfuClose(&h), kDfuSuccess);
}

} // namespace
