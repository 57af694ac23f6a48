#include "windows/helpviewer.h"

#include "base/dialogs.h"
#include "windows/helpbrowser.h"
#include "windows/helpfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pelgor {

namespace {

// The window's size where the screen has room for it.
constexpr QSize UsualSize(780, 540);
// Room left around the window for its frame before the frame is known.
constexpr QMargins FrameAllowance(8, 32, 8, 8);

// The first bytes of every help collection: it is an SQLite database. Checking
// them keeps a stray file from ever reaching the database layer.
const QByteArray CollectionMagic("SQLite format 3\0", 16);

} // namespace

// Everything that belongs to one open help file. The widgets come from the
// engines but live in the window's panels; they go before the engines.
struct HelpViewer::Session {
    // The search works on a copy of the collection (naming the same compressed
    // help) with its index beside it, both in the file's search folder.
    HelpSearchFolder workDir;
    QHelpEngine* engine = nullptr; // the help file itself, read-only
    QHelpEngineCore* searchCore = nullptr;
    // The result widget deletes its search engine when it goes, hence the guard.
    QPointer<QHelpSearchEngine> searchEngine;

    QPointer<QHelpContentWidget> contentWidget;
    QPointer<QHelpIndexWidget> indexWidget;
    QPointer<QHelpSearchQueryWidget> queryWidget;
    QPointer<QHelpSearchResultWidget> resultWidget;

    QStringList warnings;
    bool contentsReady = false;
    bool indexReady = false;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        delete searchEngine; // stops the indexing and search threads first
        delete contentWidget;
        delete indexWidget;
        delete queryWidget;
        delete resultWidget;
        delete searchCore;
        delete engine;
    }
};

namespace {

// On a Wayland compositor, natively or through XWayland, a tiling compositor
// tiles an ordinary window and floats the game's window of fixed size over it:
// a window that says it belongs to the game's is floated too, above it.
Qt::WindowType helpWindowType() {
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland ? Qt::Dialog : Qt::Window;
}

} // namespace

HelpViewer::HelpViewer(QWidget* owner) : QWidget(owner, helpWindowType()) {
    removeStaleHelpFolders();
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(tr("Pelgor Help"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](const QString& text, QStyle::StandardPixmap icon,
                                      const QString& name) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setIcon(style()->standardIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(button);
        return button;
    };
    backButton_ = makeButton(tr("Back"), QStyle::SP_ArrowBack, QStringLiteral("back"));
    forwardButton_ = makeButton(tr("Forward"), QStyle::SP_ArrowForward, QStringLiteral("forward"));
    homeButton_ = makeButton(tr("Home"), QStyle::SP_DirHomeIcon, QStringLiteral("home"));
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tabs_ = new QTabWidget(splitter);
    tabs_->setObjectName(QStringLiteral("panels"));

    contentsPage_ = new QWidget;
    auto* contentsLayout = new QVBoxLayout(contentsPage_);
    contentsLayout->setContentsMargins(2, 2, 2, 2);
    tabs_->addTab(contentsPage_, tr("Contents"));

    indexPage_ = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage_);
    indexLayout->setContentsMargins(2, 2, 2, 2);
    auto* lookFor = new QLabel(tr("&Look for:"), indexPage_);
    indexFilter_ = new QLineEdit(indexPage_);
    indexFilter_->setObjectName(QStringLiteral("indexFilter"));
    indexFilter_->setClearButtonEnabled(true);
    lookFor->setBuddy(indexFilter_);
    indexLayout->addWidget(lookFor);
    indexLayout->addWidget(indexFilter_);
    tabs_->addTab(indexPage_, tr("Index"));

    searchPage_ = new QWidget;
    searchLayout_ = new QVBoxLayout(searchPage_);
    searchLayout_->setContentsMargins(2, 2, 2, 2);
    searchStatus_ = new QLabel(searchPage_);
    searchStatus_->setObjectName(QStringLiteral("searchStatus"));
    searchStatus_->setWordWrap(true);
    searchLayout_->addWidget(searchStatus_);
    tabs_->addTab(searchPage_, tr("Search"));

    browser_ = new HelpBrowser(splitter);
    browser_->setObjectName(QStringLiteral("page"));
    splitter->addWidget(tabs_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 530});
    layout->addWidget(splitter, 1);

    backButton_->setEnabled(false);
    forwardButton_->setEnabled(false);
    connect(backButton_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forwardButton_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(homeButton_, &QToolButton::clicked, this, [this] { showPage(home_); });
    connect(browser_, &QTextBrowser::backwardAvailable, backButton_, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardButton_, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpViewer::syncContents);

    connect(indexFilter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (session_ && session_->indexWidget)
            session_->indexWidget->filterIndices(text);
    });
    connect(indexFilter_, &QLineEdit::returnPressed, this, [this] {
        if (session_ && session_->indexWidget)
            session_->indexWidget->activateCurrentItem();
    });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    resize(UsualSize);
}

