#pragma once

#include "platform/ui/Window.h"

#include <QDialog>

class CSysParam;
class ReportList;

// "参数对比": every ticked parameter's default beside the value the drive holds now, read once
// each when the dialog opens. Closes through Enter, Escape or its title bar.
class CDlgParamCompare : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 140;
    static constexpr int IDC_LIST = 2022;

    explicit CDlgParamCompare(CSysParam& sys);

    int DoModal() { return exec(); }
    // Reads the ticked parameters, builds and fills the list, translates the caption.
    void OnInitDialog();

    ReportList* m_List = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CSysParam& m_sys;
    bool m_initialised = false;
};
