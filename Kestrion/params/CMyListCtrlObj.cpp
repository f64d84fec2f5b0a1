#include "CMyListCtrlObj.h"

#include "CVeltraneApp.h"
#include "ParaObjLogic.h"
#include "ParamValueText.h"

#include <optional>
#include <string>

namespace {

constexpr int kIndexColumn = 1;
constexpr int kSubIndexColumn = 2;

CSysParam* sysParam() {
    CVeltraneApp* app = CVeltraneApp::Instance();
    return app ? &app->m_SysParam : nullptr;
}

void replaceObject(std::vector<CDBPARAMETER>& table, const CDBPARAMETER& record) {
    const int at = findObjectRow(table, record.NUM, record.SubAddress);
    if (at >= 0)
        table[size_t(at)] = record;
}

} // namespace

CMyListCtrlObj::CMyListCtrlObj(QWidget* parent) : CMyListCtrl(parent) {
    m_nEditCol = kValueColumn;
    m_bNoRecord = 0; // only rows with a record open an editor
    if (CSysParam* sys = sysParam())
        SetParams(sys->m_ObjParamList);
}

int CMyListCtrlObj::InsertObjectEntry(CDBPARAMETER param) {
    if (CSysParam* sys = sysParam())
        insertObjectEntry(sys->m_CheckedObjects, param);
    return 1;
}

int CMyListCtrlObj::RemoveObjectEntry(CDBPARAMETER param) {
    if (CSysParam* sys = sysParam())
        removeObjectEntry(sys->m_CheckedObjects, param);
    return 1;
}

const CDBPARAMETER* CMyListCtrlObj::recordOfRow(int row) const {
    const int at = findObjectRow(m_Params, GetItemText(row, kIndexColumn), GetItemText(row, kSubIndexColumn));
    return at < 0 ? nullptr : &m_Params[size_t(at)];
}

void CMyListCtrlObj::storeAccepted(const std::string& text, const CSelectVal* picked) {
    if (picked) {
        m_CurParam.CurValue = picked->VALUE;
    } else if (m_CurParam.Input == 0) {
        // Read by the rule of every value text (a signed 16-bit object's 65531 is -5); the text
        // passed the range check, so it is a number: keep its 32-bit pattern.
        if (const std::optional<long long> value = parseValueText(m_CurParam, text))
            m_CurParam.CurValue = registerPattern(*value);
    }
    replaceObject(m_Params, m_CurParam);
    if (CSysParam* sys = sysParam())
        replaceObject(sys->m_ObjParamList, m_CurParam);
    InsertObjectEntry(m_CurParam);
}
