/*
 * Keeps the state of the trigger dialog as plain data and packs the choice into the ten-byte
 * block. A caller builds the model from the chosen channels, calls Open with the remembered choice
 * and passes on each change of an object list. Pack then takes numbers the caller has checked,
 * while Remember parses the edit texts itself. Opening and changes both fill a side through
 * showSide, which decides from the selected object which conditions, level and texts apply.
 */
#include "WaveTrigger.h"

#include "LangText.h"

#include "platform/NumberField.h"

#include <algorithm>

TriggerMemory g_WaveTriggerMemory{};

namespace {

// The drive's names of its digital signals, codes 10 to 40 in order.
constexpr const char* kSignals[kWaveSignalCount] = {
    "/S-ON",   "/ALM-RST", "/P-CON",   "/CMD-SEL", "/DIR-SEL", "CMD1",    "CMD2",    "CMD3",
    "CMD4",    "M1-SEL",   "M2-SEL",   "/ZCLAMP",  "/INHIBIT", "P-OT",    "N-OT",    "/P-CL",
    "/N-CL",   "/JOGCMD+", "/JOGCMD-", "/POSSTEP", "/S-RDY+-", "/TGON+-", "/ZERO+-", "/V-CMP+-",
    "/COIN+-", "/NEAR+-",  "/C-LT+-",  "/V-LT+-",  "/BK+-",    "/WARN+-", "/ALM+-"};

std::vector<std::string> keyTexts(int first, int last) {
    std::vector<std::string> texts;
    for (int n = first; n <= last; ++n)
        texts.push_back(WaveTriggerText(n));
    return texts;
}

// A position within a list of count entries: past its end, its last entry.
int clampPosition(int position, std::size_t count) {
    if (count == 0)
        return -1;
    // A remembered -1 becomes 0, the first entry; only an empty list gives -1.
    return std::clamp(position, 0, static_cast<int>(count) - 1);
}

std::uint8_t lowByte(long long v) {
    return static_cast<std::uint8_t>(static_cast<unsigned long long>(v) & 0xFF);
}

} // namespace

std::string WaveTriggerText(int n) {
    return LoadLangString("IDS_ScopeTrigerDlg_" + std::to_string(n));
}

std::string WaveTriggerModel::List::text() const {
    return sel >= 0 && sel < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(sel)]
                                                            : std::string();
}

// The order fixes the list positions: none, then the rows, then the signals. With two rows,
// positions 1 and 2 are channels and 3 is /S-ON, code 10. With three rows, position 3 is a
// channel, so a remembered position can mean another object.
WaveTriggerModel::WaveTriggerModel(std::vector<CChannelInfo> rows) : m_rows(std::move(rows)) {
    m_objects.push_back({0, 0, 0, WaveTriggerText(25)});
    for (const CChannelInfo& row : m_rows)
        m_objects.push_back({row.m_nCode, 0, 1, row.m_strName});
    for (int k = 0; k < kWaveSignalCount; ++k)
        m_objects.push_back({kWaveFirstSignalCode + k, 1, 0, kSignals[k]});
}

const CTrigerObject* WaveTriggerModel::FindTriggerObject(const std::string& text) const {
    return ::FindTriggerObject(m_objects, text);
}

int WaveTriggerModel::FindChannelRow(int code) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].m_nCode == code)
            return static_cast<int>(i);
    return -1;
}

