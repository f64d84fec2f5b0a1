#pragma once

#include "CDIDOChannel.h"

// One digital trace of the four-channel scope: the same record as the six-channel scope's, under
// the names the four-channel plot, acquisition and wave files use.
class CDIDOChannel4 : public CDIDOChannel {
public:
    // Replaces the traced bits, their names and colours; the samples stay.
    void Assign(const std::bitset<16>& mask, const std::vector<std::string>& names,
                const std::vector<std::uint32_t>& colors);
    // Empties the samples and forgets the traced bits; room for kCapacity samples again.
    void Clear() { ResetSamples(); }
    int GetTracedBitCount() const { return GetBitCount(); }
    std::uint32_t GetColor(int k) const { return GetBitColor(k); }
};
