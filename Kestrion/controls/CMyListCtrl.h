#pragma once

#include "CDBPARAMETER.h"
#include "CMyEdit.h"
#include "ReportList.h"

#include <QFont>
#include <QRect>
#include <string>
#include <vector>

// The list in which the program shows function codes and lets the user change a value in
// place. Hosts fill columns and rows; a row is matched to its record by the code in column
// m_nEditCol - 2. A double-click on column m_nEditCol opens an edit box for a numeric
// parameter or a drop-down of options for an enumerated one; an accepted value goes into the
// cell, the records here and in CSysParam and the program's list of ticked parameters, and the
// row is ticked.
//
// Until a double-click first finds its row's record, the list is in no-record mode: column 2
// of any row can be edited, only the empty text is refused, and no record is touched.
class CMyListCtrl : public ReportList {
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);
    ~CMyListCtrl() override;

    // Replaces m_Params by a copy of params. The rows shown are not touched.
    void SetParams(const std::vector<CDBPARAMETER>& params);

    // The program's list of ticked parameters (CSysParam::m_CheckedParams), kept by code: a
    // record replaces the one with its code, or is appended. A record without a code is never
    // added. Always 1.
    static int AddCheckedParam(CDBPARAMETER param);
    static int RemoveCheckedParam(CDBPARAMETER param);
    // Replace the first record with param's code in m_Params, or in CSysParam::m_ParamList.
    int UpdateParam(CDBPARAMETER param);
    static int UpdateSysParam(CDBPARAMETER param);

    void ShowEdit(int row, int col, const QRect& rect);
    void ShowCombo(int row, int col, const QRect& rect);
    // End the open editor; 0 when it was not open.
    int OnEditDone();
    int OnComboDone(platform::ui::WPARAM picked);
    // Ends an open editor at once, as Enter or a pick does, so that a command that follows reads
    // what the cell shows. False when the typed value was refused (its message has been shown)
    // or a refusal's message is still open: the command must stop.
    bool CommitOpenEditor();

    int m_nEditCol = 3; // the column whose cells open an editor
    int m_nRow = 0;     // cell last double-clicked; -1 after one outside every cell
    int m_nCol = 0;
    CMyEdit* m_Edit = nullptr; // made on first use
    CMyComboBox* m_Combo = nullptr;
    int m_bNoRecord = 1;
    std::vector<CDBPARAMETER> m_Params;     // records the rows are matched against
    std::vector<CDBPARAMETER> m_CopyParams; // the host's copy buffer
    CDBPARAMETER m_CurParam;                // record of the cell being edited
    CDBPARAMETER m_ClickParam;              // record of the row last pressed with the left button
    CDBPARAMETER m_RClickParam;             // ... with the right button
    QRect m_rcCell;                         // the edited cell, in viewport() coordinates
    QFont m_Font;                           // font of the drop-down list
    std::string m_strOldText;               // the cell's text when the editor opened

protected:
    // The record of a row, or null. Here: the first with the code in column m_nEditCol - 2.
    virtual const CDBPARAMETER* recordOfRow(int row) const;
    // An accepted text (picked: the option chosen from the drop-down, else null) goes into
    // m_CurParam and the tables the list keeps in step.
    virtual void storeAccepted(const std::string& text, const CSelectVal* picked);
    // A host's own check of a typed text before the record's: false refuses it (the host has
    // shown why) and the old text returns.
    virtual bool acceptTyped(const std::string& /*text*/) { return true; }

    platform::ui::LRESULT OnMessage(unsigned msg, platform::ui::WPARAM wParam, platform::ui::LPARAM) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    const CDBPARAMETER* findParam(const std::string& code) const;
    void restoreOldText();
    void hideEditor(QWidget* editor);
    // Ends the edit box's edit; false when its text was refused with a message.
    bool endEdit();

    bool m_bEnding = false; // an edit is being ended (its message box may be open)
};

// The font the drop-down list shows its options in.
QFont listComboFont();

// Ends the open editor of every parameter list in window, as CMyListCtrl::CommitOpenEditor does;
// false when one refused its value. A window runs it before each command that reads or writes its
// lists.
bool commitListEditors(const QWidget* window);
