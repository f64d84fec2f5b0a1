#pragma once

#include <array>
#include <string>

// Drive types, families and register maps of the two drive families.

constexpr int kNoDrive = 255;                // type code when no drive answered
constexpr int kRegDriveType = 0x3D06;        // drive type code
constexpr int kRegLinearMotor = 0x0001;      // 1 on a linear-motor single-axis drive
constexpr int kRegMultiAxisVersion = 0x8C26; // function-code version of a multi-axis drive
constexpr int kRegWriteLock = 0x3D16;        // 1: parameter writes need the drive password
constexpr int kRegCurrentAxis = 0x1700;      // current axis of a multi-axis drive (0x73 / 0x76)
constexpr unsigned long kLastAxis = 5;     // axes are numbered 0 to 5
constexpr int kAxisStride = 0x1000;          // per-axis registers repeat every 0x1000 registers
constexpr int kRegFaultCode = 0x3782;        // current fault code of a single-axis drive
constexpr int kRegFaultSummary = 0x2F80;     // multi-axis: non-zero while an axis has a fault;
                                             // axis n's code follows at kRegFaultSummary + n
constexpr unsigned kHiddenGroupAccessCode = 0x0B63;

// The groups only the administrator sees, which the drive opens only after the hidden-group
// access code: F21 on single-axis drives; on multi-axis drives the group whose number after the
// axis letter is 09, on every axis.
bool isAdminGroup(const std::string& group, bool multiAxis);

// Drive error codes that steer the write-access checks.
constexpr unsigned long kErrLockNotPresent = 16;
constexpr unsigned long kErrPasswordRefused = 25;
constexpr unsigned long kErrPasswordLocked = 26;
constexpr unsigned long kErrAccessRefused = 29;

// Sampling control values.
constexpr unsigned long kScopeStart = 1;
constexpr unsigned long kScopeStop = 2;

// Multi-axis drives: high nibble 6 (KX620B) or 7 (KX670B).
constexpr bool isMultiAxisType(int type) {
    return type != kNoDrive && (type >> 4 == 6 || type >> 4 == 7);
}

// 6 minus the low nibble. Codes with a low nibble of 6 or more give 0 or less: callers that
// index per-axis arrays use clampedAxisCount.
constexpr int axisCountOfType(int type) {
    return 6 - (type & 0xF);
}
constexpr int clampedAxisCount(int count) {
    return count < 1 ? 1 : (count > 6 ? 6 : count);
}

// The model shown for a type ("KX520A", "KX620B", ...), or null for an unlisted type.
const char* driveModelName(int type);

// The model key of the database linked to a type ("KX620B4" for a KX620B of variant 4), or
// null for a type without one.
const char* linkedModelKey(int type, int axisVariant);

// The fourteen registers the windows address by role, in this order.
enum RegisterRole {
    kRoleVersion,
    kRoleFpgaVersion,
    kRoleNonStdNo,
    kRoleRunState,
    kRolePassword,
    kRoleAccess,
    kRoleScopeControl,
    kRoleSampleRate,
    kRoleScopeStatus,
    kRoleScopePos1,
    kRoleScopePos2,
    kRoleBaudIndex,
    kRoleFaultReset,
    kRoleSoftReset,
    kRegisterRoleCount
};
using RegisterMap = std::array<int, kRegisterRoleCount>;

RegisterMap singleAxisMap();
// Map A: set by the status poll and the identification; axisOffset = axis << 12.
RegisterMap multiAxisMapA(int axisOffset);
// Map B: set when the database is chosen for the drive.
RegisterMap multiAxisMapB(int axisOffset);
