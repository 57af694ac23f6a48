#include "app/game.h"

#include "app/exitsignals.h"
#include "app/platform.h"
#include "pictures/fonts.h"
#include "race/form1.h"
#include "race/padinput.h"
#include "race/racesession.h"
#include "race/touchinput.h"
#include "sound/audiooutput.h"
#include "sound/cueplayer.h"
#include "sound/soundswitch.h"
#include "windows/about.h"
#include "windows/help.h"
#include "windows/helpfolders.h"
#include "windows/lastrace.h"
#include "windows/tamsel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <utility>

#include <xcb/xcb.h>

namespace pelgor {

namespace {

// The title of Option > Ghost From File...'s dialog and boxes.
constexpr QLatin1StringView GhostFileTitle{"Ghost From File"};

} // namespace

Game::Game(Program& program, Setup setup)
    : program_(program), setup_(std::move(setup)), ownEffects_(audio_), ownMusic_(audio_),
      effects_(setup_.effects ? *setup_.effects : ownEffects_),
      music_(setup_.music ? *setup_.music : ownMusic_),
      dialogs_(setup_.dialogs ? *setup_.dialogs : ownDialogs_), splashPlayer_(audio_) {}

Game::~Game() = default;

void Game::start() {
    // Initial values: the options at their defaults, the empty table, then the
    // data file and the race's own record as read. The main window shows them
    // once it has been made.
    program_.options = Options{};
    backgroundMusic_ = std::make_unique<BackgroundMusic>(program_, music_, dialogs_);
    records_ = std::make_unique<Records>(program_, dialogs_, effects_);
    raceRecord_ = std::make_unique<RaceRecord>();
    // The data file is named from AppDir, which the caller has set.
    if (!setup_.userDataFolder.isEmpty())
        records_->setUserDataFolder(setup_.userDataFolder);
    records_->makeEmptyTable();
    const bool applySize = readDataFile();
    raceRecord_->load(runsFilePath());
    soundToOpen_ = soundOn(program_);
    // The cues are decoded where the output opens, before their first Open.
    audio_.decodeAhead(cueFilePaths(program_.AppDir));

    // The main window is made, placed, shows what was read and prepares its
    // first showing, one step per event loop pass, so that none holds up the
    // splash for long. The first waits for the list of the system's fonts,
    // read on a thread of its own once the splash is on screen (the making
    // would otherwise wait for the list's lock, behind a thread of lower
    // priority). The window shows once the splash has closed; what is left
    // waits until the window is on screen, so as not to hold up its showing.
    steps_.push_back({&fontsRead_, [this] { makeForm(); }});
    steps_.push_back({nullptr, [this] { form_->startupPlacement(); }});
    steps_.push_back({nullptr, [this, applySize] { showWhatWasRead(applySize); }});
    for (const Form1::PreparationStep prepare : Form1::preparationSteps())
        steps_.push_back({nullptr, [this, prepare] { prepare(*form_); }});
    steps_.push_back({nullptr, [this] { padInput_->attach(); }});
    steps_.push_back({&splashClosed_, [this] { showForm(); }});
    if (&dialogs_ == &ownDialogs_)
        steps_.push_back({&formExposed_, [this] { ownDialogs_.prepare(); }});
    // What the start-up allocated for itself and freed goes back.
    steps_.push_back({&formExposed_, [] { releaseFreedHeap(); }});
    // Where the copies of the files that could not be read whole are kept.
    steps_.push_back({&formExposed_, [this] {
                          if (const std::vector<KeptCopy> kept = takeKeptCopies(); !kept.empty())
                              tell(keptCopyText(kept), Dialogs::Icon::Information);
                      }});
    // The command line's run file last: its boxes show over the window on
    // screen, with nothing of the start-up left to wait behind them.
    if (!setup_.runFile.isEmpty())
        steps_.push_back({&formExposed_, [this] { raceGhostFile(setup_.runFile); }});

    if (setup_.splash) {
        showSplash();
    } else {
        reached(splashClosed_);
        reached(fontsRead_);
        QTimer::singleShot(0, this, &Game::openSound);
    }
}

// The splash; once it is on screen, or has closed before it was, the
// background work begins.
void Game::showSplash() {
    splash_ = std::make_unique<Tamsel>(program_, splashPlayer_);
    connect(splash_.get(), &Tamsel::closed, this, [this] {
        startBackgroundWork();
        splash_.release()->deleteLater();
        reached(splashClosed_);
    });
    splash_->start([this] { startBackgroundWork(); });
}

void Game::startBackgroundWork() {
    if (fontList_.valid())
        return;
    fontList_ = loadFontListInBackground(this, [this] { reached(fontsRead_); });
    QTimer::singleShot(0, this, &Game::openSound);
}

// The race, the main window that shows it with the pad's input, its help and
// the Last Race window's loader, connected to the rest of the program.
void Game::makeForm() {
    race_ = std::make_unique<RaceSession>(program_, effects_, *backgroundMusic_);
    form_ = std::make_unique<Form1>(program_, *race_);
    padInput_ = std::make_unique<PadInput>(form_->field());
    ownDialogs_.setParent(form_.get());
    // The help window is made at the first request for help, but the search
    // folders of copies that were killed with their help open go now.
    removeStaleHelpFolders();
    help_ = std::make_unique<Help>(form_.get(), program_.AppDir);
    lastRace_ = std::make_unique<LastRaceLoader>(program_.AppDir);
    connectParts();
}

// The options, table items and record read, as the menus and the field show them.
void Game::showWhatWasRead(bool applySize) {
    form_->showOptions(applySize);
    form_->showHighScoreItems(records_->table().entry(1).time != EmptyTime);
    race_->setGhostWanted(raceRecord_->ghost());
    showRecordRuns();
}

// The main window on screen; from now on the signals that end a session from
// outside are answered.
void Game::showForm() {
    form_->windowHandle()->installEventFilter(this);
    form_->show();
    if (setup_.exitSignals)
        setup_.exitSignals->setEnabled(true);
    emit shown();
}

bool Game::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && form_ && watched == form_->windowHandle() &&
        form_->windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        reached(formExposed_);
    }
    return QObject::eventFilter(watched, event);
}

