#pragma once

#include "ScopeSettings.h"
#include "platform/ui/Window.h"

#include <QDialog>
#include <functional>
#include <string>

class CDirTreeCtrl;

// "连续采样文件路径设置": the folder the stream capture saves its files in. "设 定" stores the
// edit's path in the scope's settings file and keeps the dialog open; "关 闭" closes it.
class CNewScopeContiPathDlg : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 187;
    static constexpr int kPathEdit = 1094;
    static constexpr int kTree = 1096;

    // folder: where the page's streams go now, which the dialog shows first; layout: the settings
    // file that keeps the folder set.
    explicit CNewScopeContiPathDlg(std::string folder, const ScopeSettingsLayout& layout = kSixChannelSettings,
                                   QWidget* parent = nullptr);

    int DoModal() { return exec(); }
    void OnInitDialog();
    void OnOK();
    void OnTreeSelChanged();

    std::string m_strPath;
    bool m_bStored = false; // "设 定" was pressed: m_strPath is the folder set
    CDirTreeCtrl* m_Tree = nullptr;

protected:
    // What sets one folder dialog apart: its template (the language keys), caption, the folder
    // it shows first, where the folder set is kept (save false when the file cannot be written,
    // file then named in the message) and the message after setting.
    struct Face {
        int templateId;
        const char* caption;
        std::function<std::string()> load;
        std::function<bool(const std::string&)> save;
        std::string file;
        const char* doneText;
        const char* doneCaption;
    };
    CNewScopeContiPathDlg(Face face, QWidget* parent);

    void accept() override { OnOK(); }

private:
    Face m_face;
};
