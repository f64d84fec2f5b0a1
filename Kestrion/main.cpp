#include "CBaudAutoDetectDlg.h"
#include "CVeltraneApp.h"
#include "CMainFrame.h"

#include "platform/ui/ComboPopupFit.h"
#include "platform/ui/QtUserInterface.h"
#include "platform/ui/QuitOnSignal.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // Before anything is worth saving: a logout or Ctrl+C from here on ends the program through
    // the same shut-down as closing the main window, so the settings are written back.
    platform::ui::QuitOnSignal quitOnSignal;
    platform::setUserInterface(std::make_shared<platform::ui::QtUserInterface>());
    platform::ui::ComboPopupFit comboPopupFit;
    qtApp.installEventFilter(&comboPopupFit);

    CVeltraneApp app;
    app.m_createMainFrame = CreateMainFrame;
    InstallPortSearchDialogs(app.m_SysParam);
    if (!app.InitInstance() || quitOnSignal.quitRequested())
        return 0;
    return qtApp.exec();
}
