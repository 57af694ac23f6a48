/*
 * Holds the runs in memory between start-up and leaving: a load replaces them whole, each finish
 * adds to them, and a save hands them over for merging. Loading therefore has to come before the
 * first finish, or the runs added so far are lost.
 */
#include "records/racerecord.h"

#include "records/filestore.h"
#include "records/highscore.h"

#include <QFileInfo>

#include <utility>

namespace pelgor {

RaceRecord::RaceRecord(std::function<QDateTime()> now) : now_(std::move(now)) {}

void RaceRecord::load(const QString& path) {
    removeStaleCopies(QFileInfo(path).path(), RunsFileName);
    QString copy;
    values_ = loadRunsFile(path, &copy);
    if (!copy.isEmpty())
        kept_.push_back({path, copy});
}

std::optional<SaveFailure> RaceRecord::save(const QString& path) {
    QString error, copy;
    const bool saved = saveRunsFileMerging(path, values_, &error, &copy);
    // Noted before the result is tested, so that a copy made ahead of a failed save is still
    // reported.
    if (!copy.isEmpty())
        kept_.push_back({path, copy});
    if (saved)
        return std::nullopt;
    return SaveFailure{path, error};
}

void RaceRecord::addFinish(float result, const std::vector<float>& metreTimes,
                           const Category& category, RacePad pad) {
    // Read once for both texts, since two readings around midnight could pair one day's date with
    // the next day's time.
    const QDateTime moment = now_ ? now_() : QDateTime::currentDateTime();
    const Run run{moment.toString(QStringLiteral("yyyy-MM-dd")),
                  moment.toString(QStringLiteral("hh:mm:ss")), result, metreTimes};
    addRun(values_, run, category, pad);
}

std::vector<float> RaceRecord::results(const Category& category) const {
    return resultsOf(values_, category);
}

} // namespace pelgor
