#pragma once

// Tests of the device and protocol layers run against the simulated DFU device, installed as the
// device manager's driver for the test.

#include "CUsbDevicesManager.h"
#include "DfuModules.h"
#include "dfusim/DfuSim.h"

#include <gtest/gtest.h>

inline const char kMainMemoryText[] = "@Main Memory /0x08000000/04*016Kg,01*064Kg,07*128Kg";
inline const char kOptionBytesText[] = "@Option Bytes  /0x1FFFF800/01*016 e";

// A DFU-mode board with the two memories above, at bus 1 port 1.
inline dfusim::DeviceDescription boardDescription() {
    dfusim::DeviceDescription desc;
    desc.alternates = {kMainMemoryText, kOptionBytesText};
    return desc;
}

inline std::string pathOf(const std::shared_ptr<dfusim::SimDevice>& device) {
    return device->interfaces().at(0).path;
}

class SimDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(theUsbDeviceModule.m_pManager, nullptr);
        theUsbDeviceModule.m_pManager->SetDriver(m_sim);
    }
    void TearDown() override { m_sim->flushHotplug(); }

    std::shared_ptr<dfusim::SimDevice> plug(dfusim::DeviceDescription desc = boardDescription()) {
        auto device = m_sim->plug(std::move(desc));
        m_sim->flushHotplug();
        return device;
    }

    std::shared_ptr<dfusim::SimDriver> m_sim = std::make_shared<dfusim::SimDriver>();
};