void Game::openSound() {
    if (!std::exchange(soundToOpen_, false))
        return;
    backgroundMusic_->open();
    QTimer::singleShot(0, this, [this] { audio_.openInBackground(); });
}

void Game::reached(bool& flag) {
    flag = true;
    scheduleNextStep();
}

void Game::scheduleNextStep() {
    if (stepScheduled_ || steps_.empty())
        return;
    stepScheduled_ = true;
    QTimer::singleShot(0, this, &Game::takeNextStep);
}

void Game::takeNextStep() {
    stepScheduled_ = false;
    if (steps_.empty() || (steps_.front().waitsFor && !*steps_.front().waitsFor))
        return; // the moment it waits for will schedule it
    const std::function<void()> run = std::move(steps_.front().run);
    steps_.pop_front();
    run();
    scheduleNextStep();
}

// Who answers what: the players' reports, the race's finish, the table's
// results, the window's commands, the help viewer's errors and the signals that
// end a session from outside.
void Game::connectParts() {
    Form1* form = form_.get();
    RaceEngine* race = &race_->engine();
    Records* records = records_.get();
    // A race by touch is one whose starting click was a finger's or a pen's:
    // the input is taken before the race hears the click.
    connect(padInput_.get(), &PadInput::clicked, this, [this, race] {
        if (race->clickStarts())
            setRaceInput(padInput_->touch().lastClickByTouch() ? RaceInput::Touch
                                                               : RaceInput::Pointer);
    });
    connect(padInput_.get(), &PadInput::moved, race, &RaceEngine::padMove);
    connect(padInput_.get(), &PadInput::clicked, race, &RaceEngine::padClick);
    connect(&effects_, &MMControl::Done, race, &RaceEngine::effectsDone);
    connect(&music_, &MMControl::Done, backgroundMusic_.get(), &BackgroundMusic::Done);
    // The run goes into the record before the result box, whose No leaves at once.
    connect(race, &RaceEngine::finished, this, &Game::recordFinish);
    connect(race, &RaceEngine::finished, records, &Records::HighScoreCheck);
    connect(form, &Form1::ghostSwitched, this, [this](bool on) {
        race_->setGhostWanted(on);
        raceRecord_->setGhost(on);
        if (!on)
            dropGhostFile();
    });
    connect(form, &Form1::exportRunRequested, this, &Game::exportBestRun);
    connect(form, &Form1::ghostFileRequested, this, &Game::ghostFromFile);
    connect(form, &Form1::categoryChanged, this, &Game::showRecordRuns);
    // A race belongs to the pad it was begun on: one whose pad is changed
    // before its finish is nobody's best or last run.
    connect(race, &RaceEngine::reset, this, [this] {
        raceBegunOn_ = currentCategory();
        racePad_ = RacePad::Kept;
    });
    connect(form, &Form1::categoryChanged, this, [this] {
        const Category now = currentCategory();
        if (now.padSize != raceBegunOn_.padSize || now.direction != raceBegunOn_.direction)
            racePad_ = RacePad::Changed;
    });
    connect(form, &Form1::lastRaceRequested, this, &Game::showLastRace);
    // A finger on a pad too small for it: a larger one is offered, once.
    connect(&padInput_->touch(), &TouchInput::largerPadSuggested, this, [this, form](int size) {
        const QString text = QStringLiteral("The pad is small for a finger.") + CR +
                             QStringLiteral("Make it larger (Rotate Size x%1)?").arg(size);
        if (dialogs_.message(text, Dialogs::Buttons::YesNo, Dialogs::Icon::Information,
                             QStringLiteral("Pelgor")) == Dialogs::Answer::Yes)
            form->chooseRotateSize(size);
    });
    connect(records, &Records::firstPlaceTaken, form, [form] { form->showHighScoreItems(true); });
    connect(records, &Records::copied, this, [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    });
    connect(records, &Records::quitChosen, this, &Game::ExitProcess);
    connect(form, &Form1::highScoreRequested, records, &Records::HighScoreDisp);
    connect(form, &Form1::clipboardRequested, records, &Records::copyToClipboard);
    connect(form, &Form1::quitRequested, this, &Game::ExitProcess);
    Help* help = help_.get();
    connect(form, &Form1::helpContentsRequested, help,
            [this, help] { help->contents(helpFile()); });
    connect(form, &Form1::helpFinderRequested, help, [this, help] { help->finder(helpFile()); });
    connect(form, &Form1::aboutRequested, form, [form] { About::run(form); });
    // The loaders' messages for the player.
    connect(help, &Help::error, this, [this](const QString& text) { tell(text); });
    connect(lastRace_.get(), &LastRaceLoader::error, this,
            [this](const QString& text) { tell(text); });
    if (ExitSignals* exitSignals = setup_.exitSignals) {
        // A session ended from outside leaves the way the window's close does;
        // a second signal while that runs (the save error box shows) ends at once.
        connect(exitSignals, &ExitSignals::received, this, &Game::ExitProcess);
        connect(exitSignals, &ExitSignals::repeated, this, &Game::end);
    }
}

