/*
 * Builds and drives a page that reads and writes a fixed list of drive parameters and runs three
 * identifications: initial angle, resistance with inductance, and phase order. A start button
 * stores the kind in m_nIdentKind, sends the command and starts the timer; each poll then reads
 * the status and shows it in the field of that kind. When the resistance identification is done,
 * the measured values are offered for writing to the motor registers, and a soft reset is offered
 * after that. The list passes work through m_sys, the identification commands and reads through
 * m_access.
 */
#include "CAjustFirst.h"

#include "CMyListCtrl.h"
#include "CSysParam.h"
#include "IdentifyLogic.h"
#include "LangText.h"
#include "ParamListIO.h"
#include "ReportList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <functional>

namespace {
using param_list::Box;
using Icon = platform::MsgIcon;
constexpr const char* kNotice = "IDS_RegisterAccess_3";
constexpr int kReady = 1;
constexpr int kRunning = 2;
// Compared with the identification status, whereas kReady and kRunning are compared with
// m_nRunState; that two of them are 2 means nothing.
constexpr int kDone = 2;
constexpr int kEnableSettleMs = 50;
constexpr int kStopSettleMs = 1000;
constexpr int kLabelIdBase = 10000; // labels carry their field's id plus this, for translation

const param_list::ReadBoxes kReadBoxes{{"IDS_MtDlg_36", "IDS_MtDlg_37", Icon::Information},
                                       {"IDS_MtDlg_40", "IDS_MtDlg_41", Icon::None}};
const param_list::WriteBoxes kWriteBoxes{{"IDS_MtDlg_46", "IDS_MtDlg_47", Icon::Information},
                                         {"IDS_MtDlg_48", "IDS_MtDlg_49", Icon::None},
                                         {"IDS_DebW_6", kNotice, Icon::Warning}};
const Box kNoRows{"IDS_MtDlg_42", "IDS_MtDlg_43", Icon::None};
const Box kReadDone{"IDS_MtDlg_44", "IDS_MtDlg_45", Icon::Information};
const Box kNothingWritten{"IDS_MtDlg_50", "IDS_MtDlg_51", Icon::None};
const Box kWriteDone{"IDS_MtDlg_56", "IDS_MtDlg_56", Icon::Information};
const Box kNotReady{"IDS_QirDisDlg_7", kNotice, Icon::None};
const Box kResetQuestion{"IDS_DebW_4", kNotice, Icon::Question};
const Box kLinkDropped{"IDS_DebW_5", kNotice, Icon::Information};

const std::vector<const char*>& listedCodes() {
    static const std::vector<const char*> codes = {"F0000", "F0001", "F0002", "F0008", "F0027",
                                                   "F0041", "F0042", "F0043", "F0044", "F0045",
                                                   "F0046", "F0048", "F0049", "F0050", "F0052"};
    return codes;
}

// The drive's value counts tenths: 1234 becomes "123.4".
std::string tenths(unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value) / 10.0);
    return text;
}
} // namespace

void CAjustFirst::Retranslate() {
    DebParamPage::Retranslate();
    // The order must stay that in which the constructor adds the items, since the index is the
    // mode written to the drive.
    relabelList(m_phaseMode, {"IDS_AjustFirst_1", "IDS_AjustFirst_2"});
}

