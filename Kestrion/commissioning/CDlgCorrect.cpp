/*
 * Edits a table of signed 16-bit correction values and its settings, exchanges them with the
 * drive, keeps the table in text files and plots it as a curve. The list's third column is the
 * working copy of the values: drive transfers, files and PlotData all go through it. Changing the
 * text of a register-backed setting runs onGeometryEdit, which writes it at once, whereas table
 * cells go out only by the write or reset command. InitFromDrive loads the settings and starts the
 * timer that refreshes the status labels. Table writes and resets need the enable button off.
 */
#include "CDlgCorrect.h"

#include "CDlgRunJog.h"
#include "CMainFrame.h"
#include "CStateButton.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "DamagedFile.h"
#include "LangText.h"
#include "ToolStyle.h"

#include "platform/AtomicFile.h"
#include "platform/NumberField.h"
#include "platform/TextCodec.h"
#include "platform/UserInterface.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <utility>

namespace {
constexpr unsigned kCheckStyle = 0xB;
// A control's caption label has the control's id plus this base, so the refusal callback can find
// the caption of a field from its id alone.
constexpr int kLabelIdBase = 3000;
constexpr int kWidth = 960, kHeight = 620;
constexpr int kRowH = 24, kRowStep = 30;
constexpr int kReadCalls = 10; // calls of the read routine per row, each with its own attempts
constexpr std::size_t kMaxLineChars = 1279;
const QColor kPlotGrey(154, 154, 154);
constexpr long long kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr long long kWordMax = 0xFFFF;
constexpr long long kCellMin = -32768, kCellMax = 32767; // a signed register
const char* const kCaption = "IDS_DlgCorrect_32";        // "F17组"

std::string text(const char* key) {
    return LoadLangString(key);
}

// A whole decimal integer within [min, max], or nothing.
std::optional<long long> parseInteger(const std::string& s, long long min, long long max) {
    long long v = 0;
    // A number outside the range is refused, not clipped: 40000 for a table cell gives nothing
    // rather than 32767.
    if (platform::parseNumber(s, v) != platform::NumberError::None || v < min || v > max)
        return std::nullopt;
    return v;
}

} // namespace

void CorrectList::mouseDoubleClickEvent(QMouseEvent* event) {
    // While the list is locked the double click ends here, so the base class never sees it and
    // cannot act on it.
    if (!m_editable) {
        event->accept();
        return;
    }
    CMyListCtrl::mouseDoubleClickEvent(event);
}

