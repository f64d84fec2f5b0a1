/*
 * Lays out a single parameter list with two columns more than the pulse page's motor list, and
 * leaves the work on the values to DebParamPage.
 */
#include "CDebW3.h"

#include "ParamListIO.h"
#include "ReportList.h"

CDebW3::CDebW3(CSysParam& sys, QWidget* host) : DebParamPage(IDD, sys, host) {
    addList(IDC_LIST, motorCodes(),
            {{kCode, LVCFMT_CENTER, 100},
             {kName, LVCFMT_CENTER, 180},
             {kValue, LVCFMT_CENTER, 160},
             {kUnit, LVCFMT_CENTER, 120},
             {"IDS_DebW_13", LVCFMT_CENTER, 110},
             {"IDS_DebW_14", LVCFMT_CENTER, 130}},
            true, QRect(8, 8, 790, 262));
    // The page has one list, so the write order holds just its number, 0.
    m_writeOrder = {0};
    addButtons({QRect(120, 280, 130, 36), QRect(270, 280, 130, 36), QRect(420, 280, 130, 36),
                QRect(570, 280, 130, 36)});
    FinishCreate();
}
