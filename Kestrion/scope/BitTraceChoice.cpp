/*
 * Holds the rules behind the bit, DI and DO choices: how many bits a kind covers, their colours
 * and labels, and how checked boxes change a mask. The loops over bits are bounded by
 * CoveredBitCount, so a kind's size is set in one place. A second group follows renamed bits:
 * BitNamesInForce takes a snapshot of the names, and RenamedBit compares two snapshots to update a
 * stored name.
 */
#include "BitTraceChoice.h"

#include "LangText.h"

#include <array>

namespace {

// Red sits in the lowest byte: rgb(139, 139, 0) is 0x008B8B.
constexpr std::uint32_t rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}

// The bit dialog's colours; the DO dialog takes the first eight, the DI dialog ten from bit 15
// downward.
constexpr std::array<std::uint32_t, 16> kBitColors = {
    rgb(139, 139, 0), rgb(50, 205, 50),   rgb(255, 255, 0), rgb(0, 147, 0),
    rgb(255, 0, 0),   rgb(128, 255, 255), rgb(255, 0, 255), rgb(64, 128, 128),
    rgb(255, 128, 0), rgb(150, 45, 255),  rgb(165, 42, 0),  rgb(0, 64, 240),
    rgb(255, 0, 128), rgb(255, 128, 128), rgb(0, 128, 255), rgb(0, 255, 128),
};

} // namespace

int CoveredBitCount(BitDialogKind kind) {
    switch (kind) {
    case BitDialogKind::DI:
        return 10;
    case BitDialogKind::DO:
        return 8;
    default:
        return 16;
    }
}

int CoveredBitMask(BitDialogKind kind) {
    // The lowest bits set, one per covered bit: 10 bits give 1023, 8 give 255, 16 give 65535.
    return (1 << CoveredBitCount(kind)) - 1;
}

std::uint32_t BitTraceColor(BitDialogKind kind, int k) {
    if (k < 0 || k >= CoveredBitCount(kind))
        return 0;
    // DI bit 0 takes entry 15 and DI bit 9 entry 6.
    return kind == BitDialogKind::DI ? kBitColors[static_cast<std::size_t>(15 - k)]
                                     : kBitColors[static_cast<std::size_t>(k)];
}

std::vector<std::string> BitCheckLabels(BitDialogKind kind, bool online,
                                        const std::vector<std::string>& names) {
    std::vector<std::string> labels;
    for (int k = 0; k < CoveredBitCount(kind); ++k) {
        switch (kind) {
        case BitDialogKind::Bits:
            labels.push_back(
                "bit" + std::to_string(k) + ": " +
                (static_cast<std::size_t>(k) < names.size() ? names[static_cast<std::size_t>(k)] : ""));
            break;
        case BitDialogKind::DI:
            // Online labels end at the colon with no text after it. Numbering starts at 1, so bit
            // 0 is DI1.
            labels.push_back(online ? FormatText("DI%d:%s", k + 1, "")
                                    : FormatLangString("IDS_DISelecDlg_6", k + 1));
            break;
        case BitDialogKind::DO:
            labels.push_back(online ? FormatText("DO%d:%s", k + 1, "")
                                    : FormatLangString("IDS_DOSelecDlg_6", k + 1));
            break;
        }
    }
    return labels;
}

BitDialogResult ApplyBitChecks(BitDialogKind kind, int mask, const std::vector<bool>& checked,
                               const std::vector<std::string>& labels,
                               const std::vector<std::string>& names) {
    BitDialogResult r;
    // Starting from the old mask keeps the bits this kind does not cover. With DO, mask 0x105 and
    // only bit 1 checked, bits 0 and 2 are cleared, bit 1 is set and bit 8 stays: 0x102.
    r.mask = mask;
    for (int k = 0; k < CoveredBitCount(kind); ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (i < checked.size() && checked[i]) {
            r.mask |= 1 << k;
            // For plain bits the bare name is returned, without the "bit3: " prefix its label
            // carries; DI and DO bits have no other name than their label.
            const std::vector<std::string>& source = kind == BitDialogKind::Bits ? names : labels;
            r.names.push_back(i < source.size() ? source[i] : std::string());
            r.colors.push_back(BitTraceColor(kind, k));
        } else {
            r.mask &= ~(1 << k);
        }
    }
    return r;
}

std::bitset<16> TracedBits(BitDialogKind kind, int mask) {
    return std::bitset<16>(static_cast<unsigned long>(mask & CoveredBitMask(kind)));
}

BitNameBook BitNamesInForce(const BitWordList& words) {
    BitNameBook book;
    for (const CHBit& word : words)
        book.emplace(word.m_nCode, std::vector<std::string>(word.m_BitNames.begin(), word.m_BitNames.end()));
    book[kCodeDI] = BitCheckLabels(BitDialogKind::DI, false, {});
    book[kCodeDO] = BitCheckLabels(BitDialogKind::DO, false, {});
    return book;
}

// A name counts as renamed only if the earlier book held exactly this text at this bit; a name
// found in no object comes back unchanged.
std::string RenamedBit(const std::string& name, int bit, int code, const BitNameBook& before,
                       const BitNameBook& now) {
    if (name.empty() || bit < 0)
        return name;
    const auto b = static_cast<std::size_t>(bit);
    auto renamedAs = [&](int object) -> const std::string* {
        const auto was = before.find(object);
        const auto is = now.find(object);
        if (was == before.end() || is == now.end() || b >= was->second.size() || b >= is->second.size() ||
            was->second[b] != name)
            return nullptr;
        return &is->second[b];
    };
    // The bit's own object is asked first, because other objects may hold the same name at the
    // same bit and have been renamed differently.
    if (const std::string* same = renamedAs(code))
        return *same;
    for (const auto& entry : before)
        if (const std::string* other = renamedAs(entry.first))
            return *other;
    return name;
}
