// The baseline of the start-up benchmark: a bare Qt main window (menu bar, tool bar, status bar,
// an empty centre) of the main window's size. Prints "painted" once it has been painted for
// the first time and ends, as torquill does with TORQUILL_BENCH_EXIT_AFTER_PAINT.
#include "exitafterfirstpaint.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open..."));
    file->addAction(QStringLiteral("E&xit"));
    window.addToolBar(QStringLiteral("Toolbar"))->addAction(QStringLiteral("Open"));
    window.setCentralWidget(new QWidget(&window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1100, 680);
    window.installEventFilter(new ExitAfterFirstPaint(&window));
    window.show();
    return app.exec();
}
