/*
 * Carries out DFU operations on a worker thread in short steps. The constructor reads the device's
 * descriptor and prepares the shared record; each RunStep then copies that record, works on the
 * copy and publishes it through SetStatus, so other threads can follow progress with GetStatus.
 * RunStep chooses its action by the last device state: it opens and idles the device, polls it
 * while busy, or lets NextBlock pick what TransferBlock sends next. Failures go through fail,
 * which records a code and returns 0. Stop joins the worker before it aborts and closes the
 * device, so the two never use the handle at once.
 */
#include "CDFUThread.h"

#include "DfuModules.h"
#include "files/DfuFiles.h"

#include <algorithm>
#include <cstring>

namespace {

// Bounds the tries of one transfer, the rounds of clearing an error state before a command, and
// the retries after a busy state ends badly.
constexpr int kAttempts = 3;
// The largest data block number a 16-bit wValue can carry.
constexpr uint64_t kLastBlockNumber = 0xFFFF;

// Rounds up, so a short last block counts: 5000 bytes at 2048 per transfer make 3 blocks.
// transferSize must not be 0.
uint32_t blocksOf(uint64_t size, uint32_t transferSize) {
    return uint32_t((size + transferSize - 1) / transferSize);
}

const CImage::Element* elementOf(const CImage* image, const DfuOperationRecord& r) {
    if (!image || r.currentElement >= image->GetElementCount())
        return nullptr;
    return &image->elements()[r.currentElement];
}

uint32_t elementCount(const CImage* image) {
    return image ? image->GetElementCount() : 0;
}

} // namespace

// Opens the device only long enough to read its descriptor; the worker opens it again in its first
// step. Errors are reported in the caller's record, which also receives the transfer size.
CDFUThread::CDFUThread(DfuOperationRecord& record) {
    record.errorCode = kDfuSuccess;
    record.path[kDfuPathSize - 1] = 0;
    CUsbDevice* device = nullptr;
    if (DfuOpen(record.path, &device) != kDfuSuccess) {
        record.errorCode = kDfuCannotOpenDevice;
    } else {
        if (DfuGetDfuDescriptor(&device, &m_nInterface, &m_nAlternates, &m_Descriptor) == kDfuSuccess)
            record.transferSize = m_Descriptor.wTransferSize;
        else
            record.errorCode = kDfuRequestFailed;
        DfuClose(&device);
    }

    // Starts from a fresh record and copies chosen fields, so stale progress or a device handle in
    // the caller's record does not reach the worker.
    m_Record = DfuOperationRecord();
    std::memcpy(m_Record.guidA, record.guidA, sizeof m_Record.guidA);
    std::memcpy(m_Record.guidB, record.guidB, sizeof m_Record.guidB);
    m_Record.operation = record.operation;
    m_Record.skipBlank = record.skipBlank;
    m_Record.image = record.image;
    // The record carries the image's handle; the worker works on the image it stands for. A
    // handle that is no longer valid gives no image: nothing is sent.
    m_image = DfuImageObject(record.image);
    // A null handle is not an error here: the worker then finds no elements and finishes at 100
    // percent.
    if (record.errorCode == kDfuSuccess && record.image && !m_image)
        record.errorCode = kDfuBadImage;
    std::memcpy(m_Record.path, record.path, sizeof m_Record.path);
    m_Record.transferSize = record.transferSize;
    m_Record.lastStatus = DfuStatus{0xFF, {0xFF, 0xFF, 0xFF}, 0xFF, 0xFF}; // nothing sent yet
    m_Record.currentBlock = kDfuRequestNone;
    m_Record.currentLength = kDfuRequestNone;
    m_Record.currentElement = kDfuRequestNone;
    m_Record.currentAddress = 0;

    if (record.errorCode == kDfuSuccess && m_image) {
        const uint32_t ts = record.transferSize;
        // A transfer size of 0 would divide by zero and send empty DNLOADs, which end a download;
        // an element past block 0xFFFF would wrap the block number and overwrite its start.
        bool runnable = ts != 0;
        if (!runnable)
            record.errorCode = kDfuRequestFailed;
        uint32_t total = 0;
        for (const auto& e : m_image->elements()) {
            if (!runnable)
                break;
            const uint32_t blocks = blocksOf(e.data.size(), ts);
            if (kDfuFirstDataBlock + uint64_t(blocks) - 1 > kLastBlockNumber) {
                runnable = false;
                break;
            }
            // Elements of 3 and 2 blocks give the entries 0 and 3 and a total of 5, from which
            // RunStep computes its percentage.
            m_blocksBefore.push_back(total);
            total += blocks;
        }
        // An element with too many blocks refuses only a download; a transfer size of 0 has
        // already set the error for every operation.
        if (!runnable && record.operation == kDfuOperationDownload)
            record.errorCode = kDfuRequestFailed;
        m_nTotalBlocks = total;
    }
    m_Record.errorCode = record.errorCode;
    if (m_Record.transferSize)
        m_buffer.resize(m_Record.transferSize);
}

