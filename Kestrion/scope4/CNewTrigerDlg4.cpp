/*
 * Runs the four-channel trigger dialog modally on top of the shared dialog class, handing the
 * accepted words to the global trigger state.
 */
#include "CNewTrigerDlg4.h"

CNewTrigerDlg4::CNewTrigerDlg4(CSysParam& sys, std::vector<TrigerObj> objects, unsigned depth, int reset,
                               QWidget* parent)
    : CNewTrigerDlg(sys, std::move(objects), depth, reset,
                    Face{IDD, kGroupA, kGroupB, "触发A设置", "触发B设置", &scope4::g_TriggerMemory4, false},
                    parent) {}

bool CNewTrigerDlg4::Run(CSysParam& sys, const ChannelCatalogue& catalogue,
                         const std::vector<std::string>& names, int points, int layoutKind, QWidget* parent) {
    // The reset flag is judged from the words as they stand before the dialog opens; cancelling
    // returns early and leaves them unchanged.
    CNewTrigerDlg4 dlg(sys, TriggerCandidates(catalogue, names), scope4::TriggerDepth4(points, layoutKind),
                       scope4::TriggerResetWanted(scope4::g_TriggerWords4) ? 1 : 0, parent);
    if (dlg.DoModal() != QDialog::Accepted)
        return false;
    scope4::g_TriggerWords4 = dlg.Words();
    return true;
}
