#pragma once

#include "ScopeCatalogue.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The choice of traced bits in the bit, DI and DO selection dialogs without a window.

enum class BitDialogKind { Bits, DI, DO };

// How many bits a dialog covers (16, 10, 8) and the mask of them.
int CoveredBitCount(BitDialogKind kind);
int CoveredBitMask(BitDialogKind kind);

// The fixed trace colour of bit k (0x00BBGGRR).
std::uint32_t BitTraceColor(BitDialogKind kind, int k);

// The check-box labels: "bitk: " and the object's name k in the bit dialog; "DIn:" and "DOn:"
// online, the language texts offline.
std::vector<std::string> BitCheckLabels(BitDialogKind kind, bool online,
                                        const std::vector<std::string>& names);

// What a selection dialog returns on OK: the mask with the covered bits set from the check
// boxes and the others as they came, and a name and a colour per checked box in ascending bit
// order (the bare name in the bit dialog, the label in the DI and DO dialogs).
struct BitDialogResult {
    int mask = 0;
    std::vector<std::string> names;
    std::vector<std::uint32_t> colors;
};
BitDialogResult ApplyBitChecks(BitDialogKind kind, int mask, const std::vector<bool>& checked,
                               const std::vector<std::string>& labels, const std::vector<std::string>& names);

// The bits a trace draws of a mask: only those the dialog covers, for which it gave a name and a
// colour.
std::bitset<16> TracedBits(BitDialogKind kind, int mask);

// Every name a traced bit can carry in the language in force, by object code and bit: each bit
// word's names and the DI and DO dialogs' offline labels.
using BitNameBook = std::map<int, std::vector<std::string>>;
BitNameBook BitNamesInForce(const BitWordList& words);

// The name of bit `bit` after a language switch: a name the book before gave that bit (of the
// object `code` first, then of any) becomes that object's name for the bit in the book now; any
// other name (an online label, a file's own, an empty one) stays as it is.
std::string RenamedBit(const std::string& name, int bit, int code, const BitNameBook& before,
                       const BitNameBook& now);
