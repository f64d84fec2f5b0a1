// Erase and download operations through the whole stack (operation API, requests, device layer)
// against the simulated DFU device.
#include "CDFUThread.h"
#include "DfuFiles.h"
#include "DfuOperations.h"
#include "DfuSimFixture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kBase = 0x08000000;
// A small transfer size lets a handful of bytes span several blocks: 128 bytes make exactly two,
// 192 make three.
constexpr uint16_t kSmallTransfer = 64;

dfusim::DeviceDescription smallBlocks() {
    dfusim::DeviceDescription desc = boardDescription();
    desc.transferSize = kSmallTransfer;
    return desc;
}

// Neighbouring bytes differ by 7 modulo 256, so a block of this data is never all 0xFF and can't
// be taken for a blank one. The seed sets the starting byte, which keeps separate elements
// distinguishable.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// Holds one current image per test and builds operation records around it. Call image() before
// record(), because record() copies the m_image pointer as it stands at that moment.
class DfuOperationTest : public SimDeviceTest {
protected:
    // The image goes first, while the base fixture is still set up.
    void TearDown() override {
        if (m_image)
            DfuImageDestroy(&m_image);
        SimDeviceTest::TearDown();
    }

    // Replaces the current image, so a pointer or record obtained from an earlier call must not be
    // used afterwards. The fixture keeps ownership of the result and destroys it in TearDown. An
    // element may have no bytes, which is how the erase tests give plain addresses.
    CImage* image(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& elements) {
        if (m_image)
            DfuImageDestroy(&m_image);
        EXPECT_EQ(DfuImageCreate(&m_image, 0), kDfuSuccess);
        for (const auto& [address, bytes] : elements)
            DfuImageObject(m_image)->appendElement(address, std::vector<uint8_t>(bytes));
        return m_image;
    }

    DfuOperationRecord record(const std::shared_ptr<dfusim::SimDevice>& device, uint32_t operation,
                              bool skipBlank = false) {
        DfuOperationRecord r;
        r.operation = operation;
        r.skipBlank = skipBlank;
        r.image = m_image;
        // At most size - 1 characters are copied, so the last byte of path stays as the record was
        // constructed.
        std::strncpy(r.path, pathOf(device).c_str(), sizeof r.path - 1);
        return r;
    }

    // Runs the worker's steps on this thread, collecting every distinct percent it publishes.
    DfuOperationRecord stepThrough(DfuOperationRecord r, std::vector<int>& percents) {
        // Overriding SetStatus catches each value as it is published, where polling from outside
        // could miss short-lived ones. Calls made while the base constructor runs don't reach this
        // override, so the list starts with the first status published after construction.
        struct Recording : CDownloadThread {
            using CDownloadThread::CDownloadThread;
            void SetStatus(DfuOperationRecord& record) override {
                // Only consecutive repeats are dropped, so a percent that went backwards would
                // still show up in the list.
                if (percents.empty() || percents.back() != record.percent)
                    percents.push_back(record.percent);
                CDownloadThread::SetStatus(record);
            }
            std::vector<int> percents;
        } thread(r);
        EXPECT_EQ(r.errorCode, kDfuSuccess);
        while (thread.RunStep()) {
        }
        DfuOperationRecord now;
        // The status is read before Stop, so the caller sees what the steps themselves left
        // behind.
        thread.GetStatus(&now);
        thread.Stop(nullptr);
        percents = thread.percents;
        return now;
    }

    // Launches the operation, polls it until it has ended and stops it.
    DfuOperationRecord runToEnd(DfuOperationRecord r) {
        CDownloadThread* operation = nullptr;
        EXPECT_EQ(DfuLaunchOperation(&r, &operation), kDfuSuccess);
        if (!operation)
            return r;
        DfuOperationRecord now;
        // Bounded only so that a broken operation fails the test instead of hanging it.
        for (int i = 0; i < 20000; ++i) {
            EXPECT_EQ(DfuGetOperationStatus(operation, &now), kDfuSuccess);
            if (now.percent == 100 || now.errorCode != kDfuSuccess)
                break;
            std::this_thread::sleep_for(1ms);
        }
        // Percent 100 can be visible before the worker has returned. Stopping in that gap would
        // count as stopping a running operation and could add an ABORT to the log that the request
        // sequence tests compare.
        std::this_thread::sleep_for(5ms); // let the worker return from its last step
        EXPECT_EQ(DfuStopOperation(operation, &now), kDfuSuccess);
        return now;
    }

