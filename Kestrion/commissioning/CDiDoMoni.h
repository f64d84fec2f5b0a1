#pragma once

#include "StandIn.h"

// Stands in for the tool window "IO设置/监控" until it is built; records the main frame's calls.
class CDiDoMoni : public StandInDialog {
public:
    static constexpr int IDD = 389;

    CDiDoMoni() : StandInDialog(IDD, "IO设置/监控") {}

    void ShowCurrentPage() { record("ShowCurrentPage"); }
};
