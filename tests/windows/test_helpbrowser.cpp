#include "helpfixture.h"

#include <QDesktopServices>
#include <QHelpEngineCore>
#include <QImage>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace pelgor;
using namespace pelgor::helptest;

namespace {

// The page view as the help window shows it.
using HelpBrowserInTheViewer = HelpViewerTest;

TEST_F(HelpBrowserInTheViewer, PagesShowTheirPicturesAndStyleSheet) {
    ASSERT_TRUE(viewer.contents(HelpFile));
    viewer.showPage(viewer.homePage().resolved(QUrl(QStringLiteral("pad.html"))));
    ASSERT_EQ(viewer.currentPage().fileName(), QStringLiteral("pad.html"));

    QStringList pictures;
    for (QTextBlock block = viewer.browser()->document()->begin(); block.isValid();
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                pictures.append(format.toImageFormat().name());
        }
    }
    ASSERT_FALSE(pictures.isEmpty());
    for (const QString& name : pictures) {
        SCOPED_TRACE(name.toStdString());
        const QVariant data =
            viewer.browser()->loadResource(QTextDocument::ImageResource, QUrl(name));
        const QImage picture = QImage::fromData(data.toByteArray());
        EXPECT_FALSE(picture.isNull());
    }

    // The style sheet comes from the help file too: headings take its green.
    QTextBlock heading = viewer.browser()->document()->begin();
    while (heading.isValid() && heading.blockFormat().headingLevel() != 1)
        heading = heading.next();
    ASSERT_TRUE(heading.isValid());
    EXPECT_EQ(heading.charFormat().foreground().color(), QColor(QStringLiteral("#2e7d32")));
}

// ---------------------------------------------------------------------------
// The page view on an engine of its own, without the window

const QUrl HelpRoot(QStringLiteral("qthelp://org.tamsel.pelgor/help/"));

QUrl helpPage(const char* name) {
    return HelpRoot.resolved(QUrl(QString::fromUtf8(name)));
}

class HelpBrowserTest : public testing::Test {
  protected:
    QHelpEngineCore engine{HelpFile};
    HelpBrowser browser;

    void SetUp() override {
        ASSERT_TRUE(QFileInfo(HelpFile).isFile()) << "the build makes " << HelpFile.toStdString();
        engine.setReadOnly(true);
        ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
        browser.setHelpEngine(&engine);
        browser.setSource(helpPage("index.html"));
        ASSERT_EQ(browser.source(), helpPage("index.html"));
    }

    QByteArray load(QTextDocument::ResourceType type, const QUrl& name) {
        return browser.loadResource(type, name).toByteArray();
    }
};

// Pages, style sheets and pictures come from the help file, whether named in
// full or relative to the page shown; a section of a page is the whole page.
TEST_F(HelpBrowserTest, ReadsWhatThePagesNameFromTheHelpFile) {
    struct Case {
        const char* what;
        QTextDocument::ResourceType type;
        QUrl name;
        QUrl file; // the file of the help it must give
    };
    const Case cases[] = {
        {"a page", QTextDocument::HtmlResource, helpPage("race.html"), helpPage("race.html")},
        {"a section of a page", QTextDocument::HtmlResource, helpPage("race.html#falsestart"),
         helpPage("race.html")},
        {"a page named relative to the page shown", QTextDocument::HtmlResource,
         QUrl(QStringLiteral("keys.html")), helpPage("keys.html")},
        {"the style sheet named relative to the page shown", QTextDocument::StyleSheetResource,
         QUrl(QStringLiteral("pelgor.css")), helpPage("pelgor.css")},
        {"a picture named relative to the page shown", QTextDocument::ImageResource,
         QUrl(QStringLiteral("window.png")), helpPage("window.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray expected = engine.fileData(c.file);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(load(c.type, c.name), expected);
    }
}

// A page the help lacks says so; a picture it lacks is simply missing, never a
// page of text in its place. Without an engine every help page is missing.
TEST_F(HelpBrowserTest, WhatTheHelpFileLacksIsNotFound) {
    const QString missingPage =
        QString::fromUtf8(load(QTextDocument::HtmlResource, helpPage("nowhere.html#there")));
    EXPECT_TRUE(missingPage.contains(QStringLiteral("Page not found")));
    EXPECT_TRUE(
        missingPage.contains(QStringLiteral("qthelp://org.tamsel.pelgor/help/nowhere.html")));
    EXPECT_FALSE(missingPage.contains(QStringLiteral("#there")));

    EXPECT_TRUE(load(QTextDocument::ImageResource, helpPage("nowhere.png")).isEmpty());

    browser.setHelpEngine(nullptr);
    EXPECT_TRUE(QString::fromUtf8(load(QTextDocument::HtmlResource, helpPage("race.html")))
                    .contains(QStringLiteral("Page not found")));
    EXPECT_TRUE(load(QTextDocument::ImageResource, helpPage("window.png")).isEmpty());
}

// Takes the addresses the desktop would open.
class DesktopLinks : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Web and mail links go to the desktop's own programs; the page view stays on
// its page.
TEST_F(HelpBrowserTest, WebAndMailLinksGoToTheDesktop) {
    DesktopLinks desktop;
    const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                 QStringLiteral("mailto")};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &desktop, "open");

    const QList<QUrl> links = {QUrl(QStringLiteral("http://tamsel.org/")),
                               QUrl(QStringLiteral("https://tamsel.org/pelgor/")),
                               QUrl(QStringLiteral("mailto:pelgor@tamsel.org"))};
    for (const QUrl& link : links) {
        SCOPED_TRACE(link.toString().toStdString());
        browser.setSource(link);
        EXPECT_EQ(browser.source(), helpPage("index.html"));
    }
    EXPECT_EQ(desktop.opened, links);

    // A page of the help opens in the view itself.
    browser.setSource(helpPage("race.html"));
    EXPECT_EQ(browser.source(), helpPage("race.html"));
    EXPECT_EQ(desktop.opened.size(), links.size());

    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace

#include "test_helpbrowser.moc"
