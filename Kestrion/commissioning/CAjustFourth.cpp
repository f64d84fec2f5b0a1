/*
 * Runs the drive's gain tuning, a motion without tuning, and manual gain steps from one page.
 * Starting a tuning writes the motion settings, copies the list's values and starts the run; timer
 * ticks then follow the progress until the drive reports the end, and complete() asks whether to
 * keep the result. The list is the shared store: reads fill it, writes take their values from it,
 * and a declined result is put back through it. Handlers called from inside another step run with
 * m_bQuiet set, which holds back their success boxes but not their failure boxes.
 */
#include "CAjustFourth.h"

#include "CMyListCtrl.h"
#include "CMyProgressCtrl.h"
#include "CStateButton.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ParamListIO.h"
#include "ToolStyle.h"

#include "platform/UserInterface.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

namespace {
using param_list::Box;
using Icon = platform::MsgIcon;
constexpr const char* kNotice = failure_policy::kNotice;
constexpr int kRunning = 2;
constexpr int kCheckStyle = 0x2;
constexpr int kRenamedRow = 2;
constexpr int kStepPercent = 10;
constexpr long long kGainLimit = 65535; // a gain without a record: the register's own limit

const param_list::ReadBoxes kReadBoxes{{"IDS_MtDlg_36", "IDS_MtDlg_37", Icon::Information},
                                       {"IDS_MtDlg_40", "IDS_MtDlg_41", Icon::None}};
// The timer's read: a row that cannot be read ends the tick without a box.
const param_list::ReadBoxes kQuietReadBoxes{{nullptr, nullptr}, {nullptr, nullptr}};
const param_list::WriteBoxes kWriteBoxes{{"IDS_MtDlg_46", "IDS_MtDlg_47", Icon::Information},
                                         {"IDS_MtDlg_48", "IDS_MtDlg_49", Icon::None},
                                         {"IDS_DebW_6", kNotice, Icon::Warning}};
const Box kNoRows{"IDS_MtDlg_42", "IDS_MtDlg_43", Icon::None};
const Box kNothingWritten{"IDS_MtDlg_50", "IDS_MtDlg_51", Icon::None};
const Box kReadDone{"IDS_AjustFourth_8", kNotice, Icon::Information};
const Box kWriteDone{"IDS_AjustFourth_9", kNotice, Icon::Information};
const Box kNotRunning{"IDS_AjustFourth_4", kNotice, Icon::Warning};

const char* const kFieldLabels[6] = {
    "绝对位置min", "绝对位置max", "加速时间:", "减速时间:", "等待时间:", "速度值:"};
const TuningSettings::Targets kTargets{
    TuningSettings::kRegMax,  TuningSettings::kRegMin,   TuningSettings::kRegAcc,  TuningSettings::kRegDec,
    TuningSettings::kRegWait, TuningSettings::kRegSpeed, TuningSettings::kRegScale};

const std::vector<const char*>& listedCodes() {
    static const std::vector<const char*> codes = {"F0102", "F0103", "F0104", "F0200",
                                                   "F0201", "F0202", "F0204"};
    return codes;
}

// One slider position stands for ten percent, so position 7 gives "70%".
std::string percent(int position) {
    return std::to_string(position * 10) + "%";
}
const std::vector<std::string> kPriorityKeys = {"IDS_AjustFourth_11", "IDS_AjustFourth_12",
                                                "IDS_AjustFourth_13"};

} // namespace

void CAjustFourth::Retranslate() {
    ToolPage::Retranslate();
    param_list::setHeadings(*m_list, param_list::codeNameValueColumns());
    relabelList(m_priority, kPriorityKeys);
}

