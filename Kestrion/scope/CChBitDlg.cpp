/*
 * Opens the shared selection dialog for a bit word, labelled by the caller's names; mask must not
 * be null.
 */
#include "CChBitDlg.h"

CChBitDlg::CChBitDlg(const int* mask, const std::vector<std::string>& names, QWidget* parent)
    : BitSelectDialog(BitDialogKind::Bits, IDD, kFirstCheck, "通道比特位选择", *mask, names, parent) {
    OnInitDialog();
}