CAjustFirst::CAjustFirst(CSysParam& sys, QWidget* host)
    : DebParamPage(IDD, sys, host), m_sys(sys), m_access(sys, failure_policy::kAjustFirst) {
    addList(IDC_LIST, listedCodes(),
            {{kCode, LVCFMT_CENTER, 80},
             {kName, LVCFMT_CENTER, 170},
             {kValue, LVCFMT_CENTER, 150},
             {kUnit, LVCFMT_CENTER, 100}},
            false, QRect(8, 8, 504, 272));

    const struct {
        int id;
        const char* text;
        std::function<void()> handler;
    } buttons[] = {
        {IDC_READ, "参数读取", [this] { OnReadParams(); }},
        {IDC_WRITE, "参数写入", [this] { OnWriteParams(); }},
        {IDC_LOAD, "从文件加载", [this] { OnLoadFromFile(); }},
        {IDC_SAVE, "参数保存", [this] { OnSaveToFile(); }},
        {IDC_ANGLE_START, "启动辨识", [this] { OnStartIdentification(Angle); }},
        {IDC_ANGLE_STOP, "停止辨识", [this] { OnStopIdentification(); }},
        {IDC_RL_START, "启动辨识", [this] { OnStartIdentification(Resistance); }},
        {IDC_RL_STOP, "停止辨识", [this] { OnStopIdentification(); }},
        {IDC_ORDER_START, "启动辨识", [this] { OnStartIdentification(PhaseOrder); }},
        {IDC_ORDER_STOP, "停止辨识", [this] { OnStopIdentification(); }},
    };
    // Runs parallel to buttons: the button at index i takes the rectangle at index i, so a button
    // added or moved in one table needs the same change in the other.
    const QRect rects[] = {{8, 288, 120, 32},   {134, 288, 120, 32}, {260, 288, 120, 32}, {386, 288, 126, 32},
                           {538, 74, 110, 26},  {668, 74, 110, 26},  {538, 156, 110, 26}, {668, 156, 110, 26},
                           {538, 290, 110, 26}, {668, 290, 110, 26}};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = AddControl(buttons[i].id, new QPushButton(QString::fromUtf8(buttons[i].text), this));
        button->setGeometry(rects[i]);
        // A value still open in the list's editor is taken first; a refused one stops the command.
        connect(button, &QPushButton::clicked, this, [this, handler = buttons[i].handler] {
            if (commitListEditors(this))
                handler();
        });
    }

    // The frames come after the buttons they hold; stacked below everything, they leave the
    // buttons the clicks.
    const auto group = [this](int id, const char* title, QRect rect) {
        auto* box = AddControl(id, new QGroupBox(QString::fromUtf8(title), this));
        box->setGeometry(rect);
        box->lower();
    };
    const auto field = [this](int id, const char* label, int y) {
        AddControl(id + kLabelIdBase, new QLabel(QString::fromUtf8(label), this))
            ->setGeometry(528, y, 92, 24);
        auto* edit = AddControl(id, new QLineEdit(this));
        // The results come from poll, so the user cannot type here.
        edit->setReadOnly(true);
        edit->setGeometry(620, y, 170, 24);
    };
    group(1203, "初始角辨识", QRect(518, 0, 282, 106));
    field(IDC_ANGLE_STATUS, "辨识状态:", 20);
    field(IDC_ANGLE, "电角度:", 46);
    group(1204, "电阻电感辨识", QRect(518, 110, 282, 80));
    field(IDC_RL_STATUS, "辨识状态:", 128);
    group(1205, "相序辨识", QRect(518, 194, 282, 130));
    AddControl(IDC_PHASE_MODE + kLabelIdBase, new QLabel(QString::fromUtf8("寻相方式:"), this))
        ->setGeometry(528, 214, 92, 24);
    m_phaseMode = AddControl(IDC_PHASE_MODE, new QComboBox(this));
    m_phaseMode->setGeometry(620, 214, 170, 24);
    m_phaseMode->addItem(QString::fromStdString(LoadLangString("IDS_AjustFirst_1")));
    m_phaseMode->addItem(QString::fromStdString(LoadLangString("IDS_AjustFirst_2")));
    // Nothing is selected until the mode has been read from the drive or chosen by the user, so
    // the page does not show a mode it has not learned.
    m_phaseMode->setCurrentIndex(-1);
    // Only the user's choice writes the mode, not the selection LoadPhaseFindingMode makes.
    connect(m_phaseMode, &QComboBox::activated, this, [this](int index) { OnPhaseFindingModeChange(index); });
    field(IDC_ORDER_STATUS, "辨识状态:", 248);
    m_access.setOwner(window());
    // Comes last, when all the controls have been added.
    FinishCreate();
}

void CAjustFirst::LoadPhaseFindingMode() {
    if (!m_sys.m_bOnline)
        return;
    unsigned long mode = 0;
    // A failed read leaves the selection as it was.
    if (!m_access.ReadRegisterRetry(kRegPhaseMode, mode))
        return;
    // The comparison is made unsigned before the cast, so a large register value cannot turn into
    // a negative index. With two items, mode 1 selects the second and mode 2 clears the selection.
    m_phaseMode->setCurrentIndex(
        mode < static_cast<unsigned long>(m_phaseMode->count()) ? static_cast<int>(mode) : -1);
}

void CAjustFirst::OnPhaseFindingModeChange(int index) {
    if (!m_sys.m_bOnline || index < 0 || index > 1)
        return;
    // Reading and writing the mode use separate register constants; the list index itself is the
    // value written.
    m_access.WriteRegisterRetry(kRegPhaseModeWrite, static_cast<unsigned long>(index));
}

void CAjustFirst::OnReadParams() {
    SyncRecords();
    ReportList& list = *List(0);
    // Any end other than Done leaves without a closing box from here.
    if (param_list::readPass(m_sys, list, records(0), kReadBoxes, window()) != param_list::PassEnd::Done)
        return;
    // A pass over an empty list also ends as Done, so the row count decides between the success
    // box and the one for no rows.
    param_list::show(list.GetItemCount() > 0 ? kReadDone : kNoRows, window());
}

void CAjustFirst::OnWriteParams() {
    SyncRecords();
    // The link lock stays held across one row's attempts, so that nothing slips in between.
    const param_list::WriteResult result =
        param_list::writePass(m_sys, *List(0), records(0), kWriteBoxes, window(), true);
    if (result.end != param_list::PassEnd::Done)
        return;
    // A pass can end as Done without having written a row; then the custom motor register is left
    // alone and no reset is offered.
    if (result.written == 0) {
        param_list::show(kNothingWritten, window());
        return;
    }
    m_sys.writeDoubleRegister(kRegCustomMotor, 0, 1);
    param_list::show(kWriteDone, window());
    // The reset question is left out while the drive runs; the written values stay in place either
    // way.
    if (m_sys.m_nRunState != kRunning)
        offerSoftReset();
}