    // A download on a device that stays busy, once the worker waits between its polls; null when
    // it never got there.
    CDownloadThread* launchOnABusyDevice(const std::shared_ptr<dfusim::SimDevice>& device) {
        image({{kBase, pattern(kSmallTransfer, 1)}});
        // The last value is the poll time-out the device reports. 200 ms leaves a wide window in
        // which the worker is waiting and the caller can stop it.
        device->addFault({dfusim::FaultKind::Busy, kDfuGetStatus, -1, 0, -1, 0, 0, 200});
        DfuOperationRecord r = record(device, kDfuOperationDownload);
        CDownloadThread* operation = nullptr;
        EXPECT_EQ(DfuLaunchOperation(&r, &operation), kDfuSuccess);
        DfuOperationRecord now;
        // A failed launch leaves operation null, which skips the loop; the untouched status then
        // makes the function return null.
        for (int i = 0; operation && i < 5000 && now.lastStatus.bState != kDfuStateDownloadBusy; ++i) {
            std::this_thread::sleep_for(1ms);
            DfuGetOperationStatus(operation, &now);
        }
        return now.lastStatus.bState == kDfuStateDownloadBusy ? operation : nullptr;
    }

    CImage* m_image = nullptr;
};

// Block 0 carries commands such as erase and set address, while image data starts at block 2. A
// list of 0, 2, 3 therefore means one command followed by two data blocks.
std::vector<uint16_t> dnloadBlocks(const std::vector<dfusim::LogEntry>& log) {
    std::vector<uint16_t> blocks;
    for (const auto& e : log)
        if (e.request == kDfuDnload)
            blocks.push_back(e.value);
    return blocks;
}

// The values are the DFU request codes: 1 is DNLOAD, 3 GETSTATUS, 5 GETSTATE and 6 ABORT.
std::vector<uint8_t> requestsOf(const std::vector<dfusim::LogEntry>& log) {
    std::vector<uint8_t> requests;
    for (const auto& e : log)
        requests.push_back(e.request);
    return requests;
}

TEST_F(DfuOperationTest, PublishesPercentsOfAnElementOfTwoBlocks) {
    auto device = plug(smallBlocks());
    image({{kBase, pattern(2 * kSmallTransfer, 1)}});
    std::vector<int> percents;
    const DfuOperationRecord end = stepThrough(record(device, kDfuOperationDownload), percents);
    EXPECT_EQ(end.errorCode, kDfuSuccess);
    // One of two blocks done reads 49 rather than 50, and 100 appears only at the end.
    EXPECT_EQ(percents, (std::vector<int>{0, 49, 100}));
    EXPECT_EQ(dnloadBlocks(device->log()), (std::vector<uint16_t>{0, 2, 3}));
}

TEST_F(DfuOperationTest, SkipsABlankBlockButCountsIt) {
    auto device = plug(smallBlocks());
    std::vector<uint8_t> bytes = pattern(3 * kSmallTransfer, 3);
    // Bytes 64 to 127, the whole second block, become 0xFF. A partly blank block would not do, as
    // the skip concerns whole blocks.
    std::fill(bytes.begin() + kSmallTransfer, bytes.begin() + 2 * kSmallTransfer, 0xFF);
    image({{kBase, bytes}});
    std::vector<int> percents;
    const DfuOperationRecord end = stepThrough(record(device, kDfuOperationDownload, true), percents);
    EXPECT_EQ(end.errorCode, kDfuSuccess);
    // The skipped block keeps its number: the third block goes out as 4, not 3. The device derives
    // the address from the block number, so closing the gap would write the data 64 bytes too low.
    EXPECT_EQ(dnloadBlocks(device->log()), (std::vector<uint16_t>{0, 2, 4}));
    // There is no separate value for the first block alone. The next one published is 66, for two
    // of three blocks, with the skipped one already counted.
    EXPECT_EQ(percents, (std::vector<int>{0, 66, 100}));
}

