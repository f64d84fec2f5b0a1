#pragma once

#include "CDBPARAMETER.h"

#include <string>

// What becomes of a value typed into a parameter list's editor.
enum class ValueCheck {
    Restore,    // not a whole decimal number: the old text returns without a message
    RangeError, // outside the record's limits: the range message, then the old text returns
    EmptyError, // nothing typed: the empty-value message, then the old text returns
    Unchanged,  // the text the cell showed already: the editor closes, nothing changes
    Accept,     // the text goes into the cell and the records
};

// Checks a typed value against its record. Only decimal digits with one leading '-' pass;
// without a record (noRecord) the limits are not checked. Texts outside 32 bits of the record's
// sign fail the range check: 0..4294967295 for an unsigned record (a negative number too, never
// taken as its 32-bit pattern), -2147483648..2147483647 for a signed one.
// An empty text counts as 0 for the limits before it is refused as empty.
ValueCheck checkParamValue(const std::string& text, const std::string& oldText, const CDBPARAMETER& record,
                           bool noRecord);