// Holds typed values to the range that takeCells and tableValues also demand, so a cell accepted
// here passes the later checks before a write or after a save and reload.
bool CorrectList::acceptTyped(const std::string& typed) {
    if (parseInteger(typed, kCellMin, kCellMax))
        return true;
    platform::messageBox(FormatLangString("IDS_ToolWindow_1", LoadLangString("IDS_DlgCorrect_35"),
                                          std::to_string(kCellMin), std::to_string(kCellMax)),
                         LoadLangString("IDS_RegisterAccess_3"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning, window());
    return false;
}

// Indexed by column. The first and third headings also name a refused table value in the message
// set up by the constructor.
const char* const kHeadingKeys[] = {"IDS_DlgCorrect_33", "IDS_DlgCorrect_34", "IDS_DlgCorrect_35"};

CDlgCorrect::CDlgCorrect(QWidget* parent) : CDlgCorrect(theApp().m_SysParam, parent) {}

CDlgCorrect::CDlgCorrect(CSysParam& sys, QWidget* parent)
    : ToolDialog(IDD, "误差校正"), m_sys(sys), m_access(sys, failure_policy::kDlgCorrect, this) {
    // The Qt::Dialog flag has to be given again here: setParent without flags would turn the
    // window into a plain child drawn inside its parent.
    if (parent)
        setParent(parent, Qt::Dialog);
    setFixedSize(kWidth, kHeight);
    setMouseTracking(true);

    m_list = AddControl(IDC_LIST, new CorrectList(this));
    m_list->setGeometry(10, 10, 330, 450);
    // Column 2 holds the correction values; the row index and position columns are computed by
    // fillRows and are not for typing.
    m_list->m_nEditCol = 2;

    const auto button = [&](int id, const char* caption, int x, int y, int w = 110) {
        auto* b = AddControl(id, new CStateButton(this));
        b->setText(QString::fromUtf8(caption));
        b->setGeometry(x, y, w, 30);
        return b;
    };
    int y = 470;
    button(IDC_READ, "参数读取", 10, y);
    button(IDC_WRITE, "参数写入", 125, y);
    button(IDC_RESET, "复位", 240, y, 100);
    y += 36;
    button(IDC_CHECK_ALL, "参数全选", 10, y);
    button(IDC_UNCHECK_ALL, "取消全选", 125, y);
    m_showAllButton = button(IDC_SHOW_ALL, "显示所有行", 240, y, 100);
    y += 36;
    button(IDC_OPEN_FILE, "打开文件", 10, y);
    button(IDC_SAVE_FILE, "保存文件", 125, y);
    button(IDC_TRYRUN, "打开试运行", 240, y, 100);
    // The buttons' commands. A value still open in the table's editor is taken first; a refused
    // one stops the command.
    const std::pair<int, std::function<void()>> commands[] = {
        {IDC_READ, [this] { OnReadTable(); }},
        {IDC_WRITE, [this] { OnWriteTable(); }},
        {IDC_RESET, [this] { OnResetTable(); }},
        {IDC_CHECK_ALL, [this] { OnCheckAll(true); }},
        {IDC_UNCHECK_ALL, [this] { OnCheckAll(false); }},
        {IDC_SHOW_ALL, [this] { OnShowAll(); }},
        {IDC_OPEN_FILE, [this] { OnOpenFile(); }},
        {IDC_SAVE_FILE, [this] { OnSaveFile(); }},
        {IDC_TRYRUN, [this] { OnOpenTryRun(); }},
    };
    for (const auto& [id, command] : commands)
        connect(Control<QAbstractButton>(id), &QAbstractButton::clicked, this, [this, command] {
            // The command is captured by copy because the commands array ends with the
            // constructor, while the connection lives on. The enable button is connected
            // separately below and does not pass through this editor check.
            if (m_list->CommitOpenEditor())
                command();
        });

    m_enable = AddControl(IDC_ENABLE, new CStateButton(this));
    m_enable->PreSubclassWindow(kCheckStyle);
    m_enable->setGeometry(360, 10, 150, 32);
    connect(m_enable, &QAbstractButton::clicked, this, [this] { OnEnableToggle(); });

    const auto label = [&](int id, const char* caption, QRect r) {
        auto* l = AddControl(id, new QLabel(QString::fromUtf8(caption), this));
        l->setGeometry(r);
        return l;
    };
    label(IDC_STATE, "禁用", {530, 10, 140, kRowH});
    label(IDC_HOMED, "轴未回零", {680, 10, 140, kRowH});

    // Two columns of settings.
    const auto edit = [&](int id, const char* caption, int col, int row, int unitId = 0,
                          const char* unit = "") {
        const int x = col == 0 ? 360 : 660;
        const int top = 56 + row * kRowStep;
        label(id + kLabelIdBase, caption, {x, top, 124, kRowH});
        auto* e = AddControl(id, new QLineEdit(this));
        e->setGeometry(x + 126, top, 90, kRowH);
        // Unit id 0 means the setting has no unit, and no label is made for it.
        if (unitId)
            label(unitId, unit, {x + 220, top, 60, kRowH});
        // textChanged also fires when the program sets a text, unlike textEdited. A value that
        // must not reach onGeometryEdit therefore needs its signals blocked, as showHeld does.
        connect(e, &QLineEdit::textChanged, this, [this, id] { onGeometryEdit(id); });
        return e;
    };
    edit(IDC_START, "开始位置:", 0, 0, IDC_UNIT_WORD1, "微米");
    edit(IDC_END, "终点位置:", 0, 1, IDC_UNIT_WORD2, "微米");
    edit(IDC_INTERVAL, "位置间隔:", 0, 2, IDC_UNIT_WORD3, "微米");
    edit(IDC_OFFSET, "索引偏移:", 0, 3);
    edit(IDC_NUMERATOR, "单位分子:", 1, 0);
    edit(IDC_DENOMINATOR, "单位分母:", 1, 1);
    edit(IDC_INVERT, "误差校正取反:", 1, 2);
    label(IDC_INVERT_TEXT, "未取反", {660 + 220, 56 + 2 * kRowStep, 80, kRowH});
    label(IDC_UNIT + kLabelIdBase, "校正单位:", {660, 56 + 3 * kRowStep, 124, kRowH});
    m_unit = AddControl(IDC_UNIT, new QComboBox(this));
    m_unit->setGeometry(660 + 126, 56 + 3 * kRowStep, 90, kRowH);
    // activated comes only from a choice by the user, so selecting index 0 in OnInitDialog writes
    // nothing to the drive.
    connect(m_unit, &QComboBox::activated, this, [this](int) { OnUnitSelected(); });

    const int statusTop = 56 + 4 * kRowStep + 6;
    label(IDC_POSITION + kLabelIdBase, "位置:", {360, statusTop, 64, kRowH});
    label(IDC_POSITION, "0", {426, statusTop, 100, kRowH});
    label(IDC_SPEED + kLabelIdBase, "速度:", {530, statusTop, 56, kRowH});
    label(IDC_SPEED, "0", {588, statusTop, 70, kRowH});
    label(IDC_CURRENT + kLabelIdBase, "电流:", {670, statusTop, 60, kRowH});
    label(IDC_CURRENT, "0.00", {732, statusTop, 80, kRowH});

    m_curveBox = AddControl(IDC_CURVE, new QGroupBox(this));
    m_curveBox->setGeometry(360, statusTop + 34, kWidth - 370, kHeight - statusTop - 44);
    // The box covers the plot area. Letting the mouse through it makes moves over the curve arrive
    // at the dialog, whose mouseMoveEvent shows the readout.
    m_curveBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_readout = label(IDC_READOUT, "", {0, 0, 100, 20});
    m_readout->setStyleSheet("color: blue; background: transparent;");
    m_readout->hide();
    auto* busy = label(IDC_BUSY, "", {10, kHeight - 30, 330, 20});
    busy->setStyleSheet("color: blue; background: transparent;");
    busy->hide();
    // Mouse tracking is set per widget; without it a child gets move events only while a button is
    // held down.
    for (QWidget* child : findChildren<QWidget*>())
        child->setMouseTracking(true);
    // A refused setting or table value is named by its field or row and shows the drive's value.
    m_access.setRefusalFields({[this](unsigned reg) {
                                   // Settings are looked up before table rows. A register that is
                                   // neither gives an empty name.
                                   if (const int id = fieldOf(reg))
                                       return fieldName(*this, id, id + kLabelIdBase);
                                   const int row = tableRowOf(reg);
                                   // The row is named by the text of its first column, which
                                   // differs from its place in the list once an offset has removed
                                   // leading rows.
                                   return row < 0 ? std::string()
                                                  : text(kHeadingKeys[2]) + " (" + text(kHeadingKeys[0]) +
                                                        " " + m_list->GetItemText(row, 0) + ")";
                               },
                               [this](unsigned reg, unsigned long value) {
                                   // Table values are shown signed, so 0xFFFF reads as -1. Other
                                   // registers return an empty text here.
                                   return tableRowOf(reg) >= 0
                                              ? std::to_string(static_cast<std::int16_t>(value & 0xFFFF))
                                              : std::string();
                               },
                               [this](unsigned reg, unsigned long held) { showHeld(reg, held); }});
}

// The order matters: OnUnitSelected writes the index of the chosen item to the unit register as
// its value.
const std::vector<std::string> kUnitKeys = {"IDS_DlgCorrect_29", "IDS_DlgCorrect_30", "IDS_DlgCorrect_31"};

void CDlgCorrect::Retranslate() {
    ToolDialog::Retranslate();
    for (int col = 0; col < m_list->GetColumnCount() && col < 3; ++col)
        m_list->SetColumnHeading(col, text(kHeadingKeys[col]));
    relabelList(m_unit, kUnitKeys);
    for (int id : {IDC_UNIT_WORD1, IDC_UNIT_WORD2, IDC_UNIT_WORD3})
        SetDlgItemText(id, text("IDS_DlgCorrect_26"));
    m_enable->setText(
        QString::fromStdString(text(m_enable->GetCheck() ? "IDS_DlgCorrect_2" : "IDS_DlgCorrect_1")));
    SetDlgItemText(IDC_INVERT_TEXT, text(m_invert ? "IDS_DlgCorrect_25" : "IDS_DlgCorrect_24"));
    m_showAllButton->setText(
        QString::fromStdString(text(m_showAll ? "IDS_DlgCorrect_4" : "IDS_DlgCorrect_3")));
    // The state labels are rebuilt from the keys remembered by showStateText, so a change of
    // language keeps the state without waiting for the next timer tick.
    showStateText(IDC_STATE, m_stateKey);
    showStateText(IDC_HOMED, m_homedKey);
}

// Keeps the pointer and not a copy of the key, so the key must outlive the dialog's use of it, as
// string literals do. An id other than IDC_STATE is remembered as the homed label's key.
void CDlgCorrect::showStateText(int id, const char* key) {
    (id == IDC_STATE ? m_stateKey : m_homedKey) = key;
    SetDlgItemText(id, text(key));
}

void CDlgCorrect::OnInitDialog() {
    m_list->SetGridLines(true);
    m_list->SetCheckBoxes(true);
    m_list->SetFullRowSelect(true);
    // The columns are added only to a list that has none, so running this again does not double
    // them.
    if (m_list->GetColumnCount() == 0) {
        m_list->InsertColumn(0, text(kHeadingKeys[0]), LVCFMT_CENTER, 80);
        m_list->InsertColumn(1, text(kHeadingKeys[1]), LVCFMT_CENTER, 120);
        m_list->InsertColumn(2, text(kHeadingKeys[2]), LVCFMT_CENTER, 80);
    }
    fillRows();
    GetDlgItem(IDC_BUSY)->hide();
    for (CStateButton* b : {m_enable, m_showAllButton})
        colourToolButton(b);
    m_enable->SetCheck(0);
    m_enable->setText(QString::fromStdString(text("IDS_DlgCorrect_1")));
    m_unit->clear();
    for (const std::string& key : kUnitKeys)
        m_unit->addItem(QString::fromStdString(text(key.c_str())));
    m_unit->setCurrentIndex(0);
    for (int id : {IDC_UNIT_WORD1, IDC_UNIT_WORD2, IDC_UNIT_WORD3})
        SetDlgItemText(id, text("IDS_DlgCorrect_26"));
    showStateText(IDC_STATE, "IDS_DlgCorrect_16");
    showStateText(IDC_HOMED, "IDS_DlgCorrect_20");
    SetDlgItemText(IDC_INVERT_TEXT, text("IDS_DlgCorrect_24"));
    m_showAllButton->setText(
        QString::fromStdString(text(m_showAll ? "IDS_DlgCorrect_4" : "IDS_DlgCorrect_3")));
    m_tick = 0;
}

// ---- rows ----

void CDlgCorrect::fillRows() {
    m_list->SetRedraw(false);
    m_list->DeleteAllItems();
    const int n = m_showAll ? kAllRows : kRows;
    for (int i = 0; i < n; ++i) {
        m_list->InsertItem(i, std::to_string(i));
        m_list->SetItemText(i, 2, "0");
    }
    // The limit is needed here as well as in RebuildRows, because OnShowAll can change the row
    // count after the offset was taken. An offset equal to the count leaves an empty list.
    const int drop = static_cast<int>(std::min<unsigned>(m_offset, static_cast<unsigned>(n)));
    for (int i = 0; i < drop; ++i)
        m_list->DeleteItem(0);
    // Positions count from the first remaining row. With offset 2 and interval 500, the row
    // numbered 2 shows 0 and the row numbered 3 shows 500. The product is formed in 64 bits
    // because the interval may fill 32.
    for (int k = 0; k < m_list->GetItemCount(); ++k)
        m_list->SetItemText(k, 1, std::to_string(static_cast<long long>(k) * m_interval));
    m_list->SetRedraw(true);
    update();
}

// A text that is no number from 0 to 65535 counts as offset 0. The offset used is limited to the
// row count, but the field keeps what was typed.
void CDlgCorrect::RebuildRows() {
    const auto offset = parseInteger(GetDlgItemText(IDC_OFFSET), 0, kWordMax);
    m_offset = offset ? static_cast<unsigned>(*offset) : 0;
    const unsigned rows = m_showAll ? kAllRows : kRows;
    m_offset = std::min(m_offset, rows);
    fillRows();
}

// Switching between the short and the full list goes through fillRows, so the table values start
// again at 0.
void CDlgCorrect::OnShowAll() {
    m_showAll = !m_showAll;
    m_showAllButton->setText(
        QString::fromStdString(text(m_showAll ? "IDS_DlgCorrect_4" : "IDS_DlgCorrect_3")));
    fillRows();
}

void CDlgCorrect::OnCheckAll(bool checked) {
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetCheck(i, checked);
}

bool CDlgCorrect::ColumnEditable() const {
    return m_list->m_editable;
}

// ---- settings ----

void CDlgCorrect::putValues() {
    // Setting these texts can run onGeometryEdit just as typing does. The flag stops the offset
    // field from rebuilding the rows, which would clear the table values; the other fields do not
    // look at it.
    m_putting = true;
    SetDlgItemText(IDC_START, std::to_string(m_start));
    SetDlgItemText(IDC_END, std::to_string(m_end));
    SetDlgItemText(IDC_INTERVAL, std::to_string(m_interval));
    SetDlgItemText(IDC_NUMERATOR, std::to_string(m_numerator));
    SetDlgItemText(IDC_DENOMINATOR, std::to_string(m_denominator));
    SetDlgItemText(IDC_INVERT, std::to_string(m_invert));
    SetDlgItemText(IDC_OFFSET, std::to_string(m_offset));
    m_putting = false;
}

// Gives the field that shows a setting's register, or 0 for a register without one, such as the
// enable or table command register. Callers test for 0, so no field here may have that id.
int CDlgCorrect::fieldOf(unsigned reg) {
    for (auto [r, id] :
         {std::pair{kRegStart, int(IDC_START)}, std::pair{kRegEnd, int(IDC_END)},
          std::pair{kRegInterval, int(IDC_INTERVAL)}, std::pair{kRegNumerator, int(IDC_NUMERATOR)},
          std::pair{kRegDenominator, int(IDC_DENOMINATOR)}, std::pair{kRegInvert, int(IDC_INVERT)}})
        if (r == reg)
            return id;
    return 0;
}

// Reverses rowRegister by subtracting the first row's address, which relies on one register per
// row in unbroken order. Registers outside the rows now listed give -1.
int CDlgCorrect::tableRowOf(unsigned reg) const {
    const long row = static_cast<long>(reg) - static_cast<long>(rowRegister(0));
    return row >= 0 && row < m_list->GetItemCount() ? static_cast<int>(row) : -1;
}

// Puts the value the drive kept back into the cell or into both the member and the field, so the
// dialog does not go on showing a refused entry.
void CDlgCorrect::showHeld(unsigned reg, unsigned long held) {
    // The same bits are prepared as a signed 32-bit position and as a 16-bit word, and the
    // register decides which is used: 0xFFFFFFFE is -2 for the start position.
    const auto position = static_cast<std::int32_t>(static_cast<std::uint32_t>(held));
    const auto word = static_cast<unsigned>(held & 0xFFFF);
    if (const int row = tableRowOf(reg); row >= 0) {
        m_list->SetItemText(row, 2, std::to_string(static_cast<std::int16_t>(word)));
        return;
    }
    const int id = fieldOf(reg);
    switch (id) {
    case IDC_START:
        m_start = position;
        break;
    case IDC_END:
        m_end = position;
        break;
    case IDC_INTERVAL:
        m_interval = position;
        break;
    case IDC_NUMERATOR:
        m_numerator = word;
        break;
    case IDC_DENOMINATOR:
        m_denominator = word;
        break;
    case IDC_INVERT:
        m_invert = word;
        break;
    default:
        return;
    }
    // The drive's own value is not sent back to it.
    auto* edit = Control<QLineEdit>(id);
    // Without the blocker, setText would fire textChanged and onGeometryEdit would write the value
    // straight back.
    const QSignalBlocker quiet(edit);
    edit->setText(QString::fromStdString(id == IDC_START || id == IDC_END || id == IDC_INTERVAL
                                             ? std::to_string(position)
                                             : std::to_string(word)));
}

// Callers only look at the result and stop on false; they add no message box of their own for a
// failed write.
bool CDlgCorrect::writeWord(unsigned reg, unsigned long value) {
    return m_access.WriteRegisterRetry(reg, value, true);
}

// Every change of a setting's text, typed or put there by the dialog, goes to the drive at
// once; a text that is no number for its register writes nothing.
void CDlgCorrect::onGeometryEdit(int id) {
    const std::string t = GetDlgItemText(id);
    const auto take = [&](long long min, long long max) { return parseInteger(t, min, max); };
    switch (id) {
    case IDC_START:
    case IDC_END:
        // This runs at each change of the text, so typing 250 writes 2, then 25, then 250.
        // Negative positions travel as their 32-bit pattern: -1 goes out as 0xFFFFFFFF.
        if (const auto v = take(kInt32Min, kInt32Max)) {
            (id == IDC_START ? m_start : m_end) = static_cast<std::int32_t>(*v);
            m_access.WriteDoubleRegisterRetry(id == IDC_START ? kRegStart : kRegEnd,
                                              static_cast<std::uint32_t>(static_cast<std::int32_t>(*v)),
                                              true);
        }
        break;
    case IDC_INTERVAL:
        // While the enable button is on, a changed interval is neither stored nor written, so the
        // positions in the table stay as they are.
        if (m_enable->GetCheck())
            break;
        if (const auto v = take(kInt32Min, kInt32Max)) {
            m_interval = static_cast<std::int32_t>(*v);
            m_access.WriteDoubleRegisterRetry(kRegInterval, static_cast<std::uint32_t>(m_interval), true);
            // Only the position column is renewed here. A call of fillRows would show the same
            // positions but reset every value to 0.
            for (int k = 0; k < m_list->GetItemCount(); ++k)
                m_list->SetItemText(k, 1, std::to_string(static_cast<long long>(k) * m_interval));
        }
        break;
    case IDC_NUMERATOR:
    case IDC_DENOMINATOR:
        if (const auto v = take(0, kWordMax)) {
            (id == IDC_NUMERATOR ? m_numerator : m_denominator) = static_cast<unsigned>(*v);
            writeWord(id == IDC_NUMERATOR ? kRegNumerator : kRegDenominator, static_cast<unsigned long>(*v));
        }
        break;
    case IDC_INVERT:
        if (const auto v = take(0, kWordMax)) {
            m_invert = static_cast<unsigned>(*v);
            // The wording changes only after the write worked and only for 0 or 1; a larger number
            // is still written but leaves the wording alone.
            if (writeWord(kRegInvert, m_invert) && m_invert <= 1)
                SetDlgItemText(IDC_INVERT_TEXT, text(m_invert ? "IDS_DlgCorrect_25" : "IDS_DlgCorrect_24"));
        }
        break;
    case IDC_OFFSET:
        // The offset has no register here: it only decides which rows are listed. Rebuilding
        // clears the values, hence the check for texts set by putValues.
        if (!m_putting)
            RebuildRows();
        break;
    default:
        break;
    }
}

void CDlgCorrect::OnUnitSelected() {
    const int unit = m_unit->currentIndex();
    // A failed write leaves the unit words beside the three position fields unchanged.
    if (unit < 0 || !writeWord(kRegUnit, static_cast<unsigned long>(unit)))
        return;
    const char* word = unit == 0   ? "IDS_DlgCorrect_26"
                       : unit == 1 ? "IDS_DlgCorrect_27"
                                   : "IDS_DlgCorrect_28";
    for (int id : {IDC_UNIT_WORD1, IDC_UNIT_WORD2, IDC_UNIT_WORD3})
        SetDlgItemText(id, text(word));
}

// Loads the settings as one set. Members change only once all six reads have worked, so a failure
// cannot mix new drive values with old ones; it also leaves the timer unstarted by this call.
void CDlgCorrect::InitFromDrive() {
    unsigned long v[6] = {};
    if (!m_access.ReadDoubleRegisterRetry(kRegStart, v[0], true) ||
        !m_access.ReadDoubleRegisterRetry(kRegEnd, v[1], true) ||
        !m_access.ReadDoubleRegisterRetry(kRegInterval, v[2], true) ||
        !m_access.ReadRegisterRetry(kRegNumerator, v[3], true) ||
        !m_access.ReadRegisterRetry(kRegDenominator, v[4], true) ||
        !m_access.ReadRegisterRetry(kRegInvert, v[5], true))
        return;
    // Positions arrive as unsigned words and are narrowed to 32 bits before the sign is taken, so
    // 0xFFFFFF9C becomes -100.
    m_start = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[0]));
    m_end = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[1]));
    m_interval = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[2]));
    m_numerator = static_cast<unsigned>(v[3]);
    m_denominator = static_cast<unsigned>(v[4]);
    m_invert = static_cast<unsigned>(v[5]);
    SetDlgItemText(IDC_INVERT_TEXT, text(m_invert ? "IDS_DlgCorrect_25" : "IDS_DlgCorrect_24"));
    SetTimer(kTimerId, kTimerMs);
    // Must follow the assignments above, since it copies the members into the fields.
    putValues();
}