TEST_F(DfuOperationTest, PublishesAPercentPerEraseCommand) {
    auto device = plug(smallBlocks());
    // Erase needs only the addresses, so the elements are empty. Four elements give four commands,
    // and the expected percents rise by a quarter each time, one below the exact share: 24, 49,
    // 74, 99. The final 100 is published separately.
    image({{kBase, {}}, {kBase + 0x4000, {}}, {kBase + 0x8000, {}}, {kBase + 0xC000, {}}});
    std::vector<int> percents;
    const DfuOperationRecord end = stepThrough(record(device, kDfuOperationErase), percents);
    EXPECT_EQ(end.errorCode, kDfuSuccess);
    EXPECT_EQ(percents, (std::vector<int>{0, 24, 49, 74, 99, 100}));
}

// The requests of a one-element erase and a one-block download, as the device sees them.
TEST_F(DfuOperationTest, SendsTheRequestSequences) {
    auto device = plug(smallBlocks());
    image({{kBase, {}}});
    EXPECT_EQ(runToEnd(record(device, kDfuOperationErase)).percent, 100);
    // Idle check (GETSTATUS twice), GETSTATE, erase command, GETSTATUS busy then idle, the idle
    // check at the end with ABORT out of download-idle.
    const std::vector<uint8_t> erase = {3, 3, 5, 1, 3, 3, 3, 3, 6, 3};
    EXPECT_EQ(requestsOf(device->log()), erase);
    const auto eraseLog = device->log();
    // An erase command is 0x41 followed by the address, lowest byte first, so 0x08000000 ends in
    // 0x08.
    EXPECT_EQ(eraseLog[3].data, (std::vector<uint8_t>{0x41, 0x00, 0x00, 0x00, 0x08}));

    // Without this the erase requests would stay in front and shift the indexes used below.
    device->clearLog();
    image({{kBase + 0x10, pattern(kSmallTransfer, 9)}});
    EXPECT_EQ(runToEnd(record(device, kDfuOperationDownload)).percent, 100);
    // Compared with the erase, there is one more DNLOAD with its own two GETSTATUS polls: index 3
    // sets the address and index 6 carries the data block.
    const std::vector<uint8_t> download = {3, 3, 5, 1, 3, 3, 1, 3, 3, 3, 3, 6, 3};
    const auto log = device->log();
    EXPECT_EQ(requestsOf(log), download);
    EXPECT_EQ(log[3].data, (std::vector<uint8_t>{0x21, 0x10, 0x00, 0x00, 0x08}));
    EXPECT_EQ(log[6].value, 2);
    EXPECT_EQ(log[6].data, pattern(kSmallTransfer, 9));
}

