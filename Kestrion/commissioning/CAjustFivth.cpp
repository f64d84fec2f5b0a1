/*
 * Reads a fixed set of motor and tuning parameters from the drive and, on request, writes the
 * values just read to a recipe file. Showing, reading and saving each call SyncRecords first, so
 * that m_Params and the list's rows stay matched by index, which the read pass and the failure
 * text count on. The save takes codes and values from the list's cells after the pass has filled
 * them. It hands them on only when the pass ended as Done with at least one row; otherwise one box
 * gives the reason.
 */
#include "CAjustFivth.h"

#include "CMyListCtrl.h"
#include "CSysParam.h"
#include "LangText.h"
#include "ParamListIO.h"
#include "ParamRecipeFile.h"

#include "platform/UserInterface.h"

#include <QPushButton>

namespace {
using Icon = platform::MsgIcon;
const param_list::ReadBoxes kReadBoxes{{"IDS_MtDlg_36", "IDS_MtDlg_37", Icon::Information},
                                       {"IDS_MtDlg_40", "IDS_MtDlg_41", Icon::None}};
const param_list::Box kNoRows{"IDS_MtDlg_42", "IDS_MtDlg_43", Icon::None};
// The save's read shows nothing itself: the save says in one box why no file was written.
const param_list::ReadBoxes kQuietReadBoxes{{nullptr, nullptr}, {nullptr, nullptr}};
constexpr const char* kSaveCaption = "IDS_DebW_8";

// The motor parameters of a linear motor or of a rotary one, then the tuning parameters.
std::vector<const char*> listedCodes(bool linearMotor) {
    std::vector<const char*> codes =
        linearMotor
            ? std::vector<const char*>{"F0000", "F0001", "F0002", "F0008", "F0027", "F0041", "F0042", "F0043",
                                       "F0044", "F0045", "F0046", "F0048", "F0049", "F0050", "F0052"}
            : std::vector<const char*>{"F0000", "F0001", "F0002", "F0010", "F0011", "F0012", "F0013",
                                       "F0014", "F0015", "F0016", "F0017", "F0018", "F0019", "F0020",
                                       "F0021", "F0022", "F0024", "F0027", "F0029"};
    // These seven follow either motor set, so a linear motor asks for 22 codes and a rotary one
    // for 26. Their order is the order in which the records are requested.
    for (const char* code : {"F0102", "F0103", "F0104", "F0200", "F0201", "F0202", "F0204"})
        codes.push_back(code);
    return codes;
}
} // namespace

void CAjustFivth::Retranslate() {
    ToolPage::Retranslate();
    param_list::setHeadings(*m_list, param_list::codeNameValueColumns());
}

CAjustFivth::CAjustFivth(CSysParam& sys, QWidget* host) : ToolPage(IDD, host), m_sys(sys) {
    m_list = AddControl(IDC_LIST, new CMyListCtrl(this));
    m_list->setGeometry(8, 8, 380, 260);
    SyncRecords();
    m_list->hide();
    auto* read = AddControl(IDC_READ, new QPushButton(QString::fromUtf8("参数读取"), this));
    read->setGeometry(8, 276, 120, 30);
    read->hide();
    connect(read, &QPushButton::clicked, this, [this] { ReadParams(); });
    auto* save = AddControl(IDC_SAVE, new QPushButton(QString::fromUtf8("保存调谐参数"), this));
    save->setGeometry(283, 130, 240, 56);
    connect(save, &QPushButton::clicked, this, [this] { OnSaveParams(); });
    FinishCreate();
}

void CAjustFivth::SyncRecords() {
    // An unchanged record set normally leaves the list and its values alone. The column count
    // catches the first call, from the constructor, when the list has no headings yet and must be
    // filled in any case.
    if (!param_list::recollect(m_sys, listedCodes(m_sys.m_bLinearMotor == 1), m_Params) &&
        m_list->GetColumnCount() > 0)
        return;
    param_list::fill(*m_list, param_list::codeNameValueColumns(), m_Params, false);
    m_list->m_nEditCol = param_list::kValueColumn;
}

void CAjustFivth::showEvent(QShowEvent* event) {
    SyncRecords();
    ToolPage::showEvent(event);
}

void CAjustFivth::ReadParams() {
    SyncRecords();
    // An empty list can still end as Done, so that case needs its own box; the other ends are
    // covered by the boxes handed to the pass.
    if (param_list::readPass(m_sys, *m_list, m_Params, kReadBoxes, window()) == param_list::PassEnd::Done &&
        m_list->GetItemCount() == 0)
        param_list::show(kNoRows, window());
}

void CAjustFivth::OnSaveParams() {
    SyncRecords();
    const param_list::ReadResult read =
        param_list::readPass(m_sys, *m_list, m_Params, kQuietReadBoxes, window(), param_list::ReadOptions{});
    // A pass that broke off is dropped whole, even if some rows were read, so a file never holds
    // just the first part of the set.
    if (read.end != param_list::PassEnd::Done || read.rows.empty()) {
        platform::messageBox(notSavedText(read), LoadLangString(kSaveCaption), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning, window());
        return;
    }
    // Only what this pass read from the drive: never a database default or an earlier read.
    std::vector<recipe_file::Row> rows;
    for (int row : read.rows)
        rows.emplace_back(m_list->GetItemText(row, 0), m_list->GetItemText(row, param_list::kValueColumn));
    recipe_file::save(m_sys, rows, window());
}

std::string CAjustFivth::notSavedText(const param_list::ReadResult& read) const {
    switch (read.end) {
    case param_list::PassEnd::Offline:
        return LoadLangString("IDS_AjustFivth_1");
    case param_list::PassEnd::Foreign:
        return m_sys.ForeignDatabaseText() + "\n" + LoadLangString("IDS_AjustFivth_3");
    case param_list::PassEnd::Failed: {
        // The pass reads the rows in order and ends at the first that fails.
        const size_t failed = read.rows.size();
        // With three rows read, the index is 3 and the box names the fourth record. The check
        // keeps the index inside m_Params; past its end a text without a parameter name is used.
        if (failed < m_Params.size())
            return FormatLangString("IDS_AjustFivth_2", m_Params[failed].NUM, m_Params[failed].Name);
        return LoadLangString("IDS_AjustFivth_3");
    }
    // OnSaveParams gets here with Done only when no row was read, so the text below the switch
    // speaks for the empty list.
    case param_list::PassEnd::Done:
        break;
    }
    return LoadLangString("IDS_AjustFivth_4");
}
