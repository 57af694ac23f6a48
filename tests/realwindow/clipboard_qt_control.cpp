// A plain Qt program for the clipboard tests: puts its argument on the
// clipboard, prints "copied", and when a line (or the end) arrives on its
// standard input quits through its event loop, leaving the handover to the
// clipboard manager to Qt itself. What a desktop's manager keeps of its text
// is what it can be expected to keep of the game's.

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TEXT\n", argv[0]);
        return 2;
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(argv[1]));
    std::printf("copied\n");
    std::fflush(stdout);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    return app.exec();
}
