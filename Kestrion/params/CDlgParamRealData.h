#pragma once

#include "StandIn.h"

// Stands in for the tool window "实时数据" until it is built; records the main frame's calls.
class CDlgParamRealData : public StandInDialog {
public:
    static constexpr int IDD = 175;

    CDlgParamRealData() : StandInDialog(IDD, "实时数据") {}

    void CheckGroupForAxisMode() { record("CheckGroupForAxisMode"); }
    void InitAxisCombo() { record("InitAxisCombo"); }
};
