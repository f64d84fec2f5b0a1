#pragma once

// The real roots of a·x² + b·x + c = 0.
class CGetRoot {
public:
    CGetRoot() = default;
    CGetRoot(double a, double b, double c);
    virtual ~CGetRoot();

    void Set(double a, double b, double c);
    // The discriminant b² − 4ac is not negative.
    bool HasRealRoots() const;
    // The discriminant is exactly 0.
    bool HasDoubleRoot() const;
    // root1 = (√d − b) / 2a, root2 = (−b − √d) / 2a. False, with both outputs untouched, when the
    // discriminant is negative, a is 0 (no quadratic) or a root is not a finite number.
    bool GetRoots(double& root1, double& root2) const;

private:
    double discriminant() const;

    double m_a = 0;
    double m_b = 0;
    double m_c = 0;
};
