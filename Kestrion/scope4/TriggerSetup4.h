#pragma once

// The four-channel scope's trigger: its eight words, the choices its dialog remembers apart from
// the six-channel scope's, and what its page hands the dialog.

#include "TriggerSetup.h"

#include <array>
#include <cstdint>

namespace scope4 {

// Set-up words w4..w9, w11 and w12 (levels' high halves), in that order.
using TriggerWords4 = std::array<std::uint16_t, 8>;

// The trigger words of the last OK of the four-channel trigger dialog, for the single shot.
extern TriggerWords4 g_TriggerWords4;
// What the four-channel trigger dialog remembers between openings, for the whole run.
extern TriggerMemory g_TriggerMemory4;

// The four-channel words of the shared trigger words: the first eight (no axis words).
TriggerWords4 FourChannelWords(const TriggerWords& words);

// The dialog forgets its remembered choices when no trigger is set: w4..w9 all 0 (the level
// high words are not looked at).
bool TriggerResetWanted(const TriggerWords4& words);

// The capture depth the dialog reckons the pre-trigger share of: the configured points shared
// by the four channels, in whole thousands, scaled by the layout kind.
unsigned TriggerDepth4(int points, int layoutKind);

} // namespace scope4
