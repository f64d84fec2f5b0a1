/*
 * Turns a view of the parameter table into register block reads, and turns the registers that come
 * back into values and cell texts. planBlockReads filters the rows with rowInRefreshView, gathers
 * them into runs and hands each finished run to cutRun, which appends the reads. decodeBlock later
 * finds its rows through the indexes stored in a read, so the table must keep its order between
 * planning and decoding. No state is kept between calls.
 */
#include "ParaRefresh.h"

#include "ParaPageLogic.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// A decimal number of two characters of a code; 0 where they are missing or not digits.
int twoDigits(const std::string& code, size_t at) {
    // The length test also keeps substr from throwing when at lies beyond the end of the code.
    if (code.size() < at + 2)
        return 0;
    return std::atoi(code.substr(at, 2).c_str());
}

// The group digits of a code: the two characters after its letter.
int groupDigits(const std::string& code) {
    return twoDigits(code, 1);
}

// The index of a code within its group: its last two characters.
int codeIndex(const std::string& code) {
    // Counts from the end, so F1215 gives 15; the size test keeps size() - 2 from wrapping around.
    return code.size() < 2 ? 0 : twoDigits(code, code.size() - 2);
}

bool isCommonCode(const std::string& code) {
    return code.rfind("A05", 0) == 0 || code.rfind("A06", 0) == 0;
}

// Registers a row takes: two for a 32-bit value.
int registersOf(const CDBPARAMETER& row) {
    return row.Width == 32 ? 2 : 1;
}

// Cuts one run into reads. rows: (index, offset) of the rows that lie in the run's span, span the
// register distance from its first to its last row, last the run's last row.
void cutRun(std::vector<BlockRead::Row> rows, int span, const CDBPARAMETER& last, unsigned first,
            const std::vector<CDBPARAMETER>& all, std::vector<BlockRead>& reads) {
    if (rows.empty())
        return;
    const bool lastNeedsTwo = last.Width == 32 || last.Max > 65535;
    // The span counts steps between registers: a run from offset 0 to 9 has 10 registers, or 11
    // when its last row needs a second one.
    const int total = span + 1 + (lastNeedsTwo ? 1 : 0);
    if (total <= kMaxBlockRegisters) {
        reads.push_back({first, total, std::move(rows)});
        return;
    }
    // The cut below walks upwards through the registers, so the rows must be in offset order
    // first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.offset < b.offset; });
    BlockRead read;
    int start = rows.front().offset;
    int end = start;
    // Closes the current block and makes its row offsets relative to the block's own first
    // register.
    auto flush = [&] {
        read.first = first + static_cast<unsigned>(start);
        read.count = end - start;
        for (auto& row : read.rows)
            row.offset -= start;
        reads.push_back(std::move(read));
        read = {};
    };
    for (const auto& row : rows) {
        const int need = row.offset + registersOf(all[row.index]);
        // With start 0, a 32-bit row at offset 124 needs registers up to 126, so the block is
        // closed and the next one starts at 124 with both words.
        if (need - start > kMaxBlockRegisters && !read.rows.empty()) {
            flush();
            start = end = row.offset;
        }
        end = std::max(end, need);
        read.rows.push_back(row);
    }
    end = std::min(std::max(end, total), start + kMaxBlockRegisters);
    flush();
}

} // namespace

bool rowInRefreshView(const CDBPARAMETER& row, const RefreshView& view) {
    switch (view.kind) {
    case RefreshView::Whole:
        return true;
    case RefreshView::Group:
        return row.NUM.find(view.key) != std::string::npos;
    case RefreshView::Axis:
        return row.NUM.find(view.key) != std::string::npos && !isCommonCode(row.NUM);
    case RefreshView::Common:
        return isCommonCode(row.NUM);
    }
    return false;
}

std::vector<BlockRead> planBlockReads(const std::vector<CDBPARAMETER>& rows, const RefreshView& view) {
    std::vector<BlockRead> reads;
    bool open = false;
    unsigned runStart = 0;
    int firstIndex = 0;
    std::vector<size_t> runRows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CDBPARAMETER& row = rows[i];
        if (!rowInRefreshView(row, view))
            continue;
        const unsigned address = static_cast<unsigned>(row.Address);
        if (!open || address < runStart) {
            open = true;
            runStart = address;
            firstIndex = codeIndex(row.NUM);
        }
        runRows.push_back(i);
        const bool lastRow = i + 1 == rows.size();
        // Compares with the next table row, whether or not it is in the view; lastRow is tested
        // first so that i + 1 stays in range.
        if (!lastRow && groupDigits(rows[i + 1].NUM) == groupDigits(row.NUM))
            continue;
        // The run ends here.
        const long long span = static_cast<long long>(address) - runStart;
        std::vector<BlockRead::Row> served;
        for (size_t r : runRows) {
            const int offset = codeIndex(rows[r].NUM) - firstIndex;
            if (offset >= 0 && offset <= span)
                served.push_back({r, offset});
        }
        cutRun(std::move(served), static_cast<int>(std::min<long long>(span, 0xFFFF)), row, runStart, rows,
               reads);
        runRows.clear();
        open = false;
    }
    return reads;
}

std::vector<CellValue> decodeBlock(const std::vector<CDBPARAMETER>& rows, const BlockRead& read,
                                   const std::vector<unsigned long>& block) {
    std::vector<CellValue> cells;
    // A short answer limits the decoding to the registers that arrived.
    const int count = std::min(read.count, static_cast<int>(block.size()));
    for (const auto& [index, p] : read.rows) {
        if (index >= rows.size() || p < 0 || p >= count)
            continue;
        const CDBPARAMETER& row = rows[index];
        if (row.Input != 0 && row.Input != 1)
            continue;
        const std::uint32_t low = block[size_t(p)] & 0xFFFF;
        std::uint32_t raw = low;
        // The low word comes first: 0x1170 followed by 0x0001 gives 0x00011170, which is 70000. In
        // the signed branch a lone 0xFFFF gives -1.
        if (row.Width == 32 && p + 1 < count)
            raw = (static_cast<std::uint32_t>(block[size_t(p) + 1] & 0xFFFF) << 16) | low;
        else if (row.Sign)
            raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(low)));
        const int value = static_cast<int>(raw);
        std::string text = formatValue(row, value);
        if (row.Input == 1)
            if (const CSelectVal* option = optionOf(row, value))
                text = option->DESCRIPTION;
        cells.push_back({index, value, std::move(text)});
    }
    return cells;
}
