#pragma once

#include <vector>

// The samples of a load-inertia identification: the identified ratio read every tick, done once
// enough samples show it changed, failed when it never does.
class InertiaSampling {
public:
    static constexpr int kDoneFrom = 30;    // samples before a change counts
    static constexpr int kFailAt = 50;      // samples without a change
    static constexpr double kChange = 0.01; // spread that counts as a change
    enum class Step { Continue, Done, Failed };

    InertiaSampling() { m_samples.reserve(kFailAt); }
    void reset() { m_samples.clear(); }
    // Adds the shown (two-decimal) ratio and says whether the identification is over.
    Step add(double ratio);
    int count() const { return static_cast<int>(m_samples.size()); }

private:
    std::vector<double> m_samples;
};