CDFUThread::~CDFUThread() {
    CBaseThread::Stop(nullptr);
}

// Joins here, while this class's overrides still exist. The base destructors call Stop again,
// which finds no thread and returns.
CDownloadThread::~CDownloadThread() {
    CBaseThread::Stop(nullptr);
}

void CDFUThread::GetStatus(DfuOperationRecord* record) {
    std::lock_guard lock(m_recordMutex);
    *record = m_Record;
}

// Replaces the whole shared record and raises updateCount, in the caller's copy too, so a reader
// can tell that something was published since its last look.
void CDFUThread::SetStatus(DfuOperationRecord& record) {
    std::lock_guard lock(m_recordMutex);
    record.updateCount = m_Record.updateCount + 1;
    m_Record = record;
}

uint32_t CDFUThread::GetTimeout() {
    // Devices that ask for 5 or 10 ms get 30 and 40: their flash is slower than they say.
    if (m_nWait == 10)
        m_nWait = 40;
    else if (m_nWait == 5)
        m_nWait = 30;
    return m_nWait;
}

// Returns 1 even without a worker. Only a worker that was stopped leaves a transfer to abort; one
// that ended through its own step is just closed. The handle is then cleared in the shared record,
// so a second call does not close it again.
int CDFUThread::Stop(uint32_t* exitCode) {
    uint32_t code = 0;
    CBaseThread::Stop(&code);
    if (exitCode)
        *exitCode = code;
    DfuOperationRecord r;
    GetStatus(&r);
    if (r.device) {
        if (code == kExitStopped)
            sendAbort(r);
        DfuClose(&r.device);
        r.device = nullptr;
        SetStatus(r);
    }
    return 1;
}

// An index past the table gives the total.
uint32_t CDFUThread::BlocksBefore(uint32_t index) const {
    return index < m_blocksBefore.size() ? m_blocksBefore[index] : m_nTotalBlocks;
}

// Like the other send helpers, publishes the request before the call, so a reader sees what is
// pending while the device answers. The reply goes into r alone until the next SetStatus.
bool CDFUThread::sendGetStatus(DfuOperationRecord& r) {
    r.currentRequest = kDfuRequestGetStatus;
    SetStatus(r);
    return DfuGetStatus(&r.device, &r.lastStatus) == kDfuSuccess;
}

bool CDFUThread::sendClrStatus(DfuOperationRecord& r) {
    r.currentRequest = kDfuRequestClrStatus;
    SetStatus(r);
    return DfuClrStatus(&r.device) == kDfuSuccess;
}

bool CDFUThread::sendGetState(DfuOperationRecord& r, uint8_t& state) {
    r.currentRequest = kDfuRequestGetState;
    SetStatus(r);
    return DfuGetState(&r.device, &state) == kDfuSuccess;
}

bool CDFUThread::sendAbort(DfuOperationRecord& r) {
    r.currentRequest = kDfuRequestAbort;
    SetStatus(r);
    return DfuAbort(&r.device) == kDfuSuccess;
}

// Returns 0 so that callers can return its result directly. With abort set, the record's current
// request ends up as the abort.
int CDFUThread::fail(DfuOperationRecord& r, DfuResult code, bool abort) {
    r.errorCode = code;
    if (abort)
        sendAbort(r);
    SetStatus(r);
    return 0;
}

// Called when a request itself failed. Returns true if the caller may try again; the third
// failure, or a device that cannot even report its state, records the error and aborts. The
// counter is shared with the error-state retries in TransferBlock.
bool CDFUThread::recover(DfuOperationRecord& r, int& attempts) {
    uint8_t state = 0;
    if (!sendGetState(r, state)) {
        fail(r, kDfuRequestFailed, true);
        return false;
    }
    if (state == kDfuStateError)
        sendClrStatus(r);
    if (++attempts >= kAttempts) {
        fail(r, kDfuRequestFailed, true);
        return false;
    }
    return true;
}

