#pragma once

#include "platform/ui/Window.h"

#include <QDialog>

class CSysParam;
class QLineEdit;

// "登录": the administrator logs in against the user and password of config.ini, which unlocks
// editing of the parameter database; the drive user writes the drive's password to open its
// parameter writes. Only the administrator's login ends the dialog.
class CDlgParamUserLogin : public platform::ui::Window<QDialog> {
public:
    static constexpr int IDD = 177;
    static constexpr int IDC_USER = 1110;
    static constexpr int IDC_PASSWORD = 1111;
    static constexpr int IDC_LOGIN = 1177;
    static constexpr int IDC_BACK = 1178;

    explicit CDlgParamUserLogin(CSysParam& sys, QWidget* parent = nullptr);

    int DoModal() { return exec(); }
    void OnInitDialog();
    void OnLogin();
    // Enter logs in through the default button; the dialog's own OK does nothing.
    void accept() override {}

    QLineEdit* m_editUser = nullptr;
    QLineEdit* m_editPassword = nullptr;

private:
    CSysParam& m_sys;
};
