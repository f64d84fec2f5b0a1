#include "CDlgSearch.h"

#include "CMyListCtrl.h"
#include "CSysParam.h"
#include "CVeltraneApp.h"
#include "DriveRefusal.h"
#include "LangText.h"
#include "ParamListIO.h"
#include "ParamValueText.h"
#include "TranslateWindow.h"

#include "platform/UserInterface.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <utility>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

constexpr int kWidth = 560;
constexpr int kHeight = 300;
constexpr int kColumnCode = 0;
constexpr int kColumnName = 1;

const QColor kBackground(203, 216, 240);

// The headings "编号", "名称" and "值" are the language's texts of the commissioning lists' code,
// name and value columns.
constexpr std::pair<int, const char*> kHeadingKeys[] = {
    {kColumnCode, "IDS_DebW_9"}, {kColumnName, "IDS_DebW_10"}, {CDlgSearch::kValueColumn, "IDS_DebW_11"}};
constexpr int kHeadingWidths[] = {90, 190, 110};

void box(const char* textKey, const char* captionKey, MsgIcon icon, void* owner) {
    platform::messageBox(LoadLangString(textKey), LoadLangString(captionKey), MsgButtons::Ok, icon, owner);
}

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The 32-bit pattern of a register value as the record holds it: a signed 16-bit value
// sign-extended, an unsigned one as it is.
int patternAsRecord(const CDBPARAMETER& record, unsigned long raw) {
    if (record.Width == 32)
        return static_cast<int>(static_cast<std::uint32_t>(raw & 0xFFFFFFFFUL));
    return record.Sign ? static_cast<std::int16_t>(raw & 0xFFFF) : static_cast<int>(raw & 0xFFFF);
}

// The value a register holds, as the record counts it.
long long valueAsRecord(const CDBPARAMETER& record, unsigned long raw) {
    return patternValue(record, patternAsRecord(record, raw));
}

long long optionAsRecord(const CDBPARAMETER& record, int value) {
    return record.Sign ? value : valueAsRecord(record, static_cast<std::uint32_t>(value));
}

} // namespace

CDlgSearch::CDlgSearch() : m_sys(theApp().m_SysParam) {
    setWindowTitle(QString::fromUtf8("功能码搜索"));
    createControls();
}

CDlgSearch::~CDlgSearch() = default;

void CDlgSearch::Create(QWidget* owner) {
    if (owner)
        setParent(owner, Qt::Dialog);
    setModal(false);
    TranslateDialog(this, IDD);
}

void CDlgSearch::Retranslate() {
    TranslateDialog(this, IDD);
    for (const auto& [column, key] : kHeadingKeys)
        m_List->SetColumnHeading(column, LoadLangString(key));
}

void CDlgSearch::createControls() {
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);

    auto* searchGroup = AddControl(IDC_SEARCH_GROUP, new QGroupBox(QString::fromUtf8("搜索"), this));
    searchGroup->setGeometry(10, 6, 420, 56);
    auto* text = AddControl(IDC_SEARCH_TEXT, new QLineEdit(this));
    text->setGeometry(22, 28, 300, 24);
    auto* search = AddControl(IDC_SEARCH, new QPushButton(QString::fromUtf8("搜索"), this));
    search->setGeometry(332, 27, 88, 26);
    m_List = AddControl(IDC_LIST, new CMyListCtrl(this));
    m_List->setGeometry(10, 70, 420, 220);
    auto* actionGroup = AddControl(IDC_ACTION_GROUP, new QGroupBox(QString::fromUtf8("操作"), this));
    actionGroup->setGeometry(440, 6, 110, 284);
    auto* read = AddControl(IDC_READ, new QPushButton(QString::fromUtf8("读取"), this));
    read->setGeometry(452, 36, 86, 28);
    auto* write = AddControl(IDC_WRITE, new QPushButton(QString::fromUtf8("写入"), this));
    write->setGeometry(452, 80, 86, 28);
    for (QPushButton* button : {search, read, write})
        button->setAutoDefault(false);
    connect(search, &QPushButton::clicked, this, [this] { runCommand(&CDlgSearch::OnSearch); });
    connect(read, &QPushButton::clicked, this, [this] { runCommand(&CDlgSearch::OnRead); });
    connect(write, &QPushButton::clicked, this, [this] { runCommand(&CDlgSearch::OnWrite); });
    // Enter is handled where it is pressed: see eventFilter.
    for (QWidget* control : std::initializer_list<QWidget*>{text, search, read, write, m_List})
        control->installEventFilter(this);
}

