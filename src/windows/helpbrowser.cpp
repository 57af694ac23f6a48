/*
 * Fetches what a text browser shows from the help engine: navigation passes doSetSource(), which
 * may divert it, and what is then loaded comes through loadResource().
 */
#include "windows/helpbrowser.h"

#include <QDesktopServices>
#include <QHelpEngineCore>

namespace pelgor {

namespace {

const QString HelpScheme = QStringLiteral("qthelp");

QString notFoundPage(const QUrl& url) {
    // Escaped, so that a '<' or '&' in the address shows as text.
    return QStringLiteral("<html><body><h1>%1</h1><p>%2</p></body></html>")
        .arg(HelpBrowser::tr("Page not found"),
             HelpBrowser::tr("The help file has no page \"%1\".")
                 .arg(url.toString(QUrl::RemoveFragment).toHtmlEscaped()));
}

} // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(true);
    // qthelp:// addresses count as "external" to QTextBrowser; they are ours.
    setOpenExternalLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() != HelpScheme)
        return QTextBrowser::loadResource(type, name);
    // A fragment marks a place within a page, so it is cut off before the lookup.
    const QByteArray data =
        engine_ ? engine_->fileData(url.adjusted(QUrl::RemoveFragment)) : QByteArray();
    // An empty page counts as missing; an absent picture or style sheet just yields no bytes.
    if (data.isEmpty() && type == QTextDocument::HtmlResource)
        return notFoundPage(url);
    return data;
}

void HelpBrowser::doSetSource(const QUrl& url, QTextDocument::ResourceType type) {
    const QString scheme = url.scheme();
    // Returning before the base call keeps the current page shown.
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
        QDesktopServices::openUrl(url);
        return;
    }
    QTextBrowser::doSetSource(url, type);
}

} // namespace pelgor
