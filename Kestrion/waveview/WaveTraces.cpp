/*
 * Turns the three recorded series into scaled plot traces and works out the lists shown beside
 * them. ShowTraces reads the shared g_WaveBuffers, so they must be filled first. It loads and
 * scales each named channel, then lets the alignment functions replace those scales. These find
 * their channels by name, looked up from catalogue codes, so the names must be set before they
 * run.
 */
#include "WaveTraces.h"

#include "CChannel.h"
#include "ScopePlot.h"

#include <algorithm>
#include <cmath>
#include <fmt/printf.h>

std::array<WaveBuffer, kWaveChannels> g_WaveBuffers{};

namespace {

constexpr double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,    2,    5,
                             10,   20,   50,   100, 200, 500, 1000, 2000, 5000};
constexpr double kLastStep = 10000;
constexpr int kPointsPerDiv = 100; // the time list runs from this many points per division down to 1

// The steps must stay ascending, since the first one not below x is taken: 1.3 gives 2, and 0
// gives 0.01. Any x above 5000 gives 10000, even a larger one.
double stepNotBelow(double x) {
    for (double s : kSteps)
        if (s >= x)
            return s;
    return kLastStep;
}

double perDiv(const CChannel& c) {
    return (c.m_dMax - c.m_dMin) / 10;
}

// The first entry that starts with the text, as a combo box selects by prefix; -1 for none.
int entryStartingWith(const std::vector<std::string>& entries, const std::string& text) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].compare(0, text.size(), text) == 0)
            return static_cast<int>(i);
    return -1;
}

bool showsName(const WaveChannels& channels, const std::string& name) {
    return !name.empty() && std::any_of(channels.begin(), channels.end(),
                                        [&](const CChannel* c) { return c->GetName() == name; });
}

} // namespace

void ClearWaveBuffers() {
    for (WaveBuffer& b : g_WaveBuffers)
        b.fill(0.0);
}

std::array<std::string, kWaveChannels> TraceNamesOf(const ChannelCatalogue& table,
                                                    const std::array<int, kWaveChannels>& sourcePos) {
    std::array<std::string, kWaveChannels> names;
    for (std::size_t c = 0; c < names.size(); ++c) {
        const int pos = sourcePos[c];
        if (pos > 0 && pos < static_cast<int>(table.size()))
            names[c] = table[static_cast<std::size_t>(pos)].m_strName;
    }
    return names;
}

WaveRange MergeRanges(WaveRange a, WaveRange b, int kind) {
    if (b.first >= a.first && a.second >= b.second)
        return a;
    if (a.first >= b.first && b.second >= a.second)
        return b;
    const double lo = std::min(a.first, b.first);
    const double hi = std::max(a.second, b.second);
    // For kind 1, {-3, 5} and {-8, 2} span 13, so s is 2; the middle, -1.5, is -0.75 steps, floor
    // makes c -1 and the result is {-12, 8}. A whole c keeps both limits on multiples of s, so a
    // zero inside the range falls on a grid line.
    const double s = stepNotBelow((hi - lo) / 10);
    const double c = kind >= 0 && kind <= 3 ? std::floor((hi + lo) * 0.5 / s) : 0.0;
    return {(c - 5) * s, (c + 5) * s};
}

double WidenedStep(double x) {
    return stepNotBelow(2 * x);
}

WaveChannels WaveChannelsOf(ScopePlot& plot) {
    return {&plot.m_Channels[0], &plot.m_Channels[1], &plot.m_Channels[2]};
}

