#include "MainFrameStartup.h"

#include "CVeltraneApp.h"

#include <QMainWindow>

std::unique_ptr<QObject> CreateMainFrame() {
    // A plain main window stands in until the MDI main frame takes its place.
    auto frame = std::make_unique<QMainWindow>();
    frame->showMaximized();
    frame->setWindowTitle(kAppTitle);
    return frame;
}