// Sends or receives the block described by r, then checks the device's status. Block 0 is a
// command whose byte travels in bits 16 to 23 of currentBlock: 0x410000 means command 0x41, block
// 0. Data blocks start at kDfuFirstDataBlock. Returns 1 when the device accepted the block, else 0
// with the error recorded.
int CDFUThread::TransferBlock(DfuOperationRecord& r) {
    const bool dnload = r.currentRequest == kDfuRequestDnload;
    const uint32_t request = r.currentRequest;
    // Kept apart: the block field loses the command byte before the first try, and a retry
    // must send the same command again.
    const uint8_t command = uint8_t(r.currentBlock >> 16);
    int attempts = 0;
    for (;;) {
        // The status and recovery requests of a failed round overwrite this field. The element is
        // looked up again too, since an upload may have replaced its data.
        r.currentRequest = request;
        const CImage::Element* e = elementOf(m_image, r);
        if (!e)
            return fail(r, kDfuUnknownHandle, false);
        const uint32_t block = r.currentBlock & 0xFFFF;
        // With 2048-byte transfers, the third data block starts at offset 4096 of the element.
        const uint64_t offset =
            uint64_t(block >= kDfuFirstDataBlock ? block - kDfuFirstDataBlock : 0) * r.transferSize;
        DfuResult result;
        if (dnload) {
            if (block == 1)
                return fail(r, kDfuUnknownHandle, false);
            if (block == 0) {
                uint8_t state = 0;
                // Clear a device left in error; a device that stays there is given up on.
                bool known = sendGetState(r, state);
                for (int round = 0; known && state == kDfuStateError; ++round) {
                    if (round == kAttempts)
                        return fail(r, kDfuRequestFailed, true);
                    sendClrStatus(r);
                    known = sendGetState(r, state);
                }
                r.currentAddress = e->address;
                // The address goes low byte first: 0x08004000 is sent as 00 40 00 08 after the
                // command byte.
                uint8_t bytes[kDfuCommandLength] = {command, uint8_t(e->address), uint8_t(e->address >> 8),
                                                    uint8_t(e->address >> 16), uint8_t(e->address >> 24)};
                r.currentBlock &= 0xFFFF;
                r.currentRequest = kDfuRequestDnload;
                SetStatus(r);
                result = DfuDnload(&r.device, bytes, uint16_t(r.currentLength), 0);
            } else {
                // Both bounds matter: the block must lie inside the element and fit the
                // one-transfer buffer.
                if (offset + r.currentLength > e->data.size() || r.currentLength > m_buffer.size())
                    return fail(r, kDfuUnknownHandle, false);
                r.currentAddress = uint32_t(e->address + offset);
                std::memcpy(m_buffer.data(), e->data.data() + offset, r.currentLength);
                SetStatus(r);
                result = DfuDnload(&r.device, m_buffer.data(), uint16_t(r.currentLength), uint16_t(block));
            }
        } else {
            if (block < kDfuFirstDataBlock || offset + r.currentLength > e->data.size() ||
                r.currentLength > m_buffer.size())
                return fail(r, kDfuUnknownHandle, false);
            r.currentAddress = uint32_t(e->address + offset);
            SetStatus(r);
            result = DfuUpload(&r.device, m_buffer.data(), uint16_t(r.currentLength), uint16_t(block));
            if (result == kDfuSuccess) {
                // Patches the block into a copy of the element's data and stores the whole element
                // back, keeping its address and size. e must not be used after SetElement.
                std::vector<uint8_t> data = e->data;
                std::memcpy(data.data() + offset, m_buffer.data(), r.currentLength);
                if (!m_image->SetElement(r.currentElement, 0, e->address, uint32_t(data.size()), data.data()))
                    return fail(r, kDfuUnknownHandle, false);
            }
        }
        if (result != kDfuSuccess) {
            if (!recover(r, attempts))
                return 0;
            continue;
        }
        if (!sendGetStatus(r)) {
            if (!recover(r, attempts))
                return 0;
            continue;
        }
        // The request went through but left the device in error: clear that and send the same
        // block again, three tries in all.
        if (r.lastStatus.bState == kDfuStateError) {
            sendClrStatus(r);
            if (++attempts >= kAttempts)
                return fail(r, kDfuRequestFailed, true);
            continue;
        }
        break;
    }
    if (r.lastStatus.bStatus != 0)
        return fail(r, kDfuDeviceErrorStatus, false);
    const uint8_t state = r.lastStatus.bState;
    constexpr uint8_t kUploadBusy = 0x92;
    const bool expected =
        request == kDfuRequestDnload
            ? (state == kDfuStateDownloadIdle || state == kDfuStateDownloadBusy || state == kDfuStateManifest)
        : request == kDfuRequestUpload ? (state == kDfuStateUploadIdle || state == kUploadBusy)
                                       : true;
    if (!expected)
        return fail(r, kDfuUnexpectedState, false);
    // A busy device names the time it needs. It goes into m_nWait, which GetTimeout returns for
    // the next wait, and the published busy state makes the next RunStep poll instead of sending.
    if (state == kDfuStateDownloadBusy || state == kUploadBusy) {
        m_nWait = dfuPollTimeout(r.lastStatus);
        SetStatus(r);
    } else {
        m_nWait = 0;
    }
    return 1;
}

