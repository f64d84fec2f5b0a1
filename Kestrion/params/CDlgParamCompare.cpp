/*
 * Lists the ticked parameters with their default and the value just read. The first show event
 * starts the whole job: the ticks are looked up in the current table, the values are read in one
 * call, and only then is the list built and filled. The results stay in the shared run data list,
 * where entry i belongs to row i.
 */
#include "CDlgParamCompare.h"

#include "CSysParam.h"
#include "LangText.h"
#include "ParamValueText.h"
#include "ParamTransfer.h"
#include "ReportList.h"
#include "TranslateWindow.h"

namespace {

struct CompareColumn {
    const char* heading;
    int width;
};
constexpr CompareColumn kCompareColumns[] = {{"IDS_DlgParamCompare_1", 50},
                                             {"IDS_DlgParamCompare_2", 150},
                                             {"IDS_DlgParamCompare_3", 100},
                                             {"IDS_DlgParamCompare_4", 100}};

} // namespace

CDlgParamCompare::CDlgParamCompare(CSysParam& sys) : m_sys(sys) {
    setWindowTitle("参数对比");
    resize(440, 360);
}

void CDlgParamCompare::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    // Show events can come again, for instance after the window was minimised, but the read must
    // run once.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

void CDlgParamCompare::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    // A resize can arrive before OnInitDialog has made the list.
    if (m_List)
        m_List->setGeometry(rect());
}

void CDlgParamCompare::OnInitDialog() {
    // The ticked codes as the database in use holds them: a tick made before a database was
    // loaded or edited names the code, not its register then.
    std::vector<CDBPARAMETER> ticked;
    // A tick whose code is not found is dropped here, so the read and the rows both follow the
    // shortened list.
    for (const CDBPARAMETER& tick : m_sys.m_CheckedParams)
        if (CDBPARAMETER record; m_sys.FindParameter(tick.NUM, record))
            ticked.push_back(std::move(record));
    m_sys.m_RunDataList = compareRead(m_sys, ticked);

    if (!m_List) {
        m_List = AddControl(IDC_LIST, new ReportList(this));
        m_List->SetCheckBoxes(false);
        m_List->SetGridLines(true);
        m_List->SetFullRowSelect(true);
        for (int col = 0; col < int(std::size(kCompareColumns)); ++col)
            m_List->InsertColumn(col, LoadLangString(kCompareColumns[col].heading), LVCFMT_LEFT,
                                 kCompareColumns[col].width);
        m_List->setGeometry(rect());
        // A child made after its parent has become visible stays hidden until it is shown
        // explicitly.
        m_List->show();
    }

    // The list is built once but emptied on each call, so a second call would not double the rows.
    m_List->DeleteAllItems();
    for (size_t i = 0; i < ticked.size(); ++i) {
        const CDBPARAMETER& record = ticked[i];
        const CRunData& result = m_sys.m_RunDataList[i];
        const int row = m_List->InsertItem(static_cast<int>(i), record.NUM);
        m_List->SetItemText(row, 1, record.Name);
        m_List->SetItemText(row, 2, formatValue(record, record.DefaultValue));
        // Without a known value the cell gets a text, so a failed read cannot pass for a number.
        m_List->SetItemText(row, 3,
                            compareValueKnown(record, result) ? formatValue(record, result.m_nValue)
                                                              : LoadLangString("IDS_DlgParamCompare_5"));
    }
    TranslateDialog(this, IDD);
}
