/*
 * Files a finished race in the table in memory, then lets the player's answer to the result box
 * decide between going on and leaving. Loading only returns what the file held and leaves the
 * table alone; the caller has to apply it. Loading and saving take their path from the same
 * remembered folder.
 */
#include "records/records.h"

#include "base/dialogs.h"
#include "base/program.h"

#include <QFileInfo>

#include <utility>

namespace pelgor {

namespace {

QString dateText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("MM-dd-yyyy"));
}

QString timeOfDayText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

Records::Records(const Program& program, Dialogs& dialogs, MMControl& effects,
                 std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), program_(program), dialogs_(dialogs), cues_(program, effects),
      now_(std::move(now)) {}

QDateTime Records::now() const {
    return now_ ? now_() : QDateTime::currentDateTime();
}

void Records::makeEmptyTable() {
    const QDateTime moment = now();
    table_ = HighScoreTable::empty(dateText(moment), timeOfDayText(moment));
}

int Records::HighScoreCheck(float elapsed) {
    const float t = elapsed;
    const QDateTime moment = now();
    // Filed before the box opens, so the time stays in the table even when the player leaves. With
    // 10, 12 and an empty entry, a time of 12 takes rank 3, as it only equals the second.
    const int rank = table_.enter(HighScoreEntry{t, dateText(moment), timeOfDayText(moment)});
    if (rank == 1)
        emit firstPlaceTaken();

    const Dialogs::Answer answer = dialogs_.message(resultMessage(t, rank), Dialogs::Buttons::YesNo,
                                                    Dialogs::Icon::Information, GoalTitle);
    if (answer != Dialogs::Answer::Yes) {
        emit quitChosen();
        return rank;
    }
    cues_.play(rankText(rank).isEmpty() ? Cue::Unranked : Cue::Ranked, false);
    HighScoreDisp();
    return rank;
}

void Records::HighScoreDisp() {
    dialogs_.message(tableText(table_), Dialogs::Buttons::Ok, Dialogs::Icon::None, HighScoreTitle);
}

void Records::copyToClipboard() {
    emit copied(clipboardText(table_));
    dialogs_.message(clipboardMessage(table_), Dialogs::Buttons::Ok, Dialogs::Icon::None,
                     PelgorTitle);
}

std::optional<SaveFailure> Records::saveDataFile(const Options& options) {
    QString error, copy;
    const QString path = dataFilePath();
    // The merge works on a temporary copy of the table, so entries taken in from the disk reach
    // the file but not table_.
    const bool saved = saveDataFileMerging(path, DataFileValues{options, table_}, &error, &copy);
    if (!copy.isEmpty())
        kept_.push_back({path, copy});
    if (saved)
        return std::nullopt;
    return SaveFailure{path, error};
}

// The folder is remembered because a fresh decision could differ once the folder's permissions
// change. setUserDataFolder() has to come before the first call, as a later one has no effect
// until AppDir changes.
QString Records::dataFilePath() const {
    if (dataFolder_.isEmpty() || dataFolderAppDir_ != program_.AppDir) {
        dataFolder_ = userDataFolder_.isEmpty() ? dataFileFolder(program_.AppDir)
                                                : dataFileFolder(program_.AppDir, userDataFolder_);
        dataFolderAppDir_ = program_.AppDir;
    }
    // Qualified because the member of the same name hides the free function.
    return pelgor::dataFilePath(dataFolder_);
}

std::optional<DataFileRead> Records::loadDataFile() {
    const QString path = dataFilePath();
    removeStaleSaveCopies(QFileInfo(path).path());
    QString copy;
    std::optional<DataFileRead> read = pelgor::loadDataFile(path, &copy);
    if (!copy.isEmpty())
        kept_.push_back({path, copy});
    return read;
}

} // namespace pelgor
