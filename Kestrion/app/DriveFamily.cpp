/*
 * Derives the model name, the database key and the register addresses from a drive's type code.
 * High nibbles 6 and 7 are decided first, and other codes must match whole. The maps list their
 * addresses in RegisterRole order, so an entry must not be moved without the enum.
 */
#include "DriveFamily.h"

const char* driveModelName(int type) {
    switch (type >> 4) {
    case 6:
        return "KX620B";
    case 7:
        return "KX670B";
    default:
        break;
    }
    switch (type) {
    case 0x00:
        return "KX520A";
    case 0x02:
        return "KX520B";
    case 0x03:
        return "KX520D";
    case 0x10:
        return "KX590A";
    case 0x12:
        return "KX590B";
    case 0x20:
        return "KX210A";
    case 0x30:
        return "KX330B";
    default:
        return nullptr;
    }
}

const char* linkedModelKey(int type, int axisVariant) {
    if (type == kNoDrive)
        return nullptr;
    if (type >> 4 == 7)
        return "KX670B6";
    if (type >> 4 == 6) {
        static const char* const byVariant[] = {"KX620B2", "KX620B3", "KX620B4", "KX620B5"};
        // Variant 4 takes byVariant[2], "KX620B4"; a variant outside 2 to 5 gives "KX620B6".
        return axisVariant >= 2 && axisVariant <= 5 ? byVariant[axisVariant - 2] : "KX620B6";
    }
    return driveModelName(type);
}

RegisterMap singleAxisMap() {
    return {0x1826, 0x1828, 0x1832, 0x1800, 0x0C07, 0x1500, 0x161E,
            0x1613, 0x161F, 0x161D, 0x1620, 0x0901, 0x1701, 0x170E};
}

RegisterMap multiAxisMapA(int o) {
    // The first three registers are shared by all axes and take no offset. For axis 2 (o = 0x2000)
    // the run state is at 0xAC00.
    return {0x8C26,     0x8C28,     0x8C32,     0x8C00 + o, 0x8707 + o, 0x8900 + o, 0x8A1E + o,
            0x8A13 + o, 0x8A1F + o, 0x8A1D + o, 0x8A20 + o, 0x8601 + o, 0x8B01 + o, 0x8B0E + o};
}

RegisterMap multiAxisMapB(int o) {
    return {0x8C26 + o, 0x8C28 + o, 0x8C32 + o, 0x8C00 + o, 0x8A00 + o, 0x8B00 + o, 0x8C1E + o,
            0x8C13 + o, 0x8C1F + o, 0x8C1D + o, 0x8C20 + o, 0x8800 + o, 0x8D01 + o, 0x8D0E + o};
}

bool isAdminGroup(const std::string& group, bool multiAxis) {
    if (!multiAxis)
        return group == "F21";
    // The length check comes first because compare throws when position 1 lies past the end.
    return group.size() >= 3 && group.compare(1, 2, "09") == 0;
}
