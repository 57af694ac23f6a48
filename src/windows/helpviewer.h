#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QHelpEngine;
class QHelpSearchResult;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace pelgor {

class HelpBrowser;

// The program's help window (F1 and Shift+F1). It shows a help collection file
// (Qt Help, made by the build as "Pelgor.hlp" in the application folder) with
// its contents, its keyword index and a full-text search beside the page view.
//
// The help file is only ever read. The search index is built in the file's
// search folder (windows/helpfolders.h), which goes when the file is let go of
// (quit(), or the window's end). The pages show in a HelpBrowser.
class HelpViewer : public QWidget {
    Q_OBJECT
  public:
    enum class Panel { Contents, Index, Search };

    // A top-level window owned by `owner` (the main window); it stays hidden
    // until contents() or finder() opens it. Making it removes the search
    // folders that killed copies of the program left behind.
    explicit HelpViewer(QWidget* owner);
    ~HelpViewer() override;

    // Opens the window on the table of contents of `helpFile`, at its first page.
    // A missing or broken file is reported through error() (no window shows)
    // and gives false.
    bool contents(const QString& helpFile);
    // Opens the window on the keyword index, with the search one tab away.
    bool finder(const QString& helpFile);
    // Closes the window and lets go of the file, if it is open for `helpFile`.
    void quit(const QString& helpFile);

    // What the window shows now.
    QString helpFile() const { return helpFile_; }
    Panel panel() const;
    QUrl currentPage() const;
    QUrl homePage() const { return home_; }
    HelpBrowser* browser() const { return browser_; }
    QHelpEngine* engine() const;
    // The contents and the keyword index are read in the background after
    // the file opens; these tell when each is in place.
    bool isContentsReady() const;
    bool isIndexReady() const;

    // The full-text search. search() turns to the Search panel and runs at once
    // when the index is ready, or as soon as it is; searchFinished reports the
    // number of pages found.
    bool isSearchReady() const { return searchReady_; }
    QList<QHelpSearchResult> searchResults() const;

  public slots:
    void showPage(const QUrl& url);
    void search(const QString& words);

  signals:
    void searchReady();
    void searchFinished(int pages);
    // A message for the player about a help file that cannot be shown; lines
    // are broken with the program's line break (CR).
    void error(const QString& text);

  private:
    struct Session;

    bool open(const QString& helpFile);
    bool fail(const QString& text);
    void closeSession();
    void buildPanels();
    void contentsReady();
    void indexReady();
    void syncContents(const QUrl& url);
    void runPendingSearch();
    void showWindow(Panel panel);
    void fitIntoScreen();

    std::unique_ptr<Session> session_;
    QString helpFile_;
    QUrl home_;
    bool searchReady_ = false;
    QString pendingSearch_;

    QTabWidget* tabs_ = nullptr;
    QWidget* contentsPage_ = nullptr;
    QWidget* indexPage_ = nullptr;
    QWidget* searchPage_ = nullptr;
    QLineEdit* indexFilter_ = nullptr;
    QVBoxLayout* searchLayout_ = nullptr;
    QLabel* searchStatus_ = nullptr;
    HelpBrowser* browser_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QToolButton* forwardButton_ = nullptr;
    QToolButton* homeButton_ = nullptr;
};

} // namespace pelgor
