#pragma once

#include "records/datafile.h"
#include "records/highscore.h"
#include "records/savefailure.h"
#include "sound/cueplayer.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pelgor {

struct Program;
class Dialogs;
class MMControl;

// The high-score table and what happens around it: ranking a finished race,
// showing and copying the table, and the data file that keeps the table and the
// options. It tells the rest of the program what the player chose through its
// signals, so no window is needed.
class Records final : public QObject {
    Q_OBJECT
  public:
    // `effects` plays the try-again sounds; `now` is the clock that dates new
    // entries (the system clock when empty).
    Records(const Program& program, Dialogs& dialogs, MMControl& effects,
            std::function<QDateTime()> now = {}, QObject* parent = nullptr);

    const HighScoreTable& table() const { return table_; }
    HighScoreTable& table() { return table_; }

    // The start-up table: three empty entries dated now.
    void makeEmptyTable();

    // A race has ended after `elapsed` seconds: file it, show the result box and
    // either play the try-again sound and show the table, or say that the player
    // chose to leave (quitChosen). Returns the rank the time took (0 for none).
    int HighScoreCheck(float elapsed);

    // The table box.
    void HighScoreDisp();

    // Puts the table's times on the clipboard (copied) and says so.
    void copyToClipboard();

    // AppDir + "Pelgor.dat", or the user's data folder + "Pelgor.dat" when the
    // file is not kept beside the program (see dataFileFolder()). Decided once
    // per AppDir, so the file is written where it was read.
    QString dataFilePath() const;
    // The user's data folder to use instead of the standard one (tests).
    void setUserDataFolder(const QString& folder) { userDataFolder_ = folder; }

    // Reads the file at dataFilePath(); nothing when there is no readable file.
    // A file whose read does not complete is kept beside it (see
    // pelgor::loadDataFile()).
    std::optional<DataFileRead> loadDataFile();

    // Writes `options` and the table to the file. The save keeps the entries
    // another copy of the program saved to the same file meanwhile, and a file
    // there that does not read whole beside it (see saveDataFileMerging()).
    // Returns what went wrong, for the box that names every file that could
    // not be saved; nothing when the file was written.
    std::optional<SaveFailure> saveDataFile(const Options& options);

    // The copies kept by loadDataFile() and saveDataFile() since the last
    // call, for the box that tells the player where they are.
    std::vector<KeptCopy> takeKeptCopies() { return std::exchange(kept_, {}); }

  signals:
    // A race took the first place: the table's menu items are wanted.
    void firstPlaceTaken();
    // The clipboard should now hold `text`.
    void copied(const QString& text);
    // The player answered the result box with anything but Yes.
    void quitChosen();

  private:
    QDateTime now() const;

    const Program& program_;
    Dialogs& dialogs_;
    CuePlayer cues_;
    std::function<QDateTime()> now_;
    HighScoreTable table_;
    std::vector<KeptCopy> kept_;
    QString userDataFolder_;
    // The data file's folder and the AppDir it was decided for.
    mutable QString dataFolder_;
    mutable QString dataFolderAppDir_;
};

} // namespace pelgor
