#pragma once

#include "RegisterAccess.h"
#include "ToolWindow.h"

#include <climits>

class CJOGButton;
class CSysParam;
class QSlider;

// The stroke range written to the drive, in counts: the positions reached, and on a linear
// motor converted from millimetres and narrowed by 10 mm at each end. False when the range
// cannot be written: a linear scale of 0, or a narrowed minimum not below the maximum.
bool strokeRangeCounts(int minPos, int maxPos, bool linear, unsigned long scaleRaw, long& low, long& high);

// The jog step of both commissioning wizards: jogs at a chosen speed while a button is held,
// follows speed, current and position on timer 1, records the stroke reached and writes it as
// the drive's travel range; a current too high during a jog offers a swap of two motor phases.
class CAjustThird : public ToolPage {
public:
    static constexpr int IDD = 348;
    enum : int {
        IDC_SPEED_SLIDER = 1889,
        IDC_SPEED_UP = 1759,
        IDC_SPEED_DOWN = 1892,
        IDC_JOG_SPEED = 1893,
        IDC_JOG_FORWARD = 1725,
        IDC_JOG_REVERSE = 1727,
        IDC_FB_SPEED = 1890,
        IDC_FB_CURRENT = 1559,
        IDC_FB_POSITION = 1891,
        IDC_MIN = 1912,
        IDC_MAX = 1913,
        IDC_SET_RANGE = 1914,
        IDC_RESET_RANGE = 1915,
        IDC_UNIT_FIRST = 1942, // 1942-1946
        IDC_BOX_FIRST = 1909,  // 1909-1911
    };
    static constexpr int kPollTimer = 1;
    static constexpr int kTimerMs = 300;
    static constexpr int kSpeedMax = 1000;
    static constexpr int kSpeedStep = 50;
    static constexpr unsigned kRegJogSpeed = 0x0C10;
    static constexpr unsigned kRegJogSpeedWrite = 0xEC10;
    static constexpr unsigned kRegCurrentRef = 0x002B;
    static constexpr unsigned kRegScale = 0x002A;
    static constexpr unsigned kRegLimitForward = 0x0507;
    static constexpr unsigned kRegLimitForwardWrite = 0xE507;
    static constexpr unsigned kRegLimitReverse = 0x0508;
    static constexpr unsigned kRegLimitReverseWrite = 0xE508;
    static constexpr unsigned kRegJogPrepare = 0xEC0F;
    static constexpr unsigned kRegMotion = 0x3D53;
    static constexpr unsigned kRegServo = 0x3D52;
    static constexpr unsigned kRegSpeed = 0x1801;
    static constexpr unsigned kRegCurrent = 0x1805;
    static constexpr unsigned kRegPosition = 0x180F;
    static constexpr unsigned kRegStrokeMin = 0xEC1B;
    static constexpr unsigned kRegStrokeMax = 0xEC15;
    static constexpr unsigned kRegPhaseOrder = 0x011D;
    static constexpr unsigned kRegPhaseOrderWrite = 0xE11D;
    static constexpr unsigned long kJogLimit = 1000;
    static constexpr unsigned long kJogForward = 0x1102;
    static constexpr unsigned long kJogReverse = 0x1103;
    static constexpr unsigned long kJogStop = 0x1101;

    CAjustThird(CSysParam& sys, QWidget* host);

    // Reads what the page needs when the wizard shows it, sets the units and starts timer 1.
    void RefreshUnits();
    // An empty range: the next positions reached set it afresh.
    void ResetStrokeRange();
    void OnJog(int buttonId, bool pressed);
    void OnSpeedUp();
    void OnSpeedDown();
    void OnSpeedMoved(int position);
    void OnSetStrokeRange();
    void OnTimer(int id) override;
    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam,
                                    platform::ui::LPARAM lParam) override;

    bool Linear() const;
    CJOGButton* JogButton(bool forward) const { return forward ? m_forward : m_reverse; }

    int m_nMaxPos = INT_MIN;
    int m_nMinPos = INT_MAX;
    int m_bJogActive = 0;
    unsigned long m_nCurrentRef = 0;
    unsigned long m_nReg0507Value = 0;
    unsigned long m_nReg0508Value = 0;
    float m_fLinearScale = 0;

private:
    // Every command the page sees restarts its poll.
    void command();
    void setSpeed(int value);
    void tick();
    bool writeJogStop(bool show);
    void overCurrent();
    void offerSoftReset(const char* question);

    CSysParam& m_sys;
    RegisterAccess m_access;
    QSlider* m_slider = nullptr;
    CJOGButton* m_forward = nullptr;
    CJOGButton* m_reverse = nullptr;
    int m_shownMin = 0; // the numbers fields 1912 and 1913 show
    int m_shownMax = 0;
};
