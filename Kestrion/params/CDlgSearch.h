#pragma once

#include "StandIn.h"

// Stands in for the tool window "功能码搜索" until it is built; records the main frame's calls.
class CDlgSearch : public StandInDialog {
public:
    static constexpr int IDD = 325;

    CDlgSearch() : StandInDialog(IDD, "功能码搜索") {}

    void FillAllParameters() { record("FillAllParameters"); }
};
