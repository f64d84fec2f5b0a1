/*
 * Draws a page of labelled lamps from one table and keeps them in step with four drive registers.
 * The constructor lays out a lamp and a caption per table entry, all dark at first. Each timer
 * tick runs Refresh, which reads the registers, picks out one bit per entry and passes it to
 * setLamp. The ids of lit lamps are kept in m_lit, from which Lit answers without touching the
 * drive.
 */
#include "CDiDoWat.h"

#include "CSysParam.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace {
constexpr int kLampSize = 20;
constexpr int kLabelIdBase = 3000;

// Our own on and off lamps: a lit green one and a dark grey one.
QPixmap lampPicture(bool on) {
    QPixmap p(kLampSize, kLampSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(kLampSize * 0.35, kLampSize * 0.35, kLampSize * 0.7);
    shine.setColorAt(0, on ? QColor(190, 255, 190) : QColor(200, 200, 200));
    shine.setColorAt(1, on ? QColor(20, 170, 40) : QColor(90, 90, 90));
    g.setBrush(shine);
    g.setPen(QPen(QColor(50, 50, 50), 1));
    g.drawEllipse(1, 1, kLampSize - 2, kLampSize - 2);
    return p;
}
} // namespace

const std::vector<CDiDoWat::Lamp>& CDiDoWat::lamps() {
    static const std::vector<Lamp> l = {
        {0x378A, 1, 1962, "伺服使能"},   {0x378A, 2, 1963, "报警复位信号"}, {0x378A, 15, 1976, "正限位开关"},
        {0x378B, 0, 1965, "负限位开关"}, {0x378B, 3, 1968, "正向点动"},     {0x378B, 4, 1969, "负向点动"},
        {0x378B, 12, 1977, "原点开关"},  {0x378B, 14, 1979, "紧急停机"},    {0x378E, 1, 1970, "伺服准备好"},
        {0x378E, 2, 1971, "故障信号"},   {0x378E, 3, 1972, "警告信号"},     {0x378E, 4, 1973, "定位完成"},
        {0x378E, 5, 1974, "电机旋转"},   {0x378F, 1, 1975, "回零完成"},
    };
    return l;
}

CDiDoWat::CDiDoWat(CSysParam& sys, QWidget* host)
    : ToolPage(IDD, host), m_sys(sys), m_on(lampPicture(true)), m_off(lampPicture(false)) {
    // Inputs on the left, outputs on the right.
    int inputs = 0, outputs = 0;
    for (const Lamp& lamp : lamps()) {
        const bool input = lamp.reg == 0x378A || lamp.reg == 0x378B;
        const int x = input ? 30 : 330;
        // Inputs and outputs count their rows separately, so both columns start at 56: the second
        // input sits at 56 + 34 = 90 whatever outputs came before it.
        const int y = 56 + 34 * (input ? inputs++ : outputs++);
        auto* light = AddControl(lamp.id, new QLabel(this));
        light->setGeometry(x, y, kLampSize, kLampSize);
        light->setPixmap(m_off);
        auto* text = AddControl(lamp.id + kLabelIdBase, new QLabel(QString::fromUtf8(lamp.label), this));
        text->setGeometry(x + kLampSize + 10, y, 220, kLampSize);
    }
    const auto legend = [&](int id, const char* text, int x, const QPixmap& picture) {
        auto* b = AddControl(id, new QPushButton(QString::fromUtf8(text), this));
        b->setFlat(true);
        b->setIcon(QIcon(picture));
        b->setLayoutDirection(Qt::RightToLeft);
        b->setGeometry(x, 12, 90, 28);
        b->setFocusPolicy(Qt::NoFocus);
    };
    legend(IDC_LEGEND_ON, "ON:", 30, m_on);
    legend(IDC_LEGEND_OFF, "OFF:", 130, m_off);
    FinishCreate();
}

void CDiDoWat::setLamp(int id, bool on) {
    if (auto* light = Control<QLabel>(id))
        light->setPixmap(on ? m_on : m_off);
    // m_lit holds an id at most once, as it is added only when absent and erased only when found;
    // repeating a state changes nothing in it.
    const auto it = std::find(m_lit.begin(), m_lit.end(), id);
    if (on && it == m_lit.end())
        m_lit.push_back(id);
    else if (!on && it != m_lit.end())
        m_lit.erase(it);
}

bool CDiDoWat::Lit(int id) const {
    return std::find(m_lit.begin(), m_lit.end(), id) != m_lit.end();
}

void CDiDoWat::Refresh() {
    unsigned long words[4] = {};
    const unsigned regs[4] = {0x378A, 0x378B, 0x378E, 0x378F};
    // A dead link is not polled: every lamp shows what a failed read gives, off.
    if (m_sys.m_bOnline)
        for (int i = 0; i < 4; ++i)
            if (!m_sys.readRegister(regs[i], words[i], 1))
                words[i] = 0;
    for (const Lamp& lamp : lamps()) {
        // The position in regs is also the index in words: 0x378E with bit 3 tests words[2] >> 3.
        // A register used in lamps() must be listed in regs too, or the index would be 4, past the
        // end of words.
        const auto at = std::find(std::begin(regs), std::end(regs), lamp.reg) - std::begin(regs);
        setLamp(lamp.id, (words[at] >> lamp.bit) & 1U);
    }
}

void CDiDoWat::OnTimer(int) {
    Refresh();
}
