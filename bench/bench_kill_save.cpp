// Kills a process at random moments while it saves the data file over and over,
// then checks what a killed save leaves: the file must always read back
// complete as one of the two tables being saved, and the copies cut-short saves
// leave must go at the next start (removeStaleSaveCopies). Prints the figures.
//
//   bench_kill_save [KILLS] [FOLDER]    (default 500 kills, a temporary folder)

#include "records/datafile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace pelgor;

namespace {

DataFileValues valuesWith(float best) {
    DataFileValues values;
    values.table = HighScoreTable::empty(QStringLiteral("12-13-2026"), QStringLiteral("10:00:00"));
    values.table.entry(1) = {best, QStringLiteral("12-13-2026"), QStringLiteral("10:00:01")};
    return values;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int kills = argc > 1 ? std::atoi(argv[1]) : 500;
    QTemporaryDir temp;
    const QString folder = (argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path()) + u'/';
    const QString path = dataFilePath(folder);
    const DataFileValues a = valuesWith(11.5f), b = valuesWith(12.5f);
    const QByteArray bytesA = writeDataFile(a), bytesB = writeDataFile(b);
    if (!saveDataFile(path, a)) {
        std::fprintf(stderr, "cannot save in %s\n", qPrintable(folder));
        return 1;
    }

    std::mt19937 random(20261213);
    int whole = 0, broken = 0, leftBehind = 0, savesSeen = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kills; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            // Alternates the two tables as fast as it can until killed.
            for (bool flip = false;; flip = !flip)
                saveDataFile(path, flip ? a : b);
        }
        ::usleep(200 + random() % 3000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        QFile file(path);
        const QByteArray now = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        (now == bytesA || now == bytesB ? whole : broken) += 1;
        const QStringList copies = QDir(folder).entryList({DataFileName + ".*"}, QDir::Files);
        leftBehind += copies.size() > 0;
        savesSeen += now == bytesB;
        removeStaleSaveCopies(folder);
        if (!QDir(folder).entryList({DataFileName + ".*"}, QDir::Files).isEmpty()) {
            std::fprintf(stderr, "a leftover copy survived the clean-up\n");
            return 1;
        }
    }
    std::printf("%d kills during saves in %.1f s\n", kills, clock.elapsed() / 1000.0);
    std::printf("  file complete afterwards:       %d (%d with the other table)\n", whole,
                savesSeen);
    std::printf("  file broken or missing:         %d\n", broken);
    std::printf("  kills that left a save's copy:  %d (all removed by the next start's clean-up)\n",
                leftBehind);
    return broken == 0 ? 0 : 1;
}
