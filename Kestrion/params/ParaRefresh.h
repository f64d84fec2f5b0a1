#pragma once

// The live refresh of the parameter page as pure functions: which block reads a view needs, and
// what a block read means for the rows. The page runs the reads through the link routine and
// writes the results into its list.

#include "CDBPARAMETER.h"

#include <optional>
#include <string>
#include <vector>

// The view a refresh reads: a group (codes containing key), an axis (codes containing the axis
// letter key, without the common groups), the common groups, or the whole table.
struct RefreshView {
    enum Kind { Whole, Group, Axis, Common };
    Kind kind = Whole;
    std::string key;
};

bool rowInRefreshView(const CDBPARAMETER& row, const RefreshView& view);

// The most registers one read may ask for.
constexpr int kMaxBlockRegisters = 125;

// One read of consecutive registers and the rows it serves. A row's register is first plus its
// offset.
struct BlockRead {
    unsigned first = 0;
    int count = 0;
    struct Row {
        size_t index; // into the rows
        int offset;   // its register in the block
    };
    std::vector<Row> rows;
};

// The reads of a view. The rows are cut into runs at every change of the group digits (the two
// characters after the letter); within a run a code lies (its last two digits) after the run's
// first code, and a 32-bit value takes two registers. The last row of a run takes its second
// register when it is 32-bit or its maximum needs 32 bits. A run of more than 125 registers is
// read in several blocks, never splitting a 32-bit value.
std::vector<BlockRead> planBlockReads(const std::vector<CDBPARAMETER>& rows, const RefreshView& view);

// What a block read gives a row: its value and the text its current-value cell shows.
struct CellValue {
    size_t index; // into the rows
    int value;
    std::string text;
};

// The rows' values in a block of registers (one per element, low 16 bits used). A 32-bit row
// whose high word lies outside the block is decoded from its low word; a signed 16-bit value is
// sign-extended. Enumerated rows show their option's text, or the number when none matches;
// rows of other input kinds get no value.
std::vector<CellValue> decodeBlock(const std::vector<CDBPARAMETER>& rows, const BlockRead& read,
                                   const std::vector<unsigned long>& block);

// Whether a cell value changes what the row shows or holds.
inline bool cellChanges(const CDBPARAMETER& row, const std::string& shown, const CellValue& cell) {
    return cell.text != shown || cell.value != row.CurValue;
}

// The language key of the text a group's rows show when their refresh failed ("更新失败").
inline constexpr const char* kRefreshFailedKey = "IDS_ParaView_323";
// The language key of the text a row shows while its current value was not read from the drive
// connected now ("未读取").
inline constexpr const char* kNotReadKey = "IDS_ParaView_352";