CAjustFourth::CAjustFourth(CSysParam& sys, QWidget* host)
    : ToolPage(IDD, host), m_settings(sys, m_access, *this), m_sys(sys),
      m_access(sys, failure_policy::kAjustFourth) {
    m_list = AddControl(IDC_LIST, new CMyListCtrl(this));
    m_list->setGeometry(4, 4, 376, 196);
    m_Params = param_list::collect(sys, listedCodes());
    fillList();

    const struct {
        int id;
        const char* text;
        void (CAjustFourth::*handler)();
        QRect rect;
    } buttons[] = {
        {IDC_READ, "参数读取", &CAjustFourth::OnReadList, {4, 206, 120, 30}},
        {IDC_WRITE, "参数写入", &CAjustFourth::OnWriteList, {130, 206, 120, 30}},
        {IDC_GAIN_UP, "+", &CAjustFourth::OnGainUp, {14, 266, 36, 28}},
        {IDC_GAIN_DOWN, "-", &CAjustFourth::OnGainDown, {54, 266, 36, 28}},
    };
    AddControl(1970, new QGroupBox(QString::fromUtf8("响应微调系数"), this))->setGeometry(4, 242, 376, 82);
    // The handler is copied into each lambda because the table is local to the constructor and no
    // longer exists when a click arrives.
    for (const auto& b : buttons) {
        auto* button = AddControl(b.id, new QPushButton(QString::fromUtf8(b.text), this));
        button->setGeometry(b.rect);
        // A value still open in the list's editor is taken first; a refused one stops the command.
        connect(button, &QPushButton::clicked, this, [this, handler = b.handler] {
            if (m_list->CommitOpenEditor())
                (this->*handler)();
        });
    }
    m_slider = AddControl(IDC_SLIDER, new QSlider(Qt::Horizontal, this));
    m_slider->setGeometry(98, 266, 200, 28);
    m_slider->setRange(kSliderMin, kSliderMax);
    m_slider->setValue(kSliderStart);
    auto* sliderText =
        AddControl(IDC_SLIDER_TEXT, new QLineEdit(QString::fromStdString(percent(kSliderStart)), this));
    sliderText->setReadOnly(true);
    sliderText->setGeometry(306, 266, 66, 28);
    auto* gainNote = AddControl(1971, new QLabel(QString::fromUtf8("注:对当前增益进行加减(10%)"), this));
    gainNote->setGeometry(14, 298, 360, 22);

    m_settings.addFields(QRect(390, 6, 236, 0), kFieldLabels);
    const auto label = [this](int id, const char* text, QRect rect) {
        AddControl(id + TuningSettings::kLabelIdBase, new QLabel(QString::fromUtf8(text), this))
            ->setGeometry(rect);
    };
    label(IDC_SETTLING, "整定时间:", QRect(390, 198, 106, 26));
    auto* settling = AddControl(IDC_SETTLING, new QLineEdit(this));
    settling->setReadOnly(true);
    settling->setGeometry(496, 198, 84, 26);
    AddControl(IDC_SETTLING + 2 * TuningSettings::kLabelIdBase, new QLabel("ms", this))
        ->setGeometry(586, 198, 40, 26);
    label(IDC_PRIORITY, "调谐模式:", QRect(390, 236, 106, 26));
    m_priority = AddControl(IDC_PRIORITY, new QComboBox(this));
    m_priority->setGeometry(496, 236, 130, 26);
    for (const std::string& key : kPriorityKeys)
        m_priority->addItem(QString::fromStdString(LoadLangString(key)));
    // No mode is selected until RefreshUnits has read one from the drive.
    m_priority->setCurrentIndex(-1);
    // Qt emits activated only for a choice made by the user, so the setCurrentIndex in
    // RefreshUnits does not write the mode back to the drive.
    connect(m_priority, &QComboBox::activated, this, [this](int index) { OnPriorityChange(index); });

    m_tune = AddControl(IDC_TUNE, new CStateButton(this));
    m_motion = AddControl(IDC_MOTION, new CStateButton(this));
    for (CStateButton* button : {m_tune, m_motion}) {
        button->PreSubclassWindow(kCheckStyle);
        colourRunButton(button);
    }
    m_tune->setGeometry(640, 8, 156, 44);
    connect(m_tune, &QAbstractButton::clicked, this, [this] { OnStartTuning(); });
    m_progress = AddControl(IDC_PROGRESS, new CMyProgressCtrl(this));
    m_progress->setGeometry(640, 60, 156, 24);
    m_progress->SetRange(0, kProgressDone);
    m_progress->SetPos(0);
    m_motion->setGeometry(640, 150, 156, 40);
    connect(m_motion, &QAbstractButton::clicked, this, [this] { OnStartMotion(); });
    auto* motionNote = AddControl(1972, new QLabel(QString::fromUtf8("注:此处启动不进行增益调谐"), this));
    motionNote->setWordWrap(true);
    motionNote->setGeometry(640, 194, 156, 44);
    // Both calls look up the run and gain buttons by id and use them unchecked, so they must come
    // after all of those controls have been added.
    showTuning(false);
    showMotion(false);
    m_access.setOwner(window());
    FinishCreate();
}

// Shows the tuning state and locks the motion and gain buttons while it lasts, as showMotion does
// the other way round. This keeps the two runs and the gain steps from being started over one
// another. It changes only the page; the registers are written by the callers.
void CAjustFourth::showTuning(bool running) {
    m_tune->SetCheck(running ? 1 : 0);
    m_tune->setText(
        QString::fromStdString(LoadLangString(running ? "IDS_AjustFourth_2" : "IDS_AjustFourth_1")));
    for (int id : {IDC_MOTION, IDC_GAIN_UP, IDC_GAIN_DOWN})
        GetDlgItem(id)->setEnabled(!running);
}