HelpViewer::~HelpViewer() {
    // The engines' widgets sit in this window's panels: release them (and the
    // engines' threads) before QWidget takes the panels down.
    closeSession();
}

bool HelpViewer::contents(const QString& helpFile) {
    if (!open(helpFile))
        return false;
    showPage(home_);
    showWindow(Panel::Contents);
    return true;
}

bool HelpViewer::finder(const QString& helpFile) {
    if (!open(helpFile))
        return false;
    if (currentPage().isEmpty())
        showPage(home_);
    showWindow(Panel::Index);
    return true;
}

void HelpViewer::quit(const QString& helpFile) {
    if (!session_ || QFileInfo(helpFile).absoluteFilePath() != helpFile_)
        return;
    hide();
    closeSession();
}

HelpViewer::Panel HelpViewer::panel() const {
    const int tab = tabs_->currentIndex();
    return tab == 1 ? Panel::Index : tab == 2 ? Panel::Search : Panel::Contents;
}

QUrl HelpViewer::currentPage() const {
    return browser_->source();
}

QHelpEngine* HelpViewer::engine() const {
    return session_ ? session_->engine : nullptr;
}

bool HelpViewer::isContentsReady() const {
    return session_ && session_->contentsReady;
}

bool HelpViewer::isIndexReady() const {
    return session_ && session_->indexReady;
}

QList<QHelpSearchResult> HelpViewer::searchResults() const {
    if (!session_ || !session_->searchEngine)
        return {};
    QHelpSearchEngine* search = session_->searchEngine;
    return search->searchResults(0, search->searchResultCount());
}

void HelpViewer::showPage(const QUrl& url) {
    if (!session_ || !url.isValid())
        return;
    browser_->setSource(url);
}

void HelpViewer::search(const QString& words) {
    tabs_->setCurrentWidget(searchPage_);
    pendingSearch_ = words.simplified();
    if (session_ && session_->queryWidget && session_->queryWidget->searchInput() != words)
        session_->queryWidget->setSearchInput(words);
    if (pendingSearch_.isEmpty())
        return;
    if (searchReady_)
        runPendingSearch();
    else
        searchStatus_->setText(tr("Preparing the search..."));
}

// ---------------------------------------------------------------------------

