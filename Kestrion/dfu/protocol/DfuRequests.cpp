/*
 * Turns DFU class requests into USB control transfers and builds sector maps from a device's
 * descriptors. The class requests check their pointers and go through one helper that fills the
 * header, while the descriptor calls forward to the USB layer. Handles are passed by address
 * because a successful detach, or a status reply in a manifestation state, closes the device and
 * sets the caller's handle to null. DfuCreateMapping works on a handle of its own and hands over
 * an array that DfuDestroyMapping frees.
 */
#include "DfuRequests.h"

#include "UsbDeviceApi.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// One class request to the interface; wIndex 0 except where the request names the interface.
DfuResult request(CUsbDevice* handle, bool in, uint8_t bRequest, uint16_t value, uint16_t index,
                  uint8_t* data, uint16_t length) {
    // Requests without a data stage come here with null data and length 0.
    UsbControlHeader header;
    header.function = kUsbClassInterfaceRequest;
    header.direction = in ? 1 : 0;
    header.bRequest = bRequest;
    header.wValue = value;
    header.wIndex = index;
    header.length = length;
    return UsbDeviceControlRequest(handle, &header, data);
}

// Closes the device the request left behind and forgets its handle.
void forget(CUsbDevice** handle) {
    UsbDeviceClose(*handle);
    *handle = nullptr;
}

} // namespace

DfuResult DfuOpen(const char* path, CUsbDevice** handle) {
    if (!handle)
        return kDfuBadParameter;
    return UsbDeviceOpen(path, handle, nullptr);
}

DfuResult DfuClose(CUsbDevice** handle) {
    if (!handle)
        return kDfuBadParameter;
    // Unlike forget, this does not set the caller's pointer to null itself, so a later null check
    // on it proves nothing.
    return UsbDeviceClose(*handle);
}

DfuResult DfuDetach(CUsbDevice** handle, int interfaceNumber) {
    if (!handle)
        return kDfuBadParameter;
    // DETACH carries its timeout in wValue and the interface in wIndex, cut to the low byte:
    // 0x0102 would be sent as 0x02. On failure the handle stays open and remains the caller's to
    // close.
    const DfuResult r = request(*handle, false, kDfuDetach, kDfuDetachTimeoutMs,
                                uint16_t(interfaceNumber & 0xFF), nullptr, 0);
    if (r == kDfuSuccess)
        forget(handle);
    return r;
}

DfuResult DfuDnload(CUsbDevice** handle, uint8_t* data, uint16_t length, uint16_t block) {
    if (!handle || !data)
        return kDfuBadParameter;
    // The block number travels in wValue. The data pointer must be non-null even for length 0, the
    // empty download that ends a DFU transfer.
    return request(*handle, false, kDfuDnload, block, 0, data, length);
}

DfuResult DfuUpload(CUsbDevice** handle, uint8_t* buffer, uint16_t length, uint16_t block) {
    if (!handle || !buffer)
        return kDfuBadParameter;
    // Cleared first so that a non-zero system error after the request belongs to this request; a
    // leftover from an earlier call would otherwise replace the layer's code.
    clearUsbLastSystemError();
    const DfuResult r = request(*handle, true, kDfuUpload, block, 0, buffer, length);
    // The system's reason, as callers have always been given; a failure the system had no part
    // in keeps the layer's code rather than reading as error 0.
    if (r != kDfuSuccess && usbLastSystemError() != 0)
        return DfuResult(usbLastSystemError());
    return r;
}

DfuResult DfuGetStatus(CUsbDevice** handle, DfuStatus* status) {
    if (!handle || !status)
        return kDfuBadParameter;
    // The six reply bytes land straight in the structure, so DfuStatus must keep the wire order:
    // status, three-byte poll timeout, state, string index.
    const DfuResult r = request(*handle, true, kDfuGetStatus, 0, 0, reinterpret_cast<uint8_t*>(status), 6);
    // In manifestation the device is about to leave the bus (or waits for a reset).
    if (r == kDfuSuccess &&
        (status->bState == kDfuStateManifest || status->bState == kDfuStateManifestWaitReset))
        forget(handle);
    // Success can come with a null *handle, so a caller has to check it before sending another
    // request.
    return r;
}

