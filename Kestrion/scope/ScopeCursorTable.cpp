/*
 * Turns cursor positions into rows of ready-made cell texts. For time cursors, TimeCursorRows
 * fetches the two sample indices from the plot and hands them to TimeCursorRowsAt, which also
 * accepts indices of the caller's choice; ValueCursorRows works from per-channel cursor values
 * instead. Nothing is kept between calls.
 */
#include "ScopeCursorTable.h"

#include "ScopePlot.h"

#include <QString>
#include <algorithm>

namespace {

std::string number(double v) {
    return QString::asprintf("%.3f", v).toStdString();
}

// A channel's sample at an index of the record; channels shorter than the record read 0 there.
double sampleAt(const CChannel& c, int i) {
    return i >= 0 && i < c.m_nCount ? c.m_Data[static_cast<std::size_t>(i)] : 0.0;
}

} // namespace

std::vector<CursorTableRow> TimeCursorRowsAt(const ScopePlot& plot, const std::string& timeLabel, int a,
                                             int b, CursorSpan span) {
    std::vector<CursorTableRow> rows;
    const double t = plot.m_dSamplePeriod;
    rows.push_back({timeLabel, number(a * t), number(b * t), number((b - a) * t), "--", "--", "--"});
    // Only the statistics use the ordered pair; the B-A cells keep their sign. With a = 30, b = 10
    // and a period of 0.5 the times read 15.000, 5.000 and -10.000, while Sorted covers samples 10
    // to 30.
    const int lo = span == CursorSpan::Sorted ? std::min(a, b) : a;
    const int hi = span == CursorSpan::Sorted ? std::max(a, b) : b;
    for (int k = 0; k < plot.ChannelCount(); ++k) {
        const CChannel& c = plot.Channel(k);
        if (c.m_nCount <= 0)
            continue;
        // The statistics stay inside the channel's own samples.
        const int last = c.m_nCount - 1;
        const int from = std::clamp(lo, 0, last);
        const int to = std::clamp(hi, 0, last);
        // Read at the unclamped cursors: with 100 samples, a = 40 and b = 250, B reads 0 while the
        // statistics cover 40 to 99.
        const double va = sampleAt(c, a);
        const double vb = sampleAt(c, b);
        rows.push_back({c.GetName(), number(va), number(vb), number(vb - va), number(c.GetRms(from, to)),
                        number(c.GetMin(from, to)), number(c.GetMax(from, to))});
    }
    return rows;
}

std::vector<CursorTableRow> TimeCursorRows(const ScopePlot& plot, const std::string& timeLabel) {
    int a = -1, b = -1;
    plot.GetCursorSamples(a, b);
    if (a < 0 || b < 0)
        return {};
    return TimeCursorRowsAt(plot, timeLabel, a, b, CursorSpan::Sorted);
}

std::vector<CursorTableRow> ValueCursorRows(const ScopePlot& plot) {
    std::vector<CursorTableRow> rows;
    for (int k = 0; k < plot.ChannelCount(); ++k) {
        const CChannel& c = plot.Channel(k);
        if (c.m_nCount <= 0)
            continue;
        double va = 0, vb = 0;
        plot.GetCursorValues(k, va, vb);
        rows.push_back({c.GetName(), number(va), number(vb), number(vb - va)});
    }
    return rows;
}
