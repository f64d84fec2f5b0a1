#pragma once

#include <string>
#include <vector>

class ScopePlot;

// The measuring tables of the cursor dialog, as rows of cell texts, from the plot's cursors.

using CursorTableRow = std::vector<std::string>;

// Time cursors: a row of the cursor times (first cell timeLabel; "--" for RMS, MIN and MAX),
// then one row per channel with samples: name, the samples at A and B, B-A, and RMS, MIN and MAX
// between the cursors. Nothing when the plot gives no cursor sample.
std::vector<CursorTableRow> TimeCursorRows(const ScopePlot& plot, const std::string& timeLabel);
// Value cursors: one row per channel with samples: name, its values at A and B, and B-A.
std::vector<CursorTableRow> ValueCursorRows(const ScopePlot& plot);
