/*
 * Builds the speed JOG page as one column of five rows, the speed command and ramps above the
 * feedback values, and leaves the behaviour to the JogPage base, which is told JogLogic::Speed.
 */
#include "CDlgSpdMode.h"

#include <QLabel>

namespace {
constexpr int kRowH = 26;
// Unit statics without a number of their own in the template.
constexpr int IDC_UNIT_ACC = 4101, IDC_UNIT_DEC = 4102;
} // namespace

CDlgSpdMode::CDlgSpdMode(CSysParam& sys, QWidget* host) : JogPage(IDD, JogLogic::Speed, sys, host) {
    using L = JogLogic;
    // Rows step by 40 from 90, so row 4 spans 250 to 276, above the buttons at 320.
    const FieldColumn c{30, 110, 150, 130, 290, 60, 90, 40, kRowH};
    resize(kWidth, kHeight);
    addCommonControls({30, 20, 52, 52}, {200, 34, 70, kRowH}, {275, 34, 110, kRowH}, {60, 320, 150, 44},
                      {250, 320, 150, 44});
    addEdit(L::IDC_SPEED_CMD, "速度指令", c.label(0), c.edit(0));
    addLabel(L::IDC_UNIT_SPEED, "rpm", c.unit(0));
    addEdit(L::IDC_ACC, "加速时间", c.label(1), c.edit(1));
    addLabel(IDC_UNIT_ACC, "ms", c.unit(1));
    addEdit(L::IDC_DEC, "减速时间", c.label(2), c.edit(2));
    addLabel(IDC_UNIT_DEC, "ms", c.unit(2));
    addEdit(L::IDC_FB_SPEED, "反馈速度", c.label(3), c.edit(3), true);
    addLabel(L::IDC_UNIT_FB_SPEED_SPD, "rpm", c.unit(3));
    addEdit(L::IDC_FB_POSITION, "反馈位置", c.label(4), c.edit(4), true);
    addLabel(L::IDC_UNIT_FB_POSITION, "unit", c.unit(4));
    // Needs the edits made above.
    m_logic.PutValues();
    FinishCreate();
}