bool HelpViewer::open(const QString& helpFile) {
    const QString path = QFileInfo(helpFile).absoluteFilePath();
    if (session_ && path == helpFile_)
        return true;

    const QString cannotOpen =
        tr("The help file \"%1\" could not be opened.").arg(QDir::toNativeSeparators(path)) + CR;

    // A missing file must stay missing: the database layer would create it.
    const QFileInfo info(path);
    if (!info.exists())
        return fail(cannotOpen + tr("The file does not exist."));
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return fail(cannotOpen + tr("The file cannot be read."));
    const bool isCollection = file.read(CollectionMagic.size()) == CollectionMagic;
    file.close();
    if (!isCollection)
        return fail(cannotOpen + tr("It is not a help file, or it is damaged."));

    auto session = std::make_unique<Session>();
    Session* s = session.get();
    s->engine = new QHelpEngine(path);
    s->engine->setReadOnly(true);
    connect(s->engine, &QHelpEngineCore::warning, this,
            [s](const QString& warning) { s->warnings.append(warning); });
    if (!s->engine->setupData()) {
        const QString why =
            s->engine->error().isEmpty() ? s->warnings.join(u' ') : s->engine->error();
        return fail(cannotOpen + tr("It is not a help file, or it is damaged.") +
                    (why.isEmpty() ? QString() : CR + why));
    }

    // The collection names the compressed help that holds the pages.
    const QStringList namespaces = s->engine->registeredDocumentations();
    if (namespaces.isEmpty())
        return fail(cannotOpen + tr("It is not a help file, or it is damaged."));
    QUrl home;
    for (const QString& name : namespaces) {
        const QString pages = s->engine->documentationFileName(name);
        if (!QFileInfo(pages).isFile())
            return fail(
                cannotOpen +
                tr("The help pages \"%1\" are missing.").arg(QDir::toNativeSeparators(pages)));
        const QList<QUrl> html = s->engine->files(name, QString(), QStringLiteral("html"));
        for (const QUrl& url : html) {
            if (!home.isValid() ||
                (url.fileName() == u"index.html" && home.fileName() != u"index.html"))
                home = url;
        }
    }
    if (!home.isValid() || s->engine->fileData(home).isEmpty())
        return fail(cannotOpen + tr("Its pages cannot be read."));

    // The search index. The help file's own engine never writes, and an index
    // cannot go beside the file, so the search works on a copy of the
    // collection in the temporary folder (it names the same compressed help);
    // the index is built beside that copy. Without a temporary folder the help
    // still works, only the search does not.
    if (s->workDir.isValid()) {
        const QString copy = s->workDir.filePath(QStringLiteral("search.qhc"));
        if (s->engine->copyCollectionFile(copy)) {
            s->searchCore = new QHelpEngineCore(copy);
            if (s->searchCore->setupData() && !s->searchCore->registeredDocumentations().isEmpty())
                s->searchEngine = new QHelpSearchEngine(s->searchCore);
        }
    }

    closeSession();
    session_ = std::move(session);
    helpFile_ = path;
    home_ = home;
    buildPanels();
    return true;
}

bool HelpViewer::fail(const QString& text) {
    emit error(text);
    return false;
}

void HelpViewer::closeSession() {
    if (!session_)
        return;
    browser_->setHelpEngine(nullptr);
    browser_->clear();
    browser_->clearHistory();
    session_.reset();
    helpFile_.clear();
    home_.clear();
    searchReady_ = false;
    pendingSearch_.clear();
    indexFilter_->clear();
    searchStatus_->clear();
}

void HelpViewer::buildPanels() {
    Session* s = session_.get();
    QHelpEngine* engine = s->engine;
    browser_->setHelpEngine(engine);
    browser_->clearHistory();

    s->contentWidget = engine->contentWidget();
    s->contentWidget->setObjectName(QStringLiteral("contents"));
    s->contentWidget->setHeaderHidden(true);
    contentsPage_->layout()->addWidget(s->contentWidget);
    connect(s->contentWidget, &QHelpContentWidget::linkActivated, this, &HelpViewer::showPage);
    connect(engine->contentModel(), &QHelpContentModel::contentsCreated, this,
            &HelpViewer::contentsReady);

    s->indexWidget = engine->indexWidget();
    s->indexWidget->setObjectName(QStringLiteral("index"));
    indexPage_->layout()->addWidget(s->indexWidget);
    connect(s->indexWidget, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& document, const QString&) { showPage(document.url); });
    // Every keyword of the program's help leads to one page; should one lead
    // to several, the first is as good as any.
    connect(s->indexWidget, &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink>& documents, const QString&) {
                if (!documents.isEmpty())
                    showPage(documents.first().url);
            });
    connect(engine->indexModel(), &QHelpIndexModel::indexCreated, this, &HelpViewer::indexReady);

    if (QHelpSearchEngine* searcher = s->searchEngine) {
        s->queryWidget = searcher->queryWidget();
        s->queryWidget->setObjectName(QStringLiteral("searchQuery"));
        s->resultWidget = searcher->resultWidget();
        s->resultWidget->setObjectName(QStringLiteral("searchResults"));
        searchLayout_->insertWidget(0, s->queryWidget);
        searchLayout_->addWidget(s->resultWidget, 1);
        connect(s->queryWidget, &QHelpSearchQueryWidget::search, this,
                [this, s] { search(s->queryWidget->searchInput()); });
        connect(s->resultWidget, &QHelpSearchResultWidget::requestShowLink, this,
                &HelpViewer::showPage);
        connect(searcher, &QHelpSearchEngine::indexingStarted, this, [this] {
            searchReady_ = false;
            searchStatus_->setText(tr("Preparing the search..."));
        });
        connect(searcher, &QHelpSearchEngine::indexingFinished, this, [this] {
            searchReady_ = true;
            searchStatus_->setText(tr("Type the words to look for and press Search."));
            emit searchReady();
            runPendingSearch();
        });
        connect(searcher, &QHelpSearchEngine::searchingFinished, this, [this](int pages) {
            searchStatus_->setText(pages == 0   ? tr("No page holds these words.")
                                   : pages == 1 ? tr("1 page found.")
                                                : tr("%1 pages found.").arg(pages));
            emit searchFinished(pages);
        });
        searchStatus_->setText(tr("Preparing the search..."));
        searcher->reindexDocumentation();
    } else {
        searchStatus_->setText(tr("The search is not available."));
    }
}

