#pragma once

#include "CFormula.h"
#include "CurveMath.h"

// Position, velocity and acceleration of a formula's polynomial at t (0 to 1).
struct Motion {
    double s, v, a;
};
inline Motion evaluate(const CFormula& f, double t) {
    const double c[6] = {f.GetCoef0(), f.GetCoef1(), f.GetCoef2(), f.GetCoef3(), f.GetCoef4(), f.GetCoef5()};
    Motion m{0, 0, 0};
    double power = 1; // t^k
    for (int k = 0; k < 6; ++k) {
        m.s += c[k] * power;
        if (k + 1 < 6)
            m.v += (k + 1) * c[k + 1] * power;
        if (k + 2 < 6)
            m.a += (k + 2) * (k + 1) * c[k + 2] * power;
        power *= t;
    }
    return m;
}

// The segment stretched over duration and sampled count times (count >= 2) from its start to
// its end: positions and velocities per unit of time.
inline void sampleMove(const CFormula& f, double duration, int count, CurveSamples& position,
                       CurveSamples& velocity) {
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / (count - 1);
        const Motion m = evaluate(f, t);
        position.emplace_back(t * duration, m.s);
        velocity.emplace_back(t * duration, m.v / duration);
    }
}
