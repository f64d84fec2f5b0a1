/*
 * Shows a drive's faults in two views of one dialog: the present fault with its name, cause and
 * remedy, and the stored fault history. The present fault goes from the code registers through the
 * fault text file of the current locale into the fields. The history arrives one record per timer
 * tick: the index register picks the record, the tick turns it into a row and then sets the index
 * for the next. On a multi-axis drive m_sys.m_nFaultAxisOffset shifts the history registers, so
 * setHistoryRegisters must run after that offset changes and before the registers are used.
 * Closing hides the dialog; the destructor gives the saved index back.
 */
#include "CQirErrDlg.h"

#include "CStateButton.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "FaultFile.h"
#include "LangText.h"
#include "ReportList.h"
#include "TranslateWindow.h"

#include "platform/AppLocale.h"
#include "platform/NumberField.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <limits>

using platform::MsgButtons;
using platform::MsgIcon;
using platform::ui::makeColorRef;

namespace {

constexpr int kDriveAttempts = 10;
constexpr int kHistoryAttempts = 5;
constexpr int kAxisStepMs = 50;      // after a change of the history axis
constexpr int kHistoryStartMs = 100; // after the index register was set back to 0

// The history registers: single-axis numbers, and multi-axis bases before the axis offset.
constexpr int kHistoryRegs = 8;
// The order must match the members array in setHistoryRegisters, which pairs the two by position.
// The step from 0x182B to 0x182D is intended: the third entry is the value, which OnTimer fetches
// with readDoubleRegister.
constexpr int kSingleAxisHistory[kHistoryRegs] = {0x1829, 0x182A, 0x182B, 0x182D,
                                                  0x182E, 0x182F, 0x1830, 0x1831};
// Same order and same gap after the third entry as the single-axis table. An offset of 0 addresses
// the first axis, and later axes lie kAxisStride apart.
constexpr int kMultiAxisHistory[kHistoryRegs] = {0x8C29, 0x8C2A, 0x8C2B, 0x8C2D,
                                                 0x8C2E, 0x8C2F, 0x8C30, 0x8C31};
// Reset register of the first axis; OnReset adds the zero-based axis times kAxisStride.
constexpr int kMultiAxisFaultReset = 0x8B01;

// Column headings of the history list, with their widths.
constexpr std::pair<const char*, int> kHistoryColumns[] = {
    {"IDS_DlgSoftWarning_3", 50},   {"IDS_DlgSoftWarning_4", 100},  {"IDS_DlgSoftWarning_5", 100},
    {"IDS_DlgSoftWarning_10", 100}, {"IDS_DlgSoftWarning_11", 100}, {"IDS_DlgSoftWarning_12", 100},
    {"IDS_DlgSoftWarning_13", 100}, {"IDS_DlgSoftWarning_14", 100}};

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The first number in an item's text ("3轴故障" and "Axis 3 fault" give 3); 0 without one.
int leadingNumber(const QString& text) {
    const std::string s = text.toStdString();
    // Searching the UTF-8 bytes for ASCII digits is sound, because a multi-byte character never
    // contains a byte in the ASCII range.
    const size_t digit = s.find_first_of("0123456789");
    long long number = 0;
    std::string_view rest;
    // A number too large for int also gives 0. Axis numbers in the lists start at 1, so callers
    // can treat 0 as "no axis".
    if (digit == std::string::npos ||
        platform::parseLeadingNumber(std::string_view(s).substr(digit), number, rest) != platform::NumberError::None ||
        number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

// Sets both palette roles because a line edit draws its text with Text and a label with
// WindowText, and this helper serves both. Starting from the control's own palette keeps its other
// colours.
void setTextColour(QWidget* control, platform::ui::COLORREF colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Text, platform::ui::toQColor(colour));
    palette.setColor(QPalette::WindowText, platform::ui::toQColor(colour));
    control->setPalette(palette);
}

} // namespace

CQirErrDlg::CQirErrDlg() : CQirErrDlg(theApp().m_SysParam) {}

// The controls must exist before TranslateDialog runs over them. No drive register is read or
// written here; that waits for setUpOnline.
CQirErrDlg::CQirErrDlg(CSysParam& sys) : m_sys(sys) {
    setWindowTitle(QString::fromUtf8("Qir故障信息"));
    buildControls();
    TranslateDialog(this, IDD);
    // Set here, so that no path ever addresses register 0 with a history request.
    setHistoryRegisters();
}

CQirErrDlg::~CQirErrDlg() {
    // OnDestroy: the drive gets back the history index it had, if it was read.
    KillTimer(kHistoryTimer);
    m_nHistoryCount = 0;
    // Without a successful read in setUpOnline there is no index to restore, and writing
    // m_nSavedIndex would put a made-up value into the drive.
    if (m_bIndexSaved)
        m_sys.writeRegister(m_nRegIndex, static_cast<unsigned long>(m_nSavedIndex), 1);
}

void CQirErrDlg::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* viewButtons = new QHBoxLayout;
    m_currentButton = AddControl(IDC_CURRENT_VIEW, new CStateButton);
    m_historyButton = AddControl(IDC_HISTORY_VIEW, new CStateButton);
    for (CStateButton* button : {m_currentButton, m_historyButton}) {
        button->PreSubclassWindow(0x2); // check style
        button->setMinimumSize(110, 28);
        viewButtons->addWidget(button);
    }
    m_currentButton->setText(QString::fromUtf8("故障诊断"));
    m_historyButton->setText(QString::fromUtf8("历史故障"));
    viewButtons->addStretch();
    layout->addLayout(viewButtons);

