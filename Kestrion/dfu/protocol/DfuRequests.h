#pragma once

// The DFU 1.1 class requests, the DFU interface's descriptors and the memory map an extended
// DFU device publishes. Every function takes a pointer to the caller's handle variable: a
// request after which the device is gone (DETACH, a GETSTATUS in a manifestation state) closes
// it and sets the variable to null, so that later calls through it fail with kDfuBadParameter.

#include "CUsbDevice.h"
#include "DfuMapping.h"
#include "DfuResult.h"

#include <cstdint>
#include <string_view>

// The GETSTATUS answer.
struct DfuStatus {
    uint8_t bStatus = 0;           // 0: no error
    uint8_t bwPollTimeout[3] = {}; // milliseconds, little-endian
    uint8_t bState = 0;
    uint8_t iString = 0;
};
static_assert(sizeof(DfuStatus) == 6);

constexpr uint32_t dfuPollTimeout(const DfuStatus& s) {
    return uint32_t(s.bwPollTimeout[0]) | uint32_t(s.bwPollTimeout[1]) << 8 |
           uint32_t(s.bwPollTimeout[2]) << 16;
}

// The DFU functional descriptor (type 0x21).
#pragma pack(push, 1)
struct DfuFunctionalDescriptor {
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    uint8_t bmAttributes = 0; // bit 0: the device accepts downloads
    uint16_t wDetachTimeOut = 0;
    uint16_t wTransferSize = 0; // block size of DNLOAD and UPLOAD
    uint16_t bcdDFUVersion = 0;
};
#pragma pack(pop)
static_assert(sizeof(DfuFunctionalDescriptor) == 9);

// DFU requests (bRequest).
constexpr uint8_t kDfuDetach = 0;
constexpr uint8_t kDfuDnload = 1;
constexpr uint8_t kDfuUpload = 2;
constexpr uint8_t kDfuGetStatus = 3;
constexpr uint8_t kDfuClrStatus = 4;
constexpr uint8_t kDfuGetState = 5;
constexpr uint8_t kDfuAbort = 6;

// DFU states the layers test.
constexpr uint8_t kDfuStateIdle = 2;
constexpr uint8_t kDfuStateDownloadBusy = 4;
constexpr uint8_t kDfuStateDownloadIdle = 5;
constexpr uint8_t kDfuStateManifest = 7;
constexpr uint8_t kDfuStateManifestWaitReset = 8;
constexpr uint8_t kDfuStateUploadIdle = 9;
constexpr uint8_t kDfuStateError = 10;

constexpr uint8_t kDfuFunctionalDescriptorType = 0x21;
constexpr uint16_t kDfuDetachTimeoutMs = 5000;

DfuResult DfuOpen(const char* path, CUsbDevice** handle);
// The caller's variable is left as it was.
DfuResult DfuClose(CUsbDevice** handle);
DfuResult DfuDetach(CUsbDevice** handle, int interfaceNumber);
DfuResult DfuDnload(CUsbDevice** handle, uint8_t* data, uint16_t length, uint16_t block);
// A failed request gives the system's reason (errno) when there is one.
DfuResult DfuUpload(CUsbDevice** handle, uint8_t* buffer, uint16_t length, uint16_t block);
DfuResult DfuGetStatus(CUsbDevice** handle, DfuStatus* status);
DfuResult DfuClrStatus(CUsbDevice** handle);
DfuResult DfuGetState(CUsbDevice** handle, uint8_t* state);
DfuResult DfuAbort(CUsbDevice** handle);
DfuResult DfuGetDeviceDescriptor(CUsbDevice** handle, uint8_t* out18);
DfuResult DfuGetConfigurationDescriptor(CUsbDevice** handle, int configuration, uint8_t* out9);
DfuResult DfuGetInterfaceDescriptor(CUsbDevice** handle, int configuration, int interfaceIndex, int alternate,
                                    uint8_t* out9);
DfuResult DfuGetNbOfAlternates(CUsbDevice** handle, int configuration, int interfaceIndex, int* count);
DfuResult DfuGetNbOfConfigurations(CUsbDevice** handle, int* count);
DfuResult DfuGetNbOfInterfaces(CUsbDevice** handle, int configuration, int* count);
DfuResult DfuGetStringDescriptor(CUsbDevice** handle, uint8_t index, char* text, uint32_t size);
DfuResult DfuSelectConfiguration(CUsbDevice** handle, int configuration, int interfaceIndex, int alternate);
// The DFU interface (the last interface of configuration 0): its number, its alternate count
// and the functional descriptor after its last alternate.
DfuResult DfuGetDfuDescriptor(CUsbDevice** handle, int* interfaceNumber, int* alternates,
                              DfuFunctionalDescriptor* descriptor);
// The memory map of the device behind the path: one record per alternate setting and an
// all-zero record after them. The mapping belongs to the caller until DfuDestroyMapping.
DfuResult DfuCreateMapping(const char* path, MappingRecord** mapping, int* count);
// Frees the mapping and sets the caller's pointer to null. Always kDfuBadParameter, as it always
// was; callers ignore it.
DfuResult DfuDestroyMapping(MappingRecord** mapping);

// Fills a record's name and sectors from an alternate's descriptor text, such as
// "@Main Memory /0x08000000/04*016Kg,01*064Kg,07*128Kg". kDfuUnknownHandle (the mapping's
// failure code) for a text that is not such a map; the record is then left empty.
DfuResult DfuParseMapping(std::string_view text, MappingRecord* record);
// The most sectors one record may announce.
constexpr uint32_t kMaxMappingSectors = 65536;