void CDlgCorrect::setEditsEnabled(bool enabled) {
    for (int id :
         {IDC_START, IDC_END, IDC_INTERVAL, IDC_OFFSET, IDC_NUMERATOR, IDC_DENOMINATOR, IDC_INVERT, IDC_UNIT})
        EnableDlgItem(id, enabled);
}

void CDlgCorrect::OnEnableToggle() {
    // The click has already changed the button, so GetCheck gives the state being asked for, not
    // the one the drive is in.
    if (m_enable->GetCheck()) {
        if (!writeWord(kRegEnable, 1))
            return;
        m_enable->setText(QString::fromStdString(text("IDS_DlgCorrect_2")));
        // The settings are locked only after the drive has taken the enable command.
        setEditsEnabled(false);
        return;
    }
    if (platform::messageBox(text("IDS_DlgCorrect_5"), text("IDS_RegisterAccess_3"),
                             platform::MsgButtons::YesNo, platform::MsgIcon::Warning,
                             this) != platform::MsgAnswer::Yes) {
        // When the question is not answered with yes, the button is set back to on, since the
        // drive has not been told anything.
        m_enable->SetCheck(1);
        return;
    }
    if (!writeWord(kRegEnable, 0))
        return;
    m_enable->setText(QString::fromStdString(text("IDS_DlgCorrect_1")));
    m_list->m_editable = true;
    setEditsEnabled(true);
}

