/*
 * Opens the shared selection dialog for the inputs; mask must not be null.
 */
#include "CDISelecDlg.h"

CDISelecDlg::CDISelecDlg(const int* mask, QWidget* parent)
    : BitSelectDialog(BitDialogKind::DI, IDD, kFirstCheck, "DI通道选择", *mask, {}, parent) {
    OnInitDialog();
}
