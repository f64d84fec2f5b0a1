#pragma once

#include "StandIn.h"

// Stands in for the view of the parameter page until it is built; records the main frame's calls.
class CParaView : public StandInView {
public:
    // The transfer buttons the main frame's tick enables while the drive is online.
    static constexpr int IDC_WRITE_CHECKED = 2004;
    static constexpr int IDC_READ_CHECKED = 2005;
    static constexpr int IDC_WRITE_ALL = 2006;

    CParaView();

    void RefreshSelectedGroup() { record("RefreshSelectedGroup"); }
    void RefreshSelectedGroupNow() { record("RefreshSelectedGroupNow"); }
    void BuildGroupTree() { record("BuildGroupTree"); }
    void ResetParamList() { record("ResetParamList"); }
};
