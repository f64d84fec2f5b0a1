#pragma once

#include "CMyListCtrl.h"
#include "CorrectCurve.h"
#include "RegisterAccess.h"
#include "ToolWindow.h"

#include <cstdint>
#include <string>
#include <vector>

class CSysParam;
class CStateButton;
class QComboBox;
class QGroupBox;
class QLabel;

// The correction table: a list without records whose column 2 opens its editor only once the
// dialog allows it (after the first switch-off of the compensation).
class CorrectList : public CMyListCtrl {
public:
    explicit CorrectList(QWidget* parent) : CMyListCtrl(parent) {}
    bool m_editable = false;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A typed correction value outside -32768..32767 is refused with one message and the cell
    // keeps its old text.
    bool acceptTyped(const std::string& typed) override;
};

// The position-error compensation: a table of correction values (one per position point,
// registers 0x7000 on), its geometry settings, the enable toggle, the drive's state and the
// axis read-outs, the table as a curve, and table files. The main frame makes it once and shows
// it again at each command; closing hides it.
class CDlgCorrect : public ToolDialog {
public:
    static constexpr int IDD = 305;
    enum : int {
        IDC_LIST = 1716,
        IDC_ENABLE = 1724,
        IDC_UNIT = 1756,
        IDC_OFFSET = 1767,
        IDC_NUMERATOR = 1768,
        IDC_DENOMINATOR = 1769,
        IDC_END = 1770,
        IDC_START = 1771,
        IDC_INTERVAL = 1772,
        IDC_WRITE = 1774,
        IDC_RESET = 1775,
        IDC_READ = 1777,
        IDC_STATE = 1780,
        IDC_HOMED = 1781,
        IDC_TRYRUN = 1782,
        IDC_SHOW_ALL = 1802,
        IDC_UNIT_WORD3 = 1803,
        IDC_INVERT = 1804,
        IDC_INVERT_TEXT = 1805,
        IDC_BUSY = 1822,
        IDC_OPEN_FILE = 1825,
        IDC_SAVE_FILE = 1826,
        IDC_CHECK_ALL = 1875,
        IDC_UNCHECK_ALL = 1876,
        IDC_UNIT_WORD1 = 1559,
        IDC_UNIT_WORD2 = 1560,
        IDC_POSITION = 1580,
        IDC_CURRENT = 1765,
        IDC_SPEED = 1766,
        IDC_CURVE = 1965,
        IDC_READOUT = 1966,
    };
    static constexpr int kTimerId = 6;
    static constexpr int kTimerMs = 500;
    static constexpr int kRows = 100;
    static constexpr int kAllRows = 1000;
    static constexpr int kPlotPoints = 100;
    static constexpr unsigned kRegEnable = 0x0D00;
    static constexpr unsigned kRegState = 0x0D01;
    static constexpr unsigned kRegStart = 0x0D02;
    static constexpr unsigned kRegEnd = 0x0D04;
    static constexpr unsigned kRegInterval = 0x0D06;
    static constexpr unsigned kRegUnit = 0x0D08;
    static constexpr unsigned kRegNumerator = 0x0D09;
    static constexpr unsigned kRegDenominator = 0x0D0A;
    static constexpr unsigned kRegInvert = 0x0D0B;
    static constexpr unsigned kRegTableCommand = 0x0D0F;
    static constexpr unsigned kRegTable = 0x7000;
    static constexpr unsigned kTableWritten = 1;
    static constexpr unsigned kTableReset = 2;

    explicit CDlgCorrect(QWidget* parent = nullptr);
    CDlgCorrect(CSysParam& sys, QWidget* parent);

    void InitFromDrive();
    void OnEnableToggle();
    void OnShowAll();
    void OnReadTable();
    void OnWriteTable();
    void OnResetTable();
    void OnCheckAll(bool checked);
    void OnOpenTryRun();
    void OnUnitSelected();
    // Rebuilds the rows from the index offset and the show-all flag.
    void RebuildRows();
    void OnTimer(int id) override;

    // Table files.
    bool SaveTable(const std::string& path);
    bool LoadTable(const std::string& path);
    void OnSaveFile();
    void OnOpenFile();

    CorrectList* List() const { return m_list; }
    // The register of list row j.
    unsigned rowRegister(int row) const { return kRegTable + m_offset + static_cast<unsigned>(row); }
    bool ColumnEditable() const;
    // The curve for the group box as it is now.
    CurveGeometry Curve() const;
    std::vector<int> PlotData() const;

    std::int32_t m_start = 0;
    std::int32_t m_end = 0;
    std::int32_t m_interval = 0;
    unsigned m_numerator = 0;
    unsigned m_denominator = 0;
    unsigned m_invert = 0;
    // The keys of the state and homing texts shown, to name them again in another language.
    const char* m_stateKey = "IDS_DlgCorrect_16";
    const char* m_homedKey = "IDS_DlgCorrect_20";
    unsigned m_offset = 0;
    bool m_showAll = false;
    int m_tick = 0;

    // Headings, units and the buttons' and switches' states named again.
    void Retranslate() override;

protected:
    void OnInitDialog() override;
    void showStateText(int id, const char* key);
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void fillRows();
    void putValues();
    void setEditsEnabled(bool enabled);
    void onGeometryEdit(int id);
    void box(const std::string& text, int icon, const std::string& caption = {});
    bool enabledToggle() const;
    bool writeWord(unsigned reg, unsigned long value);
    // The setting field a register written takes its value from (0: none), and the table row
    // (-1: none).
    static int fieldOf(unsigned reg);
    int tableRowOf(unsigned reg) const;
    // After the drive refused a write: the field or cell shows what the drive holds.
    void showHeld(unsigned reg, unsigned long held);
    // The correction values of the checked rows, refused with one message when a cell holds no
    // number of -32768..32767; rows lists the checked rows.
    bool takeCells(const std::vector<int>& rows, std::vector<std::int16_t>& values);

    CSysParam& m_sys;
    RegisterAccess m_access;
    CorrectList* m_list = nullptr;
    CStateButton* m_enable = nullptr;
    CStateButton* m_showAllButton = nullptr;
    QComboBox* m_unit = nullptr;
    QGroupBox* m_curveBox = nullptr;
    QLabel* m_readout = nullptr;
    bool m_putting = false;
};
