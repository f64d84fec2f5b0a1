#pragma once

#include "CDBPARAMETER.h"

#include <string>

// A function code as the page's tests need it: its group from the code, its name the code, the
// minimum at the bottom of its sign's 16-bit range.
inline CDBPARAMETER rec(const std::string& code, int address, int width = 16, int sign = 0, int max = 65535,
                        int input = 0) {
    CDBPARAMETER r;
    r.NUM = code;
    r.GroupNO = code.substr(0, 3);
    r.Name = code;
    r.Address = address;
    r.Width = width;
    r.Sign = sign;
    r.Max = max;
    r.Min = sign ? -32768 : 0;
    r.Input = input;
    return r;
}