    // This group stays visible in both views, so the present fault line and the reset button
    // remain at hand while the history is shown.
    auto* current = AddControl(IDC_CURRENT_GROUP, new QGroupBox(QString::fromUtf8("当前故障")));
    auto* currentRow = new QHBoxLayout(current);
    m_faultText = AddControl(IDC_FAULT_TEXT, new QLineEdit);
    m_faultText->setReadOnly(true);
    auto* reset = AddControl(IDC_RESET, new QPushButton(QString::fromUtf8("复位")));
    currentRow->addWidget(m_faultText, 1);
    currentRow->addWidget(reset);
    layout->addWidget(current);

    // The detail group holds the controls of both views in one grid. ShowCurrentView and
    // ShowHistoryView switch between them by showing and hiding, so a new control here must be
    // added to their id lists if it belongs to one view.
    auto* detail = AddControl(IDC_DETAIL_GROUP, new QGroupBox);
    auto* grid = new QGridLayout(detail);
    auto* axisLabel = AddControl(IDC_AXIS_LABEL, new QLabel(QString::fromUtf8("故障选择:")));
    m_faultAxes = AddControl(IDC_FAULT_AXES, new QComboBox);
    auto* nameLabel = AddControl(IDC_NAME_LABEL, new QLabel(QString::fromUtf8("故障名称:")));
    m_name = AddControl(IDC_NAME, new QLineEdit);
    m_name->setReadOnly(true);
    auto* causeLabel = AddControl(IDC_CAUSE_LABEL, new QLabel(QString::fromUtf8("故障原因:")));
    m_cause = AddControl(IDC_CAUSE, new QLabel);
    auto* remedyLabel = AddControl(IDC_REMEDY_LABEL, new QLabel(QString::fromUtf8("处理措施:")));
    m_remedy = AddControl(IDC_REMEDY, new QLabel);
    for (QLabel* text : {m_cause, m_remedy}) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setMinimumHeight(60);
    }
    auto* historyAxisLabel =
        AddControl(IDC_HISTORY_AXIS_LABEL, new QLabel(QString::fromUtf8("历史故障查询:")));
    m_historyAxis = AddControl(IDC_HISTORY_AXIS, new QComboBox);
    auto* readHistory = AddControl(IDC_READ_HISTORY, new QPushButton(QString::fromUtf8("更新")));
    m_history = AddControl(IDC_HISTORY, new ReportList);

    auto* axisRow = new QHBoxLayout;
    axisRow->addWidget(axisLabel);
    axisRow->addWidget(m_faultAxes);
    axisRow->addWidget(historyAxisLabel);
    axisRow->addWidget(m_historyAxis);
    axisRow->addStretch();
    axisRow->addWidget(readHistory);
    grid->addLayout(axisRow, 0, 0, 1, 2);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(causeLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(m_cause, 2, 1);
    grid->addWidget(remedyLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(m_remedy, 3, 1);
    grid->addWidget(m_history, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    layout->addWidget(detail, 1);

    // The text colours of the name and of the three labels.
    setTextColour(m_name, makeColorRef(255, 0, 0));
    setTextColour(causeLabel, makeColorRef(255, 69, 0));
    setTextColour(nameLabel, makeColorRef(139, 0, 0));
    setTextColour(remedyLabel, makeColorRef(65, 105, 225));

    connect(m_currentButton, &QPushButton::clicked, this, [this] { ShowCurrentView(); });
    connect(m_historyButton, &QPushButton::clicked, this, [this] { ShowHistoryView(); });
    connect(readHistory, &QPushButton::clicked, this, [this] { ReadHistory(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex.
    // ShowCurrentFault can therefore select an item itself without calling back into
    // OnFaultAxisChanged and starting over.
    connect(m_faultAxes, &QComboBox::activated, this, [this] { OnFaultAxisChanged(); });
    connect(m_historyAxis, &QComboBox::activated, this, [this] { OnHistoryAxisChanged(); });
    resize(860, 420);
}

void CQirErrDlg::Create(QWidget* owner) {
    // Passing Qt::Dialog keeps this a window of its own above the owner; setParent without flags
    // would embed it in the owner as a child widget.
    if (owner)
        setParent(owner, Qt::Dialog);
    setModal(false);
    OnInitDialog();
}

// Recomputes the eight register numbers from the current mode and the shared axis offset. For the
// third axis the offset is 2 * kAxisStride, so the index register becomes 0x8C29 + 2 *
// kAxisStride. In single-axis mode the offset is ignored, so a value left from multi-axis use does
// no harm.
void CQirErrDlg::setHistoryRegisters() {
    const bool multi = m_sys.m_bMultiAxis != 0;
    const int offset = multi ? m_sys.m_nFaultAxisOffset.load() : 0;
    const int* regs = multi ? kMultiAxisHistory : kSingleAxisHistory;
    int* members[kHistoryRegs] = {&m_nRegIndex,   &m_nRegCode,    &m_nRegValue, &m_nRegSpeed,
                                  &m_nRegCurrent, &m_nRegVoltage, &m_nRegWord1, &m_nRegWord2};
    for (int i = 0; i < kHistoryRegs; ++i)
        *members[i] = regs[i] + offset;
}

void CQirErrDlg::OnInitDialog() {
    // Cleared before the online test, so the first visit to the history view reads the list even
    // when the dialog was created offline.
    m_bHistoryLoaded = 0;
    if (!m_sys.m_bOnline) {
        // The drive set-up waits for the first show while the drive is online.
        platform::messageBox(LoadLangString("IDS_DlgSoftWarning_1"));
        return;
    }
    setUpOnline();
}

void CQirErrDlg::showEvent(QShowEvent* event) {
    // Catches a dialog created while offline. Set-up comes before the base class handles the
    // event, and m_bSetUpDone keeps later shows from repeating it and overwriting the saved index.
    if (!m_bSetUpDone && m_sys.m_bOnline)
        setUpOnline();
    Window::showEvent(event);
}

// Number of entries the history axis list should have: 0 in single-axis mode, otherwise the axis
// variant held between 2 and 6. A variant of 1 gives 2 entries, a variant of 8 gives 6.
int CQirErrDlg::historyAxisCount() const {
    return m_sys.m_bMultiAxis ? std::max(2, std::min(6, m_sys.m_nAxisVariant.load())) : 0;
}

void CQirErrDlg::fillHistoryAxes() {
    m_historyAxis->clear();
    const int axes = historyAxisCount();
    for (int axis = 1; axis <= axes; ++axis)
        m_historyAxis->addItem(QString::fromStdString(LoadAxisText(axis)));
    if (axes > 0)
        m_historyAxis->setCurrentIndex(readCurrentAxis());
}

// Brings the axis list and the register numbers in line with the drive, whose mode or variant may
// have changed since the list was filled. The order matters: refilling selects an axis,
// takeHistoryAxisFromList turns it into the shared offset, and setHistoryRegisters then uses that
// offset. With an unchanged count the user's choice is kept.
void CQirErrDlg::followDrive() {
    if (m_historyAxis->count() != historyAxisCount()) {
        fillHistoryAxes();
        takeHistoryAxisFromList();
    }
    setHistoryRegisters();
}

int CQirErrDlg::readCurrentAxis() {
    // A failed read and a value out of range both fall back to 0, the first axis.
    unsigned long axis = 0;
    // A reply past the last axis would shift the registers onto another block.
    if (!m_sys.readAxisRegister(kRegCurrentAxis, axis, 1) || axis > kLastAxis)
        return 0;
    return static_cast<int>(axis);
}

void CQirErrDlg::setUpOnline() {
    m_bSetUpDone = true;
    ShowCurrentView();

    using platform::ui::COLORREF;
    const COLORREF white = makeColorRef(255, 255, 255);
    for (CStateButton* button : {m_currentButton, m_historyButton}) {
        button->SetColor(CStateButton::kFaceOver, makeColorRef(192, 255, 255));
        button->SetColor(CStateButton::kFaceOut, white);
        button->SetColor(CStateButton::kFaceFocus, white);
        button->SetColor(CStateButton::kFacePressed, makeColorRef(72, 209, 204));
    }
    m_currentButton->setText(QString::fromUtf8("故障诊断"));
    m_historyButton->setText(QString::fromUtf8("历史故障"));
    const bool multi = m_sys.m_bMultiAxis != 0;
    fillHistoryAxes();

    m_history->SetGridLines(true);
    m_history->SetFullRowSelect(true);
    m_history->SetCheckBoxes(false);
    // Existing columns are removed first, so running the set-up again does not double the
    // headings. Column 0 is deleted repeatedly because the others move down after each deletion.
    while (m_history->GetColumnCount() > 0)
        m_history->DeleteColumn(0);
    int col = 0;
    for (const auto& [key, width] : kHistoryColumns)
        m_history->InsertColumn(col++, LoadLangString(key), LVCFMT_LEFT, width);

    if (multi) {
        // The drive's zero-based axis feeds both forms kept here: axis 2 gives an offset of 2 *
        // kAxisStride and m_nHistoryAxis 3. This has to precede setHistoryRegisters, or the index
        // would be saved from another axis's block.
        const int axis = readCurrentAxis();
        m_sys.m_nFaultAxisOffset = axis * kAxisStride;
        m_nHistoryAxis = axis + 1;
        m_historyAxis->setCurrentIndex(axis);
    }
    setHistoryRegisters();

    // The index is read before the write of 0 below, since that write destroys the value the
    // destructor has to restore.
    unsigned long index = 0;
    if (m_sys.readRegister(m_nRegIndex, index, 1)) {
        m_nSavedIndex = static_cast<int>(index);
        m_bIndexSaved = true;
    }
    m_nHistoryCount = 0;
    m_sys.writeRegister(m_nRegIndex, 0, 1);
    if (m_faultAxes->count() > 0)
        m_faultAxes->setCurrentIndex(0);
    TranslateDialog(this, IDD);
}

void CQirErrDlg::Retranslate() {
    TranslateDialog(this, IDD);
    const int headings = std::min(m_history->GetColumnCount(), static_cast<int>(std::size(kHistoryColumns)));
    for (int col = 0; col < headings; ++col)
        m_history->SetColumnHeading(col, LoadLangString(kHistoryColumns[col].first));
    for (int item = 0; item < m_historyAxis->count(); ++item)
        m_historyAxis->setItemText(item, qs(LoadAxisText(item + 1)));
    // The axis number is taken from the old text, not from the position, because this list holds
    // just the axes that had a fault. With axes 2 and 5 listed, item 0 must stay 2 and item 1 must
    // stay 5.
    for (int item = 0; item < m_faultAxes->count(); ++item)
        m_faultAxes->setItemText(
            item, qs(FormatLangString("IDS_QirErrDlg_5", leadingNumber(m_faultAxes->itemText(item)))));
    // Name, cause and remedy come from the fault file of the locale, so they are looked up again.
    // This reads the drive, hence the online test; an empty name means there is no fault text to
    // translate.
    if (m_bSetUpDone && m_sys.m_bOnline && !m_name->text().isEmpty())
        ShowCurrentFault();
}

void CQirErrDlg::SetFaultText(const std::string& text) {
    m_strFault = text;
    m_faultText->setText(qs(text));
}

void CQirErrDlg::ShowCurrentView() {
    m_currentButton->SetCheck(1);
    m_historyButton->SetCheck(0);
    for (int id :
         {IDC_FAULT_TEXT, IDC_NAME, IDC_CAUSE, IDC_REMEDY, IDC_CAUSE_LABEL, IDC_REMEDY_LABEL, IDC_NAME_LABEL})
        ShowDlgItem(id, true);
    for (int id : {IDC_READ_HISTORY, IDC_HISTORY, IDC_HISTORY_AXIS_LABEL, IDC_HISTORY_AXIS})
        ShowDlgItem(id, false);
    // The axis choice makes sense only with several axes, so its label and list follow the mode at
    // the time of the call.
    const bool multi = m_sys.m_bMultiAxis != 0;
    ShowDlgItem(IDC_FAULT_AXES, multi);
    ShowDlgItem(IDC_AXIS_LABEL, multi);
    KillTimer(kHistoryTimer);
}

// Reads the summary, where 0 means no axis has a fault, and also stores it in m_sys. A read that
// fails after its attempts counts as 0, so it looks the same as a drive without faults.
unsigned long CQirErrDlg::readFaultSummary() {
    unsigned long summary = 0;
    if (!m_sys.readRegister(kRegFaultSummary, summary, kDriveAttempts))
        summary = 0;
    m_sys.m_nFaultSummary = static_cast<int>(summary);
    return summary;
}

unsigned long CQirErrDlg::readAxisFaultCode(int axis) {
    unsigned long code = 0;
    // The axis codes follow the summary register directly: axis 0 is at kRegFaultSummary + 1, axis
    // 2 at kRegFaultSummary + 3. A failed read gives 0, like an axis without a fault.
    if (!m_sys.readRegister(kRegFaultSummary + 1 + axis, code, kDriveAttempts))
        code = 0;
    return code;
}

void CQirErrDlg::FillFaultAxes() {
    if (!m_sys.m_bMultiAxis)
        return;
    // Emptied before the summary is read, so a drive without faults ends up with an empty list
    // rather than the previous one.
    m_faultAxes->clear();
    if (readFaultSummary() == 0)
        return;
    const int axes = clampedAxisCount(m_sys.m_nAxisCount);
    // Axes are added in ascending order with their one-based number in the text. Other methods
    // recover the axis from that number through leadingNumber, so the translated text must keep it
    // as the first number.
    for (int axis = 0; axis < axes; ++axis)
        if (readAxisFaultCode(axis) > 0)
            m_faultAxes->addItem(qs(FormatLangString("IDS_QirErrDlg_5", axis + 1)));
}

void CQirErrDlg::clearFaultFields() {
    m_faultText->clear();
    m_name->clear();
    m_cause->clear();
    m_remedy->clear();
}

void CQirErrDlg::ShowCurrentFault() {
    std::string text;
    // The text file is loaded before the drive is asked. If it cannot be read, the fields stay as
    // they are and no register is touched.
    const std::string faultFile = FaultFilePath(CSysParam::GetAppDir(), platform::appLocale());
    if (!platform::readTextFile(faultFile, text))
        return;
    const bool multi = m_sys.m_bMultiAxis != 0;
    int code = 0;
    if (multi) {
        const unsigned long summary = readFaultSummary();
        code = static_cast<int>(readAxisFaultCode(m_nFaultAxis));
        // The summary decides whether there is any fault at all. A code of 0 for the chosen axis
        // alone is not enough to clear the fields, as another axis may have one.
        if (summary == 0) {
            clearFaultFields();
            m_faultAxes->clear();
            return;
        }
    } else {
        unsigned long value = 0;
        if (!m_sys.readRegister(kRegFaultCode, value, kDriveAttempts))
            value = 0;
        code = static_cast<int>(value);
        if (code == 0) {
            clearFaultFields();
            return;
        }
    }
    if (code <= 0) {
        // The chosen axis has no fault: the first axis that has one is shown.
        const int axes = clampedAxisCount(m_sys.m_nAxisCount);
        // The loop ends at the first code above 0. If axis 0 was chosen and only axis 2 reports
        // code 12, the codes of axes 0 and 1 are passed over and code becomes 12. Item 0 is
        // selected because a freshly filled list begins with the lowest faulty axis. m_nFaultAxis
        // keeps the user's choice.
        for (int axis = 0; axis < axes && code <= 0; ++axis) {
            const int axisCode = static_cast<int>(readAxisFaultCode(axis));
            if (axisCode > 0) {
                code = axisCode;
                if (m_faultAxes->count() > 0)
                    m_faultAxes->setCurrentIndex(0);
            }
        }
    }
    const std::optional<FaultDescription> fault =
        FindFaultDescription(platform::splitLines(text), code, faultFile);
    if (!fault)
        return;
    m_name->setText(qs(fault->name));
    m_cause->setText(qs(fault->cause));
    m_remedy->setText(qs(fault->remedy));
    if (multi) {
        // Items are matched by the number in their text, since list position and axis differ as
        // soon as an axis without a fault is left out. Without a match the selection stays.
        for (int item = 0; item < m_faultAxes->count(); ++item)
            if (leadingNumber(m_faultAxes->itemText(item)) == m_nFaultAxis + 1)
                m_faultAxes->setCurrentIndex(item);
    }
}

void CQirErrDlg::OnFaultAxisChanged() {
    const int number = leadingNumber(m_faultAxes->currentText());
    // Converts the one-based number to a zero-based axis: 3 gives 2. Whatever is outside 1 to 5,
    // which includes 6, gives 5, the sixth axis.
    m_nFaultAxis = number >= 1 && number <= 5 ? number - 1 : 5;
    ShowCurrentFault();
}

void CQirErrDlg::OnReset() {
    int reg = m_sys.m_nRegFaultReset;
    if (m_sys.m_bMultiAxis) {
        // The axis of the chosen item; without one, the axis chosen last.
        const int number = leadingNumber(m_faultAxes->currentText());
        // With the item for axis 3 chosen, axis is 2 and the reset goes to 0x8B01 + 2 *
        // kAxisStride. In single-axis mode the register comes from m_sys unchanged.
        const int axis = number >= 1 && number <= 6 ? number - 1 : m_nFaultAxis;
        reg = kMultiAxisFaultReset + axis * kAxisStride;
    }
    // A successful write is followed by a fresh read of the fault, so the fields show what the
    // drive reports after the reset rather than assuming it has cleared.
    if (m_sys.writeRegister(reg, 1, kDriveAttempts))
        ShowCurrentFault();
    else
        platform::messageBox(LoadLangString("IDS_QirErrDlg_1"), "DIS");
}

void CQirErrDlg::takeHistoryAxisFromList() {
    // A text without a number from 1 to 6, such as that of an empty list, leaves axis and offset
    // untouched. The member registers are not updated here: callers rely on a later
    // setHistoryRegisters.
    const int number = leadingNumber(m_historyAxis->currentText());
    if (number < 1 || number > 6)
        return;
    m_nHistoryAxis = number;
    m_sys.m_nFaultAxisOffset = (number - 1) * kAxisStride;
}

void CQirErrDlg::ShowHistoryView() {
    m_historyButton->SetCheck(1);
    m_currentButton->SetCheck(0);
    for (int id : {IDC_NAME, IDC_CAUSE, IDC_REMEDY, IDC_CAUSE_LABEL, IDC_REMEDY_LABEL, IDC_FAULT_AXES,
                   IDC_NAME_LABEL, IDC_AXIS_LABEL})
        ShowDlgItem(id, false);
    ShowDlgItem(IDC_READ_HISTORY, true);
    ShowDlgItem(IDC_HISTORY, true);
    // Runs before the list is shown and before its selection is used below, so both match the
    // drive's present mode.
    followDrive();
    const bool multi = m_sys.m_bMultiAxis != 0;
    ShowDlgItem(IDC_HISTORY_AXIS_LABEL, multi);
    ShowDlgItem(IDC_HISTORY_AXIS, multi);
    if (m_bHistoryLoaded)
        return;
    // The first visit reads the history by itself; later visits show the rows already there, and
    // the update button or another axis starts a new read.
    m_bHistoryLoaded = 1;
    if (multi)
        takeHistoryAxisFromList();
    // Passing this as the context makes Qt drop the call if the dialog is destroyed before the
    // delay ends.
    QTimer::singleShot(kAxisStepMs, this, [this] { ReadHistory(); });
}

void CQirErrDlg::OnHistoryAxisChanged() {
    if (!m_sys.m_bMultiAxis)
        return;
    takeHistoryAxisFromList();
    QTimer::singleShot(kAxisStepMs, this, [this] { ReadHistory(); });
}

void CQirErrDlg::ReadHistory() {
    if (!m_sys.m_bOnline) {
        platform::messageBox(LoadLangString("IDS_DlgSoftWarning_6"), LoadLangString("IDS_DlgSoftWarning_7"));
        return;
    }
    // The timer stops before the list is emptied, so a read in progress cannot add rows to the new
    // list. followDrive then has to come before the index write, which must reach the register of
    // the chosen axis. The rows are filled later by OnTimer.
    KillTimer(kHistoryTimer);
    m_history->DeleteAllItems();
    m_nHistoryCount = 0;
    followDrive();
    m_sys.writeRegister(m_nRegIndex, 0, 1);
    QTimer::singleShot(kHistoryStartMs, this, [this] { SetTimer(kHistoryTimer, kHistoryPeriodMs); });
}

void CQirErrDlg::OnTimer(int id) {
    if (id != kHistoryTimer)
        return;
    if (!m_sys.m_bOnline) {
        KillTimer(kHistoryTimer);
        platform::messageBox(LoadLangString("IDS_QirErrDlg_2"), LoadLangString("IDS_QirErrDlg_3"));
        return;
    }
    if (m_nHistoryCount >= kHistoryRecords)
        return;
    // Repeated on each tick that reads a record, because the mode and the shared offset live in
    // m_sys and can change between ticks.
    setHistoryRegisters();

    // An empty result marks a register that could not be read, which keeps it apart from a genuine
    // 0. One failed register does not cost the rest of the record.
    auto read = [this](int reg) -> std::optional<unsigned long> {
        unsigned long value = 0;
        if (m_sys.readRegister(reg, value, kHistoryAttempts))
            return value;
        return std::nullopt;
    };
    FaultHistoryRecord record;
    record.code = read(m_nRegCode);
    unsigned long value = 0;
    if (m_sys.readDoubleRegister(m_nRegValue, value, kHistoryAttempts))
        record.value = value;
    record.speed = read(m_nRegSpeed);
    record.current = read(m_nRegCurrent);
    record.voltage = read(m_nRegVoltage);
    record.word1 = read(m_nRegWord1);
    record.word2 = read(m_nRegWord2);

    // Both branches give a one-based axis: m_nHistoryAxis is stored that way, while m_nCurAxis
    // needs the 1 added.
    const int zeroAxis = m_sys.m_bMultiAxis ? m_nHistoryAxis : m_sys.m_nCurAxis + 1;
    const std::vector<std::string> cells = FaultHistoryRow(m_nHistoryCount, record, zeroAxis);
    const int row = m_history->InsertItem(m_nHistoryCount, cells[0]);
    for (size_t col = 1; col < cells.size(); ++col)
        m_history->SetItemText(row, static_cast<int>(col), cells[col]);

    // The index for the next record is written now, so the drive has a whole timer period to
    // supply it before the next tick reads. After row 0 the index becomes 1; after the last record
    // it returns to 0.
    ++m_nHistoryCount;
    const int next = m_nHistoryCount < kHistoryRecords ? m_nHistoryCount : 0;
    m_sys.writeRegister(m_nRegIndex, static_cast<unsigned long>(next), kHistoryAttempts);
    if (m_nHistoryCount == kHistoryRecords) {
        // Timer and count are reset before the message appears, so no further tick can add a row
        // while the box is open.
        KillTimer(kHistoryTimer);
        m_nHistoryCount = 0;
        platform::messageBox(LoadLangString("IDS_QirErrDlg_4"), "read", MsgButtons::Ok, MsgIcon::Information);
    }
}

// Leaves the index at 0 and stops reading, but keeps the dialog and its rows for the next time it
// is shown.
void CQirErrDlg::OnCancel() {
    m_sys.writeRegister(m_nRegIndex, 0, 1);
    m_nHistoryCount = 0;
    KillTimer(kHistoryTimer);
    hide();
}