// Used after a parameter write and after the identified winding is written, so both ask with the
// same boxes.
void CAjustFirst::offerSoftReset() {
    param_list::askSoftReset(m_sys, {kResetQuestion, kLinkDropped}, window());
}

void CAjustFirst::OnStartIdentification(IdentKind kind) {
    // Tests the run state already held in m_sys, without a fresh read; any state but 1 refuses the
    // start.
    if (m_sys.m_nRunState != kReady) {
        param_list::show(kNotReady, window());
        return;
    }
    // Stored before any command goes out, because poll chooses the status field by it.
    m_nIdentKind = kind;
    // Phase order needs no enable write here. For the other two kinds a failed enable ends the
    // start: no command is sent, and the timer and m_bPolling stay as they were.
    if (kind != PhaseOrder && !m_access.WriteRegisterRetry(kRegIdentifyEnable, 1))
        return;
    // Leaves 50 ms between the enable and the command that follows it.
    sleepMs(kEnableSettleMs);
    using namespace identify_command;
    const unsigned long command = kind == Angle ? kAngle : kind == Resistance ? kResistance : kPhaseOrderRun;
    if (m_access.WriteRegisterRetry(kRegIdentifyCommand, command)) {
        m_bPolling = 1;
        SetTimer(kTimerId, kTimerMs);
    } else {
        // The timer may still run from an earlier start; with the flag at 0 its ticks do nothing.
        m_bPolling = 0;
    }
}

// Serves all three stop buttons. The status read after the pause goes to the field of the kind
// started last, whichever of the buttons was pressed.
void CAjustFirst::OnStopIdentification() {
    if (!m_access.WriteRegisterRetry(kRegIdentifyCommand, identify_command::kStop))
        return;
    sleepMs(kStopSettleMs);
    poll(true);
}

// Ticks are skipped while the drive is offline. Neither the timer nor m_bPolling is changed by
// that, so polling goes on by itself once the drive is online again.
void CAjustFirst::OnTimer(int id) {
    if (id == kTimerId && m_sys.m_bOnline && m_bPolling == 1)
        poll(false);
}

void CAjustFirst::poll(bool fromButton) {
    // The status and angle follow the current axis on a multi-axis drive; the commands do not.
    const IdentifyRegisters r = IdentifyRegisters::of(m_sys);
    unsigned long status = 0;
    // Without a status the fields keep their last texts, and the resistance values are not
    // offered.
    if (!m_access.ReadRegisterRetry(r.inertiaStatus, status, fromButton))
        return;
    const std::string text = identifyStatusText(status);
    switch (m_nIdentKind) {
    case Angle: {
        SetDlgItemText(IDC_ANGLE_STATUS, text);
        // Read on each poll, whatever the status is; if this read fails, the new status stands
        // beside the previous angle.
        unsigned long angle = 0;
        if (m_access.ReadRegisterRetry(r.angle, angle, fromButton))
            SetDlgItemText(IDC_ANGLE, tenths(angle));
        break;
    }
    case Resistance:
        SetDlgItemText(IDC_RL_STATUS, text);
        if (status == kDone) {
            // Stopped before the question, so that no later tick finds the same done status and
            // asks again.
            KillTimer(kTimerId);
            offerIdentifiedWinding();
        }
        break;
    case PhaseOrder:
        SetDlgItemText(IDC_ORDER_STATUS, text);
        break;
    default:
        break;
    }
}

// Reads the measured winding values, asks the user, and copies them to the motor registers on Yes.
void CAjustFirst::offerIdentifiedWinding() {
    // Values that could not be read are never offered, so no unset value reaches the motor.
    unsigned long inductance = 0, resistance = 0;
    if (!m_access.ReadRegisterRetry(IdentifyLogic::kRegInductance, inductance, false) ||
        !m_access.ReadRegisterRetry(IdentifyLogic::kRegResistance, resistance, false))
        return;
    // Only the question uses scaled values: a raw resistance of 1500 is passed as 1.5 and a raw
    // inductance of 250 as 2.5. The registers get the raw numbers, so no rounding enters.
    const std::string question = FormatLangString("IDS_QirDisDlg_9", static_cast<double>(resistance) / 1000.0,
                                                  static_cast<double>(inductance) / 100.0);
    if (platform::messageBox(question, LoadLangString(kNotice), platform::MsgButtons::YesNo, Icon::Question,
                             window()) != platform::MsgAnswer::Yes)
        return;
    // The resistance goes first; if its write fails, the inductance is not written. The reset is
    // offered only when both writes succeeded.
    if (m_access.WriteRegisterRetry(IdentifyLogic::kRegMotorResistance, resistance) &&
        m_access.WriteRegisterRetry(IdentifyLogic::kRegMotorInductance, inductance))
        offerSoftReset();
}
