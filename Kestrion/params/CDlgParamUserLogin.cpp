/*
 * Asks for a user name and password, hands both to loginUser and shows a message for the outcome.
 * The constructor builds the controls and then calls OnInitDialog itself, so the user name is
 * taken from m_sys at construction, not when the dialog is shown. Only an Admin outcome closes the
 * dialog as accepted.
 */
#include "CDlgParamUserLogin.h"

#include "CSysParam.h"
#include "LangText.h"
#include "ParamDbEdit.h"
#include "TranslateWindow.h"

#include "platform/UserInterface.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::MsgButtons;
using platform::MsgIcon;

namespace {

constexpr int kLabelUser = 1780;
constexpr int kLabelPassword = 1781;

} // namespace

CDlgParamUserLogin::CDlgParamUserLogin(CSysParam& sys, QWidget* parent) : Window(parent), m_sys(sys) {
    setWindowTitle(QString::fromUtf8("登录"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_editUser = AddControl(IDC_USER, new QLineEdit);
    m_editPassword = AddControl(IDC_PASSWORD, new QLineEdit);
    m_editPassword->setEchoMode(QLineEdit::Password);
    form->addRow(AddControl(kLabelUser, new QLabel(QString::fromUtf8("用户名:"))), m_editUser);
    form->addRow(AddControl(kLabelPassword, new QLabel(QString::fromUtf8("密码:"))), m_editPassword);
    auto* login = AddControl(IDC_LOGIN, new QPushButton(QString::fromUtf8("登录")));
    auto* back = AddControl(IDC_BACK, new QPushButton(QString::fromUtf8("返回")));
    login->setDefault(true);
    login->setAutoDefault(true);
    // An auto-default button becomes the default when it gets the focus. With that off, Enter in
    // either field, or even on this button, still triggers the login.
    back->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(back);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(300, 130);
    connect(login, &QPushButton::clicked, this, [this] { OnLogin(); });
    connect(back, &QPushButton::clicked, this, [this] { reject(); });
    // Has to come last: it writes to the edit fields and translates the controls created above.
    OnInitDialog();
}

void CDlgParamUserLogin::OnInitDialog() {
    m_editUser->setText(QString::fromStdString(m_sys.m_strLoginUser));
    TranslateDialog(this, IDD);
    m_editPassword->setFocus();
}

void CDlgParamUserLogin::OnLogin() {
    const std::string user = m_editUser->text().toStdString();
    const std::string password = m_editPassword->text().toStdString();
    auto failed = [](const char* key) {
        platform::messageBox(LoadLangString(key), LoadLangString("IDS_DlgParamUserLogin_4"));
    };
    // After every outcome but Admin the dialog stays open with both fields as typed, so the user
    // can try again or go back. DriveUser shows the same texts as Admin, yet exec() does not
    // return.
    switch (loginUser(m_sys, user, password)) {
    case LoginOutcome::Admin:
        platform::messageBox(LoadLangString("IDS_DlgParamUserLogin_1"),
                             LoadLangString("IDS_DlgParamUserLogin_2"), MsgButtons::Ok, MsgIcon::Information);
        done(QDialog::Accepted);
        return;
    case LoginOutcome::DriveUser:
        platform::messageBox(LoadLangString("IDS_DlgParamUserLogin_1"),
                             LoadLangString("IDS_DlgParamUserLogin_2"));
        return;
    case LoginOutcome::Refused:
        return failed("IDS_DlgParamUserLogin_3");
    case LoginOutcome::NotLocked:
        return failed("IDS_DlgParamUserLogin_5");
    case LoginOutcome::PasswordLocked:
        return failed("IDS_SysParam_27");
    case LoginOutcome::NotNumeric:
        return failed("IDS_DlgParamUserLogin_6");
    }
}
