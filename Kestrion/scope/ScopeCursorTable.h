#pragma once

#include <string>
#include <vector>

class ScopePlot;

// The measuring tables of the cursor dialog, as rows of cell texts, from the plot's cursors.

using CursorTableRow = std::vector<std::string>;

// Which samples the statistics of a time row cover: from the left cursor to the right one, or
// from A to B as they stand (none for RMS, A's sample for MIN and MAX when B is left of A).
enum class CursorSpan { Sorted, FromA };

// Time cursors at samples a and b: the time row, then a row per channel with samples (read
// inside its own samples).
std::vector<CursorTableRow> TimeCursorRowsAt(const ScopePlot& plot, const std::string& timeLabel, int a,
                                             int b, CursorSpan span);
// Time cursors: a row of the cursor times (first cell timeLabel; "--" for RMS, MIN and MAX),
// then one row per channel with samples: name, the samples at A and B, B-A, and RMS, MIN and MAX
// between the cursors. Nothing when the plot gives no cursor sample.
std::vector<CursorTableRow> TimeCursorRows(const ScopePlot& plot, const std::string& timeLabel);
// Value cursors: one row per channel with samples: name, its values at A and B, and B-A.
std::vector<CursorTableRow> ValueCursorRows(const ScopePlot& plot);