// Brings the device to its idle state from wherever it was: CLRSTATUS leaves an error, ABORT
// leaves an unfinished transfer, and CLRSTATUS stands in if ABORT fails. On success lastStatus
// holds the idle state; anything else ends the operation.
int CDFUThread::EnsureIdle(DfuOperationRecord& r) {
    if (!sendGetStatus(r) || r.lastStatus.bState == kDfuStateError) {
        if (!sendClrStatus(r) || !sendGetStatus(r))
            return fail(r, kDfuRequestFailed, true);
    }
    if (!sendGetStatus(r))
        return fail(r, kDfuRequestFailed, true);
    if (r.lastStatus.bState != kDfuStateIdle) {
        if (!sendAbort(r))
            sendClrStatus(r);
        if (!sendGetStatus(r))
            return fail(r, kDfuRequestFailed, true);
    }
    if (r.lastStatus.bState == kDfuStateError) {
        sendClrStatus(r);
        sendGetStatus(r);
    }
    if (r.lastStatus.bState != kDfuStateIdle)
        return fail(r, kDfuUnexpectedState, true);
    return 1;
}

int CDFUThread::EraseCommand(DfuOperationRecord& r) {
    r.currentBlock = uint32_t(kDfuCommandErase) << 16;
    r.currentLength = kDfuCommandLength;
    r.currentRequest = kDfuRequestDnload;
    return TransferBlock(r);
}

int CDFUThread::SetAddressCommand(DfuOperationRecord& r) {
    r.currentBlock = uint32_t(kDfuCommandSetAddress) << 16;
    r.currentLength = kDfuCommandLength;
    r.currentRequest = kDfuRequestDnload;
    return TransferBlock(r);
}

int CDFUThread::DownloadBlock(DfuOperationRecord& r) {
    r.currentRequest = kDfuRequestDnload;
    return TransferBlock(r);
}

int CDFUThread::UploadBlock(DfuOperationRecord& r) {
    r.currentRequest = kDfuRequestUpload;
    return TransferBlock(r);
}

// Moves r to the next block of the current element. A return of 1 with elementFinished false means
// a block is ready; 1 with it true means another element follows; 0 with it true means the last
// element is done; 0 with it false means there is no such element.
int CDFUThread::NextBlock(DfuOperationRecord& r, bool& elementFinished) {
    elementFinished = false;
    const CImage::Element* e = elementOf(m_image, r);
    if (!e)
        return 0;
    // An erase sends no data, so each element is finished right after its command.
    const uint64_t size = r.operation == kDfuOperationErase ? 0 : e->data.size();
    const uint64_t ts = r.transferSize;
    // A command was sent last. Length 0 marks that no data block has gone out yet, so the first
    // one is not stepped over below.
    if ((r.currentBlock & 0xFFFF) < kDfuFirstDataBlock) {
        r.currentBlock = kDfuFirstDataBlock;
        r.currentLength = 0;
    }
    for (;;) {
        // For 5000 bytes at 2048 per transfer, the blocks are 2048, 2048 and 904 long; after the
        // third, done is 904 + 4096 = 5000 and the element ends.
        const uint64_t done = r.currentLength + ts * (r.currentBlock - kDfuFirstDataBlock);
        if (size <= done) {
            elementFinished = true;
            return r.currentElement + 1 < elementCount(m_image) ? 1 : 0;
        }
        if (r.currentLength != 0)
            ++r.currentBlock;
        const uint64_t start = ts * (r.currentBlock - kDfuFirstDataBlock);
        r.currentLength = uint32_t(std::min<uint64_t>(ts, size - start));
        // A skipped block still uses up its number, so the blocks after it keep their offsets and
        // addresses.
        if (r.operation == kDfuOperationDownload && r.skipBlank &&
            std::all_of(e->data.begin() + start, e->data.begin() + start + r.currentLength,
                        [](uint8_t b) { return b == 0xFF; }))
            continue;
        return 1;
    }
}