const CChannelInfo* WaveTriggerModel::rowOf(const CTrigerObject* object) const {
    // hasLevel is tested before the code because a channel row may also use a code from 10 to 40;
    // by code alone a signal could be taken for that channel.
    if (!object || !object->hasLevel)
        return nullptr;
    const int row = FindChannelRow(object->code);
    return row >= 0 ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

// The condition returns to its first entry because its list is replaced. For a channel the level
// text stays as it is, so keepLevel matters only for a signal or none.
void WaveTriggerModel::showSide(const CTrigerObject* object, List& condition, Edit& level, std::string& range,
                                std::string& scale, const SideKeys& keys, bool keepLevel) {
    const bool digital = object && object->kind == 1;
    condition.items =
        digital ? keyTexts(keys.digitalFirst, keys.digitalLast) : keyTexts(keys.valueFirst, keys.valueLast);
    condition.sel = 0;
    if (const CChannelInfo* row = rowOf(object)) {
        level.enabled = true;
        range = FormatText(WaveTriggerText(keys.range), row->m_nRangeLow, row->m_nRangeHigh);
        scale = FormatText(WaveTriggerText(keys.scale), static_cast<double>(row->m_fScale));
        return;
    }
    // A signal or none takes no level: its range and scale say nothing either.
    if (!keepLevel)
        level.text = "0";
    level.enabled = false;
    range.clear();
    scale.clear();
}

// showSide must run first: it resets the condition and may zero the level, and the remembered
// values are then put on top. Only a channel gets its level back; a signal opens with 0.
void WaveTriggerModel::openSide(const List& object, List& condition, Edit& level, std::string& range,
                                std::string& scale, const SideKeys& keys, int rememberedCondition,
                                int rememberedLevel) {
    const CTrigerObject* o = FindTriggerObject(object.text());
    showSide(o, condition, level, range, scale, keys, false);
    condition.sel = clampPosition(rememberedCondition, condition.items.size());
    if (rowOf(o))
        level.text = std::to_string(rememberedLevel);
    condition.enabled = object.sel != 0;
}

// Expects a fresh model: for object B, the combination and the percentage it only switches input
// off, and relies on their defaults for on.
void WaveTriggerModel::Open(const TriggerMemory& memory) {
    std::vector<std::string> texts;
    for (const CTrigerObject& o : m_objects)
        texts.push_back(o.text);
    objectA.items = objectB.items = texts;
    objectA.sel = clampPosition(memory.objectA, texts.size());
    objectB.sel = clampPosition(memory.objectB, texts.size());

    openSide(objectA, conditionA, levelA, rangeA, scaleA, {1, 5, 6, 8, 9, 10}, memory.conditionA,
             memory.levelA);
    openSide(objectB, conditionB, levelB, rangeB, scaleB, {11, 15, 16, 18, 19, 20}, memory.conditionB,
             memory.levelB);
    if (objectB.sel != 0) {
        combination.items = keyTexts(22, 24);
    } else {
        objectB.enabled = false;
        combination.items = keyTexts(21, 21);
    }
    combination.sel = clampPosition(memory.combination, combination.items.size());
    percent.text = std::to_string(memory.percent);
    if (objectA.sel == 0 && objectB.sel == 0) {
        combination.enabled = false;
        percent.enabled = false;
    }
}

// Position 0 is none. Any other choice leaves B's object, condition and level alone, but the
// combination starts again at its first entry, because its list depends on whether B is set.
void WaveTriggerModel::ChangeObjectA(int p) {
    objectA.sel = p;
    showSide(FindTriggerObject(objectA.text()), conditionA, levelA, rangeA, scaleA, {26, 30, 31, 33, 34, 35},
             false);
    if (p != 0) {
        conditionA.enabled = combination.enabled = percent.enabled = objectB.enabled = true;
        combination.items = objectB.sel != 0 ? keyTexts(36, 38) : keyTexts(39, 39);
        combination.sel = 0;
        return;
    }
    // Trigger B cannot exist without trigger A.
    conditionA.enabled = false;
    combination.sel = 0;
    combination.enabled = false;
    percent.text = "0";
    percent.enabled = false;
    // B is cleared field by field because ChangeObjectB(0) would keep the level text, which
    // Remember would then store.
    objectB.sel = 0;
    objectB.enabled = false;
    conditionB.sel = clampPosition(0, conditionB.items.size());
    conditionB.enabled = false;
    levelB.text = "0";
    levelB.enabled = false;
    rangeB.clear();
    scaleB.clear();
}

void WaveTriggerModel::ChangeObjectB(int p) {
    objectB.sel = p;
    // The level of a channel stays when a signal takes its place: the block carries it as typed.
    showSide(FindTriggerObject(objectB.text()), conditionB, levelB, rangeB, scaleB, {40, 44, 45, 47, 48, 49},
             true);
    if (p != 0) {
        conditionB.enabled = combination.enabled = percent.enabled = true;
        combination.items = keyTexts(50, 52);
    } else {
        if (objectA.sel == 0) {
            combination.enabled = false;
            percent.enabled = false;
        }
        conditionB.enabled = false;
        combination.items = keyTexts(53, 53);
    }
    combination.sel = 0;
}

// The parameters hide the edits of the same names, so the block takes the checked numbers, not the
// texts. Condition position 2, code 7 and level 300 give the bytes 02 07 01 2C; level -300 ends in
// FE D4. Only the low 16 bits of a level are kept, so the caller must check its range.
WaveTriggerBlock WaveTriggerModel::Pack(int levelA, int levelB, int percent) const {
    auto code = [this](const List& list) {
        const CTrigerObject* o = list.sel >= 0 ? FindTriggerObject(list.text()) : nullptr;
        return o ? lowByte(o->code) : std::uint8_t{0};
    };
    auto high = [](int level) {
        return lowByte(static_cast<long long>(static_cast<std::uint32_t>(level) >> 8));
    };
    WaveTriggerBlock block{};
    block[0] = lowByte(conditionA.sel);
    block[1] = code(objectA);
    block[2] = high(levelA);
    block[3] = lowByte(levelA);
    block[4] = lowByte(conditionB.sel);
    block[5] = code(objectB);
    block[6] = high(levelB);
    block[7] = lowByte(levelB);
    block[8] = lowByte(combination.sel);
    block[9] = lowByte(percent);
    return block;
}

// Starting from the old memory lets a level that does not parse, or a percentage such as 150, keep
// its earlier value. Positions are copied unchecked, even -1, since Open brings them into range.
TriggerMemory WaveTriggerModel::Remember(const TriggerMemory& before) const {
    TriggerMemory m = before;
    m.objectA = objectA.sel;
    m.conditionA = conditionA.sel;
    m.objectB = objectB.sel;
    m.conditionB = conditionB.sel;
    m.combination = combination.sel;
    int value = 0;
    if (platform::parseNumber(levelA.text, value) == platform::NumberError::None)
        m.levelA = value;
    if (platform::parseNumber(levelB.text, value) == platform::NumberError::None)
        m.levelB = value;
    unsigned share = 0;
    if (platform::parseNumber(percent.text, share) == platform::NumberError::None && share <= kWaveMaxPercent)
        m.percent = static_cast<int>(share);
    return m;
}
