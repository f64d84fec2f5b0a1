#pragma once

#include "CBaudAutoDetectDlg.h"

// The port search of the automatic reconnection: the same search, without message boxes.
class CBaudAutoDetectDlg1 : public CBaudAutoDetectDlg {
public:
    explicit CBaudAutoDetectDlg1(CSysParam& sys) : CBaudAutoDetectDlg(sys, true) {}
};
