/*
 * Fills parameter lists from the database and runs the read, write, load and save commands over
 * them. Each list lives in a Section with its codes, columns and records, and row n of the list
 * belongs to record n. The commands and showEvent therefore start with SyncRecords, which restores
 * that pairing after a database change. Reads and files go through the sections in the order they
 * were added, writes in the order given by m_writeOrder.
 */
#include "DebParamPage.h"

#include "CMyListCtrl.h"
#include "CSysParam.h"
#include "ParamListIO.h"
#include "ParamRecipeFile.h"

#include <QPushButton>

namespace {
using param_list::Box;
using Icon = platform::MsgIcon;
constexpr const char* kNotice = "IDS_RegisterAccess_3";

const param_list::ReadBoxes kReadBoxes{{"IDS_MtDlg_36", "IDS_MtDlg_37", Icon::Information},
                                       {"IDS_MtDlg_40", "IDS_MtDlg_41", Icon::None}};
const param_list::WriteBoxes kWriteBoxes{{"IDS_MtDlg_46", "IDS_MtDlg_47", Icon::Information},
                                         {"IDS_MtDlg_48", "IDS_MtDlg_49", Icon::None},
                                         {"IDS_DebW_6", kNotice, Icon::Warning}};
const param_list::SoftResetBoxes kSoftResetBoxes{{"IDS_DebW_4", kNotice, Icon::Question},
                                                 {"IDS_DebW_5", kNotice, Icon::Information}};
const Box kReadDone{"IDS_DebW_1", kNotice, Icon::Information};
const Box kWriteDone{"IDS_DebW_2", kNotice, Icon::Information};
const Box kNothingChosen{"IDS_DebW_3", kNotice, Icon::Warning};
} // namespace

DebParamPage::DebParamPage(int templateId, CSysParam& sys, QWidget* host)
    : ToolPage(templateId, host), m_sys(sys) {}

const std::vector<const char*>& DebParamPage::motorCodes() {
    static const std::vector<const char*> codes = {
        "F0000", "F0001", "F0002", "F0010", "F0011", "F0012", "F0013", "F0014", "F0015", "F0016",
        "F0017", "F0018", "F0019", "F0020", "F0021", "F0022", "F0024", "F0027", "F0029"};
    return codes;
}

// The order of these calls fixes the index that List, Records and m_writeOrder use. The section
// copies the code pointers but not their text, so the strings must outlive the page, as literals
// do. The page is the list's Qt parent, and the section only points to it.
void DebParamPage::addList(int id, const std::vector<const char*>& codes,
                           const std::vector<param_list::Column>& columns, bool withLimits, QRect rect) {
    Section section;
    section.list = AddControl(id, new CMyListCtrl(this));
    section.list->setGeometry(rect);
    section.records = param_list::collect(m_sys, codes);
    section.columns = columns;
    section.codes = codes;
    section.withLimits = withLimits;
    fillSection(section);
    m_sections.push_back(std::move(section));
}

// Rebuilds the rows from the records, then names the value column as the one to edit.
void DebParamPage::fillSection(Section& section) {
    param_list::fill(*section.list, section.columns, section.records, section.withLimits);
    section.list->m_nEditCol = param_list::kValueColumn;
}

// A list is refilled only when recollect reports a change; otherwise its rows stay as they are,
// with the user's ticks and typed values.
void DebParamPage::SyncRecords() {
    for (Section& section : m_sections)
        if (param_list::recollect(m_sys, section.codes, section.records))
            fillSection(section);
}

void DebParamPage::showEvent(QShowEvent* event) {
    SyncRecords();
    ToolPage::showEvent(event);
}

void DebParamPage::Retranslate() {
    ToolPage::Retranslate();
    for (Section& section : m_sections)
        param_list::setHeadings(*section.list, section.columns);
}

// The rectangles must come in the order read, write, load, save, because they are matched to the
// buttons by position.
void DebParamPage::addButtons(const QRect (&rects)[4]) {
    const struct {
        int id;
        const char* text;
        void (DebParamPage::*handler)();
    } buttons[] = {{IDC_READ, "参数读取", &DebParamPage::OnRead},
                   {IDC_WRITE, "参数写入", &DebParamPage::OnWrite},
                   {IDC_LOAD, "从文件加载", &DebParamPage::OnLoadFromFile},
                   {IDC_SAVE, "参数保存", &DebParamPage::OnSaveToFile}};
    for (int i = 0; i < 4; ++i) {
        auto* button = AddControl(buttons[i].id, new QPushButton(QString::fromUtf8(buttons[i].text), this));
        // The lambda below copies the handler pointer, since the local table is gone by the time a
        // button is clicked.
        button->setGeometry(rects[i]);
        // A value still open in a list's editor is taken first; a refused one stops the command.
        connect(button, &QPushButton::clicked, this, [this, handler = buttons[i].handler] {
            if (commitListEditors(this))
                (this->*handler)();
        });
    }
}

