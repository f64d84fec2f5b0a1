/*
 * Reuses the shared cursor dialog with fixed settings and fills its table from the wave plot's two
 * vertical cursors.
 */
#include "CScopeCursorDlg.h"

#include "CVirtualScope.h"
#include "LangText.h"
#include "ScopeCursorTable.h"
#include "WindowMessages.h"

CScopeCursorDlg::CScopeCursorDlg(CVirtualScope& plot, QWidget* view)
    : CNewScopeCursorDlg(plot, view,
                         Setup{0, "Cursor setting", 500, 100, WM_WAVE_CURSOR_REFRESH, WM_WAVE_CURSOR_DLG_CLOSED, false}),
      m_wavePlot(plot) {}

void CScopeCursorDlg::FillTimeCursorList() {
    int a = 0, b = 0;
    // Asked for at each fill, so the rows follow the cursors' present positions.
    m_wavePlot.GetCursorSampleIndices(a, b);
    fill(TimeCursorRowsAt(m_wavePlot, LoadLangString("IDS_ScopeCursorDlg_1"), a, b, CursorSpan::FromA));
}
