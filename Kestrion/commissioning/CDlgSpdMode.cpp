#include "CDlgSpdMode.h"

#include <QLabel>

namespace {
// Rows of a label, an edit and a unit.
constexpr int kLabelX = 30, kLabelW = 110, kEditX = 150, kEditW = 130, kUnitX = 290, kUnitW = 60;
constexpr int kFirstRow = 90, kRowStep = 40, kRowH = 26;
// Unit statics without a number of their own in the template.
constexpr int IDC_UNIT_ACC = 4101, IDC_UNIT_DEC = 4102;

QRect labelAt(int row) {
    return {kLabelX, kFirstRow + row * kRowStep, kLabelW, kRowH};
}
QRect editAt(int row) {
    return {kEditX, kFirstRow + row * kRowStep, kEditW, kRowH};
}
QRect unitAt(int row) {
    return {kUnitX, kFirstRow + row * kRowStep, kUnitW, kRowH};
}
} // namespace

CDlgSpdMode::CDlgSpdMode(CSysParam& sys, QWidget* host) : JogPage(IDD, JogLogic::Speed, sys, host) {
    using L = JogLogic;
    resize(kWidth, kHeight);
    addCommonControls({30, 20, 52, 52}, {200, 34, 70, kRowH}, {275, 34, 110, kRowH}, {60, 320, 150, 44},
                      {250, 320, 150, 44});
    addEdit(L::IDC_SPEED_CMD, "速度指令", labelAt(0), editAt(0));
    addLabel(L::IDC_UNIT_SPEED, "rpm", unitAt(0));
    addEdit(L::IDC_ACC, "加速时间", labelAt(1), editAt(1));
    addLabel(IDC_UNIT_ACC, "ms", unitAt(1));
    addEdit(L::IDC_DEC, "减速时间", labelAt(2), editAt(2));
    addLabel(IDC_UNIT_DEC, "ms", unitAt(2));
    addEdit(L::IDC_FB_SPEED, "反馈速度", labelAt(3), editAt(3), true);
    addLabel(L::IDC_UNIT_FB_SPEED_SPD, "rpm", unitAt(3));
    addEdit(L::IDC_FB_POSITION, "反馈位置", labelAt(4), editAt(4), true);
    addLabel(L::IDC_UNIT_FB_POSITION, "unit", unitAt(4));
    m_logic.PutValues();
    FinishCreate();
}
