/*
 * Offers fixed-rigidity or adaptive tuning and hands the answer on through two fields of the
 * shared CSysParam: the mode, 1 or 2, and a flag that a choice was made.
 */
#include "CAjustMode.h"

#include "CSysParam.h"

#include <QLabel>
#include <QPushButton>

CAjustMode::CAjustMode(CSysParam& sys, QWidget* host) : ToolPage(IDD, host), m_sys(sys) {
    struct Choice {
        int buttonId, hintId;
        const char *button, *hint;
        int x;
    };
    const Choice choices[] = {
        {IDC_FIXED, 1179, "进入固定刚性调谐",
         "固定刚性调谐:\n\n调节伺服的刚性等级以达到响应速度的需求，一般场合均适用", 40},
        {IDC_ADAPTIVE, 1180, "进入自适应调谐",
         "自适应调谐:\n\n在伺服接收指令的情况下,自动对增益参数进行调谐,调谐方式简单,灵活性高,易用性强", 420}};
    for (const Choice& c : choices) {
        auto* hint = AddControl(c.hintId, new QLabel(QString::fromUtf8(c.hint), this));
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        hint->setGeometry(c.x, 30, 340, 170);
        auto* button = AddControl(c.buttonId, new QPushButton(QString::fromUtf8(c.button), this));
        button->setGeometry(c.x + 50, 220, 240, 48);
        // fixed is worked out now and captured by value, because c no longer exists when the click
        // arrives.
        connect(button, &QPushButton::clicked, this,
                [this, fixed = c.buttonId == IDC_FIXED] { fixed ? OnFixedRigidity() : OnAdaptive(); });
    }
    FinishCreate();
}

void CAjustMode::OnFixedRigidity() {
    choose(1);
}

void CAjustMode::OnAdaptive() {
    choose(2);
}

void CAjustMode::choose(int mode) {
    m_sys.m_nAjustModeChoice = mode;
    // Set even when the mode stays the same, so a repeated click still counts as a choice.
    m_sys.m_bChoiceChanged = 1;
    update();
}