void CDlgSearch::runCommand(void (CDlgSearch::*command)()) {
    // A value still open in the list's editor is taken first: the command works on what the
    // list shows, and a refused value stops it.
    if (m_List->CommitOpenEditor())
        (this->*command)();
}

bool CDlgSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
        return Window::eventFilter(watched, event);
    // Enter searches from the search box and presses a button that has the focus. In the list
    // (and its drop-down, whose Enter reaches the list) it only ends an open editor: a search
    // there would list the rows anew and drop every tick and typed value.
    if (watched == GetDlgItem(IDC_SEARCH_TEXT))
        runCommand(&CDlgSearch::OnSearch);
    else if (auto* button = qobject_cast<QPushButton*>(watched))
        button->click();
    else
        m_List->CommitOpenEditor();
    return true;
}

void CDlgSearch::keyPressEvent(QKeyEvent* event) {
    // What reaches the window itself comes from no control of its own: Enter does nothing there,
    // and Escape does not close the window.
    if (!isEnter(event) && event->key() != Qt::Key_Escape)
        Window::keyPressEvent(event);
}

// ---- rows ----

std::vector<CDBPARAMETER> CDlgSearch::listedRecords() const {
    if (m_bWholeTable)
        return m_sys.m_ParamList;
    std::vector<CDBPARAMETER> matches;
    for (const CDBPARAMETER& record : m_sys.m_ParamList)
        if (record.Name.find(m_strSearch) != std::string::npos)
            matches.push_back(record);
    return matches;
}

void CDlgSearch::showRows(const std::vector<CDBPARAMETER>& records) {
    // Edits are checked against the database in use now, not the one of the window's start.
    m_List->SetParams(m_sys.m_ParamList);
    m_List->DeleteAllItems();
    m_List->SetRedraw(false);
    for (const CDBPARAMETER& record : records) {
        const int row = m_List->InsertItem(m_List->GetItemCount(), record.NUM);
        m_List->SetItemText(row, kColumnName, record.Name);
        m_List->SetItemText(row, kValueColumn,
                            ValueText(record, static_cast<std::uint32_t>(record.CurValue)));
    }
    m_Params = records;
    m_List->SetRedraw(true);
}

void CDlgSearch::FillAllParameters() {
    while (m_List->GetColumnCount() > 0)
        m_List->DeleteColumn(0);
    m_List->DeleteAllItems();
    m_List->m_nEditCol = kValueColumn;
    m_List->SetGridLines(true);
    m_List->SetCheckBoxes(true);
    m_List->SetFullRowSelect(true);
    for (const auto& [column, key] : kHeadingKeys)
        m_List->InsertColumn(column, LoadLangString(key), LVCFMT_CENTER, kHeadingWidths[column]);
    m_bWholeTable = true;
    showRows(listedRecords());
}

void CDlgSearch::OnSearch() {
    m_strSearch = GetDlgItemText(IDC_SEARCH_TEXT);
    m_bWholeTable = false;
    showRows(listedRecords());
}

void CDlgSearch::SyncRecords() {
    if (m_List->GetColumnCount() == 0)
        return; // nothing listed yet: the first fill takes the database in use
    std::vector<CDBPARAMETER> now = listedRecords();
    if (!param_list::sameRecords(now, m_Params))
        showRows(now);
}

// ---- reading and writing ----

std::string CDlgSearch::ValueText(const CDBPARAMETER& record, unsigned long raw) {
    const long long value = valueAsRecord(record, raw);
    if (record.Input == 1)
        for (const CSelectVal& option : record.Options)
            if (optionAsRecord(record, option.VALUE) == value)
                return option.DESCRIPTION;
    return formatValue(record, patternAsRecord(record, raw));
}

