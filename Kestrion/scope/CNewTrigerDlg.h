#pragma once

#include "TriggerFace.h"
#include "TriggerSetup.h"
#include "platform/ui/Window.h"

#include <QDialog>
#include <array>
#include <vector>

class CSysParam;
class QComboBox;

// "触发设置": the two trigger sources, their conditions and levels, how they combine, the
// pre-trigger share and, on multi-axis drives, the axis of each channel. Modal; on OK it leaves
// the eleven words in m_wTriggerWords and remembers its choices for the next opening.
class CNewTrigerDlg : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 179;
    static constexpr int kObjectA = trigger_face::kObjectA, kConditionA = trigger_face::kConditionA,
                         kLevelA = trigger_face::kLevelA, kRangeA = trigger_face::kRangeA,
                         kScaleA = trigger_face::kScaleA;
    static constexpr int kObjectB = trigger_face::kObjectB, kConditionB = trigger_face::kConditionB,
                         kLevelB = trigger_face::kLevelB, kRangeB = trigger_face::kRangeB,
                         kScaleB = trigger_face::kScaleB;
    static constexpr int kCombination = trigger_face::kCombination, kPercent = trigger_face::kPercent;
    static constexpr std::array<int, 6> kAxisLists = {1874, 1757, 1758, 1875, 1759, 1760};
    static constexpr std::array<int, 6> kAxisButtons = {1880, 1876, 1877, 1878, 1879, 1881};
    static constexpr int kAxisRegister = 0x1700;

    // objects: the channels offered; depth: the capture's samples; reset: forget the remembered
    // settings first.
    CNewTrigerDlg(CSysParam& sys, std::vector<TrigerObj> objects, unsigned depth, int reset,
                  QWidget* parent = nullptr);

    int DoModal() { return exec(); }
    void OnTriggerAObjectChanged();
    void OnTriggerBObjectChanged();
    void OnAxisChanged(int channel); // 1-6
    void OnSelectAllAxes(int index);
    void OnOK();

    TriggerWords m_wTriggerWords{};
    std::vector<CTrigerObject> m_Objects;

protected:
    // What sets one scope's trigger dialog apart: its template (the language keys), the ids and
    // titles of its two source groups, the choices it remembers and whether it offers the axis
    // lists of a multi-axis drive.
    struct Face {
        int templateId;
        int groupA, groupB;
        const char* titleA;
        const char* titleB;
        TriggerMemory* memory;
        bool axes;
    };
    CNewTrigerDlg(CSysParam& sys, std::vector<TrigerObj> objects, unsigned depth, int reset, const Face& face,
                  QWidget* parent);

private:
    void OnInitDialog();
    void InitAxisCombos();
    void LoadAxisSelection();
    void SaveAxisSelection(int channel);
    void fillCombination(bool withB);
    QComboBox* combo(int id) const;
    std::string axisFile() const;

    CSysParam& m_sys;
    std::vector<TrigerObj> m_Channels;
    unsigned m_nDepth = 0;
    Face m_face;
};
