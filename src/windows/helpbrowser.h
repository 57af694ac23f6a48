#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

class QHelpEngineCore;

namespace pelgor {

// The page view of the help window: a text browser that reads its pages, style
// sheets and pictures from the help engine (qthelp:// addresses). A page the
// engine does not have shows a "Page not found" page; web and mail links go to
// the desktop's own programs.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    // The engine the pages come from; null shows nothing.
    void setHelpEngine(QHelpEngineCore* engine) { engine_ = engine; }

    QVariant loadResource(int type, const QUrl& name) override;

  protected:
    void doSetSource(const QUrl& url, QTextDocument::ResourceType type) override;

  private:
    QHelpEngineCore* engine_ = nullptr;
};

} // namespace pelgor
