/*
 * Keeps the four-channel trigger's words and memory, and narrows the shared trigger helpers to
 * four channels.
 */
#include "TriggerSetup4.h"

#include "SamplingRun4.h"

#include <algorithm>

namespace scope4 {

TriggerWords4 g_TriggerWords4{};
TriggerMemory g_TriggerMemory4{};

namespace {
constexpr int kResetWords = 6; // w4..w9
} // namespace

TriggerWords4 FourChannelWords(const TriggerWords& words) {
    TriggerWords4 four{};
    std::copy_n(words.begin(), four.size(), four.begin());
    return four;
}

bool TriggerResetWanted(const TriggerWords4& words) {
    // Words 0, 0, 0, 0, 0, 0, 5, 0 still give true, since the test stops after six.
    return std::all_of(words.begin(), words.begin() + kResetWords, [](std::uint16_t w) { return w == 0; });
}

unsigned TriggerDepth4(int points, int layoutKind) {
    return TriggerDepth(points, kChannels, layoutKind);
}

} // namespace scope4