// Answers from the button and does not ask the drive. The table commands and the timer's state
// display depend on it.
bool CDlgCorrect::enabledToggle() const {
    return m_enable->GetCheck() != 0;
}

void CDlgCorrect::box(const std::string& message, int icon, const std::string& caption) {
    platform::messageBox(message, caption.empty() ? text(kCaption) : caption, platform::MsgButtons::Ok,
                         static_cast<platform::MsgIcon>(icon), this);
}

// ---- the table on the drive ----

void CDlgCorrect::OnReadTable() {
    if (!m_sys.m_bOnline) {
        box(text("IDS_MtDlg_46"), static_cast<int>(platform::MsgIcon::Information));
        return;
    }
    bool any = false;
    for (int j = 0; j < m_list->GetItemCount(); ++j) {
        if (!m_list->GetCheck(j))
            continue;
        unsigned long v = 0;
        bool ok = false;
        // Leaves at the first success, so the ten calls are spent only on a row that keeps
        // failing. The reads pass false, and the box below reports the failure once for the row.
        for (int call = 0; call < kReadCalls && !ok; ++call)
            ok = m_access.ReadRegisterRetry(rowRegister(j), v, false);
        if (!ok) {
            GetDlgItem(IDC_BUSY)->hide();
            box(text("IDS_DlgCorrect_6"), static_cast<int>(platform::MsgIcon::Warning));
            update();
            return;
        }
        // The register's 16 bits are taken as signed: 0xFFFE is shown as -2.
        m_list->SetItemText(j, 2, std::to_string(static_cast<std::int16_t>(v)));
        if (!any) {
            SetDlgItemText(IDC_BUSY, text("IDS_DlgCorrect_7"));
            GetDlgItem(IDC_BUSY)->show();
        }
        any = true;
    }
    GetDlgItem(IDC_BUSY)->hide();
    if (any) {
        box(text("IDS_DlgCorrect_8"), static_cast<int>(platform::MsgIcon::Information));
        // The curve is painted from the cells, so a repaint is what brings the new values into it.
        update();
    } else {
        box(text("IDS_DlgCorrect_9"), static_cast<int>(platform::MsgIcon::Warning));
    }
}

