#pragma once

#include "CMyListCtrl.h"

// The list of the object dictionary page: the parameter list's in-place editing, with rows
// matched by index (column 1) and sub-index (column 2) and the value in column 4. An accepted
// value is stored as the number CurValue (a picked option's VALUE) in the record being edited,
// the row copy, CSysParam::m_ObjParamList and the ticked objects; the row is ticked.
class CMyListCtrlObj : public CMyListCtrl {
public:
    static constexpr int kValueColumn = 4;

    // Starts with a copy of CSysParam::m_ObjParamList.
    explicit CMyListCtrlObj(QWidget* parent = nullptr);

    // CSysParam::m_CheckedObjects, kept by index and sub-index. Always 1.
    static int InsertObjectEntry(CDBPARAMETER param);
    static int RemoveObjectEntry(CDBPARAMETER param);

protected:
    const CDBPARAMETER* recordOfRow(int row) const override;
    void storeAccepted(const std::string& text, const CSelectVal* picked) override;
};
