/*
 * Flat functions over a CUsbDevice handle, through which callers reach the device manager and its
 * driver. Calls on an open device go through withDevice, which looks the handle up, locks the
 * device and runs a small lambda that forwards to the matching CUsbDevice method. Opening and
 * closing go straight to the manager, listing and hotplug calls to the manager's driver, so
 * neither group takes a device lock here. While the manager pointer in theUsbDeviceModule is null,
 * functions with a DfuResult answer kDfuNoDeviceManager before looking at their arguments.
 */
#include "UsbDeviceApi.h"

#include "CUsbDevicesManager.h"
#include "DfuModules.h"
#include "UsbText.h"

#include <cstring>

namespace {

CUsbDevicesManager* manager() {
    return theUsbDeviceModule.m_pManager;
}

// Runs the call on the device behind the handle, under the device's lock.
template <typename Call>
DfuResult withDevice(CUsbDevice* handle, Call call, DfuResult unknown = kDfuBadParameter) {
    CUsbDevicesManager* m = manager();
    if (!m)
        return kDfuNoDeviceManager;
    // The shared_ptr keeps the device alive until the call returns, even if another thread closes
    // the handle meanwhile. It is declared before the lock, so the lock is released first and the
    // mutex is not destroyed while held.
    const std::shared_ptr<CUsbDevice> device = m->Find(handle);
    // A handle the manager does not have gets kDfuBadParameter unless the caller chose otherwise,
    // as the two pipe functions do with kDfuSuccess.
    if (!device)
        return unknown;
    std::lock_guard lock(device->m_mutex);
    return call(*device);
}

// The word and byte requests of the old driver have no USB counterpart.
DfuResult noUsbCounterpart(CUsbDevice& device) {
    // The state checks come first, so a closed device or open pipes are reported as such; a device
    // that passes both gets the fixed refusal, and nothing is sent to it.
    if (!device.IsOpen())
        return kDfuDeviceNotOpen;
    if (device.PipesOpen())
        return kDfuPipesOpen;
    return kDfuNoDeviceManager;
}

} // namespace

DfuResult UsbDeviceOpen(const char* path, CUsbDevice** handle, std::shared_ptr<UsbEvent>* unplugEvent) {
    CUsbDevicesManager* m = manager();
    return m ? m->Open(path, handle, unplugEvent) : kDfuNoDeviceManager;
}

DfuResult UsbDeviceClose(CUsbDevice* handle) {
    CUsbDevicesManager* m = manager();
    return m ? m->Close(handle) : kDfuNoDeviceManager;
}

DfuResult UsbDeviceClosePipes(CUsbDevice* handle) {
    return withDevice(
        handle, [](CUsbDevice& d) { return d.ClosePipes(); }, kDfuSuccess);
}

DfuResult UsbDeviceOpenPipes(CUsbDevice* handle) {
    return withDevice(
        handle, [](CUsbDevice& d) { return d.OpenPipes(); }, kDfuSuccess);
}

DfuResult UsbDeviceControlRequest(CUsbDevice* handle, const UsbControlHeader* header, uint8_t* data) {
    return withDevice(handle, [&](CUsbDevice& d) { return d.ControlPipeRequest(header, data); });
}

DfuResult UsbDevicePipeControl(CUsbDevice* handle, int pipe, int operation) {
    return withDevice(handle, [&](CUsbDevice& d) { return d.PipeControl(pipe, operation); });
}

DfuResult UsbDeviceGetConfigurationDescriptor(CUsbDevice* handle, int configuration, uint8_t* out9) {
    return withDevice(handle, [&](CUsbDevice& d) {
        // The null check runs inside the lambda, so the handle is looked up first; the getters
        // below that test their output pointer follow the same order.
        return out9 ? d.GetConfigurationDescriptor(configuration, out9) : kDfuBadParameter;
    });
}

