/*
 * Exercises the help viewer window directly, against the built help file and against damaged or
 * odd files made in temporary folders. A test opens a file with contents() or finder(), waits
 * until the contents, index or search it needs is ready, and then compares pages, topics, keywords
 * or search results. Failed opens are judged by three things together: the false return, exactly
 * one more entry in the shared error list, and the window's unchanged visibility. The small
 * helpers at the top take fingerprints of files and folders so that a test can tell whether
 * opening the help wrote anything.
 */
#include "helpfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpLink>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sys/stat.h>

using namespace pelgor;
using namespace pelgor::helptest;

namespace {

// A file that cannot be opened gives an empty array, which differs from the 32 hex digits of a
// real digest.
QByteArray md5Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

// Sorted by name so that two listings compare equal when nothing was added or removed; hidden
// files count too.
QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Succeeds only if every byte was taken. An empty array passes as well, since 0 bytes written
// equals its size 0. The file is closed on return, so the viewer can read it at once.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---------------------------------------------------------------------------
// Opening the help

TEST_F(HelpViewerTest, ContentsOpensAWindowOfTheOwnerOnTheWelcomePage) {
    // The fixture has already made the viewer; making it must not show it.
    EXPECT_FALSE(viewer.isVisible());
    ASSERT_TRUE(viewer.contents(HelpFile));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.isWindow());
    EXPECT_EQ(viewer.parentWidget(), &owner);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Pelgor Help"));
    EXPECT_EQ(viewer.panel(), HelpViewer::Panel::Contents);
    // The viewer reports the absolute path, so the expected one is made absolute as well.
    EXPECT_EQ(viewer.helpFile(), QFileInfo(HelpFile).absoluteFilePath());

    EXPECT_EQ(viewer.currentPage().scheme(), QStringLiteral("qthelp"));
    EXPECT_EQ(viewer.currentPage().fileName(), QStringLiteral("index.html"));
    EXPECT_EQ(viewer.browser()->documentTitle(), QStringLiteral("Welcome to Pelgor with Lumo!"));
    EXPECT_TRUE(pageText().contains(QStringLiteral("rotation pad")));
}

TEST_F(HelpViewerTest, FinderOpensTheWindowOnTheIndex) {
    ASSERT_TRUE(viewer.finder(HelpFile));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.panel(), HelpViewer::Panel::Index);
    // The page view is never left empty.
    EXPECT_EQ(viewer.currentPage().fileName(), QStringLiteral("index.html"));

    // F1 afterwards switches the same window back to the contents.
    ASSERT_TRUE(viewer.contents(HelpFile));
    EXPECT_EQ(viewer.panel(), HelpViewer::Panel::Contents);
    EXPECT_EQ(viewer.currentPage().fileName(), QStringLiteral("index.html"));
}

// ---------------------------------------------------------------------------
// Contents

TEST_F(HelpViewerTest, ContentsListEveryTopic) {
    ASSERT_TRUE(viewer.contents(HelpFile));
    // Topics may be read only once the contents are ready, which can be later than the return of
    // contents().
    ASSERT_TRUE(waitUntil([&] { return viewer.isContentsReady(); }));

    // Titles map to file names alone. "False start" is a section of race.html, so it shares that
    // file with "Running a race"; the fragment is not compared here.
    const std::map<QString, QString> expected = {
        {"Welcome to Pelgor with Lumo!", "index.html"},
        {"Running a race", "race.html"},
        {"False start", "race.html"},
        {"The time limit", "timelimit.html"},
        {"The rotation pad", "pad.html"},
        {"Characters", "characters.html"},
        {"Sound and music", "sound.html"},
        {"High scores", "highscores.html"},
        {"Menus and keys", "keys.html"},
        {"The data file Pelgor.dat", "datafile.html"},
    };
    const QList<Topic> all = topics();
    for (const auto& [title, file] : expected) {
        SCOPED_TRACE(title.toStdString());
        const auto topic =
            std::find_if(all.begin(), all.end(), [&](const Topic& t) { return t.title == title; });
        // Stops the test on a missing title, because the next line dereferences the iterator.
        ASSERT_NE(topic, all.end());
        EXPECT_EQ(topic->url.fileName(), file);
    }
}