// Converts the cells of the given rows, with values[i] belonging to rows[i]. The first bad cell is
// scrolled into view and named in a message; values is then incomplete and must not be used.
bool CDlgCorrect::takeCells(const std::vector<int>& rows, std::vector<std::int16_t>& values) {
    values.clear();
    for (int j : rows) {
        const auto v = parseInteger(m_list->GetItemText(j, 2), kCellMin, kCellMax);
        if (!v) {
            m_list->EnsureVisible(j);
            box(FormatLangString("IDS_ToolWindow_1",
                                 text("IDS_DlgCorrect_35") + " " + m_list->GetItemText(j, 0),
                                 std::to_string(kCellMin), std::to_string(kCellMax)),
                static_cast<int>(platform::MsgIcon::Warning));
            return false;
        }
        values.push_back(static_cast<std::int16_t>(*v));
    }
    return true;
}

void CDlgCorrect::OnWriteTable() {
    // The table is not changed while correction is switched on. This is tested before the link, so
    // the user is told about it even when offline.
    if (enabledToggle()) {
        box(text("IDS_DlgCorrect_10"), static_cast<int>(platform::MsgIcon::Warning));
        return;
    }
    if (!m_sys.m_bOnline) {
        box(text("IDS_MtDlg_46"), static_cast<int>(platform::MsgIcon::Information));
        return;
    }
    std::vector<int> rows;
    for (int j = 0; j < m_list->GetItemCount(); ++j)
        if (m_list->GetCheck(j))
            rows.push_back(j);
    if (rows.empty()) {
        box(text("IDS_MtDlg_50"), static_cast<int>(platform::MsgIcon::Warning));
        return;
    }
    std::vector<std::int16_t> values;
    // All cells are checked before the first register is written, so a bad value in a late row
    // cannot leave the drive with half a table.
    if (!takeCells(rows, values))
        return;
    QWidget* busy = GetDlgItem(IDC_BUSY);
    SetDlgItemText(IDC_BUSY, text("IDS_DlgCorrect_11"));
    busy->show();
    // The first failed row ends the write with its one message: the drive is not told the table
    // is complete and no success is claimed.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Going through 16 unsigned bits keeps the sign from spreading into the wider type: -5 is
        // sent as 65531 (0xFFFB).
        if (!writeWord(rowRegister(rows[i]), static_cast<std::uint16_t>(values[i]))) {
            busy->hide();
            update();
            return;
        }
    }
    busy->hide();
    // The command goes out last, when all chosen rows are in the drive. Success is reported only
    // if the command itself is taken too.
    if (writeWord(kRegTableCommand, kTableWritten))
        box(text("IDS_MtDlg_56"), static_cast<int>(platform::MsgIcon::Information));
    update();
}

