#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One analogue trace of a scope: samples, name, colour, visibility, the display range the plot
// maps to its height, the range used while zoomed, the valid count and the data kind.
// The sample array is sized once for kCapacity samples; appending writes at the valid count and
// never grows it, so a capture does not allocate per sample. Indices outside the array raise
// ScopeArgumentError.
class CChannel {
public:
    static constexpr int kCapacity = 60000;

    CChannel();
    CChannel(const CChannel& other) = default; // deep: the whole sample array
    CChannel& operator=(const CChannel& other) = default;
    virtual ~CChannel() = default;

    // Each returns the new valid count. Elements appended before a failing one remain.
    int AppendSamples(const std::vector<double>& samples);
    int AppendVector(const std::vector<double>& samples, int n); // the first min(n, size)
    int AppendBuffer(const double* samples, int n);              // nothing for a null pointer
    // Zeroes the array and the count; name, colour, visibility, ranges and kind stay.
    void ResetSamples();

    // Over the valid samples; the search starts from element 0, so an empty channel gives it.
    double GetDataMax() const;
    double GetDataMin() const;
    double GetDataAverage() const;
    // Over array indices start .. end, both included (GetRms: end excluded).
    double GetMax(int start, int end) const;
    double GetMin(int start, int end) const;
    double GetAverage(int start, int end) const;
    double GetRms(int start, int end) const;

    std::pair<double, double> GetRange() const { return {m_dMin, m_dMax}; }
    void GetRangeOut(double& low, double& high) const;
    void SetRange(double low, double high);
    void AssignRange(double low, double high) { SetRange(low, high); }
    std::pair<double, double> GetZoomRange() const { return {m_dZoomMin, m_dZoomMax}; }
    void GetZoomRangeOut(double& low, double& high) const;
    void SetZoomRange(double low, double high);
    void AssignZoomRange(double low, double high) { SetZoomRange(low, high); }

    std::string GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    void SetNameText(const char* name) { m_strName = name ? name : ""; }
    std::uint32_t GetColor() const { return m_crColor; }
    void SetColor(std::uint32_t color) { m_crColor = color; }
    void SetVisible(int visible) { m_bVisible = visible; }

    // Ten divisions of a 1-2-5 step that hold every valid sample, aligned to the step.
    void AutoScale();
    // The same, symmetric about zero.
    void AutoScaleSymmetric();
    // The per-division values offered for this channel: every 1-2-5 value from 0.010 up to a
    // tenth of the display range's span.
    void GetDivisionChoices(std::vector<std::string>& choices) const;

    std::vector<double> m_Data;
    std::string m_strName;
    std::uint32_t m_crColor = 0; // 0x00BBGGRR
    int m_bVisible = 1;
    double m_dMin = 0.0;
    double m_dMax = 0.0;
    double m_dZoomMin = 0.0;
    double m_dZoomMax = 0.0;
    int m_nCount = 0;
    int m_nKind = 0;

private:
    int append(double value);
    double at(int index) const;
    // The sample of start .. end that no other beats, starting from the sample at start.
    template <class Better> double extreme(int start, int end, Better better) const;
};

// The 1-2-5 step of AutoScale: the first of 0.01, 0.02, 0.05, 0.1, ... that is at least
// spread; 1 for a spread of 0 or one that is not a finite number.
double ScaleStepFor(double spread);
