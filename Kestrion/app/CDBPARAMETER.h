#pragma once

#include <string>
#include <vector>

// One allowed value of an enumerated parameter.
struct CSelectVal {
    int VALUE = 0; // raw register value (loaded as a 16-bit signed number)
    std::string DESCRIPTION;
};

// One group of the parameter or object tree.
struct CGroupsVal {
    std::string GroupNO; // upper case, e.g. "F01" or "A05"
    std::string GroupName;
};

// The value text of a record whose value is not known yet.
inline constexpr const char* kUnknownValueText = "[---]";

// One function code of table parameter, or one bus object of table ObjParameter. A plain value
// type: copies are deep, lists hold records by value.
struct CDBPARAMETER {
    int Sign = 0;         // non-zero: the value is signed; 0: unsigned 32-bit
    int CurValue = 0;     // value held in the database (32-bit pattern)
    int DefaultValue = 0; // factory default
    int Max = 0;          // limits, compared signed or unsigned according to Sign
    int Min = 0;
    int Width = 0;       // 16 (one register) or 32 (two registers)
    int Address = 0;     // Modbus register, or the object index of a bus object
    int Input = 0;       // 1: enumerated, the value is picked from Options
    std::string GroupNO; // "F01"; on multi-axis drives the letter is the axis ("A05")
    std::string NUM;     // the code, group plus two digits ("F0102"); the record's key
    std::string Name;
    std::string Unit;
    std::string ValueText = kUnknownValueText; // as read, typed or taken from a recipe
    int Rw = 0;                                // non-zero: never written to the drive
    std::vector<CSelectVal> Options;           // ascending by VALUE; meaningful when Input is 1
    int IsObject = 0;                          // 1: a bus object, addressed with SubAddress
    int SubAddress = 0;                        // sub-index of a bus object
};
