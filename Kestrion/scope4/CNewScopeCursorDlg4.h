#pragma once

#include "CNewScopeCursorDlg.h"

class CVScope4;

// "Cursor Setting" of the four-channel page: the scope's cursor dialog over the four-channel
// plot, with the texts of its own dialog. The page makes it once and keeps it; WM_SCOPECURSOR_REFRESH
// fills the table again, WM_SCOPECURSOR_CLOSED tells the page it closed.
class CNewScopeCursorDlg4 : public CNewScopeCursorDlg {
public:
    static constexpr int IDD = 329;

    CNewScopeCursorDlg4(CVScope4& plot, QWidget* view);

    void ShowVerticalCursors() { SetupListMode1(); }
    void ShowHorizontalCursors() { SetupListMode2(); }
};
