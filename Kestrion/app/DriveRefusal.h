#pragma once

#include "Orvelink.h"

#include <string>

// The drive's own error codes start here; below them GetLastErrorCode gives Modbus exceptions.
inline constexpr unsigned long kFirstDriveErrorCode = 16;

// A request the drive refused: exception 1, 2 or 3 (the request, the register or the value is not
// one it takes) or the drive's own error code. Any other failure may pass: a reply that did not
// come or came damaged (the link's ERR_ codes), or the drive's passing trouble (exception 4 and
// up: device failure, acknowledge, busy).
constexpr bool isDriveRefusal(unsigned long code) {
    return (code >= 1 && code <= 3) ||
           (code >= kFirstDriveErrorCode && (code < ERR_NO_REPLY || code > ERR_BAD_LENGTH));
}

// In the stop codes of the link routine: any refusal ends the attempts. Writes use it, since the
// drive refuses the same value again; the library's codes are 16-bit, so it is none of them.
inline constexpr unsigned long kStopOnRefusal = ~0UL;

// Why the drive refused, in the chosen language: the exception with its meaning, or the drive's
// own error code.
std::string refusalReason(unsigned long code);

// The line of a value the drive refused: what was written (a code or a field's name), the value,
// why, and what the drive holds now (held; empty when it could not be read back).
std::string refusedValueText(const std::string& what, const std::string& value, unsigned long code,
                             const std::string& held);
