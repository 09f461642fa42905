// The baseline of the start-up benchmark: a bare Qt main window (menu bar, tool bar, status bar,
// an empty centre) of the main window's size. Prints "painted" once it has been painted for
// the first time and ends, as torquill does with TORQUILL_BENCH_EXIT_AFTER_PAINT.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

} // namespace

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
    window.installEventFilter(new FirstPaint(&window));
    window.show();
    return app.exec();
}
