#pragma once

#include "BitSelectDialog.h"

// "通道比特位选择": the bits of a bit-word object to trace, by the object's bit names.
class CChBitDlg : public BitSelectDialog {
public:
    static constexpr int IDD = 183;
    static constexpr int kFirstCheck = 1263;

    // mask: the caller's bits; names: the bit-word object's 16 bit names.
    CChBitDlg(const int* mask, const std::vector<std::string>& names, QWidget* parent = nullptr);
};