// Runs step on each ticked row in order; a step that fails ends the run. The rows done, or -1.
template <class Step> int CDlgSearch::eachTickedRow(Step step) {
    int done = 0;
    for (int row = 0; row < m_List->GetItemCount() && size_t(row) < m_Params.size(); ++row) {
        if (!m_List->GetCheck(row))
            continue;
        if (!step(row, m_Params[size_t(row)]))
            return -1;
        ++done;
    }
    return done;
}

void CDlgSearch::ReadListedParameters() {
    SyncRecords();
    if (!m_sys.m_bOnline) {
        box("IDS_MtDlg_36", "IDS_MtDlg_37", MsgIcon::Information, this);
        return;
    }
    if (m_sys.RefuseForeignDatabase(this))
        return;
    const int read = eachTickedRow([this](int row, CDBPARAMETER& record) {
        const auto reg = static_cast<unsigned>(record.Address);
        unsigned long raw = 0;
        LinkResult result;
        if (record.Width == 16)
            result = m_sys.readRegister(reg, raw, kAttempts);
        else if (record.Width == 32)
            result = m_sys.readDoubleRegister(reg, raw, kAttempts);
        if (!result)
            return false;
        record.CurValue = patternAsRecord(record, raw);
        m_List->SetItemText(row, kValueColumn, ValueText(record, raw));
        return true;
    });
    if (read < 0)
        box("IDS_MtDlg_40", "IDS_MtDlg_41", MsgIcon::None, this);
    else if (read > 0)
        box("IDS_MtDlg_44", "IDS_MtDlg_45", MsgIcon::Information, this);
    else
        box("IDS_MtDlg_42", "IDS_MtDlg_43", MsgIcon::None, this);
}

void CDlgSearch::WriteListedParameters() {
    SyncRecords();
    if (!m_sys.m_bOnline) {
        box("IDS_MtDlg_46", "IDS_MtDlg_47", MsgIcon::Information, this);
        return;
    }
    if (m_sys.RefuseForeignDatabase(this))
        return;
    std::string refused; // the line of a value its register cannot hold
    const int written = eachTickedRow([this, &refused](int row, CDBPARAMETER& record) {
        const std::string shown = m_List->GetItemText(row, kValueColumn);
        const std::optional<long long> value = parseValueText(record, shown);
        // A text that stands for no value, or a value the register cannot hold, is never sent;
        // the run ends as on a failed write.
        if (!value)
            return false;
        if (!valueFitsRegister(record, *value)) {
            refused = valueDoesNotFitText(record, shown);
            m_sys.WriteLog(refused);
            return false;
        }
        const auto reg = static_cast<unsigned>(record.Address);
        const auto pattern = static_cast<unsigned long>(static_cast<std::uint32_t>(registerPattern(*value)));
        LinkResult result;
        if (record.Width == 16)
            result = m_sys.writeRegister(reg, pattern & 0xFFFF, kAttempts);
        else if (record.Width == 32)
            result = m_sys.writeDoubleRegister(reg, pattern, kAttempts);
        if (!result && isDriveRefusal(result.error)) {
            // The row shows what the drive holds instead of the refused value.
            unsigned long raw = 0;
            const LinkResult back = record.Width == 32 ? m_sys.readDoubleRegister(reg, raw, kAttempts)
                                                       : m_sys.readRegister(reg, raw, kAttempts);
            std::string held;
            if (back) {
                record.CurValue = patternAsRecord(record, raw);
                held = ValueText(record, raw);
                m_List->SetItemText(row, kValueColumn, held);
            }
            refused = refusedValueText(record.NUM + " (" + record.Name + ")", shown, result.error, held);
            m_sys.WriteLog(refused);
        }
        if (!result)
            return false;
        record.CurValue = registerPattern(*value);
        return true;
    });
    if (written < 0 && !refused.empty())
        platform::messageBox(refused, LoadLangString("IDS_MtDlg_49"), MsgButtons::Ok, MsgIcon::None, this);
    else if (written < 0)
        box("IDS_MtDlg_48", "IDS_MtDlg_49", MsgIcon::None, this);
    else if (written > 0)
        platform::messageBox(LoadLangString("IDS_MtDlg_56"), LoadLangString("IDS_MtDlg_56"), MsgButtons::Ok,
                             MsgIcon::Information, this);
    else
        box("IDS_MtDlg_50", "IDS_MtDlg_51", MsgIcon::None, this);
}
