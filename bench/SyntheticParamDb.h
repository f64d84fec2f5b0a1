#pragma once

#include <string>

// A synthetic parameter database on the delivered schema: 3000 function codes in 30 groups, 800
// of them enumerated with 6 options each, 300 objects, two custom codes. Throws on failure.
// Some codes have limits the reader refuses (signed codes whose Max, 65535 or 4294967295, is no
// signed maximum), so a benchmark names the codes that loaded, beside parameterRows.
void buildSyntheticDatabase(const std::string& path);

// The rows of the parameter table of a database file; -1 when it cannot be read.
int parameterRows(const std::string& path);