DfuResult UsbDeviceGetDescriptor(CUsbDevice* handle, int level, uint8_t type, int configuration,
                                 int interfaceIndex, int alternate, int endpoint, int index, uint8_t* buffer,
                                 uint32_t size) {
    return withDevice(handle, [&](CUsbDevice& d) {
        return d.GetDescriptor(level, type, configuration, interfaceIndex, alternate, endpoint, index, buffer,
                               size);
    });
}

DfuResult UsbDeviceGetDeviceDescriptor(CUsbDevice* handle, uint8_t* out18) {
    return withDevice(handle,
                      [&](CUsbDevice& d) { return out18 ? d.GetDeviceDescriptor(out18) : kDfuBadParameter; });
}

// The endpoint is looked up by configuration and endpoint alone; the interface and alternate
// arguments have no effect on the result.
DfuResult UsbDeviceGetEndpointDescriptor(CUsbDevice* handle, int configuration, int /*interfaceIndex*/,
                                         int /*alternate*/, int endpoint, uint8_t* out7) {
    return withDevice(handle, [&](CUsbDevice& d) {
        return out7 ? d.GetEndpointDescriptor(configuration, endpoint, out7) : kDfuBadParameter;
    });
}

DfuResult UsbDeviceGetInterfaceDescriptor(CUsbDevice* handle, int configuration, int interfaceIndex,
                                          int alternate, uint8_t* out9) {
    return withDevice(handle, [&](CUsbDevice& d) {
        return out9 ? d.GetInterfaceDescriptor(configuration, interfaceIndex, alternate, out9)
                    : kDfuBadParameter;
    });
}

DfuResult UsbDeviceQueryWord(CUsbDevice* handle, uint8_t* out2) {
    return withDevice(handle, [&](CUsbDevice& d) {
        const DfuResult r = noUsbCounterpart(d);
        // A null out2 counts only once the device is open with its pipes closed: on a closed
        // device the answer stays kDfuDeviceNotOpen. out2 is never written.
        return r == kDfuNoDeviceManager && !out2 ? kDfuBadParameter : r;
    });
}

DfuResult UsbDeviceGetNbOfAlternates(CUsbDevice* handle, int configuration, int interfaceIndex, int* count) {
    return withDevice(handle, [&](CUsbDevice& d) {
        return count ? d.GetNbOfAlternates(configuration, interfaceIndex, count) : kDfuBadParameter;
    });
}

DfuResult UsbDeviceGetNbOfConfigurations(CUsbDevice* handle, int* count) {
    return withDevice(
        handle, [&](CUsbDevice& d) { return count ? d.GetNbOfConfigurations(count) : kDfuBadParameter; });
}

DfuResult UsbDeviceGetNbOfDescriptors(CUsbDevice* handle, int level, uint8_t type, int configuration,
                                      int interfaceIndex, int alternate, int endpoint, int* count) {
    return withDevice(handle, [&](CUsbDevice& d) {
        return count ? d.GetNbOfDescriptors(level, type, configuration, interfaceIndex, alternate, endpoint,
                                            count)
                     : kDfuBadParameter;
    });
}

DfuResult UsbDeviceGetNbOfEndpoints(CUsbDevice* handle, int configuration, int interfaceNumber,
                                    int alternateSetting, int* count) {
    return withDevice(handle, [&](CUsbDevice& d) {
        return count ? d.GetNbOfEndpoints(configuration, interfaceNumber, alternateSetting, count)
                     : kDfuBadParameter;
    });
}

DfuResult UsbDeviceGetNbOfInterfaces(CUsbDevice* handle, int configuration, int* count) {
    return withDevice(handle, [&](CUsbDevice& d) {
        return count ? d.GetNbOfInterfaces(configuration, count) : kDfuBadParameter;
    });
}