void CDlgCorrect::OnResetTable() {
    if (enabledToggle()) {
        box(text("IDS_DlgCorrect_10"), static_cast<int>(platform::MsgIcon::Warning));
        return;
    }
    // Checking the rows comes before the link test, so they end up checked even when offline. The
    // loop below does not look at the checks: it zeroes all listed rows.
    OnCheckAll(true);
    if (!m_sys.m_bOnline) {
        box(text("IDS_MtDlg_46"), static_cast<int>(platform::MsgIcon::Information));
        return;
    }
    QWidget* busy = GetDlgItem(IDC_BUSY);
    SetDlgItemText(IDC_BUSY, text("IDS_DlgCorrect_12"));
    busy->show();
    for (int j = 0; j < m_list->GetItemCount(); ++j) {
        if (!writeWord(rowRegister(j), 0)) {
            busy->hide();
            update();
            return;
        }
        // A cell turns to 0 only after its register did, so after a failure the rows further down
        // still show their earlier values.
        m_list->SetItemText(j, 2, "0");
    }
    busy->hide();
    if (writeWord(kRegTableCommand, kTableReset))
        box(text("IDS_DlgCorrect_13"), static_cast<int>(platform::MsgIcon::Information));
    update();
}

// ---- trial run ----

void CDlgCorrect::OnOpenTryRun() {
    CMainFrame* frame = MainFrame();
    if (!frame)
        return;
    // Only one trial run window may exist; if the frame already holds one, the user is told and no
    // second is opened.
    if (frame->m_pJogDlg) {
        platform::messageBox(text("IDS_DlgCorrect_14"), text("IDS_RegisterAccess_3"),
                             platform::MsgButtons::Ok, platform::MsgIcon::Warning, this);
        return;
    }
    frame->OnTryRun();
}

