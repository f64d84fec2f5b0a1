#include "CLogFile.h"
#include "CVeltraneApp.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    CVeltraneApp app;
    app.InitAppDir();
    theSysLog.Init("Kestrion_Sys.log");
    theSysLog.SetTimeStamp(1);
    theSysLog.SetEnabled(1);
    theSysLog.Write("Start Kestrion!");
    app.SelectLanguage("");

    CSysParam& sys = app.m_SysParam;
    sys.m_strDataDir = CSysParam::GetAppDir() + "data/";
    sys.m_Config.SetPath((CSysParam::GetAppDir() + "config.ini").c_str());
    sys.LoadConfig();

    QMainWindow frame;
    frame.setWindowTitle("Kestrion 4.11");
    frame.showMaximized();
    return qtApp.exec();
}
