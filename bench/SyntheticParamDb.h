#pragma once

#include <string>

// A synthetic parameter database on the delivered schema: 3000 function codes in 30 groups, 800
// of them enumerated with 6 options each, 300 objects, two custom codes. Throws on failure.
void buildSyntheticDatabase(const std::string& path);
