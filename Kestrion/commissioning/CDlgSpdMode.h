#pragma once

#include "JogPage.h"

// The speed JOG page: jog speed and ramps, feedback speed and position, jog while held.
class CDlgSpdMode : public JogPage {
public:
    static constexpr int IDD = 402;
    static constexpr int kWidth = 470;
    static constexpr int kHeight = 400;

    CDlgSpdMode(CSysParam& sys, QWidget* host);
};
