#pragma once

#include <string>

// One result of a read or compare run; element i of a run's results belongs to its record i.
struct CRunData {
    int m_nValue = 0;      // value read; 0 when the read failed
    unsigned m_nError = 0; // 0, or the link library's error code of the failed read
    std::string m_strNum;  // the record's code; empty in a compare run
    int m_nSubAddress = 0; // sub-index of a bus object
};