void HelpViewer::contentsReady() {
    if (!session_ || !session_->contentWidget)
        return;
    session_->contentsReady = true;
    session_->contentWidget->expandAll();
    syncContents(currentPage());
}

void HelpViewer::indexReady() {
    if (!session_ || !session_->indexWidget)
        return;
    session_->indexReady = true;
    if (!indexFilter_->text().isEmpty())
        session_->indexWidget->filterIndices(indexFilter_->text());
}

void HelpViewer::syncContents(const QUrl& url) {
    if (!session_ || !session_->contentWidget || !url.isValid())
        return;
    const QModelIndex item = session_->contentWidget->indexOf(url);
    if (item.isValid())
        session_->contentWidget->setCurrentIndex(item);
}

void HelpViewer::runPendingSearch() {
    if (!session_ || !session_->searchEngine || pendingSearch_.isEmpty())
        return;
    searchStatus_->setText(tr("Searching..."));
    session_->searchEngine->search(std::exchange(pendingSearch_, QString()));
}

// Before the window first shows: its usual size where the screen has room for
// it, otherwise as much as the screen's available area holds, frame included,
// placed within that area. (At 2x scaling a 1280 x 1024 screen holds 640 x 512
// of the window's units, less than its usual size.)
void HelpViewer::fitIntoScreen() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is only known once the window was shown; until then, room for a
    // title bar and borders.
    const QMargins frame = FrameAllowance;
    const QSize room = area.size().shrunkBy(frame);
    resize(UsualSize.boundedTo(room).expandedTo(minimumSizeHint()));

    QRect outer = QRect(QPoint(), size()).marginsAdded(frame);
    outer.moveCenter(owner ? owner->frameGeometry().center() : area.center());
    outer.moveRight(std::min(outer.right(), area.right()));
    outer.moveBottom(std::min(outer.bottom(), area.bottom()));
    outer.moveLeft(std::max(outer.left(), area.left()));
    outer.moveTop(std::max(outer.top(), area.top()));
    move(outer.topLeft());
}

void HelpViewer::showWindow(Panel panel) {
    tabs_->setCurrentIndex(panel == Panel::Index ? 1 : panel == Panel::Search ? 2 : 0);
    if (!isVisible())
        fitIntoScreen();
    show();
    raise();
    activateWindow();
    if (panel == Panel::Index) {
        indexFilter_->setFocus();
        indexFilter_->selectAll();
    } else if (panel == Panel::Search && session_ && session_->queryWidget) {
        session_->queryWidget->setFocus();
    } else if (session_ && session_->contentWidget) {
        session_->contentWidget->setFocus();
    }
}

} // namespace pelgor
