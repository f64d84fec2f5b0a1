#pragma once

#include "CDBPARAMETER.h"

#include <string>

// What the real-time data dialog shows, without its window: which parameters can be watched, how
// a raw register value reads, and how a slot follows a change of axis.
namespace realdata {

constexpr int kSlots = 6;
constexpr const char* kAxisLetters = "ABCDEF";

// Single-axis drives watch the F24 group, F0329 and F0332; multi-axis drives the x12 groups and
// x0237, x0240 of every axis letter x.
bool isMonitorCode(const std::string& code, bool multiAxis);
// Terminal states, shown as bits.
bool isBitPatternCode(const std::string& code);

// Decimals of a unit text: one less than the position of its first '1' ("0.01" gives 2); none
// when the '1' leads or is missing.
int unitDecimals(const std::string& unit);
// The bits of a register value, most significant first in groups of four, at least ten digits:
// 5 gives "00 0000 0101".
std::string bitPattern(unsigned long value, int width);
// The text of a value read from the record's register(s): a bit pattern, the raw number, or the
// number scaled by the unit's leading factor with the unit's decimals (at most six).
std::string monitorText(const CDBPARAMETER& record, unsigned long raw);

// The code a list item ("A1201 电机转速") names, and the same code on another axis ("B1201").
std::string codeOfItem(const std::string& itemText);
std::string codeOnAxis(const std::string& code, char axisLetter);
// The axis list's item of a code's axis letter: A 0 ... E 4, any other 5.
int axisItemOf(const std::string& code);

} // namespace realdata
