#pragma once

#include "CDBPARAMETER.h"

#include "platform/ui/Window.h"

#include <QDialog>
#include <vector>

class QListWidget;

// "功能码组列表": the records about to be written, one numbered line each; OK goes on to the
// write, Cancel writes nothing.
class CDlgParamUploadList : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 164;
    static constexpr int IDC_LIST = 1088;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    CDlgParamUploadList();

    int DoModal() { return exec(); }
    void OnInitDialog();

    std::vector<CDBPARAMETER> m_Params;
    QListWidget* m_ListBox = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_initialised = false;
};