TEST_F(HelpViewerTest, EveryTopicOpensItsPage) {
    ASSERT_TRUE(viewer.contents(HelpFile));
    ASSERT_TRUE(waitUntil([&] { return viewer.isContentsReady(); }));
    const QList<Topic> all = topics();
    // Keeps the loop below from passing on an empty or cut-down list. The contents cover nine
    // different pages, from index.html to datafile.html.
    ASSERT_GE(all.size(), 9);

    for (const Topic& topic : all) {
        SCOPED_TRACE(topic.url.toString().toStdString());
        viewer.showPage(topic.url);
        // Compares the whole address, so a section topic must keep its fragment too.
        EXPECT_EQ(viewer.currentPage(), topic.url);
        EXPECT_FALSE(pageText().contains(QStringLiteral("Page not found")));
        EXPECT_FALSE(viewer.browser()->documentTitle().isEmpty());
        // A topic for a whole page carries the page's own title.
        if (!topic.url.hasFragment()) {
            // Section topics are left out because the document title belongs to the page: "False
            // start" opens race.html, which is titled for the race.
            EXPECT_EQ(viewer.browser()->documentTitle(), topic.title);
        }
    }

    // A page the help does not have says so instead of showing nothing.
    viewer.showPage(QUrl(QStringLiteral("qthelp://org.tamsel.pelgor/help/nowhere.html")));
    EXPECT_TRUE(pageText().contains(QStringLiteral("Page not found")));
}

// ---------------------------------------------------------------------------
// Index

TEST_F(HelpViewerTest, IndexHoldsTheKeywordsAPlayerLooksFor) {
    ASSERT_TRUE(viewer.finder(HelpFile));
    ASSERT_TRUE(waitUntil([&] { return viewer.isIndexReady(); }));
    const QStringList all = keywords();
    for (const char* keyword :
         {"false start", "READY", "SET", "GO", "time limit", "F2", "high score", "clipboard",
          "character", "rotation", "pad size", "sound", "Pelgor.dat"}) {
        SCOPED_TRACE(keyword);
        EXPECT_TRUE(all.contains(QString::fromUtf8(keyword)));
        // The keyword has to lead somewhere, not just stand in the list: its first link must name
        // a page with data in the help file.
        const QList<QHelpLink> pages = viewer.engine()->documentsForKeyword(keyword);
        ASSERT_FALSE(pages.isEmpty());
        // The help file stores whole pages, so the fragment is cut off first: race.html#falsestart
        // is looked up as race.html.
        EXPECT_FALSE(
            viewer.engine()->fileData(pages.first().url.adjusted(QUrl::RemoveFragment)).isEmpty());
    }
}

