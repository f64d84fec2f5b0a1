/*
 * Defines the page state and its first-run values, such as 4096 points.
 */
#include "ScopePageState4.h"

namespace scope4 {

int g_nLayoutKind = 0;
int g_nSingleShotPoints = 4096;
int g_nCycleCount = 1;
std::array<int, 4> g_nChannelSel{};
std::array<BitTraceSelection, 2> g_TraceSelection4;

} // namespace scope4
