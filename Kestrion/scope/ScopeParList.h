#pragma once

#include <string>
#include <vector>

// The thirteen function codes the wave parameter dialog lists for the current axis: its letter
// (A-F for axis 0-5 of a multi-axis drive, F on a single-axis drive) before "0102" ... "0209";
// none for a multi-axis axis above 5.
std::vector<std::string> ScopeParameterCodes(bool multiAxis, int currentAxis);