void CAjustFourth::showMotion(bool running) {
    m_motion->SetCheck(running ? 1 : 0);
    m_motion->setText(
        QString::fromStdString(LoadLangString(running ? "IDS_AjustFourth_2" : "IDS_AjustFourth_3")));
    for (int id : {IDC_TUNE, IDC_GAIN_UP, IDC_GAIN_DOWN})
        GetDlgItem(id)->setEnabled(!running);
}

// Brings the page in line with the drive. The slider goes back to its start because it counts
// steps relative to the gains now in use, not an absolute gain. A failed read of the settings or
// of the mode ends the refresh before anything is written to the drive.
void CAjustFourth::RefreshUnits() {
    SyncRecords();
    m_slider->setValue(kSliderStart);
    SetDlgItemText(IDC_SLIDER_TEXT, percent(kSliderStart));
    if (!m_settings.refresh())
        return;
    unsigned long priority = 0;
    if (!m_access.ReadRegisterRetry(kRegPriority, priority))
        return;
    // The comparison is made unsigned, before the cast, so a large register value cannot turn into
    // a negative index. With three modes, 0 to 2 select an entry and 3 or more leaves the combo
    // blank.
    m_priority->setCurrentIndex(
        priority < static_cast<unsigned long>(m_priority->count()) ? static_cast<int>(priority) : -1);
    m_access.WriteRegisterRetry(kRegPrepare, 1);
    m_access.WriteRegisterRetry(kRegPositionMode, 0);
    m_settings.show();
}

void CAjustFourth::OnPriorityChange(int index) {
    if (index >= 0 && index < m_priority->count())
        m_access.WriteRegisterRetry(kRegPriority, static_cast<unsigned long>(index));
}

// Copies the text shown in the list, not a fresh read from the drive. It has to run before the
// tuning timer starts, because the ticks overwrite the same cells with the changing gains.
void CAjustFourth::keepValues() {
    m_SavedValues.clear();
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_SavedValues.push_back(m_list->GetItemText(row, param_list::kValueColumn));
}

void CAjustFourth::checkAllRows() {
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_list->SetCheck(row, true);
}

bool CAjustFourth::startRun() {
    if (!m_access.WriteRegisterRetry(kRegMotion, kRunStart))
        return false;
    // The guard learns of a run only after the drive has taken the start command.
    m_sys.m_motionGuard.started(MotionGuard::Run);
    return true;
}

bool CAjustFourth::stopRun() {
    const bool stopped = m_access.WriteRegisterRetry(kRegMotion, kRunStop);
    // The guard is told of a failed stop as well, with the outcome, so it can tell an attempted
    // stop from a completed one.
    m_sys.m_motionGuard.stopped(MotionGuard::Run, stopped);
    return stopped;
}

// Gate shared by both run buttons. If the drive is not in the running state, the button is put
// back to stopped through the show method passed in, and the box appears only when the click asked
// for a start.
bool CAjustFourth::driveRunsFor(CStateButton* button, void (CAjustFourth::*show)(bool)) {
    if (m_sys.m_nRunState == kRunning)
        return true;
    if (button->GetCheck() == 1)
        param_list::show(kNotRunning, window());
    (this->*show)(false);
    return false;
}

void CAjustFourth::OnStartTuning() {
    if (!driveRunsFor(m_tune, &CAjustFourth::showTuning))
        return;
    // The check state read here is the one after the click, so 1 asks for a start and 0 for a
    // stop.
    const bool starting = m_tune->GetCheck() == 1;
    if (!starting) {
        // The stop always goes out; a stop that failed leaves the tuning shown as going. The
        // timer goes on until the drive reports the end.
        showTuning(false);
        // tick() accepts the end of a tuning only while this register reads 1, so it is written
        // before the stop, and the timer is set only if that write got through.
        const bool flagged = m_access.WriteRegisterRetry(kRegTuning, 1);
        if (!stopRun()) {
            showTuning(true);
            return;
        }
        if (flagged)
            SetTimer(kTuningTimer, kTuningMs);
        return;
    }
    // The tuning starts only when every setting got through; the values from before it are
    // kept for a declined result.
    if (!m_settings.take() || !m_settings.write(kTargets)) {
        showTuning(false);
        return;
    }
    keepValues();
    showTuning(true);
    if (!m_access.WriteRegisterRetry(kRegTuning, 1) || !startRun()) {
        showTuning(false);
        return;
    }
    SetTimer(kTuningTimer, kTuningMs);
}

