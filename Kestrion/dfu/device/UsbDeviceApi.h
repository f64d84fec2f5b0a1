#pragma once

// The device layer's handle API. Every function returns a result code (DfuResult.h):
// kDfuNoDeviceManager when the device manager does not exist, kDfuBadParameter for a handle
// that is not open in it (close, close pipes and open pipes then succeed doing nothing).

#include "CUsbDevice.h"
#include "DfuResult.h"
#include "UsbDriver.h"

#include <cstdint>
#include <memory>
#include <vector>

// Opens the device behind a path. The unplug event, when asked for, is set when the device is
// removed. A path already open in this process cannot be opened again (kDfuCannotOpenDevice).
DfuResult UsbDeviceOpen(const char* path, CUsbDevice** handle, std::shared_ptr<UsbEvent>* unplugEvent);
DfuResult UsbDeviceClose(CUsbDevice* handle);
DfuResult UsbDeviceClosePipes(CUsbDevice* handle);
DfuResult UsbDeviceOpenPipes(CUsbDevice* handle);
DfuResult UsbDeviceControlRequest(CUsbDevice* handle, const UsbControlHeader* header, uint8_t* data);
DfuResult UsbDevicePipeControl(CUsbDevice* handle, int pipe, int operation);
DfuResult UsbDeviceGetConfigurationDescriptor(CUsbDevice* handle, int configuration, uint8_t* out9);
DfuResult UsbDeviceGetDescriptor(CUsbDevice* handle, int level, uint8_t type, int configuration,
                                 int interfaceIndex, int alternate, int endpoint, int index, uint8_t* buffer,
                                 uint32_t size);
DfuResult UsbDeviceGetDeviceDescriptor(CUsbDevice* handle, uint8_t* out18);
DfuResult UsbDeviceGetEndpointDescriptor(CUsbDevice* handle, int configuration, int interfaceIndex,
                                         int alternate, int endpoint, uint8_t* out7);
DfuResult UsbDeviceGetInterfaceDescriptor(CUsbDevice* handle, int configuration, int interfaceIndex,
                                          int alternate, uint8_t* out9);
DfuResult UsbDeviceQueryWord(CUsbDevice* handle, uint8_t* out2);
DfuResult UsbDeviceGetNbOfAlternates(CUsbDevice* handle, int configuration, int interfaceIndex, int* count);
DfuResult UsbDeviceGetNbOfConfigurations(CUsbDevice* handle, int* count);
DfuResult UsbDeviceGetNbOfDescriptors(CUsbDevice* handle, int level, uint8_t type, int configuration,
                                      int interfaceIndex, int alternate, int endpoint, int* count);
DfuResult UsbDeviceGetNbOfEndpoints(CUsbDevice* handle, int configuration, int interfaceNumber,
                                    int alternateSetting, int* count);
DfuResult UsbDeviceGetNbOfInterfaces(CUsbDevice* handle, int configuration, int* count);
// Copies at most size - 1 bytes of the UTF-8 text (never splitting a character) and ends it
// with a NUL. Index 0 names no string: 0 (not kDfuSuccess), the text untouched.
DfuResult UsbDeviceGetStringDescriptor(CUsbDevice* handle, uint8_t index, char* text, uint32_t size);
DfuResult UsbDeviceRead(CUsbDevice* handle, int pipe, uint8_t* buffer, uint32_t* count, unsigned timeoutMs);
DfuResult UsbDeviceWrite(CUsbDevice* handle, int pipe, uint8_t* buffer, uint32_t* count, unsigned timeoutMs);
DfuResult UsbDeviceReset(CUsbDevice* handle);
DfuResult UsbDeviceSelectConfiguration(CUsbDevice* handle, int configuration, int interfaceIndex,
                                       int alternate);
DfuResult UsbDeviceSetDefaultTimeout(CUsbDevice* handle, unsigned ms);
DfuResult UsbDeviceSendWord(CUsbDevice* handle, uint16_t value);
DfuResult UsbDeviceSendByte(CUsbDevice* handle, uint8_t value);

// In place of the system's device-interface enumeration and notifications.
// The DFU interfaces present.
DfuResult UsbListDfuInterfaces(std::vector<UsbInterfaceEntry>* entries);
// Arrival and removal of DFU interfaces, called on the driver's thread; the id goes to
// UsbRemoveHotplugListener. A listener hands the event on to another thread: it must not call
// the device layer itself.
DfuResult UsbAddHotplugListener(UsbHotplugListeners::Listener listener, int* id);
DfuResult UsbRemoveHotplugListener(int id);
// Whether the last failed open was refused for lack of permission.
bool UsbLastOpenAccessDenied();