void DebParamPage::OnRead() {
    SyncRecords();
    // Each list is a pass of its own: it checks the link itself, and one that stops does not
    // stop the next. Only the last pass reports success.
    // A database of another model ends the read at its one box.
    param_list::PassEnd end = param_list::PassEnd::Done;
    for (Section& section : m_sections) {
        // Each pass overwrites the previous result, so the check after the loop sees the last list
        // only.
        end = param_list::readPass(m_sys, *section.list, section.records, kReadBoxes, window());
        if (end == param_list::PassEnd::Foreign)
            return;
    }
    if (end == param_list::PassEnd::Done)
        param_list::show(kReadDone, window());
}

// A list whose index is not in m_writeOrder is not written, and an index without a section makes
// at() throw. With the order {1, 0} the second list goes first; if it writes 3 rows and the first
// list 2, the total is 5.
void DebParamPage::OnWrite() {
    SyncRecords();
    // Success and the soft-reset offer only when no pass stopped and a row was written.
    bool stopped = false;
    int written = 0;
    for (int index : m_writeOrder) {
        Section& section = m_sections.at(static_cast<size_t>(index));
        const param_list::WriteResult result =
            param_list::writePass(m_sys, *section.list, section.records, kWriteBoxes, window());
        if (result.end == param_list::PassEnd::Foreign)
            return;
        // Once set, the flag stays set, yet the remaining lists still get their pass. Only a
        // Foreign result leaves at once.
        stopped = stopped || result.end != param_list::PassEnd::Done;
        written += result.written;
    }
    // Nothing more is shown after a stopped pass, even if other rows were written, and no soft
    // reset is offered.
    if (stopped)
        return;
    if (written == 0) {
        param_list::show(kNothingChosen, window());
        return;
    }
    param_list::show(kWriteDone, window());
    param_list::offerSoftReset(m_sys, kSoftResetBoxes, window());
}

// Saves every row, ticked or not, with the text the list shows. Values edited but not yet written
// to the drive are therefore included.
void DebParamPage::OnSaveToFile() {
    SyncRecords();
    std::vector<recipe_file::Row> rows;
    for (const Section& section : m_sections)
        for (int row = 0; row < section.list->GetItemCount(); ++row)
            rows.emplace_back(section.list->GetItemText(row, 0),
                              section.list->GetItemText(row, param_list::kValueColumn));
    recipe_file::save(m_sys, rows, window());
}

void DebParamPage::OnLoadFromFile() {
    SyncRecords();
    // Gives the record of the first row with this code, or null if no list has it. The pointer
    // leads into a section's records, so it must not be kept past the next SyncRecords, which may
    // replace them.
    const auto recordOf = [this](const std::string& code) -> const CDBPARAMETER* {
        for (const Section& section : m_sections)
            for (int row = 0; row < section.list->GetItemCount(); ++row)
                if (section.list->GetItemText(row, 0) == code &&
                    static_cast<size_t>(row) < section.records.size())
                    return &section.records[row];
        return nullptr;
    };
    recipe_file::Recipe recipe;
    // A failed load leaves before any row has been changed or ticked.
    if (!recipe_file::load(m_sys, recordOf, recipe, window()))
        return;
    // Only the rows the file sets are ticked, so that a following write sends nothing else. An
    // option worded in another language shows as this database words it.
    for (const recipe_file::ReadRow& line : recipe.rows)
        for (Section& section : m_sections)
            for (int row = 0; row < section.list->GetItemCount(); ++row)
                if (section.list->GetItemText(row, 0) == line.code) {
                    // The search goes on after a match, so a code present in several lists is set
                    // and ticked in each. If the file names a code twice, the later line stands.
                    const CDBPARAMETER* record =
                        static_cast<size_t>(row) < section.records.size() ? &section.records[row] : nullptr;
                    // Only a record with Input 1 has its text converted; any other value, and a
                    // row without a record, takes the file's text as it is.
                    const bool option = record && record->Input == 1;
                    section.list->SetItemText(row, param_list::kValueColumn,
                                              option ? recipe::valueTextFor(*record, line.value)
                                                     : line.value);
                    section.list->SetCheck(row, true);
                }
}
