#pragma once

// The trigger of a drive recording without its window: the object list, what the dialog's lists,
// edits and texts hold and which of them take input, and the 10-byte block the recording's set-up
// carries.

#include "ScopeCatalogue.h"
#include "TriggerSetup.h"
#include "WavePageLogic.h"

#include <string>
#include <vector>

// What the trigger dialog remembers between openings, for the whole run: list positions (not
// object codes), the two levels and the pre-trigger percentage.
extern TriggerMemory g_WaveTriggerMemory;

// The drive's digital signals a recording can trigger on: codes 10 to 40.
constexpr int kWaveFirstSignalCode = 10;
constexpr int kWaveSignalCount = 31;

class WaveTriggerModel {
public:
    // A drop-down list: its entries, the selected position (-1 none) and whether it takes input.
    struct List {
        std::vector<std::string> items;
        int sel = -1;
        bool enabled = true;
        std::string text() const;
    };
    // An edit: its text and whether it takes input.
    struct Edit {
        std::string text = "0";
        bool enabled = true;
    };

    // rows: the channel-table rows of the channels chosen for the recording, in channel order.
    explicit WaveTriggerModel(std::vector<CChannelInfo> rows);

    // The object list: none (code 0), the rows (hasLevel 1, code of the row), the signals (kind 1).
    const std::vector<CTrigerObject>& Objects() const { return m_objects; }
    // The first object with that text; null for a text no object has.
    const CTrigerObject* FindTriggerObject(const std::string& text) const;
    // The position of the first row with that code, or -1.
    int FindChannelRow(int code) const;

    // The dialog's opening with the remembered choices. A remembered position past the end of
    // its list (fewer channels handed in) is taken as the list's last entry.
    void Open(const TriggerMemory& memory);
    // The user chose the entry at position p of the A or B object list.
    void ChangeObjectA(int p);
    void ChangeObjectB(int p);

    // The block of the current choice with the levels and the percentage as checked: conditions
    // and combination as list positions (0xFF with none selected), objects by code (0 with none
    // selected), levels as 16-bit big-endian two's complement.
    WaveTriggerBlock Pack(int levelA, int levelB, int percent) const;
    // The choice to remember at closing; a level or percentage that is no valid entry keeps the
    // value remembered before.
    TriggerMemory Remember(const TriggerMemory& before) const;

    List objectA, conditionA, objectB, conditionB, combination;
    Edit levelA, levelB, percent;
    std::string rangeA, scaleA, rangeB, scaleB;

private:
    // The channel row of an object, or null for none and the signals.
    const CChannelInfo* rowOf(const CTrigerObject* object) const;
    // Fills a condition list by keys (first..last of the channel form, or of the signal form) and
    // the range and scale texts of its side.
    struct SideKeys {
        int valueFirst, valueLast, digitalFirst, digitalLast, range, scale;
    };
    void showSide(const CTrigerObject* object, List& condition, Edit& level, std::string& range,
                  std::string& scale, const SideKeys& keys, bool keepLevel);

    // A side at the opening: its conditions, the remembered condition and, for a channel, level.
    void openSide(const List& object, List& condition, Edit& level, std::string& range, std::string& scale,
                  const SideKeys& keys, int rememberedCondition, int rememberedLevel);

    std::vector<CChannelInfo> m_rows;
    std::vector<CTrigerObject> m_objects;
};

// The language text of IDS_ScopeTrigerDlg_<n>.
std::string WaveTriggerText(int n);

constexpr int kWaveMaxPercent = 100;
