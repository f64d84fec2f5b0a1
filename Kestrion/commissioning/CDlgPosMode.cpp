/*
 * Lays out the position JOG page and ties its controls to the shared logic in m_logic. The
 * constructor places two columns of fields, the range buttons, the run mode list, the
 * absolute/relative pair and the start button, and routes their clicks to JogLogic handlers. The
 * small overrides at the end go the other way: through them the run mode, positioning choice,
 * start state and jog buttons are read or set without touching a widget directly.
 */
#include "CDlgPosMode.h"

#include "CJOGButton.h"
#include "CStateButton.h"
#include "LangText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace {
// Row r starts at 76 + 32 * r, so row 5 is at 236.
constexpr int kRowH = 24, kRowStep = 32, kFirstRow = 76;
// Statics without a number of their own in the template.
constexpr int IDC_UNIT_ACC = 4101, IDC_UNIT_DEC = 4102, IDC_UNIT_WAIT = 4103;
// The style of an owner-drawn check button in the templates.
constexpr unsigned kCheckStyle = 0xB;
// The position in this list is the number that runMode() returns and setRunMode() takes, so the
// order is part of the meaning. The constructor and Retranslate share it to stay in step.
const std::vector<std::string> kRunModeKeys = {"IDS_DlgRunJog_11", "IDS_DlgRunJog_12", "IDS_DlgRunJog_13"};

} // namespace

void CDlgPosMode::Retranslate() {
    JogPage::Retranslate();
    relabelList(m_runMode, kRunModeKeys);
}

