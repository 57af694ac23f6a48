#include "windows/lastrace.h"

#include "records/run_fixtures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace pelgor;
using namespace pelgor::fixtures;

namespace {

// What the modal window showed, seen from inside its event loop.
struct Shown {
    QString title;
    QWidget* parent = nullptr;
    bool modal = false;
};

// Closes the modal window once it is up, noting what it was. The timer stops
// with `closer`, so that a window that never came up leaves nothing behind.
void closeWhenShown(QTimer& closer, Shown& shown) {
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        shown.title = window->windowTitle();
        shown.parent = window->parentWidget();
        shown.modal = window->isModal();
        window->close();
    });
    closer.start(0);
}

TEST(LastRaceLoader, ShowsTheWindowFromTheApplicationFolder) {
    QWidget owner;
    owner.show();
    for (int time = 0; time < 2; ++time) { // loaded once, then taken from the loaded module
        Shown shown;
        QTimer closer;
        closeWhenShown(closer, shown);
        EXPECT_TRUE(showLastRace(&owner, {lastRun(), bestRun(), {25.25f, 26.375f}},
                                 QStringLiteral(PELGOR_APP_DIR)))
            << lastRaceError().toStdString();
        EXPECT_EQ(lastRaceError(), "");
        EXPECT_EQ(shown.title, "Last Race");
        EXPECT_EQ(shown.parent, &owner);
        EXPECT_TRUE(shown.modal);
    }
}

TEST(LastRaceLoader, AMissingModuleIsAnError) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_FALSE(showLastRace(nullptr, {lastRun(), std::nullopt, {26.375f}}, empty.path()));
    EXPECT_NE(lastRaceError(), "");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(LastRaceLoader, AFileThatIsNoModuleIsAnError) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QLatin1String(LastRaceModuleFile));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared object\n");
    file.close();
    EXPECT_FALSE(showLastRace(nullptr, {lastRun(), std::nullopt, {26.375f}}, folder.path()));
    EXPECT_NE(lastRaceError(), "");
}

// The module refuses a run it could not show rather than reading past its times.
TEST(LastRaceLoader, ARunWithoutItsMetresIsRefused) {
    pelgor::Run cut = lastRun();
    cut.metreTimes.resize(40);
    EXPECT_FALSE(showLastRace(nullptr, {cut, std::nullopt, {}}, QStringLiteral(PELGOR_APP_DIR)));
    EXPECT_NE(lastRaceError(), "");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