// Erase then download over the twelve-sector map: written sectors hold the image and 0xFF around
// it, every other sector keeps what it held.
TEST_F(DfuOperationTest, EraseThenDownloadWritesOnlyTheImagesSectors) {
    auto device = plug();
    // 0x5A differs from the erased value 0xFF, so a sector that was erased by mistake can be told
    // from one left alone.
    const std::vector<uint8_t> old(1 << 20, 0x5A);
    ASSERT_TRUE(device->writeFlash(kBase, old));
    MappingRecord* mapping = nullptr;
    int alternates = 0;
    ASSERT_EQ(DfuCreateMapping(pathOf(device).c_str(), &mapping, &alternates), kDfuSuccess);

    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> elements = {
        {kBase + 0x100, pattern(3000, 1)},    // sector 0
        {kBase + 0x10000, pattern(70000, 2)}, // sectors 4 and 5
        {kBase + 0xE0000, pattern(5000, 3)},  // sector 11
    };
    CImage* source = image(elements);
    CImage* erase = nullptr;
    CImage* download = nullptr;
    // Each operation gets its own duplicate because the filter adapts an image to one operation.
    ASSERT_EQ(DfuImageDuplicate(source, &erase), kDfuSuccess);
    ASSERT_EQ(DfuImageDuplicate(source, &download), kDfuSuccess);
    ASSERT_EQ(DfuImageFilter(erase, &mapping[0], kDfuOperationErase, 0), kDfuSuccess);
    ASSERT_EQ(DfuImageFilter(download, &mapping[0], kDfuOperationDownload, 0), kDfuSuccess);

    // record() takes its image from m_image, so the member is pointed at each duplicate in turn.
    // It must point back at source before the test ends, since TearDown destroys whatever it holds
    // and the duplicates are destroyed here.
    m_image = erase;
    DfuOperationRecord end = runToEnd(record(device, kDfuOperationErase));
    EXPECT_EQ(end.errorCode, kDfuSuccess);
    EXPECT_EQ(end.percent, 100);
    m_image = download;
    end = runToEnd(record(device, kDfuOperationDownload));
    EXPECT_EQ(end.errorCode, kDfuSuccess);
    EXPECT_EQ(end.percent, 100);
    m_image = source;

    std::vector<uint8_t> expected = old;
    for (const MappingSector& s :
         std::vector<MappingSector>(mapping[0].sectors, mapping[0].sectors + mapping[0].sectorCount)) {
        const uint32_t from = s.startAddress - kBase;
        const bool touched = std::any_of(elements.begin(), elements.end(), [&](const auto& e) {
            // Overlap of half-open ranges. The 70000-byte element runs from offset 0x10000 to
            // 0x21170, so it touches the sector at 0x20000 but not the one at 0x40000.
            return e.first < s.startAddress + s.size && e.first + e.second.size() > s.startAddress;
        });
        if (touched)
            std::fill(expected.begin() + from, expected.begin() + from + s.size, 0xFF);
    }
    // The image bytes go in after all touched sectors were set to 0xFF; the other order would wipe
    // them out again.
    for (const auto& [address, bytes] : elements)
        std::copy(bytes.begin(), bytes.end(), expected.begin() + (address - kBase));
    std::vector<uint8_t> flash;
    ASSERT_TRUE(device->readFlash(kBase, 1 << 20, flash));
    EXPECT_TRUE(flash == expected);
    DfuImageDestroy(&erase);
    DfuImageDestroy(&download);
    DfuDestroyMapping(&mapping);
}

TEST_F(DfuOperationTest, StretchesShortPollTimeoutsAndWaitsThem) {
    for (uint32_t poll : {5u, 10u}) {
        SCOPED_TRACE(poll);
        auto device = plug(smallBlocks());
        device->addFault({dfusim::FaultKind::Busy, kDfuGetStatus, -1, 0, 3, 0, 0, poll});
        image({{kBase, pattern(kSmallTransfer, 1)}});
        {
            DfuOperationRecord r = record(device, kDfuOperationDownload);
            // The object is stepped by hand here so that its time-out can be read between two
            // steps.
            CDownloadThread thread(r);
            ASSERT_EQ(r.errorCode, kDfuSuccess);
            ASSERT_EQ(thread.RunStep(), 1); // the set-address command, answered busy
            // A reported 5 ms becomes 30 ms and 10 ms becomes 40 ms.
            EXPECT_EQ(thread.GetTimeout(), poll == 5 ? 30u : 40u);
            thread.Stop(nullptr);
        }
        // A fresh device for the whole run: the one above was left busy.
        m_sim->unplug(device);
        device = plug(smallBlocks());
        device->addFault({dfusim::FaultKind::Busy, kDfuGetStatus, -1, 0, 3, 0, 0, poll});
        const DfuOperationRecord end = runToEnd(record(device, kDfuOperationDownload));
        EXPECT_EQ(end.errorCode, kDfuSuccess);
        // Every GETSTATUS after a busy answer with this poll time-out comes after the stretched
        // wait, never sooner.
        const auto log = device->log();
        int busyPolls = 0;
        for (size_t i = 1; i < log.size(); ++i) {
            // Picks adjacent GETSTATUS pairs whose first answer was busy. In the six-byte answer,
            // byte 1 is the low byte of the poll time-out and byte 4 is the state. Matching the
            // time-out leaves out busy answers that reported a different one.
            if (log[i].request == kDfuGetStatus && log[i - 1].request == kDfuGetStatus &&
                log[i - 1].data.size() == 6 && log[i - 1].data[4] == kDfuStateDownloadBusy &&
                log[i - 1].data[1] == poll) {
                ++busyPolls;
                EXPECT_GE(log[i].time - log[i - 1].time, std::chrono::milliseconds(poll == 5 ? 30 : 40));
            }
        }
        // Without a matching pair the loop above would check nothing and still pass.
        EXPECT_GT(busyPolls, 0);
        m_sim->unplug(device);
    }
}

