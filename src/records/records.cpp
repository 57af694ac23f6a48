#include "records/records.h"

#include "base/dialogs.h"
#include "base/program.h"
#include "sound/mmcontrol.h"
#include "sound/soundfiles.h"

#include <QDir>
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

Records::Records(Program& program, Dialogs& dialogs, MMControl& effects, MMControl& music,
                 Hooks hooks)
    : program_(program), dialogs_(dialogs), effects_(effects), music_(music),
      hooks_(std::move(hooks)) {}

QDateTime Records::now() const {
    return hooks_.now ? hooks_.now() : QDateTime::currentDateTime();
}

void Records::makeEmptyTable() {
    const QDateTime moment = now();
    table_ = HighScoreTable::empty(dateText(moment), timeOfDayText(moment));
}

int Records::HighScoreCheck(float elapsed) {
    const float t = elapsed;
    const QDateTime moment = now();
    const int rank = table_.enter(HighScoreEntry{t, dateText(moment), timeOfDayText(moment)});
    if (rank == 1 && hooks_.showHighScoreItems)
        hooks_.showHighScoreItems();

    const Dialogs::Answer answer = dialogs_.message(resultMessage(t, rank), Dialogs::Buttons::YesNo,
                                                    Dialogs::Icon::Information, GoalTitle);
    if (answer != Dialogs::Answer::Yes) {
        ExitProcess();
        return rank;
    }
    if (program_.AudioOn)
        playEffect(rankText(rank).isEmpty() ? sounds::Unranked : sounds::Ranked);
    HighScoreDisp();
    return rank;
}

void Records::playEffect(QLatin1StringView fileName) {
    playFromStart(effects_, program_.AppDir + fileName, false);
}

void Records::HighScoreDisp() {
    dialogs_.message(tableText(table_), Dialogs::Buttons::Ok, Dialogs::Icon::None, HighScoreTitle);
}

void Records::copyToClipboard() {
    if (hooks_.setClipboardText)
        hooks_.setClipboardText(clipboardText(table_));
    dialogs_.message(clipboardMessage(table_), Dialogs::Buttons::Ok, Dialogs::Icon::None,
                     PelgorTitle);
}

void Records::ExitProcess() {
    if (program_.AudioOn) {
        effects_.setCommand(QStringLiteral("Close"));
        music_.setNotify(false);
        music_.setCommand(QStringLiteral("Stop"));
        music_.setCommand(QStringLiteral("Close"));
    }

    if (hooks_.helpQuit)
        hooks_.helpQuit();

    DataFileValues values = hooks_.currentValues ? hooks_.currentValues() : DataFileValues{};
    values.table = table_;
    QString error;
    const QString path = dataFilePath();
    if (!saveDataFileMerging(path, values, &error)) {
        dialogs_.message(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
                             QStringLiteral(" could not be saved:") + CR + error,
                         Dialogs::Buttons::Ok, Dialogs::Icon::Critical, PelgorTitle);
    }

    if (hooks_.endProgram)
        hooks_.endProgram();
}

QString Records::dataFilePath() const {
    if (dataFolder_.isEmpty() || dataFolderAppDir_ != program_.AppDir) {
        dataFolder_ = hooks_.userDataFolder
                          ? dataFileFolder(program_.AppDir, hooks_.userDataFolder())
                          : dataFileFolder(program_.AppDir);
        dataFolderAppDir_ = program_.AppDir;
    }
    return pelgor::dataFilePath(dataFolder_);
}

std::optional<DataFileRead> Records::loadDataFile() const {
    const QString path = dataFilePath();
    removeStaleSaveCopies(QFileInfo(path).path());
    return pelgor::loadDataFile(path);
}

} // namespace pelgor