DfuResult UsbDeviceGetStringDescriptor(CUsbDevice* handle, uint8_t index, char* text, uint32_t size) {
    return withDevice(handle, [&](CUsbDevice& d) {
        if (!text)
            return kDfuBadParameter;
        std::string utf8;
        const DfuResult r = d.GetStringDescriptor(index, utf8);
        // A zero size must leave here: size - 1 is unsigned and would wrap to 4294967295, letting
        // the copy and the NUL run past the caller's buffer.
        if (r != kDfuSuccess || size == 0)
            return r;
        // One byte is kept back for the NUL. With size 3 and the text "aé" (61 C3 A9), two bytes
        // are allowed, but the second would split the é, so only "a" is copied and the NUL lands
        // at text[1].
        const std::string_view fitting = utf8Prefix(utf8, size - 1);
        std::memcpy(text, fitting.data(), fitting.size());
        text[fitting.size()] = '\0';
        return kDfuSuccess;
    });
}

// The device's lock is held for the whole transfer, so another thread's call on the same handle, a
// reset included, waits until this one returns.
DfuResult UsbDeviceRead(CUsbDevice* handle, int pipe, uint8_t* buffer, uint32_t* count, unsigned timeoutMs) {
    return withDevice(handle, [&](CUsbDevice& d) { return d.ReadPipe(pipe, buffer, count, timeoutMs); });
}

DfuResult UsbDeviceWrite(CUsbDevice* handle, int pipe, uint8_t* buffer, uint32_t* count, unsigned timeoutMs) {
    return withDevice(handle, [&](CUsbDevice& d) { return d.WritePipe(pipe, buffer, count, timeoutMs); });
}

DfuResult UsbDeviceReset(CUsbDevice* handle) {
    return withDevice(handle, [](CUsbDevice& d) { return d.Reset(); });
}

DfuResult UsbDeviceSelectConfiguration(CUsbDevice* handle, int configuration, int interfaceIndex,
                                       int alternate) {
    return withDevice(handle, [&](CUsbDevice& d) {
        return d.SelectConfiguration(configuration, interfaceIndex, alternate);
    });
}

DfuResult UsbDeviceSetDefaultTimeout(CUsbDevice* handle, unsigned ms) {
    return withDevice(handle, [ms](CUsbDevice& d) {
        d.SetDefaultTimeout(ms);
        return kDfuSuccess;
    });
}

DfuResult UsbDeviceSendWord(CUsbDevice* handle, uint16_t) {
    return withDevice(handle, noUsbCounterpart);
}

// Looks only at whether the device is open; open pipes make no difference here, unlike in
// UsbDeviceSendWord.
DfuResult UsbDeviceSendByte(CUsbDevice* handle, uint8_t) {
    return withDevice(handle,
                      [](CUsbDevice& d) { return d.IsOpen() ? kDfuNoDeviceManager : kDfuDeviceNotOpen; });
}

DfuResult UsbListDfuInterfaces(std::vector<UsbInterfaceEntry>* entries) {
    CUsbDevicesManager* m = manager();
    if (!m)
        return kDfuNoDeviceManager;
    if (!entries)
        return kDfuBadParameter;
    *entries = m->Driver()->enumerate();
    return kDfuSuccess;
}

DfuResult UsbAddHotplugListener(UsbHotplugListeners::Listener listener, int* id) {
    CUsbDevicesManager* m = manager();
    if (!m)
        return kDfuNoDeviceManager;
    // Tested before the listener is moved into the driver: an empty std::function would throw
    // std::bad_function_call when an event came to be delivered.
    if (!id || !listener)
        return kDfuBadParameter;
    *id = m->Driver()->addHotplugListener(std::move(listener));
    // A driver that cannot watch returns -1, which becomes kDfuUnplugEventRefused; *id then holds
    // that negative value and names no registration.
    return *id >= 0 ? kDfuSuccess : kDfuUnplugEventRefused;
}

DfuResult UsbRemoveHotplugListener(int id) {
    CUsbDevicesManager* m = manager();
    if (!m)
        return kDfuNoDeviceManager;
    // The driver gives no result for a removal, so success does not tell whether the id was known.
    m->Driver()->removeHotplugListener(id);
    return kDfuSuccess;
}

bool UsbLastOpenAccessDenied() {
    CUsbDevicesManager* m = manager();
    // Also false when there is no manager, so false does not prove that an open succeeded.
    return m && m->LastOpenAccessDenied();
}
