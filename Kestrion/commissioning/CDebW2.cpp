/*
 * Lays out a page of two parameter lists, motor above control, and leaves the reading and writing
 * of values to its base class DebParamPage. The constructor only supplies the codes, columns,
 * write order and button places, and calls FinishCreate once all controls exist.
 */
#include "CDebW2.h"

#include "ParamListIO.h"
#include "ReportList.h"

#include <QLabel>

namespace {
// The pulse drive's control parameters.
const std::vector<const char*> kControlCodes = {"F0105", "F0107", "F0108", "F0109",
                                                "F0111", "F0113", "F0114", "F0115"};
} // namespace

CDebW2::CDebW2(CSysParam& sys, QWidget* host) : DebParamPage(IDD, sys, host) {
    auto* motor = AddControl(1943, new QLabel(QString::fromUtf8("电机参数:"), this));
    motor->setGeometry(8, 2, 200, 20);
    addList(IDC_MOTOR_LIST, motorCodes(),
            {{kCode, LVCFMT_CENTER, 80},
             {kName, LVCFMT_LEFT, 170},
             {kValue, LVCFMT_LEFT, 105},
             {kUnit, LVCFMT_LEFT, 110}},
            false, QRect(8, 22, 490, 160));
    auto* control = AddControl(1944, new QLabel(QString::fromUtf8("控制参数:"), this));
    control->setGeometry(8, 186, 200, 20);
    addList(IDC_CONTROL_LIST, kControlCodes,
            {{kCode, LVCFMT_CENTER, 80},
             {kName, LVCFMT_LEFT, 202},
             {kValue, LVCFMT_LEFT, 100},
             {kUnit, LVCFMT_LEFT, 65}},
            false, QRect(8, 206, 490, 116));
    // The entries are list numbers, motor 0 and control 1, matching the order of the addList calls
    // above; control is put first here although it is shown second.
    m_writeOrder = {kControl, kMotor};
    addButtons({QRect(540, 40, 160, 40), QRect(540, 100, 160, 40), QRect(540, 160, 160, 40),
                QRect(540, 220, 160, 40)});
    FinishCreate();
}