int CDownloadThread::RunStep() {
    m_nWait = 0;
    DfuOperationRecord r;
    GetStatus(&r);
    const bool erase = r.operation == kDfuOperationErase;
    bool repeat = false;
    switch (r.lastStatus.bState) {
    // The constructor's marker for a worker that has not begun. It is replaced at once, so the
    // opening sequence runs only once.
    case 0xFF: {
        m_nRetries = kAttempts;
        r.lastStatus.bState = 0xFE;
        r.currentRequest = kDfuRequestOpen;
        SetStatus(r);
        if (DfuOpen(r.path, &r.device) != kDfuSuccess) {
            r.device = nullptr;
            return fail(r, kDfuCannotOpenDevice, false);
        }
        r.currentRequest = kDfuRequestSelect;
        SetStatus(r);
        const int alternate = m_image ? m_image->GetAlternate() : 0;
        if (DfuSelectConfiguration(&r.device, 0, 0, alternate) != kDfuSuccess)
            return fail(r, kDfuRequestFailed, true);
        if (!EnsureIdle(r))
            return 0;
        if (elementCount(m_image) == 0) {
            r.percent = 100;
            SetStatus(r);
            return 0;
        }
        r.currentElement = 0;
        return erase ? EraseCommand(r) : SetAddressCommand(r);
    }
    case kDfuStateDownloadBusy:
        if (!sendGetStatus(r))
            return fail(r, kDfuRequestFailed, true);
        if (r.lastStatus.bStatus == 0) {
            // Nothing is sent in this step: m_nWait is 0, so the next step follows without delay
            // and sends the next block.
            if (r.lastStatus.bState == kDfuStateDownloadIdle) {
                m_nRetries = kAttempts;
                SetStatus(r);
                return 1;
            }
            if (r.lastStatus.bState == kDfuStateDownloadBusy) {
                m_nWait = dfuPollTimeout(r.lastStatus);
                m_nRetries = kAttempts;
                SetStatus(r);
                return 1;
            }
            return fail(r, kDfuUnexpectedState, true);
        }
        r.currentRequest = kDfuRequestClrStatus;
        SetStatus(r);
        if (r.lastStatus.bState == kDfuStateError)
            DfuClrStatus(&r.device);
        // Counts failures in a row, since each good status resets it: from 3, the third failure
        // reaches 0 and gives up.
        if (--m_nRetries <= 0)
            return fail(r, kDfuRequestFailed, true);
        repeat = true;
        break;
    case kDfuStateDownloadIdle:
        break;
    default:
        return fail(r, kDfuUnexpectedState, true);
    }

    // Progress.
    const uint32_t count = elementCount(m_image);
    // Scaled to 99 because 100 is kept for the end, after the device is idle again. The first of 4
    // elements gives 24.
    if (erase && count)
        r.percent = uint8_t(uint64_t(r.currentElement + 1) * 99 / count);
    const uint32_t block = r.currentBlock & 0xFFFF;
    // With elements of 3 and 2 blocks, the second block of the second element gives (1 + 3) * 99 /
    // 5 = 79. During a command the block is 0 and the percentage stays as it was.
    if (block >= kDfuFirstDataBlock && m_nTotalBlocks)
        r.percent = uint8_t(uint64_t(block - kDfuFirstDataBlock + BlocksBefore(r.currentElement)) * 99 /
                            m_nTotalBlocks);
    SetStatus(r);

    // r still describes the block or command that failed, so it goes out again without asking
    // NextBlock.
    if (repeat) {
        if (block >= kDfuFirstDataBlock)
            return DownloadBlock(r);
        return erase ? EraseCommand(r) : SetAddressCommand(r);
    }
    bool finished = false;
    // Each pass returns, so a step sends at most one block or command. A new element first needs
    // its own erase or address command, because data offsets count from the element's start.
    while (NextBlock(r, finished)) {
        if (!finished)
            return DownloadBlock(r);
        ++r.currentElement;
        return (erase ? EraseCommand(r) : SetAddressCommand(r)) ? 1 : 0;
    }
    if (!finished) // nothing left to send and no element ended: the image did not add up
        return fail(r, kDfuUnknownHandle, false);
    // The last element is done; the device must return to idle before the operation counts as
    // complete.
    if (!EnsureIdle(r))
        return 0;
    r.percent = 100;
    SetStatus(r);
    return 0;
}