void CAjustFourth::OnStartMotion() {
    if (!driveRunsFor(m_motion, &CAjustFourth::showMotion))
        return;
    const bool starting = m_motion->GetCheck() == 1;
    if (!starting) {
        // A stop that failed keeps the button shown as running, so the next click asks for the
        // stop again.
        showMotion(!stopRun());
        return;
    }
    // The chain breaks off at the first failure: without valid and written settings no start
    // command goes out, and the button falls back to stopped.
    showMotion(m_settings.take() && m_settings.write(kTargets) && startRun());
}

void CAjustFourth::OnTimer(int id) {
    if (id == kTuningTimer && m_sys.m_bOnline)
        tick();
}

void CAjustFourth::fillList() {
    param_list::fill(*m_list, param_list::codeNameValueColumns(), m_Params, false);
    m_list->m_nEditCol = param_list::kValueColumn;
    // The third row takes its name from the language texts instead of its record. The count check
    // covers a database that yields fewer rows.
    if (m_list->GetItemCount() > kRenamedRow)
        m_list->SetItemText(kRenamedRow, 1, LoadLangString("IDS_AjustFourth_14"));
}

void CAjustFourth::SyncRecords() {
    if (!param_list::recollect(m_sys, listedCodes(), m_Params))
        return;
    // Saved values are matched to rows by index alone, so once the records change they would land
    // on the wrong parameters.
    m_SavedValues.clear();
    fillList();
}

// Each tick reads progress and the tuning flag, refreshes the gains and settling time while a
// tuning is shown as running, and then checks for the end. After a stop by the user the button is
// unchecked, so the list is left alone and only the progress and the end are followed.
void CAjustFourth::tick() {
    // A register or row that cannot be read ends the tick quietly; the next one tries again.
    unsigned long progress = 0, flag = 0;
    if (!m_access.ReadRegisterRetry(kRegProgress, progress, false))
        return;
    // The limit is applied before the cast, so an oversized register value fills the bar instead
    // of becoming negative.
    m_progress->SetPos(static_cast<int>(std::min<unsigned long>(progress, kProgressDone)));
    if (!m_access.ReadRegisterRetry(kRegTuning, flag, false))
        return;
    if (m_sys.m_nRunState == kRunning && m_tune->GetCheck() == 1 && flag == 1) {
        SyncRecords();
        // Returning here also skips the check for the end, so completion waits for a tick in which
        // the whole list could be read.
        if (param_list::readPass(m_sys, *m_list, m_Params, kQuietReadBoxes, window()) !=
            param_list::PassEnd::Done)
            return;
        unsigned long settling = 0;
        if (m_access.ReadRegisterRetry(kRegSettling, settling, false))
            SetDlgItemText(IDC_SETTLING, std::to_string(settling));
    }
    if (progress == kProgressDone && flag == 1)
        complete();
}

void CAjustFourth::complete() {
    // The timer goes first: a tick arriving while the question below is open could otherwise start
    // a second completion.
    KillTimer(kTuningTimer);
    stopRun();
    showTuning(false);
    m_progress->SetPos(0);
    if (platform::messageBox(LoadLangString("IDS_AjustFourth_5"), LoadLangString(kNotice),
                             platform::MsgButtons::YesNo, Icon::Question,
                             window()) == platform::MsgAnswer::Yes) {
        // Keep the tuned values: the drive leaves tuning, then they are read and written as
        // parameters.
        m_bQuiet = 1;
        m_access.WriteRegisterRetry(kRegTuning, 0);
        sleepMs(kSettleMs);
        m_access.WriteRegisterRetry(kRegGainModeWrite, 0);
        OnReadList();
        // Quiet mode ends before the write, so the user sees no box for the read but does get one
        // confirming that the tuned values were written.
        m_bQuiet = 0;
        checkAllRows();
        OnWriteList();
        return;
    }
    m_access.WriteRegisterRetry(kRegTuning, 0);
    unsigned long subMode = 0;
    m_access.ReadRegisterRetry(kRegGainMode, subMode);
    // In these two modes the saved list values are not written back. With level 12 the drive gets
    // 13, then after the pause 12 again, which makes the second write a real change.
    if (subMode == 1 || subMode == 2) {
        // The drive takes its gains from the rigidity level again once the level is written anew.
        unsigned long level = 0;
        // Without the current level there is nothing to return to, so neither write is made.
        if (!m_access.ReadRegisterRetry(kRegRigidity, level))
            return;
        m_access.WriteRegisterRetry(kRegRigidityWrite, level + 1);
        sleepMs(kSettleMs);
        m_access.WriteRegisterRetry(kRegRigidityWrite, level);
        return;
    }
    m_bQuiet = 1;
    // The smaller count keeps the index inside both the list and the saved values.
    const int rows = std::min<int>(m_list->GetItemCount(), static_cast<int>(m_SavedValues.size()));
    for (int row = 0; row < rows; ++row)
        m_list->SetItemText(row, param_list::kValueColumn, m_SavedValues[static_cast<size_t>(row)]);
    checkAllRows();
    OnWriteList();
    m_bQuiet = 0;
}

