/*
 * Holds the picker's colours and looks up their names. The colours are fixed data; the names are
 * loaded together on the first colourName call and kept, so later calls only index a list. Both go
 * by the same index, since the names are loaded in table order.
 */
#include "ColourTable.h"

#include "LangText.h"

#include <vector>

using platform::ui::makeColorRef;

// An entry's position is its place in the popup: index 13, blue, is row 1, column 5, because
// ColourPopupLogic divides by its 8 columns. Reordering entries moves cells. Removing one without
// lowering kColourTableSize still compiles and leaves a zeroed colour with a null name key at the
// end.
const std::array<ColourTableEntry, kColourTableSize> kColourTable = {{
    {makeColorRef(0, 0, 0), "IDS_ColourPopup_1"},        {makeColorRef(165, 42, 0), "IDS_ColourPopup_2"},
    {makeColorRef(0, 64, 64), "IDS_ColourPopup_3"},      {makeColorRef(0, 85, 0), "IDS_ColourPopup_4"},
    {makeColorRef(0, 0, 94), "IDS_ColourPopup_5"},       {makeColorRef(0, 0, 139), "IDS_ColourPopup_6"},
    {makeColorRef(75, 0, 130), "IDS_ColourPopup_7"},     {makeColorRef(40, 40, 40), "IDS_ColourPopup_8"},
    {makeColorRef(139, 0, 0), "IDS_ColourPopup_9"},      {makeColorRef(255, 104, 32), "IDS_ColourPopup_10"},
    {makeColorRef(139, 139, 0), "IDS_ColourPopup_11"},   {makeColorRef(0, 147, 0), "IDS_ColourPopup_12"},
    {makeColorRef(56, 142, 142), "IDS_ColourPopup_13"},  {makeColorRef(0, 0, 255), "IDS_ColourPopup_14"},
    {makeColorRef(123, 123, 192), "IDS_ColourPopup_15"}, {makeColorRef(102, 102, 102), "IDS_ColourPopup_16"},
    {makeColorRef(255, 0, 0), "IDS_ColourPopup_17"},     {makeColorRef(255, 173, 91), "IDS_ColourPopup_18"},
    {makeColorRef(50, 205, 50), "IDS_ColourPopup_19"},   {makeColorRef(60, 179, 113), "IDS_ColourPopup_20"},
    {makeColorRef(127, 255, 212), "IDS_ColourPopup_21"}, {makeColorRef(125, 158, 192), "IDS_ColourPopup_22"},
    {makeColorRef(128, 0, 128), "IDS_ColourPopup_23"},   {makeColorRef(127, 127, 127), "IDS_ColourPopup_24"},
    {makeColorRef(255, 192, 203), "IDS_ColourPopup_25"}, {makeColorRef(255, 215, 0), "IDS_ColourPopup_26"},
    {makeColorRef(255, 255, 0), "IDS_ColourPopup_27"},   {makeColorRef(0, 255, 0), "IDS_ColourPopup_28"},
    {makeColorRef(64, 224, 208), "IDS_ColourPopup_29"},  {makeColorRef(192, 255, 255), "IDS_ColourPopup_30"},
    {makeColorRef(72, 0, 72), "IDS_ColourPopup_31"},     {makeColorRef(192, 192, 192), "IDS_ColourPopup_32"},
    {makeColorRef(255, 228, 225), "IDS_ColourPopup_33"}, {makeColorRef(210, 180, 140), "IDS_ColourPopup_34"},
    {makeColorRef(255, 255, 224), "IDS_ColourPopup_35"}, {makeColorRef(152, 251, 152), "IDS_ColourPopup_36"},
    {makeColorRef(175, 238, 238), "IDS_ColourPopup_37"}, {makeColorRef(104, 131, 139), "IDS_ColourPopup_38"},
    {makeColorRef(230, 230, 250), "IDS_ColourPopup_39"}, {makeColorRef(255, 255, 255), "IDS_ColourPopup_40"},
}};

const QString& colourName(int index) {
    // The list is not changed once built, so the references handed out stay valid for the rest of
    // the run.
    static const std::vector<QString> names = [] {
        std::vector<QString> all;
        for (const ColourTableEntry& entry : kColourTable)
            all.push_back(QString::fromStdString(LoadLangString(entry.nameKey)));
        return all;
    }();
    // An index out of range needs a string that outlives the call, since a reference is returned.
    static const QString none;
    return index >= 0 && index < kColourTableSize ? names[size_t(index)] : none;
}
