#pragma once

#include "BitSelectDialog.h"

// "DI通道选择": the drive's digital inputs DI1 to DI10 to trace.
class CDISelecDlg : public BitSelectDialog {
public:
    static constexpr int IDD = 181;
    static constexpr int kFirstCheck = 1243;

    explicit CDISelecDlg(const int* mask, QWidget* parent = nullptr);
};
