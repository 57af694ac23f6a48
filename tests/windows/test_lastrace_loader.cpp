#include "windows/lastrace.h"

#include "records/run_fixtures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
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

// The loader's messages for the player, as Game shows them in a box.
struct Errors {
    explicit Errors(LastRaceLoader& loader) {
        QObject::connect(&loader, &LastRaceLoader::error,
                         [this](const QString& text) { texts.push_back(text); });
    }
    qsizetype count() const { return texts.size(); }
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }
    QStringList texts;
};

TEST(LastRaceLoader, ShowsTheWindowFromTheApplicationFolder) {
    QWidget owner;
    owner.show();
    LastRaceLoader loader(QStringLiteral(PELGOR_APP_DIR));
    Errors errors(loader);
    for (int time = 0; time < 2; ++time) { // loaded once, then taken from the loaded module
        Shown shown;
        QTimer closer;
        closeWhenShown(closer, shown);
        EXPECT_TRUE(loader.show(&owner, {lastRun(), {}, bestRun(), {25.25f, 26.375f}}))
            << errors.last().toStdString();
        EXPECT_EQ(errors.count(), 0);
        EXPECT_EQ(shown.title, "Last Race");
        EXPECT_EQ(shown.parent, &owner);
        EXPECT_TRUE(shown.modal);
    }
}

TEST(LastRaceLoader, AMissingModuleIsAnError) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    LastRaceLoader loader(empty.path());
    Errors errors(loader);
    EXPECT_FALSE(loader.show(nullptr, {lastRun(), {}, std::nullopt, {26.375f}}));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.last().startsWith("The Last Race window could not be shown:\r"));
    EXPECT_GT(errors.last().size(), qsizetype(41)) << "the reason is missing";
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
    LastRaceLoader loader(folder.path());
    Errors errors(loader);
    EXPECT_FALSE(loader.show(nullptr, {lastRun(), {}, std::nullopt, {26.375f}}));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.last().contains(path)) << errors.last().toStdString();
}

// The module refuses a run it could not show rather than reading past its times.
TEST(LastRaceLoader, ARunWithoutItsMetresIsRefused) {
    pelgor::Run cut = lastRun();
    cut.metreTimes.resize(40);
    LastRaceLoader loader(QStringLiteral(PELGOR_APP_DIR));
    Errors errors(loader);
    EXPECT_FALSE(loader.show(nullptr, {cut, {}, std::nullopt, {}}));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.last().contains("refused the data")) << errors.last().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
