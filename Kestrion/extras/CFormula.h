#pragma once

// The quintic s(t) = c0 + c1·t + c2·t² + c3·t³ + c4·t⁴ + c5·t⁵ that joins two motion states over a
// segment whose parameter t runs from 0 to 1: s(0) = P0, s(1) = P1, s'(0) = V0, s'(1) = V1,
// s''(0) = A0, s''(1) = A1.
class CFormula {
public:
    CFormula(double p0, double p1, double v0, double v1, double a0, double a1);
    virtual ~CFormula();

    double GetCoef0() const;
    double GetCoef1() const;
    double GetCoef2() const;
    double GetCoef3() const;
    double GetCoef4() const;
    double GetCoef5() const;
    // s'(0.5), the velocity halfway through the segment.
    double GetMidVelocity() const;

private:
    double m_P0, m_P1, m_V0, m_V1, m_A0, m_A1;
};
