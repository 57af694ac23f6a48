#include "app/game.h"

#include "app/exitsignals.h"
#include "app/platform.h"
#include "pictures/fonts.h"
#include "race/form1.h"
#include "sound/audiooutput.h"
#include "sound/cueplayer.h"
#include "sound/soundswitch.h"
#include "windows/about.h"
#include "windows/help.h"
#include "windows/helpfolders.h"
#include "windows/lastrace.h"
#include "windows/tamsel.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace pelgor {

Game::Game(Program& program, Setup setup)
    : program_(program), setup_(std::move(setup)),
      effects_(setup_.effects ? *setup_.effects : ownEffects_),
      music_(setup_.music ? *setup_.music : ownMusic_),
      dialogs_(setup_.dialogs ? *setup_.dialogs : ownDialogs_) {}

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
    steps_.push_back({&splashClosed_, [this] { showForm(); }});
    if (&dialogs_ == &ownDialogs_)
        steps_.push_back({&formExposed_, [this] { ownDialogs_.prepare(); }});
    // What the start-up allocated for itself and freed goes back.
    steps_.push_back({&formExposed_, [] { releaseFreedHeap(); }});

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

// The main window with its help and the Last Race window's loader, connected
// to the rest of the program.
void Game::makeForm() {
    form_ = std::make_unique<Form1>(program_, effects_, *backgroundMusic_);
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
    form_->setGhostChecked(raceRecord_->ghost());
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
    QTimer::singleShot(0, this, [] { AudioOutput::openInBackground(); });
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
    Records* records = records_.get();
    connect(&effects_, &MMControl::Done, &form->race(), &RaceEngine::effectsDone);
    connect(&music_, &MMControl::Done, backgroundMusic_.get(), &BackgroundMusic::Done);
    // The run goes into the record before the result box, whose No leaves at once.
    connect(&form->race(), &RaceEngine::finished, this, &Game::recordFinish);
    connect(&form->race(), &RaceEngine::finished, records, &Records::HighScoreCheck);
    connect(form, &Form1::ghostSwitched, this, [this](bool on) { raceRecord_->setGhost(on); });
    connect(form, &Form1::lastRaceRequested, this, &Game::showLastRace);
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
    const auto tell = [this](const QString& text) {
        dialogs_.message(text, Dialogs::Buttons::Ok, Dialogs::Icon::Critical,
                         QStringLiteral("Pelgor"));
    };
    connect(help, &Help::error, this, tell);
    connect(lastRace_.get(), &LastRaceLoader::error, this, tell);
    if (ExitSignals* exitSignals = setup_.exitSignals) {
        // A session ended from outside leaves the way the window's close does;
        // a second signal while that runs (the save error box shows) ends at once.
        connect(exitSignals, &ExitSignals::received, this, &Game::ExitProcess);
        connect(exitSignals, &ExitSignals::repeated, this, [this] { emit ended(false); });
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
    raceRecord_->addFinish(time, metreTimes, program_.options.MSSize, program_.options.direction);
    showRecordRuns();
}

// The best run for the ghost, and whether there is a last race to show.
void Game::showRecordRuns() {
    const RunsFileValues& record = raceRecord_->values();
    form_->setGhostRun(record.best ? record.best->metreTimes : std::vector<float>{});
    form_->setLastRaceAvailable(record.last.has_value());
}

// The last race against the best, and the progress of every finish. A window
// that cannot be shown says why in a box (connectParts).
void Game::showLastRace() {
    const RunsFileValues& record = raceRecord_->values();
    if (!record.last)
        return;
    const LastRaceData data{*record.last, record.best, raceRecord_->results()};
    lastRace_->show(form_.get(), data);
}

QString Game::runsFilePath() const {
    return pelgor::runsFilePath(QFileInfo(records_->dataFilePath()).path() + u'/');
}

void Game::ExitProcess() {
    CuePlayer(program_, effects_).close();
    backgroundMusic_->close();
    help_->quit(helpFile());
    // Both files are saved, then one box names each that could not be.
    std::vector<SaveFailure> failures;
    for (std::optional<SaveFailure> failure :
         {records_->saveDataFile(program_.options), raceRecord_->save(runsFilePath())})
        if (failure)
            failures.push_back(std::move(*failure));
    if (!failures.empty())
        dialogs_.message(saveFailureText(failures), Dialogs::Buttons::Ok, Dialogs::Icon::Critical,
                         QStringLiteral("Pelgor"));
    emit ended(true);
}

// The help file, named from the application folder like every other file.
QString Game::helpFile() const {
    return program_.AppDir + QStringLiteral("Pelgor.hlp");
}

} // namespace pelgor
