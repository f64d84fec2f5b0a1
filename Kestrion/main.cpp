#include "CLogFile.h"
#include "CVeltraneApp.h"

#include "platform/ui/QtUserInterface.h"

#include <QApplication>
#include <QMainWindow>
#include <memory>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    platform::setUserInterface(std::make_shared<platform::ui::QtUserInterface>());
    CVeltraneApp app;
    app.InitAppDir();
    theSysLog.Init("Kestrion_Sys.log");
    theSysLog.SetTimeStamp(1);
    theSysLog.SetEnabled(1);
    theSysLog.Write("Start Kestrion!");
    app.SelectLanguage("");

    if (!app.m_SysParam.Init())
        return 0;

    QMainWindow frame;
    frame.setWindowTitle("Kestrion 4.11");
    frame.showMaximized();
    return qtApp.exec();
}
