#pragma once

#include "CNewScopeCursorDlg.h"

class CVirtualScope;

// "Cursor setting" of the wave viewer: the scope's cursor dialog over the wave plot's channels,
// with its own literal texts, place and messages. The page makes it once and keeps it;
// WM_WAVE_CURSOR_REFRESH fills the table again, WM_WAVE_CURSOR_DLG_CLOSED tells the page it
// closed. Each opening starts with the fixed-distance box unchecked.
class CScopeCursorDlg : public CNewScopeCursorDlg {
public:
    static constexpr int IDD = 133;

    CScopeCursorDlg(CVirtualScope& plot, QWidget* view);

    void SetVerticalMode() { SetupListMode1(); }
    void SetHorizontalMode() { SetupListMode2(); }
    void FillVerticalList() { FillTimeCursorList(); }
    void FillHorizontalList() { FillChannelCursorList(); }
    // The time row, then channels 1 to 3 with samples, between the samples under A and B.
    void FillTimeCursorList() override;

private:
    CVirtualScope& m_wavePlot;
};