CDlgPosMode::CDlgPosMode(CSysParam& sys, QWidget* host) : JogPage(IDD, JogLogic::Position, sys, host) {
    using L = JogLogic;
    // Two columns of fields.
    const FieldColumn left{12, 76, 90, 84, 178, 44, kFirstRow, kRowStep, kRowH};
    // Starts 10 pixels after the left column ends (178 + 44 = 222) and ends at 410 + 50 = 460,
    // inside the page width of 470.
    const FieldColumn right{232, 88, 322, 84, 410, 50, kFirstRow, kRowStep, kRowH};
    resize(kWidth, kHeight);
    addCommonControls({20, 12, 52, 52}, {200, 26, 70, kRowH}, {275, 26, 110, kRowH}, {60, 350, 150, 40},
                      {250, 350, 150, 40});

    addEdit(L::IDC_RUN_SPEED, "转速", left.label(0), left.edit(0));
    addLabel(L::IDC_UNIT_SPEED, "rpm", left.unit(0));
    addEdit(L::IDC_RUN_ACC, "加速时间", left.label(1), left.edit(1));
    addLabel(IDC_UNIT_ACC, "ms", left.unit(1));
    addEdit(L::IDC_RUN_DEC, "减速时间", left.label(2), left.edit(2));
    addLabel(IDC_UNIT_DEC, "ms", left.unit(2));
    addEdit(L::IDC_WAIT, "等待时间", left.label(3), left.edit(3));
    addLabel(IDC_UNIT_WAIT, "ms", left.unit(3));
    addEdit(L::IDC_POS1, "Pos1", left.label(4), left.edit(4));
    addLabel(L::IDC_UNIT_POS1, "unit", left.unit(4));
    addEdit(L::IDC_POS2, "Pos2", left.label(5), left.edit(5));
    addLabel(L::IDC_UNIT_POS2, "unit", left.unit(5));

    addEdit(L::IDC_FB_SPEED, "反馈速度", right.label(0), right.edit(0), true);
    addLabel(L::IDC_UNIT_FB_SPEED_POS, "rpm", right.unit(0));
    addEdit(L::IDC_FB_POSITION, "反馈位置", right.label(1), right.edit(1), true);
    addLabel(L::IDC_UNIT_FB_POSITION, "unit", right.unit(1));
    addEdit(L::IDC_INERTIA, "惯量辨识值", right.label(2), right.edit(2), true);
    addEdit(L::IDC_MAX, "max", right.label(3), right.edit(3));
    addLabel(L::IDC_UNIT_MAX, "unit", right.unit(3));
    addEdit(L::IDC_MIN, "min", right.label(4), right.edit(4));
    addLabel(L::IDC_UNIT_MIN, "unit", right.unit(4));

    auto* reset = AddControl(L::IDC_RESET_RANGE, new CStateButton(this));
    reset->setText(QString::fromUtf8("位置重置"));
    // Row 5 at 236, less 2, with a height of 28: the button is centred on a 24 pixel row, right
    // under the max and min fields.
    reset->setGeometry(right.labelX, kFirstRow + 5 * kRowStep - 2, 100, 28);
    connect(reset, &QAbstractButton::clicked, this, [this] { m_logic.OnResetRange(); });
    auto* setRange = AddControl(L::IDC_SET_RANGE, new CStateButton(this));
    setRange->setText(QString::fromUtf8("设定为运行位置"));
    setRange->setGeometry(right.labelX + 106, kFirstRow + 5 * kRowStep - 2, 122, 28);
    connect(setRange, &QAbstractButton::clicked, this, [this] { m_logic.OnSetRunPositions(); });

    // 76 + 192 + 6 = 274. The start button below runs from 312 to 342 and so stays clear of the
    // common buttons at 350.
    const int modeRow = kFirstRow + 6 * kRowStep + 6;
    addLabel(L::IDC_RUN_MODE + kLabelIdBase, "运行模式", {left.labelX, modeRow, left.labelW, kRowH});
    m_runMode = AddControl(L::IDC_RUN_MODE, new QComboBox(this));
    m_runMode->setGeometry(left.editX, modeRow, 132, kRowH);
    for (const std::string& key : kRunModeKeys)
        m_runMode->addItem(QString::fromStdString(LoadLangString(key)));
    // Qt emits activated for a choice by the user but not for setCurrentIndex, so setRunMode does
    // not come back here as a change.
    connect(m_runMode, &QComboBox::activated, this, [this](int) { m_logic.OnRunModeChanged(); });

    m_absolute = AddControl(L::IDC_ABSOLUTE, new QRadioButton(QString::fromUtf8("绝对位置运行"), this));
    m_absolute->setGeometry(right.labelX, modeRow, 120, kRowH);
    m_relative = AddControl(L::IDC_RELATIVE, new QRadioButton(QString::fromUtf8("相对位置运行"), this));
    m_relative->setGeometry(right.labelX + 120, modeRow, 118, kRowH);
    // The group is exclusive by default: checking one button unchecks the other, which setAbsolute
    // relies on.
    auto* group = new QButtonGroup(this);
    group->addButton(m_absolute);
    group->addButton(m_relative);
    // The default is set without a click, so OnPositionMode is not called for it.
    m_absolute->setChecked(true);
    connect(m_absolute, &QAbstractButton::clicked, this, [this] { m_logic.OnPositionMode(true); });
    connect(m_relative, &QAbstractButton::clicked, this, [this] { m_logic.OnPositionMode(false); });

    m_start = AddControl(L::IDC_START, new CStateButton(this));
    m_start->PreSubclassWindow(kCheckStyle);
    m_start->setText(QString::fromUtf8("启动运行"));
    m_start->setGeometry(left.labelX, modeRow + 38, 210, 30);
    connect(m_start, &QAbstractButton::clicked, this, [this] { m_logic.OnStartStop(); });
    // The values go in only now that the edits which take them exist.
    m_logic.PutValues();
    FinishCreate();
}

int CDlgPosMode::runMode() const {
    // Gives -1 when the list has no current entry.
    return m_runMode->currentIndex();
}

void CDlgPosMode::setRunMode(int mode) {
    m_runMode->setCurrentIndex(mode);
}

bool CDlgPosMode::absoluteChecked() const {
    return m_absolute->isChecked();
}

// Checks the wanted button instead of unchecking the other, because Qt ignores an attempt to
// uncheck the checked button of an exclusive group.
void CDlgPosMode::setAbsolute(bool absolute) {
    (absolute ? m_absolute : m_relative)->setChecked(true);
}

bool CDlgPosMode::startChecked() const {
    return m_start->GetCheck() != 0;
}

void CDlgPosMode::setStart(bool checked, const std::string& text) {
    m_start->SetCheck(checked ? 1 : 0);
    m_start->setText(QString::fromStdString(text));
}

// Both buttons are members of the JogPage base.
void CDlgPosMode::enableJogButtons(bool enable) {
    m_forward->setEnabled(enable);
    m_reverse->setEnabled(enable);
}
