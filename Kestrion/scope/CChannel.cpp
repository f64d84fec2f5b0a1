/*
 * Stores one analogue trace in a fixed-size sample array and derives statistics and display ranges
 * from it. The append calls go through append(), which writes at the valid count, and the
 * statistics read through at(), so both paths are bounds-checked. The data extremes feed the two
 * auto-scale methods, which pick a step with ScaleStepFor and set the display range that
 * GetDivisionChoices later reads. Auto-scaling therefore reflects only the samples appended before
 * it is called.
 */
#include "CChannel.h"

#include "ScopeError.h"

#include "platform/Numeric.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Whole steps from the centre index; a centre too far out for an int is pinned near the ends.
int centreIndex(double value) {
    // The margin of 5 lets AutoScale compute f - 5 and f + 5 in int without overflow.
    return platform::saturatingInt(std::floor(value), INT_MIN + 5, INT_MAX - 5);
}

} // namespace

double ScaleStepFor(double spread) {
    // A NaN must not reach the loops below: it never compares true, so the last one would not end.
    if (spread == 0.0 || !std::isfinite(spread))
        return 1.0;
    static constexpr double kMantissas[] = {1, 2, 5};
    // 0.01 .. 0.5 as quotients of whole numbers, so they equal the decimal literals; the
    // sequence goes on past the table's 200000000 instead of falling back to 1.
    for (double divisor : {100.0, 10.0})
        for (double m : kMantissas)
            if (m / divisor >= spread)
                return m / divisor;
    // Reached for spreads above 0.5. For 30, decade 1 offers 1, 2 and 5, decade 10 offers 10 and
    // 20, and 50 is the first that is large enough.
    for (double decade = 1.0;; decade *= 10.0)
        for (double m : kMantissas)
            if (m * decade >= spread)
                return m * decade;
}

CChannel::CChannel() : m_Data(kCapacity, 0.0) {}

int CChannel::append(double value) {
    // The count is a public member, so both ends are checked before it is used as an index. A full
    // channel throws without changing anything.
    if (m_nCount < 0 || m_nCount >= static_cast<int>(m_Data.size()))
        throw ScopeArgumentError("channel full: " + std::to_string(m_nCount) + " samples");
    m_Data[static_cast<size_t>(m_nCount)] = value;
    return ++m_nCount;
}

double CChannel::at(int index) const {
    // The limit is the array size, not the valid count, so an index past the appended samples is
    // accepted and reads whatever the array holds there.
    if (index < 0 || index >= static_cast<int>(m_Data.size()))
        throw ScopeArgumentError("sample index " + std::to_string(index) + " outside the channel");
    return m_Data[static_cast<size_t>(index)];
}

int CChannel::AppendSamples(const std::vector<double>& samples) {
    for (double v : samples)
        append(v);
    return m_nCount;
}

int CChannel::AppendVector(const std::vector<double>& samples, int n) {
    // The sign is tested before the cast, because a negative n turned into size_t would become
    // huge and select the whole vector.
    const size_t take = n <= 0 ? 0 : std::min(samples.size(), static_cast<size_t>(n));
    for (size_t i = 0; i < take; ++i)
        append(samples[i]);
    return m_nCount;
}

int CChannel::AppendBuffer(const double* samples, int n) {
    if (!samples)
        return m_nCount;
    // The caller must provide n readable samples; a zero or negative n appends nothing.
    for (int i = 0; i < n; ++i)
        append(samples[i]);
    return m_nCount;
}

void CChannel::ResetSamples() {
    m_Data.assign(kCapacity, 0.0);
    m_nCount = 0;
}

double CChannel::GetDataMax() const {
    return GetMax(0, m_nCount - 1);
}

double CChannel::GetDataMin() const {
    return GetMin(0, m_nCount - 1);
}

double CChannel::GetDataAverage() const {
    double sum = 0.0;
    for (int i = 0; i < m_nCount; ++i)
        sum += at(i);
    return sum / m_nCount;
}

// The strict comparison keeps the first of equal samples. A NaN at start is returned, since
// nothing beats it, while a later NaN is passed over. With end below start the loop is skipped and
// the sample at start is the result.
template <class Better> double CChannel::extreme(int start, int end, Better better) const {
    double m = at(start);
    for (int i = start; i <= end; ++i)
        if (better(at(i), m))
            m = at(i);
    return m;
}

