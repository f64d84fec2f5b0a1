#pragma once

#include "CDBPARAMETER.h"
#include "ParamDbEdit.h"

#include "platform/ui/Window.h"

#include <QDialog>
#include <string>

class CSysParam;
class CParaView;
class QComboBox;
class QLineEdit;
class QRadioButton;

// "功能码修改": adds a function code to the parameter database or edits the parameter page's
// right-clicked one, with the options of an enumerated code. Every accepted command changes the
// tables at once, reloads them and refreshes the page; the dialog stays open.
class CDlgParamNewFunction : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 146;
    static constexpr int IDC_CODE = 1110;
    static constexpr int IDC_NAME = 1111;
    static constexpr int IDC_SET = 1112;
    static constexpr int IDC_DEFAULT = 1113;
    static constexpr int IDC_MIN = 1114;
    static constexpr int IDC_MAX = 1115;
    static constexpr int IDC_UNIT = 1116;
    static constexpr int IDC_TEMPLATE = 1156;
    static constexpr int IDC_WIDTH16 = 1157;
    static constexpr int IDC_WIDTH32 = 1158;
    static constexpr int IDC_SIGNED = 1159;
    static constexpr int IDC_UNSIGNED = 1160;
    static constexpr int IDC_BACK = 1161;
    static constexpr int IDC_GROUP_NAME = 1162;
    static constexpr int IDC_OPTIONS = 1163;
    static constexpr int IDC_OPTION_VALUE = 1164;
    static constexpr int IDC_OPTION_TEXT = 1165;
    static constexpr int IDC_OPTION_ADD = 1166;
    static constexpr int IDC_OPTION_BOX = 1167;
    static constexpr int IDC_OPTION_DELETE = 1168;
    static constexpr int IDC_SAVE = 1090;

    // page: the open parameter page, whose add-or-edit flag and right-clicked record the dialog
    // takes; null when none is open.
    CDlgParamNewFunction(CSysParam& sys, CParaView* page, QWidget* parent = nullptr);

    int DoModal() { return exec(); }
    void OnInitDialog();
    void OnSave();
    void OnWidthClicked(int id);
    void OnSignClicked(int id);
    void OnTemplatePicked(const std::string& code);
    void OnCodeChanged();
    void OnOptionPicked(const std::string& line);
    void OnAddOption();
    void OnDeleteOption();

    int m_bNewCode = 1;
    int m_bWidth16 = 1, m_bWidth32 = 0, m_bSigned = 1, m_bUnsigned = 0;
    std::string m_strTemplateNum;
    int m_nTemplateInput = 0;
    CDBPARAMETER m_Param;

private:
    CodeForm readForm() const;
    void showFlags();
    void fillOptions();
    // Reloads the tables and refreshes the page on the group of a code.
    void reloadAndRefresh(const std::string& code);

    CSysParam& m_sys;
    CParaView* m_page;
    QComboBox* m_template = nullptr;
    QComboBox* m_options = nullptr;
    QRadioButton* m_radio[4] = {};
};