// The options and the table from the data file. The options read are shown
// whole; a file that failed part-way keeps what it gave but does not re-apply
// the size (the result: whether the window is to apply the size read).
bool Game::readDataFile() {
    const std::optional<DataFileRead> read = records_->loadDataFile();
    if (!read)
        return true;
    DataFileValues values{program_.options, records_->table()};
    read->applyTo(values);
    program_.options = values.options;
    records_->table() = values.table;
    return read->outcome != DataFileRead::Outcome::Failed;
}

void Game::recordFinish(float time, const std::vector<float>& metreTimes) {
    raceRecord_->addFinish(time, metreTimes, raceBegunOn_, racePad_);
    showRecordRuns();
}

// The ghost is the run from a file while one is loaded, else the best run of
// the category about to be raced; the Last Race item is there once a run has
// finished.
void Game::showRecordRuns() {
    const RunsFileValues& record = raceRecord_->values();
    const Run* ghost = fileGhost_ ? &fileGhost_->run : bestRunOf(record, currentCategory());
    race_->setGhostRun(ghost ? ghost->metreTimes : std::vector<float>{}, fileGhost_.has_value());
    form_->setLastRaceAvailable(record.last.has_value());
}

Category Game::currentCategory() const {
    return {program_.options.MSSize, program_.options.direction, raceInput_};
}

void Game::setRaceInput(RaceInput input) {
    if (std::exchange(raceInput_, input) != input && form_)
        showRecordRuns();
}

// The last race against the best of its category (or the run from a file, while
// one is the ghost), and the progress of that category's finishes. A window
// that cannot be shown says why in a box (connectParts).
void Game::showLastRace() {
    if (const std::optional<LastRaceData> data =
            lastRaceData(raceRecord_->values(), fileGhost_ ? &*fileGhost_ : nullptr))
        lastRace_->show(form_.get(), *data);
}

