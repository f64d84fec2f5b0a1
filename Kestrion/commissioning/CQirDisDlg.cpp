/*
 * Builds a fixed-size dialog of identification settings, status fields and buttons, and ties it to
 * an IdentifyLogic object that does the work. Clicks and timer ticks go to the logic; it reaches
 * the controls through the IdentifyFace overrides at the end. The control ids link the two, so a
 * field must be created under the id the logic uses. The timer is set on initialisation and again
 * by InitFromDrive, and is killed on closing.
 */
#include "CQirDisDlg.h"

#include "CVeltraneApp.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kLabelW = 96, kEditW = 96, kUnitW = 80, kRowH = 24, kButtonW = 88, kButtonH = 28;
}

CQirDisDlg::CQirDisDlg(QWidget* parent) : CQirDisDlg(theApp().m_SysParam, parent) {}

// The logic receives this dialog as its face before any control exists; the controls are made in
// the body below.
CQirDisDlg::CQirDisDlg(CSysParam& sys, QWidget* parent) : ToolDialog(IDD, "辨识功能"), m_logic(sys, *this) {
    // The flag is needed because Qt would otherwise embed the dialog in its parent as a child
    // widget instead of keeping it a window.
    if (parent)
        setParent(parent, Qt::Dialog);
    setFixedSize(kWidth, kHeight);
    using L = IdentifyLogic;
    addGroup(1201, "辨识参数", 10, 8, 305, 176);
    addField(L::IDC_SPEED, "辨识速度：", "rpm(mm/s)", 20, 34, false);
    addField(L::IDC_ACC, "辨识加速度：", "ms", 20, 66, false);
    addField(L::IDC_DEC, "辨识减速度：", "ms", 20, 98, false);
    addButton(L::IDC_READ_SETTINGS, "参数读取", 60, 140, &L::OnReadSettings);
    addButton(L::IDC_WRITE_SETTINGS, "参数写入", 170, 140, &L::OnWriteSettings);

    addGroup(1202, "惯量辨识", 10, 192, 305, 198);
    addField(L::IDC_INERTIA_STATUS, "辨识状态：", "", 20, 218, true);
    addField(L::IDC_INERTIA_VALUE, "辨识值：", "", 20, 250, true);
    addField(L::IDC_INERTIA_SETTING, "设定惯量：", "", 20, 282, false);
    // Forward and reverse share one handler that takes a direction, which does not fit addButton's
    // parameterless handler type. They pass null here and are connected below, once both buttons
    // exist.
    addButton(L::IDC_INERTIA_FORWARD, "正转", 20, 318, nullptr);
    addButton(L::IDC_INERTIA_REVERSE, "反转", 116, 318, nullptr);
    addButton(L::IDC_INERTIA_STOP, "停止", 212, 318, &L::OnInertiaStop);
    addButton(L::IDC_READ_INERTIA, "参数读取", 60, 352, &L::OnReadInertiaSetting);
    addButton(L::IDC_WRITE_INERTIA, "参数写入", 170, 352, &L::OnWriteInertiaSetting);
    connect(Control<QPushButton>(L::IDC_INERTIA_FORWARD), &QPushButton::clicked, this,
            [this] { m_logic.OnInertiaStart(true); });
    connect(Control<QPushButton>(L::IDC_INERTIA_REVERSE), &QPushButton::clicked, this,
            [this] { m_logic.OnInertiaStart(false); });

    addGroup(1203, "初始角度辨识", 325, 8, 305, 140);
    addField(L::IDC_ANGLE_STATUS, "辨识状态：", "", 335, 34, true);
    addField(L::IDC_ANGLE, "电角度：", "", 335, 66, true);
    addButton(L::IDC_ANGLE_START, "启动辨识", 375, 104, &L::OnAngleStart);
    addButton(L::IDC_ANGLE_STOP, "停止辨识", 485, 104, &L::OnPairStop);

    addGroup(1204, "电阻电感辨识", 325, 156, 305, 108);
    addField(L::IDC_RL_STATUS, "辨识状态：", "", 335, 182, true);
    addButton(L::IDC_RL_START, "启动辨识", 375, 222, &L::OnResistanceStart);
    addButton(L::IDC_RL_STOP, "停止辨识", 485, 222, &L::OnPairStop);

    auto* runState = AddControl(L::IDC_RUN_STATE, new QLabel(this));
    runState->setGeometry(335, 282, 200, kRowH);
}

void CQirDisDlg::addGroup(int id, const char* title, int x, int y, int w, int h) {
    AddControl(id, new QGroupBox(QString::fromUtf8(title), this))->setGeometry(x, y, w, h);
}

// The caption gets id + 3000 and the unit id + 6000, so these offsets must not run into other
// control ids. fieldName and takeInteger find the caption by the same offset. The unit must not be
// null, as its first character is read; an empty one makes no unit label, and a read-only field
// then widens from 96 to 156 pixels.
QLineEdit* CQirDisDlg::addField(int id, const char* label, const char* unit, int x, int y, bool readOnly) {
    AddControl(id + kLabelIdBase, new QLabel(QString::fromUtf8(label), this))
        ->setGeometry(x, y, kLabelW, kRowH);
    auto* edit = AddControl(id, new QLineEdit(this));
    edit->setGeometry(x + kLabelW, y, kEditW + (readOnly && !*unit ? 60 : 0), kRowH);
    edit->setReadOnly(readOnly);
    if (*unit)
        AddControl(id + 2 * kLabelIdBase, new QLabel(QString::fromUtf8(unit), this))
            ->setGeometry(x + kLabelW + kEditW + 6, y, kUnitW, kRowH);
    return edit;
}

void CQirDisDlg::addButton(int id, const char* text, int x, int y, void (IdentifyLogic::*handler)()) {
    auto* button = AddControl(id, new QPushButton(QString::fromUtf8(text), this));
    button->setGeometry(x, y, kButtonW, kButtonH);
    if (handler)
        connect(button, &QPushButton::clicked, this, [this, handler] { (m_logic.*handler)(); });
}

void CQirDisDlg::OnInitDialog() {
    m_logic.InitDialog();
    SetTimer(IdentifyLogic::kTimerId, IdentifyLogic::kTimerMs);
}

// OnClose kills the timer, so it is set again here for a dialog that is being reused.
void CQirDisDlg::InitFromDrive() {
    m_logic.InitFromDrive();
    SetTimer(IdentifyLogic::kTimerId, IdentifyLogic::kTimerMs);
}

void CQirDisDlg::ShowDriveStatus() {
    m_logic.ShowDriveStatus();
}

void CQirDisDlg::OnClose() {
    m_logic.OnClose();
    KillTimer(IdentifyLogic::kTimerId);
    hide();
}

void CQirDisDlg::OnTimer(int id) {
    if (id == IdentifyLogic::kTimerId)
        m_logic.OnTimer();
}

std::string CQirDisDlg::text(int id) const {
    return GetDlgItemText(id);
}

void CQirDisDlg::setText(int id, const std::string& text) {
    SetDlgItemText(id, text);
}

std::string CQirDisDlg::fieldName(int id) const {
    // The leading :: is required: without it the name would resolve to this member, which hides
    // the free function.
    return ::fieldName(*this, id, id + kLabelIdBase);
}

bool CQirDisDlg::takeInteger(int id, long long min, long long max, long long& out) {
    return ::takeInteger(*this, id, id + kLabelIdBase, min, max, out, window());
}
