#pragma once

#include "CNewTrigerDlg.h"
#include "TriggerSetup4.h"

// "触发设置" of the four-channel page: the scope's trigger dialog with the texts of its own
// template, no axis lists and choices remembered apart from the six-channel scope's. Modal; after
// OK Words() gives w4..w9, w11 and w12.
class CNewTrigerDlg4 : public CNewTrigerDlg {
public:
    static constexpr int IDD = 330;
    static constexpr int kGroupA = 1509, kGroupB = 1514;

    // objects: the channels offered (TriggerCandidates); depth: TriggerDepth4; reset: forget the
    // remembered choices first (TriggerResetWanted).
    CNewTrigerDlg4(CSysParam& sys, std::vector<TrigerObj> objects, unsigned depth, int reset,
                   QWidget* parent = nullptr);

    scope4::TriggerWords4 Words() const { return scope4::FourChannelWords(m_wTriggerWords); }

    // The page's trigger command: the dialog over the channels' selected objects (empty names for
    // boxes that are off), the configured points and the layout kind; on OK g_TriggerWords4 takes
    // its words. True after OK.
    static bool Run(CSysParam& sys, const ChannelCatalogue& catalogue, const std::vector<std::string>& names,
                    int points, int layoutKind, QWidget* parent);
};
