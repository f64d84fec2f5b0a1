#pragma once

// Erase and download operations: a worker thread per operation that sends an image to a DFU
// device block by block and publishes its progress in an operation record that the caller polls.

#include "CImage.h"
#include "DfuRequests.h"
#include "DfuResult.h"

#include <cstdint>

class CDownloadThread;

constexpr int kDfuPathSize = 260;

// What the worker is doing (the record's current request).
constexpr uint32_t kDfuRequestNone = 0xFFFFFFFF;
constexpr uint32_t kDfuRequestOpen = 0x0A000000;
constexpr uint32_t kDfuRequestSelect = 0x13000000;
constexpr uint32_t kDfuRequestDnload = 0x0D000000;
constexpr uint32_t kDfuRequestUpload = 0x0E000000;
constexpr uint32_t kDfuRequestGetStatus = 0x0F000000;
constexpr uint32_t kDfuRequestClrStatus = 0x10000000;
constexpr uint32_t kDfuRequestGetState = 0x11000000;
constexpr uint32_t kDfuRequestAbort = 0x12000000;

// Extended DFU commands, sent as DNLOAD block 0: command byte and little-endian address.
constexpr uint8_t kDfuCommandSetAddress = 0x21;
constexpr uint8_t kDfuCommandErase = 0x41;
constexpr uint16_t kDfuCommandLength = 5;
// Data blocks are numbered from 2: block n holds the bytes at pointer + (n - 2) * transfer size.
constexpr uint32_t kDfuFirstDataBlock = 2;

// The caller fills the first five fields and polls a copy of the rest.
struct DfuOperationRecord {
    uint8_t guidA[16] = {}; // carried, not used
    uint8_t guidB[16] = {};
    uint32_t operation = 0;  // kDfuOperationErase or kDfuOperationDownload
    uint32_t skipBlank = 0;  // a download leaves out blocks of all 0xFF
    CImage* image = nullptr; // already cut to the device's sectors
    char path[kDfuPathSize] = {};
    uint32_t updateCount = 0; // raised by each publication
    uint8_t percent = 0;
    uint16_t transferSize = 0;
    DfuStatus lastStatus;
    uint32_t currentRequest = kDfuRequestNone;
    // The block number in the low 16 bits; while a command is prepared, bits 16-23 hold it.
    uint32_t currentBlock = 0;
    uint32_t currentLength = 0;
    uint32_t currentAddress = 0;
    uint32_t currentElement = 0;
    uint32_t errorCode = kDfuSuccess;
    CUsbDevice* device = nullptr;
};

// Starts an erase (3) or a download (4); codes 0 to 2 do nothing and succeed. A launch the
// device or image does not allow returns the error the record was given.
DfuResult DfuLaunchOperation(DfuOperationRecord* record, CDownloadThread** operation);
// A copy of the record the operation last published.
DfuResult DfuGetOperationStatus(CDownloadThread* operation, DfuOperationRecord* record);
// Stops the operation (ABORT when it was still running), closes the device, copies the final
// record when asked and destroys the operation.
DfuResult DfuStopOperation(CDownloadThread* operation, DfuOperationRecord* record);