// ---- the timer ----

void CDlgCorrect::OnTimer(int id) {
    if (id != kTimerId)
        return;
    // Losing the link stops the timer altogether. A later InitFromDrive starts it again.
    if (!m_sys.m_bOnline) {
        KillTimer(kTimerId);
        return;
    }
    const bool multi = m_sys.m_bMultiAxis;
    // The axis offset is added only to the multi-axis addresses of position and speed; the current
    // is read from the same register on both kinds of drive.
    const unsigned axis = static_cast<unsigned>(m_sys.m_nAxisOffset.load());
    unsigned long v = 0;
    // A failed position, speed or current read ends this tick: later labels keep their old text
    // and the tick is not counted below.
    if (!m_access.ReadDoubleRegisterRetry(multi ? 0x8C0F + axis : 0x180F, v, false))
        return;
    SetDlgItemText(IDC_POSITION, std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))));
    if (!m_access.ReadRegisterRetry(multi ? 0x8C01 + axis : 0x1801, v, false))
        return;
    SetDlgItemText(IDC_SPEED, std::to_string(static_cast<std::int16_t>(v)));
    if (!m_access.ReadRegisterRetry(0x1805, v, false))
        return;
    char current[32];
    // The register counts hundredths, so 1234 is shown as 12.34.
    std::snprintf(current, sizeof current, "%.2f", static_cast<double>(v) / 100.0);
    SetDlgItemText(IDC_CURRENT, current);
    if (m_access.ReadRegisterRetry(kRegState, v, false)) {
        // With the button off, both labels go to their resting texts whatever the drive reports.
        // With it on, a state value not listed here leaves them unchanged.
        if (!enabledToggle()) {
            showStateText(IDC_STATE, "IDS_DlgCorrect_16");
            showStateText(IDC_HOMED, "IDS_DlgCorrect_20");
        } else if (v == 3) {
            showStateText(IDC_STATE, "IDS_DlgCorrect_15");
        } else if (v == 0) {
            showStateText(IDC_STATE, "IDS_DlgCorrect_16");
        } else if (v == 0xFFFF) {
            showStateText(IDC_STATE, "IDS_DlgCorrect_17");
        } else if (v == 2) {
            showStateText(IDC_STATE, "IDS_DlgCorrect_18");
            // While the button is on, only state 2 changes the homed label, which then keeps this
            // text through the other states until the button is off.
            showStateText(IDC_HOMED, "IDS_DlgCorrect_19");
        }
    }
    // Runs on each fifth counted tick. A failed state read still counts, unlike a failure of the
    // three reads before it.
    if (++m_tick % 5 == 0)
        m_sys.EnsureParamWriteAccessQuiet();
}

// The dialog is only hidden, so the table and settings stay in memory; stopping the timer keeps it
// from polling the drive unseen.
void CDlgCorrect::OnClose() {
    KillTimer(kTimerId);
    hide();
}

// ---- table files ----

bool CDlgCorrect::SaveTable(const std::string& path) {
    std::string content;
    for (int j = 0; j < m_list->GetItemCount(); ++j)
        content += "1   " + std::to_string(j + 1) + "       " + m_list->GetItemText(j, 2) + "\r\n";
    return platform::writeFileAtomic(path, content);
}

namespace {

// The values of a table file for a list of rows: lines before the first "1   1" are a header,
// the table ends at a blank line, a line not starting with '1' (a footer) or the last row. A row
// is "1", its position counted from 1 and its value, blank-separated; the last row may lack its
// line end. Nothing is returned and badLine names the line when a row is not that (a file cut
// inside a row lacks fields) or a line is longer than the old reader's buffer.
std::vector<std::string> tableValues(const std::string& text, int rows, int& badLine) {
    std::vector<std::string> values;
    const std::vector<std::string> lines = platform::splitLines(text);
    bool inTable = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const int number = static_cast<int>(i) + 1;
        // Set before any test, so each early return already names the current line. It is put back
        // to 0 only when the whole table has been accepted.
        badLine = number;
        // Applies to header lines too, as it comes before the search for the table.
        if (line.size() > kMaxLineChars)
            return {};
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!inTable) {
            // Only the beginning is compared, so "1   10" also counts as the start; the position
            // check below then rejects it, since 10 is not 1.
            if (line.rfind("1   1", 0) != 0 || rows == 0)
                continue;
            inTable = true;
        }
        // Rows beyond the length of the list are left unread without an error, and a shorter table
        // is accepted as it is.
        if (line.empty() || line[0] != '1' || static_cast<int>(values.size()) >= rows)
            break;
        std::istringstream fields(line);
        std::string one, position, value, extra;
        // The fields are extracted first, since the later tests use them. A fourth field makes the
        // row bad, and the position is compared as text, so 01 does not pass for 1.
        if (!(fields >> one >> position >> value) || (fields >> extra) || one != "1" ||
            position != std::to_string(values.size() + 1) || !parseInteger(value, kCellMin, kCellMax))
            return {};
        values.push_back(value);
    }
    badLine = 0;
    return values;
}

} // namespace

