#pragma once

#include "BitSelectDialog.h"

// "DO通道选择": the drive's digital outputs DO1 to DO8 to trace.
class CDOSelecDlg : public BitSelectDialog {
public:
    static constexpr int IDD = 405;
    static constexpr int kFirstCheck = 1971;

    explicit CDOSelecDlg(const int* mask, QWidget* parent = nullptr);
};
