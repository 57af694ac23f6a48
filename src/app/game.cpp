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
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace pelgor {

namespace {

// Time enough for a main window just shown to be mapped and drawn.
constexpr int ShownWindowMs = 100;

} // namespace

Game::Game(Program& program, Setup setup)
    : program_(program), setup_(std::move(setup)),
      effects_(setup_.effects ? *setup_.effects : ownEffects_),
      music_(setup_.music ? *setup_.music : ownMusic_),
      dialogs_(setup_.dialogs ? *setup_.dialogs : ownDialogs_) {}

Game::~Game() = default;

void Game::load() {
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

    // Once the splash is on screen the list of the system's fonts is read on a
    // thread of its own, and the audio output opens on another, with the
    // music opened just before (not played) so that a first render of the
    // tune for this soundfont starts as early as it can: the music is only
    // needed at GO, so the output never holds up a window. Once the fonts are
    // known, one step per event loop pass, what the main window's making
    // needs first is made, then the window is made and placed, shows what
    // was read and prepares its first showing. A splash closed early leaves
    // the window shown when its last step is done; without a splash, they are
    // all done at once.
    soundToOpen_ = soundOn(program_);
    addSteps(Form1::groundworkSteps());
    addSteps({[this, applySize] { makeForm(applySize); }});
    if (setup_.splash) {
        // The splash window; start-up waits until it has closed.
        SdlMMControl splashPlayer;
        Tamsel::run(program_, splashPlayer, [this] { startBackgroundWork(); });
        startBackgroundWork(); // the splash closed before it was painted
        waitForSteps();
    } else {
        runRemainingSteps();
        QTimer::singleShot(0, this, &Game::openSound);
    }

    // What is left (after a splash closed early) waits until the window is
    // on screen: a step taken at once would hold up the request to show it.
    form_->show();
    QTimer::singleShot(ShownWindowMs, this, &Game::scheduleNextStep);
}

void Game::startBackgroundWork() {
    if (fontList_.valid())
        return;
    fontList_ = loadFontListInBackground(this, [this] { scheduleNextStep(); });
    QTimer::singleShot(0, this, &Game::openSound);
}

// The main window with its help, connected to the rest of the program; its
// placement and the options, table items and record read are steps that
// follow, then what its first showing needs. The result box's icon waits, if
// need be, until the window has shown.
void Game::makeForm(bool applySize) {
    form_ = std::make_unique<Form1>(program_, effects_, *backgroundMusic_);
    ownDialogs_.setParent(form_.get());
    // The help window is made at the first request for help, but the search
    // folders of copies that were killed with their help open go now.
    removeStaleHelpFolders();
    help_ = std::make_unique<Help>(form_.get(), program_.AppDir);
    lastRace_ = std::make_unique<LastRaceLoader>(program_.AppDir);
    connectParts();

    std::vector<std::function<void()>> steps{
        [this] { form_->startupPlacement(); },
        [this, applySize] {
            form_->showOptions(applySize);
            form_->showHighScoreItems(records_->table().entry(1).time != EmptyTime);
            form_->setGhostChecked(raceRecord_->ghost());
            showRecordRuns();
        },
    };
    for (std::function<void()>& step : form_->preparationSteps())
        steps.push_back(std::move(step));
    addSteps(std::move(steps));
    if (&dialogs_ == &ownDialogs_)
        laterSteps_.push_back([this] { ownDialogs_.prepare(); });
    // Start-up's last step: what it allocated for itself and freed goes back.
    laterSteps_.push_back([] { releaseFreedHeap(); });
}

void Game::openSound() {
    if (!std::exchange(soundToOpen_, false))
        return;
    backgroundMusic_->open();
    QTimer::singleShot(0, this, [] { AudioOutput::openInBackground(); });
}

void Game::addSteps(std::vector<std::function<void()>> steps) {
    for (std::function<void()>& step : steps)
        steps_.push_back(std::move(step));
}

void Game::scheduleNextStep() {
    if (stepScheduled_ || (steps_.empty() && laterSteps_.empty()))
        return;
    stepScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        stepScheduled_ = false;
        if (!steps_.empty()) {
            runFirstStep(steps_);
            if (steps_.empty() && stepsDone_) {
                stepsDone_->quit();
                return; // the later steps wait until the window has shown
            }
        } else if (!laterSteps_.empty()) {
            runFirstStep(laterSteps_);
        }
        scheduleNextStep();
    });
}

void Game::runFirstStep(std::deque<std::function<void()>>& steps) {
    std::function<void()> step = std::move(steps.front());
    steps.pop_front();
    step();
}

void Game::runRemainingSteps() {
    while (!steps_.empty())
        runFirstStep(steps_);
}

void Game::waitForSteps() {
    if (steps_.empty())
        return;
    // The steps go on as they have begun, or once the font list is read (not
    // before: the first would wait for the list's lock, and the thread that
    // reads it runs at a lower priority than this one).
    QEventLoop loop;
    stepsDone_ = &loop;
    loop.exec();
    stepsDone_ = nullptr;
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
