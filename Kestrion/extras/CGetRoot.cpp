/*
 * Solves the quadratic by the discriminant, recomputed from the stored coefficients at each query.
 */
#include "CGetRoot.h"

#include <cmath>

CGetRoot::CGetRoot(double a, double b, double c) : m_a(a), m_b(b), m_c(c) {}

CGetRoot::~CGetRoot() = default;

void CGetRoot::Set(double a, double b, double c) {
    m_a = a;
    m_b = b;
    m_c = c;
}

double CGetRoot::discriminant() const {
    return m_b * m_b - 4 * m_a * m_c;
}

bool CGetRoot::HasRealRoots() const {
    return discriminant() >= 0;
}

bool CGetRoot::HasDoubleRoot() const {
    return discriminant() == 0;
}

bool CGetRoot::GetRoots(double& root1, double& root2) const {
    const double d = discriminant();
    // Written as a negated test so that a NaN discriminant is refused too.
    if (!(d >= 0) || m_a == 0)
        return false;
    const double r1 = (std::sqrt(d) - m_b) / (2 * m_a);
    const double r2 = (-m_b - std::sqrt(d)) / (2 * m_a);
    // A tiny a can overflow the division; the outputs are assigned after this check, so failure
    // leaves them untouched.
    if (!std::isfinite(r1) || !std::isfinite(r2))
        return false;
    root1 = r1;
    root2 = r2;
    return true;
}