void Game::exportBestRun() {
    const Category category = currentCategory();
    const Run* best = bestRunOf(raceRecord_->values(), category);
    if (!best) {
        tell(QStringLiteral("There is no best run on the %1 to export yet.")
                 .arg(categoryText(category)),
             Dialogs::Icon::Information);
        return;
    }
    const QString title = QStringLiteral("Export Best Run");
    const std::optional<QString> name = dialogs_.text(
        title,
        QStringLiteral("A name to go with the best run on the %1, up to %2 characters "
                       "(you may leave it empty):")
            .arg(categoryText(category))
            .arg(MaxSharedRunName),
        MaxSharedRunName);
    if (!name)
        return;
    const QString suggested = sharedRunFolder() + QStringLiteral("/Pelgor best run, ") +
                              categoryText(category) + SharedRunSuffix;
    QString path = dialogs_.saveFileName(title, suggested,
                                         QStringLiteral("Pelgor runs (*") + SharedRunSuffix + u')');
    if (path.isEmpty())
        return;
    if (!path.endsWith(SharedRunSuffix))
        path += SharedRunSuffix;
    QString error;
    if (!saveSharedRun(path, {*name, category, *best}, &error)) {
        tell(QDir::toNativeSeparators(path) + QStringLiteral(" could not be saved:") + CR + error);
        return;
    }
    dialogs_.message(
        QStringLiteral("The best run on the %1 is saved as:").arg(categoryText(category)) + CR +
            QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
        Dialogs::Buttons::Ok, Dialogs::Icon::Information, title);
}

// Where run files are exported to and looked for: the home folder.
QString Game::sharedRunFolder() {
    return QDir::homePath();
}

void Game::ghostFromFile() {
    if (fileGhost_) {
        dropGhostFile();
        return;
    }
    const QString path =
        dialogs_.openFileName(GhostFileTitle, sharedRunFolder(),
                              QStringLiteral("Pelgor runs (*") + SharedRunSuffix + u')');
    if (path.isEmpty())
        return;
    raceGhostFile(path);
}

void Game::raceGhostFile(const QString& path) {
    const SharedRunRead read = loadSharedRun(path);
    if (!read.run) {
        tell(QDir::toNativeSeparators(path) + QStringLiteral(" cannot be raced as a ghost:") + CR +
             read.problem);
        return;
    }
    const Category category = currentCategory();
    if (!(read.run->category == category) &&
        dialogs_.message(QStringLiteral("This run was raced on the %1, and you race on the %2.")
                                 .arg(categoryText(read.run->category), categoryText(category)) +
                             CR + QStringLiteral("Race it as your ghost anyway?"),
                         Dialogs::Buttons::YesNo, Dialogs::Icon::None,
                         GhostFileTitle) != Dialogs::Answer::Yes)
        return;
    fileGhost_ = *read.run;
    race_->setGhostWanted(true);
    raceRecord_->setGhost(true);
    showRecordRuns();
}

void Game::dropGhostFile() {
    if (!fileGhost_)
        return;
    fileGhost_.reset();
    showRecordRuns();
}

void Game::tell(const QString& text, Dialogs::Icon icon) {
    dialogs_.message(text, Dialogs::Buttons::Ok, icon, QStringLiteral("Pelgor"));
}

std::vector<KeptCopy> Game::takeKeptCopies() {
    std::vector<KeptCopy> kept = records_->takeKeptCopies();
    for (KeptCopy& copy : raceRecord_->takeKeptCopies())
        kept.push_back(std::move(copy));
    return kept;
}

QString Game::runsFilePath() const {
    return pelgor::runsFilePath(QFileInfo(records_->dataFilePath()).path() + u'/');
}

void Game::ExitProcess() {
    if (std::exchange(leaving_, true))
        return;
    CuePlayer(program_, effects_).close();
    backgroundMusic_->close();
    help_->quit(helpFile());
    // Both files are saved, then one box names each that could not be, and
    // the copies kept of files not read whole that the player has not been
    // told of.
    std::vector<SaveFailure> failures;
    for (std::optional<SaveFailure> failure :
         {records_->saveDataFile(program_.options), raceRecord_->save(runsFilePath())})
        if (failure)
            failures.push_back(std::move(*failure));
    QString text = saveFailureText(failures);
    if (const std::vector<KeptCopy> kept = takeKeptCopies(); !kept.empty())
        text += (text.isEmpty() ? QString() : QString(2, CR)) + keptCopyText(kept);
    if (!text.isEmpty())
        dialogs_.message(text, Dialogs::Buttons::Ok,
                         failures.empty() ? Dialogs::Icon::Information : Dialogs::Icon::Critical,
                         QStringLiteral("Pelgor"));
    end();
}

void Game::end() {
    if (std::exchange(ended_, true))
        return;
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    // The hiding goes to the display now, not when the connection is next
    // flushed by an event loop that is not going to run again.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            x11 && x11->connection())
            xcb_flush(x11->connection());
    emit ended();
}

// The help file, named from the application folder like every other file.
QString Game::helpFile() const {
    return program_.AppDir + QStringLiteral("Pelgor.hlp");
}

} // namespace pelgor
