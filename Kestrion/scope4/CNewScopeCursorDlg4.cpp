/*
 * Opens the shared cursor dialog with this page's own template number.
 */
#include "CNewScopeCursorDlg4.h"

#include "CVScope4.h"

CNewScopeCursorDlg4::CNewScopeCursorDlg4(CVScope4& plot, QWidget* view)
    : CNewScopeCursorDlg(plot, view, IDD) {}
