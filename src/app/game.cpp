#include "app/game.h"

#include "app/exitsignals.h"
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

namespace pelgor {

Game::Game(Program& program, Setup setup)
    : program_(program), setup_(std::move(setup)),
      effects_(setup_.effects ? *setup_.effects : ownEffects_),
      music_(setup_.music ? *setup_.music : ownMusic_),
      dialogs_(setup_.dialogs ? *setup_.dialogs : ownDialogs_) {}

Game::~Game() = default;

void Game::load() {
    // Initial values: the window with its race, the options at their defaults.
    program_.options = Options{};
    backgroundMusic_ = std::make_unique<BackgroundMusic>(program_, music_, dialogs_);
    form_ = std::make_unique<Form1>(program_, effects_, *backgroundMusic_);
    ownDialogs_.setParent(form_.get());
    // The help window is made at the first request for help, but the search
    // folders of copies that were killed with their help open go now.
    removeStaleHelpFolders();
    help_ = std::make_unique<Help>(form_.get(), program_.AppDir);
    records_ = std::make_unique<Records>(program_, dialogs_, effects_);
    raceRecord_ = std::make_unique<RaceRecord>(dialogs_);
    // The data file is named from AppDir, which the caller has set.
    if (!setup_.userDataFolder.isEmpty())
        records_->setUserDataFolder(setup_.userDataFolder);
    connectParts();

    form_->startupPlacement();
    records_->makeEmptyTable();
    readDataFile();
    form_->showHighScoreItems(records_->table().entry(1).time != EmptyTime);
    readRaceRecord();

    // The audio output opens on a thread of its own once the splash is on
    // screen (or the window, without it), so that neither waits for it; the
    // music is opened just before (not played), so that a first render of the
    // tune for this soundfont starts as early as it can. The music is only
    // needed at GO.
    if (soundOn(program_)) {
        QTimer::singleShot(0, this, [this] {
            backgroundMusic_->open();
            AudioOutput::openInBackground();
        });
    }
    // What the main window's first showing needs is done while the splash
    // shows, each step in an event loop pass of its own.
    std::vector<std::function<void()>> steps = form_->preparationSteps();
    if (&dialogs_ == &ownDialogs_)
        steps.push_back([this] { ownDialogs_.prepare(); });
    runEachInItsOwnPass(std::move(steps));

    // The splash window; start-up waits until it has closed.
    if (setup_.splash) {
        SdlMMControl splashPlayer;
        Tamsel::run(program_, splashPlayer);
    }

    form_->show();
}

void Game::runEachInItsOwnPass(std::vector<std::function<void()>> steps) {
    if (steps.empty())
        return;
    QTimer::singleShot(0, this, [this, steps = std::move(steps)]() mutable {
        steps.front()();
        steps.erase(steps.begin());
        runEachInItsOwnPass(std::move(steps));
    });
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
    connect(help, &Help::error, this, [this](const QString& text) {
        dialogs_.message(text, Dialogs::Buttons::Ok, Dialogs::Icon::Critical,
                         QStringLiteral("Pelgor"));
    });
    if (ExitSignals* exitSignals = setup_.exitSignals) {
        // A session ended from outside leaves the way the window's close does;
        // a second signal while that runs (the save error box shows) ends at once.
        connect(exitSignals, &ExitSignals::received, this, &Game::ExitProcess);
        connect(exitSignals, &ExitSignals::repeated, this, [this] { emit ended(false); });
    }
}

// The options and the table from the data file. The options read are shown
// whole; a file that failed part-way keeps what it gave but does not re-apply
// the size.
void Game::readDataFile() {
    const std::optional<DataFileRead> read = records_->loadDataFile();
    if (!read)
        return;
    DataFileValues values{program_.options, records_->table()};
    read->applyTo(values);
    program_.options = values.options;
    records_->table() = values.table;
    form_->showOptions(read->outcome != DataFileRead::Outcome::Failed);
}

// The race's own record, beside the data file: the ghost switch, the best run
// for the ghost and whether there is a last race to show.
void Game::readRaceRecord() {
    raceRecord_->load(runsFilePath());
    form_->setGhostChecked(raceRecord_->ghost());
    showRecordRuns();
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
// that cannot be shown says why in a box.
void Game::showLastRace() {
    const RunsFileValues& record = raceRecord_->values();
    if (!record.last)
        return;
    const LastRaceData data{*record.last, record.best, raceRecord_->results()};
    if (!pelgor::showLastRace(form_.get(), data, program_.AppDir))
        dialogs_.message(QStringLiteral("The Last Race window could not be shown:") + CR +
                             lastRaceError(),
                         Dialogs::Buttons::Ok, Dialogs::Icon::Critical, QStringLiteral("Pelgor"));
}

QString Game::runsFilePath() const {
    return pelgor::runsFilePath(QFileInfo(records_->dataFilePath()).path() + u'/');
}

void Game::ExitProcess() {
    CuePlayer(program_, effects_).close();
    backgroundMusic_->close();
    help_->quit(helpFile());
    records_->saveDataFile(program_.options);
    raceRecord_->save(runsFilePath());
    emit ended(true);
}

// The help file, named from the application folder like every other file.
QString Game::helpFile() const {
    return program_.AppDir + QStringLiteral("Pelgor.hlp");
}

} // namespace pelgor
