// The least a Qt Widgets program costs: a main window with a menu bar, a status bar and an empty
// client, shown and left idle. bench/idle-cpu.sh starts it the way it starts the program, as the
// peer of the program's start-up time, idle CPU and memory.
//
//   build/bench/bare_window

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("bare window");
    window.menuBar()->addMenu("File");
    window.statusBar()->showMessage("Ready");
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}
