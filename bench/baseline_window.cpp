// The yardstick for start-up time and memory: the least a Qt Widgets program
// does to put one window of the main window's size (630 x 210 pixels) on the
// screen. It shows the window and waits, like the game waits at its window.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setFixedSize(630, 210);
    window.show();
    return app.exec();
}
