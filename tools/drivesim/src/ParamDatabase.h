#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drivesim {

// One row of table parameter: a function code at its register (a 32-bit code also takes the
// register after it, its high word).
struct DatabaseCode {
    std::string num;
    std::string group;
    unsigned address = 0;
    int width = 16;
    bool isSigned = false; // limits compared signed, else unsigned
    long long min = 0, max = 0;
    long long value = 0; // DefaultValue, what the drive starts with
};

// One row of table ObjParameter: a bus object by index and sub-index.
struct DatabaseObject {
    unsigned index = 0;
    unsigned subIndex = 0;
    int width = 16;
    std::uint32_t value = 0;
};

struct ParamDatabase {
    std::vector<DatabaseCode> codes;
    std::vector<DatabaseObject> objects;
};

// Reads the codes and objects of a model parameter database (an SQLite file; a file without
// ObjParameter has no objects). False with the reason for a file that cannot be read, is not
// an SQLite database, lacks table parameter or its columns, or holds a code no drive can have:
// a width other than 16 or 32, or a register outside 0 to 0xFFFF.
bool readParamDatabase(const std::string& path, ParamDatabase& out, std::string& error);

} // namespace drivesim
