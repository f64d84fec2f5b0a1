#pragma once

#include "RegisterAccess.h"
#include "ToolWindow.h"

#include <optional>
#include <string>
#include <vector>

class CSysParam;
class QComboBox;

// The function lists of the digital terminals; an item's number before "-" is its register
// value.
const std::vector<std::string>& diFunctionKeys();
const std::vector<std::string>& doFunctionKeys();
// The number before the first "-" of an item, or nothing.
std::optional<long> itemNumber(const std::string& item);

// The assignment page of the IO tool: the functions and logic levels of DI1..DI4 and DO1, DO2,
// and on multi-axis drives the axis whose terminals are shown and the axis each terminal acts on.
class CDiDoSet : public ToolPage {
public:
    static constexpr int IDD = 391;
    enum : int {
        IDC_DI1 = 1933,
        IDC_DI2 = 1757,
        IDC_DI3 = 1758,
        IDC_DI4 = 1759,
        IDC_DO1 = 1934,
        IDC_DO2 = 1935,
        IDC_DI1_LOGIC = 1979,
        IDC_DI2_LOGIC = 1980,
        IDC_DI3_LOGIC = 1981,
        IDC_DI4_LOGIC = 1982,
        IDC_DO1_LOGIC = 1983,
        IDC_DO2_LOGIC = 1984,
        IDC_AXIS_LABEL = 1936,
        IDC_AXIS = 1937,
        IDC_DI1_AXIS = 1985,
        IDC_DI2_AXIS = 1760,
        IDC_DI3_AXIS = 1761,
        IDC_DI4_AXIS = 1762,
        IDC_DO1_AXIS = 1763,
        IDC_DO2_AXIS = 1764,
        IDC_AXIS_GROUP = 1991,
        IDC_READ = 1090,
        IDC_WRITE = 1885,
        IDC_NOTE_ICON = 402,
        IDC_NOTE = 4402,
    };
    static constexpr unsigned kRegAxisSelect = 0x1700;
    static constexpr unsigned kWriteAlias = 0xE000;

    CDiDoSet(CSysParam& sys, QWidget* host);

    // Shows or hides the axis controls and, on a multi-axis drive, fills them and takes the
    // drive's current axis.
    void PrepareAxisControls();
    // The function, level and axis lists named again, keeping what each shows.
    void Retranslate() override;
    // Reads every setting into its combo; with message, tells whether all reads worked.
    bool LoadSettings(bool message);
    void WriteSettings();
    void OnAxisSelected();

    int m_axisBase = 0;

    // The function and logic combos in read and write order, with their registers.
    struct Terminal {
        int combo;
        unsigned single; // single-axis read address
        unsigned multi;  // multi-axis address before the axis base
    };
    static const std::vector<Terminal>& terminals();
    // The effective-axis combos in register order (0x8512 on), and whether each is a DI's.
    struct AxisTerminal {
        int combo;
        unsigned reg;
        bool input;
    };
    static const std::vector<AxisTerminal>& axisTerminals();

private:
    QComboBox* combo(int id) const;
    std::vector<int> axisControlIds() const;

    CSysParam& m_sys;
    RegisterAccess m_access;
    bool m_filling = false;
};
