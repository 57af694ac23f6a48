/*
 * Checks the help as the game uses it: a Help object, given an owner window and an application
 * folder, loads the viewer window from a module below that folder at the first request. The tests
 * follow that window from creation through hiding and quitting to the death of its owner, then
 * make the help file or the module unusable and count the messages. Messages reach the fixture's
 * list through the error signal, so listen() has to come before the first request of a test.
 */
#include "windows/help.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pelgor;

namespace {

const QString HelpFile = QStringLiteral(PELGOR_HELP_FILE);

// The game's help over an owner window, with the messages it gives the player.
class HelpLoaderTest : public testing::Test {
  protected:
    // Held by pointer so that a test can destroy the owner while its Help object still lives.
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    QStringList errors;

    // The connection ends with the Help object. Each test declares that object locally, so it is
    // gone before the list that the lambda writes to.
    void listen(Help& help) {
        QObject::connect(&help, &Help::error, [this](const QString& text) { errors.append(text); });
    }
};

TEST_F(HelpLoaderTest, TheFirstRequestMakesTheWindowFromTheModule) {
    Help help(owner.get(), QStringLiteral(PELGOR_APP_DIR));
    listen(help);

    // Quitting before any request has nothing to close and makes nothing.
    help.quit(HelpFile);
    EXPECT_EQ(help.window(), nullptr);

    ASSERT_TRUE(help.contents(HelpFile));
    QWidget* window = help.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("helpViewer"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pelgor Help"));
    EXPECT_EQ(window->parentWidget(), owner.get());
    // A widget with a parent is normally drawn inside it; being a window as well means it stands
    // on its own and still belongs to the owner.
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());

    // The same window serves every later request.
    window->hide();
    ASSERT_TRUE(help.finder(HelpFile));
    EXPECT_EQ(help.window(), window);
    EXPECT_TRUE(window->isVisible());

    help.quit(HelpFile);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // The window goes with its owner, and the help knows it.
    owner.reset();
    // Qt deletes a parent's children with it, so the local window pointer dangles from here on and
    // only help.window() may be asked.
    EXPECT_EQ(help.window(), nullptr);
    help.quit(HelpFile);
}

// A help file that cannot be shown is told through the same error() as before
// the window moved into its module.
TEST_F(HelpLoaderTest, AHelpFileThatCannotBeShownIsReported) {
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const QString missing = app.filePath(QStringLiteral("Pelgor.hlp"));
    Help help(owner.get(), QStringLiteral(PELGOR_APP_DIR));
    listen(help);

    EXPECT_FALSE(help.contents(missing));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(missing)));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("could not be opened")));
    // The module itself loaded, so the window exists although the file failed; it just stays
    // hidden.
    ASSERT_NE(help.window(), nullptr);
    EXPECT_FALSE(help.window()->isVisible());

    EXPECT_FALSE(help.finder(missing));
    EXPECT_EQ(errors.size(), 2);
}

// Without its module the help says so at every request, and shows nothing.
TEST_F(HelpLoaderTest, AModuleThatCannotBeLoadedIsReported) {
    const struct {
        const char* name;
        std::function<bool(const QString& folder)> prepare;
    } rows[] = {
        {"no module", [](const QString&) { return true; }},
        {"a file that is no module",
         [](const QString& folder) {
             const QString path = folder + u'/' + QLatin1String(HelpModuleFile);
             QFile file(path);
             return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
                    file.write("not a shared object\n") > 0;
         }},
        {"the Last Race window's module in its place",
         [](const QString& folder) {
             const QString path = folder + u'/' + QLatin1String(HelpModuleFile);
             return QDir().mkpath(QFileInfo(path).path()) &&
                    QFile::copy(QStringLiteral(PELGOR_APP_DIR "/modules/libpelgor_lastrace.so"),
                                path);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(row.prepare(folder.path()));
        // The list is shared by the rows, and the counts below start from zero for each.
        errors.clear();
        Help help(owner.get(), folder.path());
        listen(help);

        EXPECT_FALSE(help.contents(HelpFile));
        EXPECT_FALSE(help.finder(HelpFile));
        // One message for each of the two requests: the second failure is told again, not
        // swallowed because the first was.
        ASSERT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
        for (const QString& error : errors) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("The help could not be shown:\r")))
                << error.toStdString();
            // Being longer than the fixed opening means that a reason follows it.
            EXPECT_GT(error.size(), QStringLiteral("The help could not be shown:\r").size());
        }
        EXPECT_EQ(help.window(), nullptr);
        help.quit(HelpFile);
        EXPECT_EQ(errors.size(), 2);
    }
}

} // namespace
