#pragma once

#include "CDBPARAMETER.h"
#include "ParamListIO.h"
#include "ToolWindow.h"

#include <QRect>
#include <vector>

class CMyListCtrl;
class CSysParam;

// What the two parameter pages of the rotary wizard share: lists of listed codes that the user
// ticks and edits in column 2, and the four buttons read, write, load and save.
class DebParamPage : public ToolPage {
public:
    static constexpr int IDC_READ = 1777;
    static constexpr int IDC_WRITE = 1778;
    static constexpr int IDC_LOAD = 1779;
    static constexpr int IDC_SAVE = 1780;

    void OnRead();
    void OnWrite();
    void OnLoadFromFile();
    void OnSaveToFile();

    // The lists' headings named again.
    void Retranslate() override;
    // Every list shows the records of the database in use: one whose records changed (another
    // database was loaded) is filled anew, without ticks. Each command and each show runs it.
    void SyncRecords() override;

    CMyListCtrl* List(int index) const { return m_sections.at(static_cast<size_t>(index)).list; }
    const std::vector<CDBPARAMETER>& Records(int index) const {
        return m_sections.at(static_cast<size_t>(index)).records;
    }

protected:
    DebParamPage(int templateId, CSysParam& sys, QWidget* host);
    // The motor parameters both pages list, in row order.
    static const std::vector<const char*>& motorCodes();
    // Language keys of the column headings.
    static constexpr const char* kCode = "IDS_DebW_9";
    static constexpr const char* kName = "IDS_DebW_10";
    static constexpr const char* kValue = "IDS_DebW_11";
    static constexpr const char* kUnit = "IDS_DebW_12";
    // A list of the page, with its records collected and its rows filled.
    void addList(int id, const std::vector<const char*>& codes,
                 const std::vector<param_list::Column>& columns, bool withLimits, QRect rect);
    void addButtons(const QRect (&rects)[4]);
    std::vector<CDBPARAMETER>& records(int index) {
        return m_sections.at(static_cast<size_t>(index)).records;
    }
    // Writes run over the lists in this order (reads and files in the order they were added).
    std::vector<int> m_writeOrder;

    void showEvent(QShowEvent* event) override;

private:
    struct Section {
        CMyListCtrl* list = nullptr;
        std::vector<CDBPARAMETER> records;
        std::vector<param_list::Column> columns;
        std::vector<const char*> codes;
        bool withLimits = false;
    };
    void fillSection(Section& section);
    CSysParam& m_sys;
    std::vector<Section> m_sections;
};