TEST_F(DfuOperationTest, AbortsOnlyWhenStoppedWhileRunning) {
    auto device = plug(smallBlocks());
    CDownloadThread* operation = launchOnABusyDevice(device);
    ASSERT_NE(operation, nullptr);
    DfuOperationRecord now;
    ASSERT_EQ(DfuStopOperation(operation, &now), kDfuSuccess);
    // The stop arrived during the wait between polls, so ABORT is the last thing the device
    // received.
    EXPECT_EQ(device->log().back().request, kDfuAbort);
    EXPECT_EQ(now.device, nullptr);
    EXPECT_EQ(DfuGetOperationStatus(operation, &now), kDfuUnknownHandle);

    dfusim::DeviceDescription other = smallBlocks();
    // The first device is still plugged in, so the second needs a location of its own.
    other.location = {1, {2}};
    auto second = plug(other);
    // Spelled out instead of using runToEnd because the log has to be measured between the end of
    // the run and the stop. A run that fails never reaches 100, so it uses up the loop and is
    // caught by the percent check.
    const DfuOperationRecord end = [&] {
        DfuOperationRecord rr = record(second, kDfuOperationDownload);
        CDownloadThread* op = nullptr;
        EXPECT_EQ(DfuLaunchOperation(&rr, &op), kDfuSuccess);
        DfuOperationRecord s;
        for (int i = 0; i < 5000 && s.percent != 100; ++i) {
            std::this_thread::sleep_for(1ms);
            DfuGetOperationStatus(op, &s);
        }
        std::this_thread::sleep_for(5ms);
        const size_t before = second->log().size();
        EXPECT_EQ(DfuStopOperation(op, &s), kDfuSuccess);
        EXPECT_EQ(second->log().size(), before); // ended by itself: nothing more is sent
        return s;
    }();
    EXPECT_EQ(end.percent, 100);
}

TEST_F(DfuOperationTest, LaunchesOnlyEraseAndDownload) {
    auto device = plug(smallBlocks());
    image({{kBase, pattern(16, 1)}});
    // A non-null marker that is never dereferenced. It shows that the launch left the output
    // pointer alone, which a null start value could not tell from a write of null.
    CDownloadThread* const untouched = reinterpret_cast<CDownloadThread*>(0x1);
    CDownloadThread* operation = untouched;
    DfuOperationRecord r = record(device, 2);
    // Operation 2 is accepted without starting anything, while 7 is refused; neither may touch the
    // pointer or add to the list.
    EXPECT_EQ(DfuLaunchOperation(&r, &operation), kDfuSuccess);
    EXPECT_EQ(operation, untouched);
    r.operation = 7;
    EXPECT_EQ(DfuLaunchOperation(&r, &operation), kDfuUnknownHandle);
    EXPECT_EQ(operation, untouched);
    EXPECT_TRUE(DfuOperationList.empty());
    EXPECT_EQ(DfuStopOperation(nullptr, nullptr), kDfuUnknownHandle);

    r = record(device, kDfuOperationDownload);
    std::strcpy(r.path, "usb:9-9:1.0");
    EXPECT_EQ(DfuLaunchOperation(&r, &operation), kDfuCannotOpenDevice);
}

