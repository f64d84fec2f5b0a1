#pragma once

#include "CBaseThread.h"
#include "DfuOperations.h"

#include <mutex>
#include <vector>

// One erase or download on a DFU device. The worker changes a working copy of the record and
// publishes it before every request the change describes; the caller reads the published copy.
class CDFUThread : public CBaseThread {
public:
    // Reads the device's DFU descriptor; leaves an error code in the caller's record when the
    // operation cannot run (device unopenable, descriptor unreadable, a transfer size of 0 or an
    // element longer than the 16-bit block numbers reach).
    explicit CDFUThread(DfuOperationRecord& record);
    ~CDFUThread() override;

    int Stop(uint32_t* exitCode) override;
    uint32_t GetTimeout() override;

    virtual void GetStatus(DfuOperationRecord* record);
    virtual void SetStatus(DfuOperationRecord& record);
    virtual int NextBlock(DfuOperationRecord& record, bool& elementFinished);
    virtual int EnsureIdle(DfuOperationRecord& record);
    virtual int EraseCommand(DfuOperationRecord& record);
    virtual int SetAddressCommand(DfuOperationRecord& record);
    virtual int DownloadBlock(DfuOperationRecord& record);
    virtual int UploadBlock(DfuOperationRecord& record);

protected:
    int TransferBlock(DfuOperationRecord& record);
    // Data blocks of the elements before index (each rounded up).
    uint32_t BlocksBefore(uint32_t index) const;

    // Requests on the working record: each publishes what it is about to send.
    bool sendGetStatus(DfuOperationRecord& r);
    bool sendClrStatus(DfuOperationRecord& r);
    bool sendGetState(DfuOperationRecord& r, uint8_t& state);
    bool sendAbort(DfuOperationRecord& r);
    // Sets the error, sends ABORT when asked, publishes; returns 0.
    int fail(DfuOperationRecord& r, DfuResult code, bool abort);
    // After a failed request: GETSTATE, CLRSTATUS when in error, one attempt counted. False (with
    // the error published) when no attempt is left.
    bool recover(DfuOperationRecord& r, int& attempts);

    DfuFunctionalDescriptor m_Descriptor;
    int m_nInterface = 0;
    int m_nAlternates = 0;
    uint32_t m_nWait = 0;
    DfuOperationRecord m_Record;
    CImage* m_image = nullptr; // the image of m_Record.image's handle
    int m_nRetries = 3;
    uint32_t m_nTotalBlocks = 0;
    std::vector<uint32_t> m_blocksBefore; // per element, for the percent
    std::mutex m_recordMutex;
    std::vector<uint8_t> m_buffer; // one block on its way
};

// Both erase and download run as this class.
class CDownloadThread : public CDFUThread {
public:
    explicit CDownloadThread(DfuOperationRecord& record) : CDFUThread(record) {}
    ~CDownloadThread() override;

    int Step() override { return RunStep(); }
    int RunStep();
};
