/*
 * Keeps the samples since the last reset and tests their spread before the limit, so the 50th can
 * still succeed.
 */
#include "InertiaSampling.h"

#include <algorithm>

InertiaSampling::Step InertiaSampling::add(double ratio) {
    m_samples.push_back(ratio);
    const auto [low, high] = std::minmax_element(m_samples.begin(), m_samples.end());
    if (count() >= kDoneFrom && *high - *low > kChange)
        return Step::Done;
    if (count() >= kFailAt)
        return Step::Failed;
    return Step::Continue;
}