TEST_F(HelpViewerTest, TypingFalseStartInTheIndexShowsItsSection) {
    ASSERT_TRUE(viewer.finder(HelpFile));
    ASSERT_TRUE(waitUntil([&] { return viewer.isIndexReady(); }));
    // Found by object name, so renaming the field in the viewer breaks this test.
    auto* lookFor = viewer.findChild<QLineEdit*>(QStringLiteral("indexFilter"));
    ASSERT_NE(lookFor, nullptr);

    lookFor->setText(QStringLiteral("false start"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns and needs no keyboard focus, so the page can be
    // checked on the next line. It does not take the event over either, which lets the same one
    // serve again below.
    QCoreApplication::sendEvent(lookFor, &press);

    EXPECT_EQ(viewer.currentPage().fileName(), QStringLiteral("race.html"));
    // The fragment shows that the keyword led to the section and not merely to the top of the
    // page.
    EXPECT_EQ(viewer.currentPage().fragment(), QStringLiteral("falsestart"));
    EXPECT_TRUE(pageText().contains(QStringLiteral("Pelgor FLYING!")));

    // Another keyword leads elsewhere: the index follows what is typed.
    lookFor->setText(QStringLiteral("clipboard"));
    QCoreApplication::sendEvent(lookFor, &press);
    EXPECT_EQ(viewer.currentPage().fileName(), QStringLiteral("highscores.html"));
}

// ---------------------------------------------------------------------------
// Full-text search

TEST_F(HelpViewerTest, SearchFindsAWordThatOnlyAPageTextHolds) {
    ASSERT_TRUE(viewer.contents(HelpFile));
    // Asked at once, before the index is built: the search waits for it.
    const QStringList found = searchPages(QStringLiteral("gun"));
    // Results came back, so the index must be finished by now, without a separate wait.
    EXPECT_TRUE(viewer.isSearchReady());
    EXPECT_EQ(found, QStringList{QStringLiteral("race.html")});

    // The word is in no title and no keyword: only the text can have found it.
    ASSERT_TRUE(waitUntil([&] { return viewer.isContentsReady() && viewer.isIndexReady(); }));
    for (const Topic& topic : topics())
        EXPECT_FALSE(topic.title.contains(QStringLiteral("gun"), Qt::CaseInsensitive));
    for (const QString& keyword : keywords())
        EXPECT_FALSE(keyword.contains(QStringLiteral("gun"), Qt::CaseInsensitive));
}

TEST_F(HelpViewerTest, SearchOnlyFindsPagesThatHoldTheWords) {
    ASSERT_TRUE(viewer.finder(HelpFile));
    // With the index ready, an empty result means that no page matches, not that the search had
    // nothing to look in yet.
    ASSERT_TRUE(waitUntil([&] { return viewer.isSearchReady(); }));

    EXPECT_TRUE(searchPages(QStringLiteral("xylophone")).isEmpty());
    EXPECT_EQ(searchPages(QStringLiteral("Brantic")), QStringList{QStringLiteral("datafile.html")});
    // The lists are compared in order, so race.html has to come before sound.html.
    EXPECT_EQ(searchPages(QStringLiteral("jingle")),
              (QStringList{QStringLiteral("race.html"), QStringLiteral("sound.html")}));
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(HelpViewerTest, QuitClosesTheWindowOpenForThatFileOnly) {
    ASSERT_TRUE(viewer.contents(HelpFile));

    // A quit names its file. One that is not open here must leave the window and the open file
    // alone.
    viewer.quit(QDir::temp().filePath(QStringLiteral("Other.hlp")));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.helpFile(), QFileInfo(HelpFile).absoluteFilePath());

    viewer.quit(HelpFile);
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_TRUE(viewer.helpFile().isEmpty());
    // The engine goes with the file, so a pointer taken from engine() must not be kept across
    // quit().
    EXPECT_EQ(viewer.engine(), nullptr);

    // The help opens again after a quit.
    ASSERT_TRUE(viewer.contents(HelpFile));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(pageText().contains(QStringLiteral("rotation pad")));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(HelpViewerTest, TheHelpFileAndItsFolderAreOnlyRead) {
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const QString collection = app.filePath(QStringLiteral("Pelgor.hlp"));
    const QString pages = app.filePath(QStringLiteral("Pelgor.qch"));
    // The collection needs its compressed pages beside it, so both files are copied. Working on
    // copies also keeps the built help out of the test.
    ASSERT_TRUE(QFile::copy(HelpFile, collection));
    ASSERT_TRUE(
        QFile::copy(QFileInfo(HelpFile).dir().filePath(QStringLiteral("Pelgor.qch")), pages));
    // A compressed help newer than the collection remembers makes a writing
    // engine register it again, into the collection.
    {
        QFile qch(pages);
        ASSERT_TRUE(qch.open(QIODevice::ReadWrite));
        // One day ahead makes the pages newer than any time the collection can have recorded.
        ASSERT_TRUE(qch.setFileTime(QDateTime::currentDateTime().addDays(1),
                                    QFileDevice::FileModificationTime));
    }
    // Taken after the copies and the changed file time, so that only what the viewer does can make
    // a difference.
    const QByteArray before = md5Of(collection);
    const QStringList files = listing(app.path());

    ASSERT_TRUE(viewer.contents(collection));
    // Building the search index writes files, so the test waits for it; a check made earlier could
    // miss something landing in the help's folder.
    ASSERT_TRUE(waitUntil([&] { return viewer.isSearchReady() && viewer.isContentsReady(); }));
    EXPECT_EQ(searchPages(QStringLiteral("gun")), QStringList{QStringLiteral("race.html")});
    // Quits before comparing, so that anything written while closing is caught as well.
    viewer.quit(collection);

    EXPECT_EQ(md5Of(collection), before);
    EXPECT_EQ(listing(app.path()), files);
}

// ---------------------------------------------------------------------------
// Files that cannot be shown

TEST_F(HelpViewerTest, AMissingHelpFileIsReportedAndNoWindowShows) {
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const QString missing = app.filePath(QStringLiteral("Pelgor.hlp"));

    EXPECT_FALSE(viewer.contents(missing));
    // The size is asserted, not just expected, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(missing)));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("could not be opened")));
    EXPECT_FALSE(viewer.isVisible());

    // The index request reports the same failure again, so the count goes from one to two.
    EXPECT_FALSE(viewer.finder(missing));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_FALSE(viewer.isVisible());

    // Looking for it leaves nothing behind.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Opening a database can create the file it was asked for; the folder must still be empty
    // afterwards.
    EXPECT_TRUE(listing(app.path()).isEmpty());
}

TEST_F(HelpViewerTest, ABrokenHelpFileIsReportedAndNoWindowShows) {
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    QByteArray noise(8192, Qt::Uninitialized);
    for (char& byte : noise)
        byte = char(random.bounded(256));

    // The cases fail at different depths. The last starts with the real SQLite signature, whose
    // length of 16 is given outright so that its closing zero byte is kept; 8192 bytes of noise
    // follow, and the file is recognised as a database before it proves unreadable.
    const std::map<std::string, QByteArray> broken = {
        {"random bytes", noise},
        {"an empty file", QByteArray()},
        {"a text file", QByteArray("Pelgor help\r\nSee the pages.\r\n")},
        {"a damaged database", QByteArray("SQLite format 3\0", 16) + noise},
    };
    for (const auto& [what, bytes] : broken) {
        SCOPED_TRACE(what);
        errors.clear();
        // The case's name is also its file name, as in "a text file.hlp", so the cases do not
        // overwrite one another and the message can be matched to its own file.
        const QString file = app.filePath(QString::fromStdString(what) + ".hlp");
        ASSERT_TRUE(writeFile(file, bytes));
        EXPECT_FALSE(viewer.contents(file));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(file)));
        EXPECT_FALSE(viewer.isVisible());
        EXPECT_FALSE(viewer.finder(file));
        EXPECT_EQ(errors.size(), 2);
        EXPECT_FALSE(viewer.isVisible());
        // Nothing was open before, so a failed open must not leave its path behind as the current
        // file.
        EXPECT_TRUE(viewer.helpFile().isEmpty());
    }
}

TEST_F(HelpViewerTest, AHelpFileWithoutItsPagesIsReported) {
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const QString collection = app.filePath(QStringLiteral("Pelgor.hlp"));
    ASSERT_TRUE(QFile::copy(HelpFile, collection));

    // The collection itself is intact here; what fails is the pages file missing beside it, and
    // the message has to name that one.
    EXPECT_FALSE(viewer.contents(collection));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Pelgor.qch")));
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(HelpViewerTest, AFailedOpenKeepsTheHelpAlreadyShown) {
    ASSERT_TRUE(viewer.contents(HelpFile));
    // The new file has to prove usable before the old one is let go of. Closing first would leave
    // the player with an empty window after a failed request.
    EXPECT_FALSE(viewer.finder(QDir::temp().filePath(QStringLiteral("no-such-help.hlp"))));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.helpFile(), QFileInfo(HelpFile).absoluteFilePath());
    EXPECT_EQ(viewer.currentPage().fileName(), QStringLiteral("index.html"));
}

// Special files in place of the help file: each is refused at once (a FIFO or
// a device must not stall the window) and said so; no window shows. (The help
// file is a database read page by page, never whole: an oversized one is no
// danger, and the window test opens one.)
TEST_F(HelpViewerTest, ASpecialFileInPlaceOfTheHelpFileIsRefused) {
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    // Each entry makes one kind of file at the path it is given and says whether that worked, so a
    // failed setup is not mistaken for a refusal.
    const std::map<std::string, std::function<bool(const QString&)>> kinds = {
        {"a FIFO",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"a link to a device", [](const QString& p) { return QFile::link("/dev/zero", p); }},
        {"a folder", [](const QString& p) { return QDir().mkpath(p); }},
    };
    for (const auto& [what, make] : kinds) {
        SCOPED_TRACE(what);
        errors.clear();
        const QString file = app.filePath(QString::fromStdString(what) + ".hlp");
        ASSERT_TRUE(make(file));
        // A plain open of the FIFO would wait for a writer that never comes, and /dev/zero never
        // reaches an end. A stall would therefore show as a test that hangs, not as a failed
        // check.
        EXPECT_FALSE(viewer.contents(file));
        ASSERT_EQ(errors.size(), 1);
        // The message names the path that was asked for; for the link that is the link itself, not
        // the device behind it.
        EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(file)));
        EXPECT_FALSE(viewer.isVisible());
    }
}

} // namespace
