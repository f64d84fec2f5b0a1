#pragma once

#include "CDBPARAMETER.h"
#include "ToolWindow.h"

#include "platform/ui/Window.h"

#include <QDialog>
#include <string>
#include <vector>

class CMyListCtrl;
class CSysParam;

// The tool window "功能码搜索": finds function codes by a part of their name, lets their values be
// edited in place, and reads or writes the ticked rows one request after another. A top-level
// window the main frame makes once and moves to (270, 120) on every open; closing hides it.
// Its rows are the records of the database in use: the search is run again on the table of a
// database loaded under it.
class CDlgSearch : public platform::ui::Window<QDialog>, public RecordHolder {
public:
    static constexpr int IDD = 325;
    static constexpr int IDC_SEARCH_TEXT = 1848;
    static constexpr int IDC_SEARCH = 1849;
    static constexpr int IDC_LIST = 1088;
    static constexpr int IDC_READ = 1789;
    static constexpr int IDC_WRITE = 1851;
    // The template's two group boxes have no id of their own; these name their texts.
    static constexpr int IDC_SEARCH_GROUP = 3250;
    static constexpr int IDC_ACTION_GROUP = 3251;
    static constexpr int kValueColumn = 2;
    static constexpr int kAttempts = 10;

    CDlgSearch();
    ~CDlgSearch() override;

    // Creates the window modeless: owned by owner when one is given, else top-level.
    void Create(QWidget* owner);
    // The active language for the window already made, open or hidden: title, buttons, frames
    // and column headings.
    void Retranslate();

    // The whole parameter table, with the list matching edits against the current records.
    void FillAllParameters();
    // The parameters whose name contains the search text.
    void OnSearch();
    // The rows of the last fill or search as the database in use has them; listed anew, without
    // ticks or typed values, when they changed.
    void SyncRecords() override;
    void OnRead() { ReadListedParameters(); }
    void OnWrite() { WriteListedParameters(); }
    void ReadListedParameters();
    void WriteListedParameters();

    // The value column's text of a register value (or a record's value, as its 32-bit pattern):
    // the option it matches, compared in the record's signedness, else the number as the
    // parameter page shows it.
    static std::string ValueText(const CDBPARAMETER& record, unsigned long raw);

    std::vector<CDBPARAMETER> m_Params; // record i belongs to row i
    std::string m_strSearch;
    CMyListCtrl* m_List = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { hide(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    // Every button and key of the window runs its command through here.
    void runCommand(void (CDlgSearch::*command)());
    // The records the rows list in the database in use: the whole table or the search's matches.
    std::vector<CDBPARAMETER> listedRecords() const;
    // The rows of these records, with their values as the table holds them.
    void showRows(const std::vector<CDBPARAMETER>& records);
    template <class Step> int eachTickedRow(Step step);

    CSysParam& m_sys;
    bool m_bWholeTable = true; // the rows are the whole table, not a search's
};
