#include "app/game.h"

#include "base/program.h"
#include "commands/menucommands.h"
#include "race/form1.h"
#include "windows/about.h"
#include "windows/helpviewer.h"
#include "windows/tamsel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace pelgor {

Game::Game(Program& program, Options options) : program_(program), options_(std::move(options)) {}

Game::~Game() = default;

void Game::load() {
    // Step 1: initial values (the window's race and options, the sound switch).
    program_.AudioOn = true;
    form_ = std::make_unique<Form1>(program_, effects_, music_);
    dialogs_.setParent(form_.get());
    help_ = new HelpViewer(form_.get());
    help_->onError = [this](const QString& text) {
        dialogs_.message(text, Dialogs::Buttons::Ok, Dialogs::Icon::Critical,
                         QStringLiteral("Pelgor"));
    };

    // Step 2: AppDir is set by the caller; the data file is named from it.
    Records::Hooks hooks;
    hooks.showHighScoreItems = [this] {
        form_->M_HighScore->setVisible(true);
        form_->M_ClipBoard->setVisible(true);
    };
    hooks.setClipboardText = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    };
    hooks.currentValues = [this] { return currentValues(); };
    hooks.helpQuit = [this] { help_->quit(helpFile()); };
    hooks.endProgram = options_.endProgram;
    records_ = std::make_unique<Records>(program_, dialogs_, effects_, music_, std::move(hooks));
    form_->race().HighScoreCheck = [this] {
        records_->HighScoreCheck(form_->race().ElapsedTime());
    };
    form_->onClose = [this] { records_->ExitProcess(); };

    // Step 3: the start-up placement of the runner and the pad.
    form_->startupPlacement();
    // Step 4: the empty table.
    records_->makeEmptyTable();
    // Steps 5 and 6.
    readDataFile();
    menusAfterReading();

    MenuCommands::Hooks commandHooks;
    commandHooks.HighScoreDisp = [this] { records_->HighScoreDisp(); };
    commandHooks.copyToClipboard = [this] { records_->copyToClipboard(); };
    commandHooks.ExitProcess = [this] { records_->ExitProcess(); };
    commandHooks.helpContents = [this] { help_->contents(helpFile()); };
    commandHooks.helpFinder = [this] { help_->finder(helpFile()); };
    commandHooks.about = [this] { About::run(form_.get()); };
    commands_ = new MenuCommands(*form_, program_, std::move(commandHooks));

    // Step 7: the splash window; start-up waits until it has closed.
    if (options_.splash) {
        SdlMMControl splashPlayer;
        Tamsel::run(program_, splashPlayer);
    }

    // Step 8: the music, opened but not played. The synthesiser's first load
    // takes longer than a window may keep a player waiting, so it runs just
    // after the window has appeared; the music is only needed at GO.
    backgroundMusic_ = std::make_unique<BackgroundMusic>(program_, music_, dialogs_);
    form_->show();
    QTimer::singleShot(0, form_.get(), [this] { backgroundMusic_->open(); });
}

void Game::readDataFile() {
    const std::optional<DataFileRead> read = records_->loadDataFile();
    if (!read)
        return;
    if (read->clockwise) {
        form_->M_Clockwise->setChecked(*read->clockwise);
        if (!*read->clockwise)
            form_->Anticlockwise();
    }
    if (read->msSize)
        form_->MSSize = *read->msSize;
    DataFileValues values;
    values.table = records_->table();
    read->applyTo(values);
    records_->table() = values.table;
    if (read->characterNumber)
        form_->race().CharacterNumber = *read->characterNumber;
    if (read->audioSwitch) {
        form_->M_Audio->setChecked(*read->audioSwitch);
        if (!*read->audioSwitch)
            program_.AudioOn = false;
    }
    // A file that failed part-way keeps what it gave but does not re-apply the size.
    if (read->outcome != DataFileRead::Outcome::Failed) {
        form_->MS_Check(form_->MSSize);
        form_->MS_SizeChange(form_->MSSize);
    }
}

void Game::menusAfterReading() {
    if (records_->table().entry(1).time == EmptyTime) {
        form_->M_HighScore->setVisible(false);
        form_->M_ClipBoard->setVisible(false);
    }
    form_->setCharacter(form_->CharacterNumber());
}

// The help file, named from the application folder like every other file.
QString Game::helpFile() const {
    return program_.AppDir + QStringLiteral("Pelgor.hlp");
}

DataFileValues Game::currentValues() const {
    DataFileValues values;
    values.clockwise = form_->M_Clockwise->isChecked();
    values.msSize = form_->MSSize;
    values.table = records_->table();
    values.characterNumber = form_->CharacterNumber();
    values.audioSwitch = form_->M_Audio->isChecked();
    return values;
}

} // namespace pelgor