// The file is read and checked completely before the first cell changes, so a damaged file leaves
// the table as it was. Nothing is sent to the drive.
bool CDlgCorrect::LoadTable(const std::string& path) {
    std::string utf8;
    if (!platform::readTextFile(path, utf8)) {
        ReportUnreadableFile(path, this);
        return false;
    }
    int badLine = 0;
    const std::vector<std::string> values = tableValues(utf8, m_list->GetItemCount(), badLine);
    if (badLine) {
        ReportDamagedFile(path, badLine, this);
        return false;
    }
    // Values go to rows by place in the list, whatever offset applied when the file was saved.
    // Loaded rows are checked, ready for OnWriteTable, while rows past the file's end keep their
    // value and check.
    for (size_t row = 0; row < values.size(); ++row) {
        m_list->SetItemText(static_cast<int>(row), 2, values[row]);
        m_list->SetCheck(static_cast<int>(row), true);
    }
    update();
    return true;
}

void CDlgCorrect::OnSaveFile() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // The model is the database file's name up to its first underscore ("KX590B_Params.mdb").
    const std::string model =
        m_sys.m_strDbFile.substr(0, std::min(m_sys.m_strDbFile.find('_'), std::size_t{8}));
    platform::FileDialogRequest request;
    request.fileName = std::string(name) + "[" + model + "]";
    request.defaultExt = text("IDS_ParaView_68");
    request.filter = text("IDS_ParaView_69");
    request.folder = m_sys.m_strRecipePath;
    request.owner = this;
    const std::string path = platform::userInterface().saveFile(request);
    if (path.empty())
        return;
    if (!SaveTable(path)) {
        platform::messageBox(FileWriteErrorText(path, errno), text("IDS_DlgCorrect_23"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Error, this);
        return;
    }
    // The folder is remembered only after a successful save, and becomes the starting folder of
    // the next open or save dialog.
    m_sys.m_strRecipePath = std::filesystem::path(path).parent_path().string();
    m_sys.WriteLog(text("IDS_ParaView_71") + path);
    platform::messageBox(text("IDS_DlgCorrect_22"), text("IDS_DlgCorrect_23"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Information, this);
}

void CDlgCorrect::OnOpenFile() {
    platform::FileDialogRequest request;
    request.defaultExt = text("IDS_ParaView_63");
    request.filter = text("IDS_ParaView_64");
    request.folder = m_sys.m_strRecipePath;
    request.owner = this;
    const std::string path = platform::userInterface().openFile(request);
    if (path.empty())
        return;
    // Remembered as soon as a file is chosen, so the next dialog opens in the same folder even if
    // this file turns out to be damaged.
    m_sys.m_strRecipePath = std::filesystem::path(path).parent_path().string();
    LoadTable(path);
}

// ---- the curve ----

std::vector<int> CDlgCorrect::PlotData() const {
    std::vector<int> data(kPlotPoints, 0);
    const int n = std::min(kPlotPoints, m_list->GetItemCount());
    for (int i = 0; i < n; ++i) {
        const auto v = parseInteger(m_list->GetItemText(i, 2), kInt32Min, kInt32Max);
        data[static_cast<std::size_t>(i)] = v ? static_cast<int>(*v) : 0;
    }
    return data;
}

// Computed afresh from the cells at each call, so painting and the mouse readout work from the
// same geometry without a stored copy that could grow old.
CurveGeometry CDlgCorrect::Curve() const {
    const QRect r = m_curveBox->geometry();
    // The right and bottom edges are left + width and top + height, because QRect::right() and
    // bottom() are one less. The box's geometry is in dialog coordinates, as are the painter and
    // the mouse position.
    return computeCurve({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, PlotData());
}

void CDlgCorrect::paintEvent(QPaintEvent*) {
    paintToolBackground(this);
    QPainter painter(this);
    const CurveGeometry g = Curve();
    // A plot area without width or height leaves just the background.
    if (g.plot.width() <= 0 || g.plot.height() <= 0)
        return;
    painter.fillRect(QRect(g.plot.left, g.plot.top, g.plot.width(), g.plot.height()), kPlotGrey);
    // The grey area is painted even when there is no curve to draw; the axes, ticks and line need
    // a drawable geometry.
    if (!g.drawable)
        return;
    painter.setPen(QPen(Qt::blue, 2));
    painter.drawLine(g.inner.left, g.inner.top, g.inner.left, g.inner.bottom);
    painter.drawLine(g.inner.left, g.inner.bottom, g.inner.right, g.inner.bottom);
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < g.xTicks.size(); ++i) {
        painter.drawLine(g.xTicks[i], g.inner.bottom, g.xTicks[i], g.inner.bottom + 5);
        // X labels go by tens of the tick's index: the tick at index 3 is labelled 30.
        painter.drawText(g.xTicks[i] - 10, g.inner.bottom + 18, QString::number(static_cast<int>(i) * 10));
    }
    for (const CurveTick& t : g.yTicks) {
        painter.drawLine(g.inner.left - 5, t.y, g.inner.left, t.y);
        painter.drawText(g.inner.left - 30, t.y - 8 + 10, QString::number(t.value));
    }
    // A line needs at least two points; with fewer, just the axes and ticks appear.
    if (g.points.size() > 1) {
        QPolygon line;
        for (auto [x, y] : g.points)
            line << QPoint(x, y);
        painter.setPen(QPen(Qt::red, 1));
        painter.drawPolyline(line);
    }
}

// Shows the curve's value beside the pointer. valueAt gives nothing where there is no value to
// read, and the label is then hidden so that an old number does not linger.
void CDlgCorrect::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const auto value = Curve().valueAt(p.x(), p.y());
    if (!value) {
        m_readout->hide();
        return;
    }
    m_readout->setText(QString::fromStdString(FormatLangString("IDS_DlgCorrect_21", *value)));
    // The label stands to the right of and above the pointer, and is raised so that sibling
    // controls such as the curve box do not cover it.
    m_readout->move(p.x() + 10, p.y() - 20);
    m_readout->show();
    m_readout->raise();
}
