#pragma once

#include "ToolWindow.h"

#include <QPixmap>

class CSysParam;

// The monitor page of the IO tool: a lamp per input and output function, lit while the drive's
// monitor word has its bit set.
class CDiDoWat : public ToolPage {
public:
    static constexpr int IDD = 392;
    static constexpr int kTimerId = 1;
    static constexpr int kTimerMs = 300;
    enum : int { IDC_LEGEND_ON = 1960, IDC_LEGEND_OFF = 1961 };

    struct Lamp {
        unsigned reg;
        int bit;
        int id;
        const char* label;
    };
    static const std::vector<Lamp>& lamps();

    CDiDoWat(CSysParam& sys, QWidget* host);
    // Reads the four monitor words and lights the lamps.
    void Refresh();
    bool Lit(int id) const;

protected:
    void OnTimer(int id) override;

private:
    void setLamp(int id, bool on);

    CSysParam& m_sys;
    QPixmap m_on;
    QPixmap m_off;
    std::vector<int> m_lit;
};
