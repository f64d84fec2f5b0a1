#pragma once

// What the four-channel page offers on its object boxes: the channel catalogue, the bit-word
// list and the bit selections, under the four-channel names, over the six-channel scope's
// readers, writer and look-ups.

#include "ScopeCatalogue.h"

#include <bitset>
#include <string>

class CSysParam;

using CHBit4 = CHBit;

namespace scope4 {

// The four-channel scope's bit selection, apart from the six-channel one but kept in the same
// file, and what that file held when this scope read it.
extern BitSelection g_ScopeBitSelection4;
extern BitSelection g_ScopeBitSelection4Read;

// The bits of the first record with that code, none when there is none.
std::bitset<16> GetBitSelection4(int code);
// Replaces the bits of the first record with that code, or appends one.
void SetBitSelection4(int code, const std::bitset<16>& bits);

// The catalogue and bit-word list of one four-channel page. Files are chosen by the language in
// force and the drive kind and lie below the program folder.
class ScopeCatalogue4 {
public:
    // (Re)loads one list; false (the list as it was) when its file cannot be read or, for the
    // catalogue, is damaged.
    bool LoadChannelCatalogue(const CSysParam& sys);
    bool LoadBitNames();
    // Replaces g_ScopeBitSelection4 from NewChannelBitSelec.bss when there is one.
    void LoadBitSelection();
    // Writes this scope's changed selections into NewChannelBitSelec.bss, keeping the other
    // scope's; false when the file cannot be written.
    bool SaveBitSelection();

    int FindCatalogueIndex(const std::string& name) const;
    int FindBitWordIndex(const std::string& name) const;
    // The catalogue's code of that name, else the bit word's, else 0.
    int GetObjectCode(const std::string& name) const;
    // The bit word's name of that code, else the catalogue's, else "".
    std::string GetObjectName(int code) const;
    std::string GetCatalogueName(int code) const;
    int GetDataKind(const std::string& name) const;

    ChannelCatalogue m_ChannelCatalogue;
    BitWordList m_BitWordList;
    int m_nCatalogueBadLine = 0; // the damaged line of a refused catalogue, else 0
};

} // namespace scope4