DfuResult DfuClrStatus(CUsbDevice** handle) {
    if (!handle)
        return kDfuBadParameter;
    return request(*handle, false, kDfuClrStatus, 0, 0, nullptr, 0);
}

DfuResult DfuGetState(CUsbDevice** handle, uint8_t* state) {
    if (!handle || !state)
        return kDfuBadParameter;
    // The reply is the single state byte. Unlike DfuGetStatus, this leaves the handle open
    // whatever the state is.
    return request(*handle, true, kDfuGetState, 0, 0, state, 1);
}

DfuResult DfuAbort(CUsbDevice** handle) {
    if (!handle)
        return kDfuBadParameter;
    return request(*handle, false, kDfuAbort, 0, 0, nullptr, 0);
}

DfuResult DfuGetDeviceDescriptor(CUsbDevice** handle, uint8_t* out18) {
    // Here and in the wrappers below only the handle's address is checked; the other arguments
    // reach the USB layer as given.
    return handle ? UsbDeviceGetDeviceDescriptor(*handle, out18) : kDfuBadParameter;
}

DfuResult DfuGetConfigurationDescriptor(CUsbDevice** handle, int configuration, uint8_t* out9) {
    return handle ? UsbDeviceGetConfigurationDescriptor(*handle, configuration, out9) : kDfuBadParameter;
}

DfuResult DfuGetInterfaceDescriptor(CUsbDevice** handle, int configuration, int interfaceIndex, int alternate,
                                    uint8_t* out9) {
    return handle ? UsbDeviceGetInterfaceDescriptor(*handle, configuration, interfaceIndex, alternate, out9)
                  : kDfuBadParameter;
}

DfuResult DfuGetNbOfAlternates(CUsbDevice** handle, int configuration, int interfaceIndex, int* count) {
    return handle ? UsbDeviceGetNbOfAlternates(*handle, configuration, interfaceIndex, count)
                  : kDfuBadParameter;
}

DfuResult DfuGetNbOfConfigurations(CUsbDevice** handle, int* count) {
    return handle ? UsbDeviceGetNbOfConfigurations(*handle, count) : kDfuBadParameter;
}

DfuResult DfuGetNbOfInterfaces(CUsbDevice** handle, int configuration, int* count) {
    return handle ? UsbDeviceGetNbOfInterfaces(*handle, configuration, count) : kDfuBadParameter;
}

DfuResult DfuGetStringDescriptor(CUsbDevice** handle, uint8_t index, char* text, uint32_t size) {
    return handle ? UsbDeviceGetStringDescriptor(*handle, index, text, size) : kDfuBadParameter;
}

DfuResult DfuSelectConfiguration(CUsbDevice** handle, int configuration, int interfaceIndex, int alternate) {
    return handle ? UsbDeviceSelectConfiguration(*handle, configuration, interfaceIndex, alternate)
                  : kDfuBadParameter;
}