// Starts from the ranges the channels have now, so the automatic scaling must come first. A second
// call widens the unmatched traces again: 0.5 per division becomes 1, then 2.
void AlignChannelPair(const WaveChannels& ch, const std::string& a, const std::string& b) {
    // A channel without a name shows nothing: an absent code never matches it.
    if (!showsName(ch, a) || !showsName(ch, b))
        return;
    std::array<bool, kWaveChannels> matched{};
    for (std::size_t i = 0; i < ch.size(); ++i) {
        const std::string name = ch[i]->GetName();
        matched[i] = name == a || name == b;
    }
    // This start value counts only when the third channel is the sole match, which needs a and b
    // to be equal; two different names match at least two channels.
    WaveRange r{-100.0, 100.0};
    bool taken = false;
    if (matched[0]) {
        r = ch[0]->GetRange();
        taken = true;
    }
    if (matched[1]) {
        if (!taken) {
            r = ch[1]->GetRange();
            taken = true;
        } else {
            r = MergeRanges(r, ch[1]->GetRange(), ch[1]->m_nKind);
            ch[0]->SetRange(r.first, r.second);
            ch[1]->SetRange(r.first, r.second);
        }
    }
    if (matched[2]) {
        r = MergeRanges(r, ch[2]->GetRange(), ch[2]->m_nKind);
        for (std::size_t i = 0; i < ch.size(); ++i)
            if (matched[i])
                ch[i]->SetRange(r.first, r.second);
    }
    // Without zero strictly inside the range there is no zero line to share, so the other traces
    // keep their scales.
    if (!(r.first < 0 && 0 < r.second))
        return;
    // Divisions above zero, so that every other trace's zero sits on the same grid line.
    const int n = static_cast<int>(r.second / ((r.second - r.first) / 10) + 0.5);
    // For {-12, 8} n is 4, so zero lies four divisions below the top. A trace at 0.5 per division
    // is widened to 1 and set to {-6, 4}, with its zero on the same line.
    for (std::size_t i = 0; i < ch.size(); ++i) {
        if (matched[i] || ch[i]->GetName().empty())
            continue;
        const double d = WidenedStep(perDiv(*ch[i]));
        ch[i]->SetRange((n - 10) * d, n * d);
    }
}

void AlignChannelTriple(const WaveChannels& ch, const ChannelCatalogue& table, int x, int y, int z) {
    const std::string nx = GetCatalogueName(table, x);
    const std::string ny = GetCatalogueName(table, y);
    const std::string nz = GetCatalogueName(table, z);
    // With all three shown, no other channel is left whose zero would need moving. Otherwise, if
    // the names differ, at most one of the pair calls below finds both its names.
    if (showsName(ch, nx) && showsName(ch, ny) && showsName(ch, nz)) {
        WaveRange r = MergeRanges(ch[0]->GetRange(), ch[1]->GetRange(), ch[1]->m_nKind);
        r = MergeRanges(r, ch[2]->GetRange(), ch[2]->m_nKind);
        for (CChannel* c : ch)
            c->SetRange(r.first, r.second);
        return;
    }
    AlignChannelPair(ch, nx, ny);
    AlignChannelPair(ch, nx, nz);
    AlignChannelPair(ch, ny, nz);
}

void AlignChannels78(const WaveChannels& ch, const ChannelCatalogue& table) {
    AlignChannelPair(ch, GetCatalogueName(table, 7), GetCatalogueName(table, 8));
}

void AlignChannels12(const WaveChannels& ch, const ChannelCatalogue& table) {
    AlignChannelPair(ch, GetCatalogueName(table, 1), GetCatalogueName(table, 2));
}

WaveTraceLists ShowTraces(ScopePlot& plot, const WaveViewData& data) {
    const WaveChannels ch = WaveChannelsOf(plot);
    WaveTraceLists lists;
    for (std::size_t c = 0; c < ch.size(); ++c) {
        // Every channel is emptied first, so an old name cannot take part in the alignment below.
        ch[c]->ResetSamples();
        ch[c]->SetName({});
        if (data.traceNames[c].empty())
            continue;
        ch[c]->AppendBuffer(g_WaveBuffers[c].data(), kWavePoints);
        ch[c]->SetName(data.traceNames[c]);
        ch[c]->SetColor(data.traceColours[c]);
        ch[c]->AutoScale();
        ch[c]->GetDivisionChoices(lists.perDiv[c]);
    }

    plot.m_crBack = data.backColour;
    const double msPerPoint = data.sampleTime;
    plot.m_dSamplePeriod = msPerPoint;
    for (int n = kPointsPerDiv; n >= 1; --n)
        lists.timeDiv.push_back(fmt::sprintf("%.4f", n * msPerPoint));
    plot.SetSamplesPerDivision(kPointsPerDiv, 1);
    lists.timeDivIndex = entryStartingWith(lists.timeDiv, fmt::sprintf("%.4f", kPointsPerDiv * msPerPoint));

    AlignChannels78(ch, data.table);
    AlignChannelTriple(ch, data.table, 4, 5, 6);
    AlignChannelTriple(ch, data.table, 10, 11, 12);
    AlignChannels12(ch, data.table);

    // Looked up only now because the alignment may have changed the ranges. A final value missing
    // from the list gives -1.
    for (std::size_t c = 0; c < ch.size(); ++c)
        if (!data.traceNames[c].empty())
            lists.perDivIndex[c] = entryStartingWith(lists.perDiv[c], fmt::sprintf("%.3f", perDiv(*ch[c])));
    return lists;
}