// Changes three gain registers by a tenth of their present value and moves the slider one
// position. The steps compound: 1000 goes up to 1100, and a step down from there gives 990, not
// 1000. Fractions are cut off, so 105 goes up to 115.
void CAjustFourth::gainStep(bool up) {
    const int position = m_slider->value();
    // At either end of the slider the click does nothing and no register is touched.
    if (up ? position >= kSliderMax : position <= kSliderMin)
        return;
    SyncRecords();
    if (!m_access.WriteRegisterRetry(kRegGainMode, 0))
        return;
    unsigned long gains[3] = {};
    // All three gains are read before the first is written, so a failed read leaves them as they
    // were.
    for (int i = 0; i < 3; ++i)
        if (!m_access.ReadRegisterRetry(kRegGains[i], gains[i]))
            return;
    // A step past a gain's maximum stops at it, rather than wrapping in 16 bits.
    std::string clamped;
    for (int i = 0; i < 3; ++i) {
        const double v = static_cast<double>(gains[i]);
        long long next = static_cast<long long>(up ? v + v * 0.1 : v - v * 0.1);
        long long limit = kGainLimit;
        std::string code;
        for (const CDBPARAMETER& record : m_Params)
            if (static_cast<unsigned>(record.Address) == kRegGains[i]) {
                // The record is found by its register address, and the tighter limit wins. Without
                // a record, 65000 would go up to 71500 and is held at 65535.
                limit = std::min<long long>(record.Max, kGainLimit);
                code = record.NUM;
            }
        if (next > limit) {
            next = limit;
            clamped += "\n" + FormatLangString("IDS_AjustFourth_10", code.empty() ? std::to_string(i) : code,
                                               static_cast<int>(next));
        }
        // The floor of 0 matters for a record whose maximum is negative, which would otherwise
        // become a huge unsigned value.
        gains[i] = static_cast<unsigned long>(std::max<long long>(next, 0));
    }
    for (int i = 0; i < 3; ++i)
        if (!m_access.WriteRegisterRetry(kRegGains[i], gains[i]))
            return;
    // The slider moves only after all three writes succeeded, so a failed one leaves the position
    // and the percentage unchanged.
    const int moved = position + (up ? 1 : -1);
    m_slider->setValue(moved);
    SetDlgItemText(IDC_SLIDER_TEXT, percent(moved));
    // The list is read again to show the new gains; the read stays quiet because the box below
    // already reports the step and any gain held at its limit.
    m_bQuiet = 1;
    OnReadList();
    m_bQuiet = 0;
    platform::messageBox(FormatLangString(up ? "IDS_AjustFourth_6" : "IDS_AjustFourth_7", kStepPercent) +
                             clamped,
                         LoadLangString(kNotice), platform::MsgButtons::Ok, Icon::Information, window());
}

void CAjustFourth::OnReadList() {
    SyncRecords();
    if (param_list::readPass(m_sys, *m_list, m_Params, kReadBoxes, window()) != param_list::PassEnd::Done)
        return;
    // The success box is also held back while the tuning button is checked, so a read made during
    // a tuning reports only an empty list or a failure.
    if (m_list->GetItemCount() == 0)
        param_list::show(kNoRows, window());
    else if (m_tune->GetCheck() == 0 && m_bQuiet == 0)
        param_list::show(kReadDone, window());
}

void CAjustFourth::OnWriteList() {
    SyncRecords();
    const param_list::WriteResult result =
        param_list::writePass(m_sys, *m_list, m_Params, kWriteBoxes, window());
    if (result.end != param_list::PassEnd::Done)
        return;
    // This box ignores m_bQuiet, so a write that sent nothing is reported even when complete()
    // made the call.
    if (result.written == 0)
        param_list::show(kNothingWritten, window());
    else if (m_bQuiet == 0)
        param_list::show(kWriteDone, window());
}
