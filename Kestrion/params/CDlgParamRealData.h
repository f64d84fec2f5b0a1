#pragma once

#include "CDBPARAMETER.h"
#include "RealDataLogic.h"
#include "ToolWindow.h"

#include <array>
#include <vector>

class CSysParam;
class QComboBox;
class QGroupBox;
class QLabel;

// The tool window "实时数据": six slots, each a drop-down list of the parameters that can be
// watched and a large value field, read once a second while the window is open; on multi-axis
// drives an axis list moves all six slots to another axis. The main frame creates it once, owned
// by the frame, and hides it on close. Its slots watch records of the database in use.
class CDlgParamRealData : public ToolDialog, public RecordHolder {
public:
    static constexpr int IDD = 175;
    static constexpr int IDC_AXIS = 1756;
    static constexpr int kTimerId = 1;
    static constexpr int kPeriodMs = 1000;

    // Controls of one slot.
    struct SlotIds {
        int group;
        int combo;
        int value;
        const char* caption;
    };
    static constexpr std::array<SlotIds, realdata::kSlots> kSlotIds = {{{1172, 1176, 1170, "监控一"},
                                                                        {1173, 1177, 1171, "监控二"},
                                                                        {1174, 1178, 1179, "监控三"},
                                                                        {1180, 1181, 1175, "监控四"},
                                                                        {1182, 1185, 1184, "监控五"},
                                                                        {1183, 1186, 1187, "监控六"}}};

    CDlgParamRealData();
    ~CDlgParamRealData() override;

    // Rebuilds the candidates, the slots' records and the six lists from the parameter table.
    void FillMonitorCombos();
    // Rebuilds the lists when they belong to the other drive family.
    void CheckGroupForAxisMode();
    // Rebuilds the lists (the slots start again) when the database in use holds other records.
    void SyncRecords() override;
    // Hides the axis list on single-axis drives; fills it and selects slot 1's axis otherwise.
    void InitAxisCombo();
    // One read of every slot's record; a failed read keeps the field's text.
    void ReadMonitors();
    // The lists rebuilt in the active language (the slots start again on the first axis), then
    // the window's own texts.
    void Retranslate() override;

    // Selection change of slot k's list, of the axis list, and typing into slot k's list.
    void OnSlotSelChange(int slot);
    void OnAxisSelChange(int item);
    void OnSlotEditChange(int slot);

    QComboBox* SlotCombo(int slot) const;
    QLabel* SlotValue(int slot) const;
    QComboBox* AxisCombo() const { return m_axis; }

    std::vector<CDBPARAMETER> m_Candidates; // every parameter that can be watched, in table order
    std::vector<CDBPARAMETER> m_Monitors;   // the slots' parameters; slot k reads record k

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnTimer(int id) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void placeAxisList();
    // Every parameter of the database in use that can be watched, in table order.
    std::vector<CDBPARAMETER> watchable() const;

    CSysParam& m_sys;
    std::array<QComboBox*, realdata::kSlots> m_combos{};
    std::array<QLabel*, realdata::kSlots> m_values{};
    QComboBox* m_axis = nullptr;
    bool m_filling = false; // the lists are being rebuilt: their signals are not the user's
};
