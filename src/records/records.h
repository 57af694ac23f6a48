#pragma once

#include "records/datafile.h"
#include "records/highscore.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace pelgor {

struct Program;
class Dialogs;
class MMControl;

// The high-score table and what happens around it: ranking a finished race,
// showing and copying the table, and leaving the program (which saves the file).
// Everything outside the table is reached through the hooks below, so no window
// is needed; a hook left empty is simply not called.
class Records {
  public:
    struct Hooks {
        // The clock for the date and time of new entries; the system clock when empty.
        std::function<QDateTime()> now;
        // Makes the HighScore and ClipBoard menu items visible (after a first place).
        std::function<void()> showHighScoreItems;
        // Replaces the clipboard's text.
        std::function<void(const QString&)> setClipboardText;
        // Tells the help viewer this window no longer needs the help file.
        std::function<void()> helpQuit;
        // The values to save on leaving: direction, size, character and sound
        // switch. The table is always taken from this object.
        std::function<DataFileValues()> currentValues;
        // Ends the program. The real one does not return.
        std::function<void()> endProgram;
        // Where the data file goes when no file can be made in the application
        // folder; the user's data folder when empty.
        std::function<QString()> userDataFolder;
    };

    // `effects` plays the wave sounds, `music` the MIDI tune.
    Records(Program& program, Dialogs& dialogs, MMControl& effects, MMControl& music, Hooks hooks);

    const HighScoreTable& table() const { return table_; }
    HighScoreTable& table() { return table_; }

    // The start-up table: three empty entries dated now.
    void makeEmptyTable();

    // A race has ended after `elapsed` seconds: file it, show the result box and
    // either play the try-again sound and show the table, or leave the program.
    // Returns the rank the time took (0 for none).
    int HighScoreCheck(float elapsed);

    // The table box.
    void HighScoreDisp();

    // Puts the table's times on the clipboard and says so.
    void copyToClipboard();

    // Leaving the program: close the players, let go of help, save the file
    // (a failure is shown, then ignored) and end. The save keeps the entries
    // another copy of the program saved to the same file meanwhile (see
    // saveDataFileMerging()).
    void ExitProcess();

    // AppDir + "Pelgor.dat", or the user's data folder + "Pelgor.dat" when no
    // file can be made in AppDir (see dataFileFolder()). Decided once per AppDir,
    // so the file is written where it was read.
    QString dataFilePath() const;

    // Reads the file at dataFilePath(); nothing when there is no readable file.
    std::optional<DataFileRead> loadDataFile() const;

  private:
    QDateTime now() const;
    void playEffect(QLatin1StringView fileName);

    Program& program_;
    Dialogs& dialogs_;
    MMControl& effects_;
    MMControl& music_;
    Hooks hooks_;
    HighScoreTable table_;
    // The data file's folder and the AppDir it was decided for.
    mutable QString dataFolder_;
    mutable QString dataFolderAppDir_;
};

} // namespace pelgor
