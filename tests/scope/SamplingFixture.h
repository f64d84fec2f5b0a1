#pragma once

#include "SamplingProtocol.h"
#include "drivesim/Sampling.h"

// A slot record of an object code, as the catalogue gives one.
inline CChannelInfo slot(int code, bool isSigned = true, float scale = 0.5f) {
    CChannelInfo info;
    info.m_nCode = code;
    info.m_bSigned = isSigned ? 1 : 0;
    info.m_fScale = scale;
    return info;
}

// The object codes the drive is configured with.
inline drivesim::SamplingCodes codesOf(const SamplingThreadParam& p) {
    drivesim::SamplingCodes codes{};
    for (size_t s = 0; s < codes.size(); ++s)
        codes[s] = static_cast<std::uint8_t>(p.slotInfo[s].m_nCode);
    return codes;
}
