#pragma once

#include "StandIn.h"

// Stands in for the tool window "固件升级" until it is built; records the main frame's calls.
class CDlgUpdata : public StandInDialog {
public:
    static constexpr int IDD = 422;

    CDlgUpdata() : StandInDialog(IDD, "固件升级") {}

    // Device notifications and the 300 ms timer 1; the main frame runs it again on every
    // command.
    void OnInitDialog() override {
        record("OnInitDialog");
        SetTimer(1, 300);
    }
};
