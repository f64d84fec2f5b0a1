#pragma once

#include "platform/ui/ColorRef.h"

#include <QString>
#include <array>

// The program-wide table of the colour picker: 40 colours, laid out in rows of 8, each with a
// name from the language file.
struct ColourTableEntry {
    platform::ui::COLORREF colour;
    const char* nameKey;
};
constexpr int kColourTableSize = 40;
extern const std::array<ColourTableEntry, kColourTableSize> kColourTable;

// The name of entry index (0-based), read from the language in force when the first popup asks,
// once per run.
const QString& colourName(int index);