DfuResult DfuGetDfuDescriptor(CUsbDevice** handle, int* interfaceNumber, int* alternates,
                              DfuFunctionalDescriptor* descriptor) {
    if (!handle || !interfaceNumber || !alternates || !descriptor)
        return kDfuBadParameter;
    // The DFU interface is the last one of configuration 0; its functional descriptor follows
    // the last alternate setting.
    int interfaces = 0;
    if (DfuResult r = UsbDeviceGetNbOfInterfaces(*handle, 0, &interfaces); r != kDfuSuccess)
        return r;
    int count = 0;
    // Counts become zero-based indexes: with 2 interfaces and 3 alternates, the descriptor is read
    // after interface 1, alternate 2.
    if (DfuResult r = UsbDeviceGetNbOfAlternates(*handle, 0, interfaces - 1, &count); r != kDfuSuccess)
        return r;
    if (DfuResult r = UsbDeviceGetDescriptor(*handle, kLevelInterface, kDfuFunctionalDescriptorType, 0,
                                             interfaces - 1, count - 1, 0, 0,
                                             reinterpret_cast<uint8_t*>(descriptor), sizeof *descriptor);
        r != kDfuSuccess)
        return r;
    // Byte 2 of an interface descriptor is the number the device gives that interface. Both counts
    // are stored only after this last request succeeds, though the descriptor may already be
    // filled when it fails.
    uint8_t intf[9];
    if (DfuResult r = UsbDeviceGetInterfaceDescriptor(*handle, 0, interfaces - 1, 0, intf); r != kDfuSuccess)
        return r;
    *alternates = count;
    *interfaceNumber = intf[2];
    return kDfuSuccess;
}

DfuResult DfuCreateMapping(const char* path, MappingRecord** mapping, int* count) {
    if (!mapping || !count)
        return kDfuBadParameter;
    CUsbDevice* handle = nullptr;
    if (DfuResult r = DfuOpen(path, &handle); r != kDfuSuccess)
        return r;
    int interfaceNumber = 0;
    int alternates = 0;
    DfuFunctionalDescriptor functional;
    if (DfuResult r = DfuGetDfuDescriptor(&handle, &interfaceNumber, &alternates, &functional);
        r != kDfuSuccess) {
        DfuClose(&handle);
        return r;
    }
    // One record more than there are alternates, so 3 alternates take 4 records; the last must
    // stay all zero because DfuDestroyMapping stops there.
    MappingRecord* records = new (std::nothrow) MappingRecord[size_t(alternates) + 1];
    // A failed allocation also keeps the loop from running, and DfuDestroyMapping accepts the null
    // array afterwards.
    DfuResult result = records ? kDfuSuccess : kDfuUnknownHandle;
    for (int i = 0; i < alternates && result == kDfuSuccess; ++i) {
        uint8_t intf[9];
        if ((result = DfuGetInterfaceDescriptor(&handle, 0, interfaceNumber, i, intf)) != kDfuSuccess)
            break;
        // An alternate without a string has no map.
        if (intf[8] == 0) {
            // Set by hand because the request before it succeeded; a bare break would report
            // success. One alternate without a map fails the whole call.
            result = kDfuUnknownHandle;
            break;
        }
        char text[kStringDescriptorSize];
        if ((result = DfuGetStringDescriptor(&handle, intf[8], text, sizeof text)) != kDfuSuccess)
            break;
        // Byte 3 is the alternate setting's own number. DfuDestroyMapping does not test this
        // field, so a record whose parse failed still ends its walk.
        records[i].alternate = intf[3];
        result = DfuParseMapping(text, &records[i]);
    }
    // Closed before the result is looked at, so success and failure both release the device.
    DfuClose(&handle);
    if (result != kDfuSuccess) {
        // Frees what earlier alternates received: a failure at index 2 releases the sector tables
        // of 0 and 1. The caller's outputs stay untouched.
        DfuDestroyMapping(&records);
        return result;
    }
    *mapping = records;
    *count = alternates;
    return kDfuSuccess;
}

DfuResult DfuDestroyMapping(MappingRecord** mapping) {
    // The walk ends at the first empty record, so records must be filled in order without gaps, as
    // DfuCreateMapping does.
    if (mapping && *mapping) {
        // The array ends at the all-zero record; a failed build may have filled fewer.
        for (MappingRecord* r = *mapping; r->sectors || r->sectorCount || r->name[0]; ++r)
            delete[] r->sectors;
        // The array goes last because its records hold the pointers to the sector tables.
        delete[] * mapping;
        *mapping = nullptr;
    }
    return kDfuBadParameter;
}