// A device that misbehaves ends the download with the code the caller checks.
TEST_F(DfuOperationTest, ReportsInjectedFaults) {
    using dfusim::FaultKind;
    struct Case {
        const char* name;
        std::vector<dfusim::Fault> faults;
        DfuResult expected;
    };
    // The image has three blocks, numbered 2, 3 and 4, so a fault on block 3 strikes after one
    // block got through. Block 0 is the command before the data.
    const std::vector<Case> cases = {
        {"stall", {{FaultKind::Stall, kDfuDnload, 3, 0, -1}}, kDfuRequestFailed},
        {"short GETSTATUS", {{FaultKind::ShortIn, kDfuGetStatus, -1, 4, -1}}, kDfuRequestFailed},
        {"error status",
         {{FaultKind::StatusInOtherState, kDfuGetStatus, -1, 4, 1, dfusim::errWRITE}},
         kDfuDeviceErrorStatus},
        {"unexpected state",
         {{FaultKind::UnexpectedState, kDfuGetStatus, -1, 5, 1, 0, dfusim::dfuUPLOAD_IDLE}},
         kDfuUnexpectedState},
        {"stuck in error",
         {{FaultKind::Stall, kDfuDnload, 0, 0, -1},
          {FaultKind::ClrStatusKeepsError, kDfuClrStatus, -1, 0, -1}},
         kDfuRequestFailed},
        {"manifest-wait-reset mid-download",
         {{FaultKind::UnexpectedState, kDfuGetStatus, -1, 6, 1, 0, dfusim::dfuMANIFEST_WAIT_RESET}},
         kDfuUnexpectedState},
        {"gone mid-download", {{FaultKind::Unplug, kDfuDnload, 3, 0, 1}}, kDfuRequestFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = plug(smallBlocks());
        for (const auto& f : c.faults)
            device->addFault(f);
        image({{kBase, pattern(3 * kSmallTransfer, 1)}});
        const DfuOperationRecord end = runToEnd(record(device, kDfuOperationDownload));
        EXPECT_EQ(end.errorCode, c.expected);
        EXPECT_LT(end.percent, 100);
        // The device handle is cleared after a failed run as well, not only after a good one.
        EXPECT_EQ(end.device, nullptr);
        m_sim->unplug(device);
    }
}

TEST_F(DfuOperationTest, RetriesABlockThreeTimesAfterAnErrorState) {
    auto device = plug(smallBlocks());
    device->addFault({dfusim::FaultKind::ErrorAfterBlock, kDfuDnload, 2, 0, -1, dfusim::errPROG});
    image({{kBase, pattern(kSmallTransfer, 1)}});
    const DfuOperationRecord end = runToEnd(record(device, kDfuOperationDownload));
    EXPECT_EQ(end.errorCode, kDfuRequestFailed);
    const std::vector<uint16_t> blocks = dnloadBlocks(device->log());
    // Three counts every send of block 2, the first one included.
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 2), 3);
}

// Transfer sizes the block arithmetic cannot use refuse the launch.
TEST_F(DfuOperationTest, RefusesTransferSizesTheBlocksCannotUse) {
    dfusim::DeviceDescription zero = smallBlocks();
    zero.transferSize = 0;
    auto device = plug(zero);
    image({{kBase, pattern(16, 1)}});
    DfuOperationRecord r = record(device, kDfuOperationDownload);
    CDownloadThread* operation = nullptr;
    EXPECT_EQ(DfuLaunchOperation(&r, &operation), kDfuRequestFailed);
    EXPECT_EQ(operation, nullptr);

    // With one byte per block and data starting at block 2, the last block number is the size plus
    // 1. It has to fit the 16-bit block field, so 65534 bytes is the largest image that passes.
    dfusim::DeviceDescription tiny = smallBlocks();
    tiny.transferSize = 1;
    tiny.location = {1, {2}};
    auto second = plug(tiny);
    image({{kBase, std::vector<uint8_t>(65535, 0)}}); // block 65536 would be needed
    r = record(second, kDfuOperationDownload);
    EXPECT_EQ(DfuLaunchOperation(&r, &operation), kDfuRequestFailed);
    image({{kBase, std::vector<uint8_t>(65534, 0)}}); // ends at block 0xFFFF
    r = record(second, kDfuOperationDownload);
    EXPECT_EQ(DfuLaunchOperation(&r, &operation), kDfuSuccess);
    // Only the launch decision matters, so the run is stopped at once instead of sending 65534
    // blocks.
    EXPECT_EQ(DfuStopOperation(operation, nullptr), kDfuSuccess);
}

} // namespace

namespace {

// The cleanup that runs at program end stops a running operation with ABORT and closes it.
TEST_F(DfuOperationTest, CleanupStopsARunningOperation) {
    auto device = plug(smallBlocks());
    ASSERT_NE(launchOnABusyDevice(device), nullptr);
    // Takes the place of DfuStopOperation here; the operation pointer from the helper is not kept,
    // as it is no longer valid after this call.
    theDfuProtocolModule.ExitInstance();
    EXPECT_TRUE(DfuOperationList.empty());
    EXPECT_EQ(device->log().back().request, kDfuAbort);
    CUsbDevice* again = nullptr;
    EXPECT_EQ(DfuOpen(pathOf(device).c_str(), &again), kDfuSuccess); // it was closed
    DfuClose(&again);
}

} // namespace
