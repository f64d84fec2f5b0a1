#pragma once

// What the four-channel page keeps for the whole run: it outlives the page, and a page opened
// later starts from it where config/scope4.ini does not say otherwise. The trigger words are
// g_TriggerWords4 (TriggerSetup4.h).

#include "ScopeCatalogue.h"

#include <array>
#include <cstdint>

namespace scope4 {

// Layout kind 0..4, or 10 for the last layout item.
extern int g_nLayoutKind;
// Points of a single shot in the layout chosen.
extern int g_nSingleShotPoints;
// The period the page showed last.
extern int g_nCycleCount;
// The entry chosen in each object box.
extern std::array<int, 4> g_nChannelSel;
// The bits traced for channel 3 (DI trace) and channel 4 (DO trace), with their names and
// colours, as last confirmed in a bit dialog.
extern std::array<BitTraceSelection, 2> g_TraceSelection4;
inline BitTraceSelection& g_DITraceSelection = g_TraceSelection4[0];
inline BitTraceSelection& g_DOTraceSelection = g_TraceSelection4[1];

} // namespace scope4
