/*
 * Solves the six end conditions for the coefficients in closed form, computing each on request
 * from the stored states.
 */
#include "CFormula.h"

CFormula::CFormula(double p0, double p1, double v0, double v1, double a0, double a1)
    : m_P0(p0), m_P1(p1), m_V0(v0), m_V1(v1), m_A0(a0), m_A1(a1) {}

CFormula::~CFormula() = default;

double CFormula::GetCoef0() const {
    return m_P0;
}

double CFormula::GetCoef1() const {
    return m_V0;
}

double CFormula::GetCoef2() const {
    return 0.5 * m_A0;
}

// Moving from 0 to 1 at rest on both ends, c3, c4 and c5 are 10, -15 and 6, which sum to s(1) = 1.
double CFormula::GetCoef3() const {
    return 10 * (m_P1 - m_P0) - 6 * m_V0 - 4 * m_V1 - 1.5 * m_A0 + 0.5 * m_A1;
}

double CFormula::GetCoef4() const {
    return 15 * (m_P0 - m_P1) + 8 * m_V0 + 7 * m_V1 + 1.5 * m_A0 - m_A1;
}

double CFormula::GetCoef5() const {
    return 6 * (m_P1 - m_P0) - 3 * (m_V0 + m_V1) - 0.5 * m_A0 + 0.5 * m_A1;
}

double CFormula::GetMidVelocity() const {
    return 1.875 * (m_P1 - m_P0) - 0.4375 * (m_V0 + m_V1) - 0.03125 * (m_A0 - m_A1);
}
