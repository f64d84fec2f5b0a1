#include "CDlgPosMode.h"

#include "CJOGButton.h"
#include "CStateButton.h"
#include "LangText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace {
constexpr int kRowH = 24, kRowStep = 32, kFirstRow = 76;
// Two columns of a label, an edit and a unit.
struct Column {
    int labelX, labelW, editX, editW, unitX, unitW;
};
constexpr Column kLeft{12, 76, 90, 84, 178, 44};
constexpr Column kRight{232, 88, 322, 84, 410, 50};
// Statics without a number of their own in the template.
constexpr int IDC_UNIT_ACC = 4101, IDC_UNIT_DEC = 4102, IDC_UNIT_WAIT = 4103;
// The style of an owner-drawn check button in the templates.
constexpr unsigned kCheckStyle = 0xB;

QRect labelAt(const Column& c, int row) {
    return {c.labelX, kFirstRow + row * kRowStep, c.labelW, kRowH};
}
QRect editAt(const Column& c, int row) {
    return {c.editX, kFirstRow + row * kRowStep, c.editW, kRowH};
}
QRect unitAt(const Column& c, int row) {
    return {c.unitX, kFirstRow + row * kRowStep, c.unitW, kRowH};
}
} // namespace

CDlgPosMode::CDlgPosMode(CSysParam& sys, QWidget* host) : JogPage(IDD, JogLogic::Position, sys, host) {
    using L = JogLogic;
    resize(kWidth, kHeight);
    addCommonControls({20, 12, 52, 52}, {200, 26, 70, kRowH}, {275, 26, 110, kRowH}, {60, 350, 150, 40},
                      {250, 350, 150, 40});

    addEdit(L::IDC_RUN_SPEED, "转速", labelAt(kLeft, 0), editAt(kLeft, 0));
    addLabel(L::IDC_UNIT_SPEED, "rpm", unitAt(kLeft, 0));
    addEdit(L::IDC_RUN_ACC, "加速时间", labelAt(kLeft, 1), editAt(kLeft, 1));
    addLabel(IDC_UNIT_ACC, "ms", unitAt(kLeft, 1));
    addEdit(L::IDC_RUN_DEC, "减速时间", labelAt(kLeft, 2), editAt(kLeft, 2));
    addLabel(IDC_UNIT_DEC, "ms", unitAt(kLeft, 2));
    addEdit(L::IDC_WAIT, "等待时间", labelAt(kLeft, 3), editAt(kLeft, 3));
    addLabel(IDC_UNIT_WAIT, "ms", unitAt(kLeft, 3));
    addEdit(L::IDC_POS1, "Pos1", labelAt(kLeft, 4), editAt(kLeft, 4));
    addLabel(L::IDC_UNIT_POS1, "unit", unitAt(kLeft, 4));
    addEdit(L::IDC_POS2, "Pos2", labelAt(kLeft, 5), editAt(kLeft, 5));
    addLabel(L::IDC_UNIT_POS2, "unit", unitAt(kLeft, 5));

    addEdit(L::IDC_FB_SPEED, "反馈速度", labelAt(kRight, 0), editAt(kRight, 0), true);
    addLabel(L::IDC_UNIT_FB_SPEED_POS, "rpm", unitAt(kRight, 0));
    addEdit(L::IDC_FB_POSITION, "反馈位置", labelAt(kRight, 1), editAt(kRight, 1), true);
    addLabel(L::IDC_UNIT_FB_POSITION, "unit", unitAt(kRight, 1));
    addEdit(L::IDC_INERTIA, "惯量辨识值", labelAt(kRight, 2), editAt(kRight, 2), true);
    addEdit(L::IDC_MAX, "max", labelAt(kRight, 3), editAt(kRight, 3));
    addLabel(L::IDC_UNIT_MAX, "unit", unitAt(kRight, 3));
    addEdit(L::IDC_MIN, "min", labelAt(kRight, 4), editAt(kRight, 4));
    addLabel(L::IDC_UNIT_MIN, "unit", unitAt(kRight, 4));

    auto* reset = AddControl(L::IDC_RESET_RANGE, new CStateButton(this));
    reset->setText(QString::fromUtf8("位置重置"));
    reset->setGeometry(kRight.labelX, kFirstRow + 5 * kRowStep - 2, 100, 28);
    connect(reset, &QAbstractButton::clicked, this, [this] { m_logic.OnResetRange(); });
    auto* setRange = AddControl(L::IDC_SET_RANGE, new CStateButton(this));
    setRange->setText(QString::fromUtf8("设定为运行位置"));
    setRange->setGeometry(kRight.labelX + 106, kFirstRow + 5 * kRowStep - 2, 122, 28);
    connect(setRange, &QAbstractButton::clicked, this, [this] { m_logic.OnSetRunPositions(); });

    const int modeRow = kFirstRow + 6 * kRowStep + 6;
    addLabel(L::IDC_RUN_MODE + kLabelIdBase, "运行模式", {kLeft.labelX, modeRow, kLeft.labelW, kRowH});
    m_runMode = AddControl(L::IDC_RUN_MODE, new QComboBox(this));
    m_runMode->setGeometry(kLeft.editX, modeRow, 132, kRowH);
    for (const char* key : {"IDS_DlgRunJog_11", "IDS_DlgRunJog_12", "IDS_DlgRunJog_13"})
        m_runMode->addItem(QString::fromStdString(LoadLangString(key)));
    connect(m_runMode, &QComboBox::activated, this, [this](int) { m_logic.OnRunModeChanged(); });

    m_absolute = AddControl(L::IDC_ABSOLUTE, new QRadioButton(QString::fromUtf8("绝对位置运行"), this));
    m_absolute->setGeometry(kRight.labelX, modeRow, 120, kRowH);
    m_relative = AddControl(L::IDC_RELATIVE, new QRadioButton(QString::fromUtf8("相对位置运行"), this));
    m_relative->setGeometry(kRight.labelX + 120, modeRow, 118, kRowH);
    auto* group = new QButtonGroup(this);
    group->addButton(m_absolute);
    group->addButton(m_relative);
    m_absolute->setChecked(true);
    connect(m_absolute, &QAbstractButton::clicked, this, [this] { m_logic.OnPositionMode(true); });
    connect(m_relative, &QAbstractButton::clicked, this, [this] { m_logic.OnPositionMode(false); });

    m_start = AddControl(L::IDC_START, new CStateButton(this));
    m_start->PreSubclassWindow(kCheckStyle);
    m_start->setText(QString::fromUtf8("启动运行"));
    m_start->setGeometry(kLeft.labelX, modeRow + 38, 210, 30);
    connect(m_start, &QAbstractButton::clicked, this, [this] { m_logic.OnStartStop(); });
    m_logic.PutValues();
    FinishCreate();
}

int CDlgPosMode::runMode() const {
    return m_runMode->currentIndex();
}

void CDlgPosMode::setRunMode(int mode) {
    m_runMode->setCurrentIndex(mode);
}

bool CDlgPosMode::absoluteChecked() const {
    return m_absolute->isChecked();
}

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

void CDlgPosMode::enableJogButtons(bool enable) {
    m_forward->setEnabled(enable);
    m_reverse->setEnabled(enable);
}
