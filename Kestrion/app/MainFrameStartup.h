#pragma once

#include <QObject>
#include <memory>

// Creates the program's main window, shows it maximised and gives it the program's title; null
// when it could not be made. The application object's start-up calls it through its
// m_createMainFrame hook, which the program points here.
std::unique_ptr<QObject> CreateMainFrame();
