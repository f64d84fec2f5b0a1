/*
 * Turns each recorded motion into the register write that stops it. payOwed retries only the stops
 * that failed before and leaves active motions alone, while settle stops active and owed ones
 * alike.
 */
#include "MotionGuard.h"

#include "Orvelink.h"

MotionGuard::Stop MotionGuard::stopOf(Motion motion) {
    switch (motion) {
    case Jog:
        return {kRegMotion, kJogStop};
    case Run:
        return {kRegMotion, kRunStop};
    default:
        return {kRegServo, kServoOff};
    }
}

bool MotionGuard::owes() const {
    for (const auto& state : m_state)
        if (state == kOwed)
            return true;
    return false;
}

bool MotionGuard::payOwed(CModbusRTU& modbus, CSeriesPort& port, unsigned char station) {
    bool settled = true;
    for (int m = 0; m < kMotionCount; ++m) {
        if (m_state[m] != kOwed)
            continue;
        const Stop stop = stopOf(static_cast<Motion>(m));
        // A failed write keeps the state owed and the loop goes on, so one failure does not hold
        // back the other stops.
        if (modbus.WriteSingleRegister(port, station, stop.reg, stop.value))
            m_state[m] = kIdle;
        else
            settled = false;
    }
    return settled;
}

void MotionGuard::settle(CModbusRTU& modbus, CSeriesPort& port, unsigned char station, int attempts) {
    for (int m = 0; m < kMotionCount; ++m) {
        if (m_state[m] == kIdle)
            continue;
        const Stop stop = stopOf(static_cast<Motion>(m));
        for (int attempt = 0; attempt < attempts; ++attempt) {
            // With attempts at 3, a motion gets at most three writes; if all fail, its state stays
            // as it was.
            if (modbus.WriteSingleRegister(port, station, stop.reg, stop.value)) {
                m_state[m] = kIdle;
                break;
            }
        }
    }
}
