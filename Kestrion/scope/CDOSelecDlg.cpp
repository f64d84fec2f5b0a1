/*
 * Opens the shared selection dialog for the outputs; mask must not be null.
 */
#include "CDOSelecDlg.h"

CDOSelecDlg::CDOSelecDlg(const int* mask, QWidget* parent)
    : BitSelectDialog(BitDialogKind::DO, IDD, kFirstCheck, "DO通道选择", *mask, {}, parent) {
    OnInitDialog();
}
