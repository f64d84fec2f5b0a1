#pragma once

#include "SamplingProtocol.h"

#include <cstddef>
#include <vector>

class CSysParam;

// The outcome of a list of register writes: where it stopped and the link library's code.
struct WriteListResult {
    bool ok = true;
    std::size_t failedAt = 0; // index of the write that failed every attempt
    unsigned long error = 0;
};

// Writes the list in order through the link routine, each up to `attempts` times; stops at the
// first write that fails them all (the writes before it keep their values).
WriteListResult WriteRegisterList(CSysParam& sys, const std::vector<RegisterWrite>& writes,
                                  int attempts = 10);

// The configuration block's writes for the drive and axis in force (its status word and type
// decide on the extension words by the scope's rule).
std::vector<RegisterWrite> SamplingConfigWritesFor(const CSysParam& sys, const ConfigBlock& block,
                                                   const ConfigExtension& extension = kSixChannelExtension);
// The stream words and the start for the drive and axis in force.
std::vector<RegisterWrite> StreamConfigWritesFor(const CSysParam& sys, const StreamWords& words);
