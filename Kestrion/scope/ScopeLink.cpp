/*
 * Runs lists of register writes through CSysParam and prepares such lists from the drive state it
 * holds. The two list builders only return the writes; nothing is sent until WriteRegisterList
 * goes through them.
 */
#include "ScopeLink.h"

#include "CSysParam.h"

WriteListResult WriteRegisterList(CSysParam& sys, const std::vector<RegisterWrite>& writes, int attempts) {
    WriteListResult result;
    // Order matters, as a failure leaves the earlier writes in force. An empty list counts as
    // success.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const LinkResult r = sys.writeRegister(writes[i].reg, writes[i].value, attempts);
        if (!r) {
            result.ok = false;
            result.failedAt = i;
            result.error = r.error;
            return result;
        }
    }
    return result;
}

std::vector<RegisterWrite> SamplingConfigWritesFor(const CSysParam& sys, const ConfigBlock& block,
                                                   const ConfigExtension& extension) {
    // The status poll keeps the family's status word (0x1826, 0x8C26) as the function-code version.
    return SamplingConfigWrites(block, sys.m_bMultiAxis != 0, sys.m_nAxisOffset, sys.m_nFuncCodeVersion, extension,
                                sys.m_nDriveType);
}

std::vector<RegisterWrite> StreamConfigWritesFor(const CSysParam& sys, const StreamWords& words) {
    // Loaded once, so the whole list is built from a single value.
    return StreamConfigWrites(words, sys.m_bMultiAxis != 0, sys.m_nAxisOffset,
                              static_cast<unsigned>(sys.m_nRegScopeControl.load()));
}