double CChannel::GetMax(int start, int end) const {
    return extreme(start, end, std::greater<double>());
}

double CChannel::GetMin(int start, int end) const {
    return extreme(start, end, std::less<double>());
}

double CChannel::GetAverage(int start, int end) const {
    if (start == end)
        return at(start);
    double sum = 0.0;
    for (int i = start; i <= end; ++i)
        sum += at(i);
    return sum / (end - start + 1);
}

double CChannel::GetRms(int start, int end) const {
    if (start >= end)
        return 0.0;
    // The divisor equals the number of samples read, because end is excluded. Samples 3 and 4 give
    // 4.5 + 8 = 12.5, so the result is about 3.54.
    const double n = static_cast<double>(end) - start;
    double sum = 0.0;
    for (int i = start; i < end; ++i) {
        const double x = at(i);
        sum += x * x / n;
    }
    return std::sqrt(sum);
}

void CChannel::GetRangeOut(double& low, double& high) const {
    low = m_dMin;
    high = m_dMax;
}

void CChannel::SetRange(double low, double high) {
    m_dMin = low;
    m_dMax = high;
}

void CChannel::GetZoomRangeOut(double& low, double& high) const {
    low = m_dZoomMin;
    high = m_dZoomMax;
}

void CChannel::SetZoomRange(double low, double high) {
    m_dZoomMin = low;
    m_dZoomMax = high;
}

void CChannel::AutoScale() {
    const double mx = GetDataMax();
    const double mn = GetDataMin();
    // A fifth of the peak-to-peak value is rounded up to a 1-2-5 step, so ten steps span at least
    // twice the data. Samples from 0 to 10 give spread 2 and step 2.
    const double step = ScaleStepFor((mx - mn) * 2 / 10);
    // Kinds 0 to 3 are centred on the step at or below the midpoint; the others are centred on
    // zero. For samples 0 to 10 the midpoint 5 gives f = 2 and a range of -6 to 14.
    const int f = m_nKind >= 0 && m_nKind <= 3 ? centreIndex((mx + mn) * 0.5 / step) : 0;
    SetRange((f - 5) * step, (f + 5) * step);
}

void CChannel::AutoScaleSymmetric() {
    const double mx = GetDataMax();
    const double mn = GetDataMin();
    // The step is at least a fifth of the largest magnitude, so five steps each way reach it: a
    // peak of 3 gives 0.6, step 1 and a range of -5 to 5.
    const double step = ScaleStepFor(std::max(std::fabs(mx), std::fabs(mn)) * 2 / 10);
    SetRange(-5 * step, 5 * step);
}

void CChannel::GetDivisionChoices(std::vector<std::string>& choices) const {
    static const char* const kChoices[] = {
        "0.010",    "0.020",    "0.050",     "0.100",     "0.200",     "0.500",     "1.000",
        "2.000",    "5.000",    "10.000",    "20.000",    "50.000",    "100.000",   "200.000",
        "500.000",  "1000.000", "2000.000",  "5000.000",  "10000",     "20000",     "50000",
        "100000",   "200000",   "500000",    "1000000",   "2000000",   "5000000",   "10000000",
        "20000000", "50000000", "100000000", "200000000", "500000000", "1000000000"};
    choices.clear();
    const double span = (m_dMax - m_dMin) / 10 * 10;
    // The span in hundredths, rounded: a span of 0.1 that arithmetic left a hair below must not
    // count as 9 hundredths.
    const double hundredths = std::round(std::min(span, 1000000000.0) / 0.01);
    // The list is already cleared, so a NaN range offers no choices.
    if (!std::isfinite(hundredths))
        return;
    const std::string digits = std::to_string(static_cast<long long>(hundredths));
    const int l = static_cast<int>(digits.size());
    int count = 0;
    // Each decade holds three table entries, so the digit count and leading digit give the
    // position: "1000" has four digits and starts with 1, so 10 entries are taken, ending at
    // "10.000". Any other first character, including 0 or a minus sign, leaves the list empty.
    if (digits[0] == '1')
        count = 3 * l - 2;
    else if (digits[0] == '2')
        count = 3 * l - 1;
    else if (digits[0] == '5')
        count = 3 * l;
    count = std::clamp(count, 0, static_cast<int>(std::size(kChoices)));
    choices.assign(kChoices, kChoices + count);
}
