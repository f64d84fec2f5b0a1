#pragma once

#include <string>

class CSysParam;

// The object-dictionary channel set-up without a window: which two entries of the drive's
// object dictionary a single-axis drive samples as its object channels.

// The registers of object 1 and 2: index, then sub-index.
constexpr unsigned kObjectIndexRegister[2] = {0x1621, 0x1623};
constexpr unsigned kObjectSubIndexRegister[2] = {0x1622, 0x1624};

// An index typed as hexadecimal digits, 0x0001 to 0xFFFF (leading zeros allowed); false for
// anything else.
bool ParseObjectIndex(const std::string& text, unsigned& index);
// A sub-index typed in decimal that fits the register (0 to 65535); false for anything else.
bool ParseObjectSubIndex(const std::string& text, unsigned& subIndex);

enum class ObjectWriteOutcome {
    MultiAxis, // nothing written, nothing shown
    Invalid,   // the index or the sub-index is refused
    IndexFailed,
    SubIndexFailed,
    Written,
};
struct ObjectWriteResult {
    ObjectWriteOutcome outcome = ObjectWriteOutcome::Invalid;
    unsigned long error = 0; // the link library's code of a failed write
    // A write the drive refused (DriveRefusal.h): the register read back, when it could be.
    bool heldRead = false;
    unsigned long held = 0;
};
// Writes object n (0 or 1): the index, then the sub-index, each once. Success only when both
// writes succeeded; a refused one is read back.
ObjectWriteResult WriteObjectChannel(CSysParam& sys, int object, const std::string& indexText,
                                     const std::string& subIndexText);
// Shows what a write came to: "写入成功!", the refusal, or the failure with its code.
void ShowObjectWriteResult(const ObjectWriteResult& result, void* owner);
