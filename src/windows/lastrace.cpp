#include "windows/lastrace.h"

#include "base/dialogs.h"
#include "base/program.h"

#include <QLibrary>

#include <map>

namespace pelgor {

namespace {

// The entry point of the module in `file`, loaded once and kept for the rest of
// the run; null when it cannot be loaded, with the loader's reason in `why`.
LastRaceEntry entryOf(const QString& file, QString& why) {
    static std::map<QString, LastRaceEntry> loaded;
    if (auto found = loaded.find(file); found != loaded.end())
        return found->second;
    QLibrary library(file);
    auto entry = reinterpret_cast<LastRaceEntry>(library.resolve(LastRaceEntryName));
    if (!entry) {
        why = library.errorString();
        return nullptr;
    }
    loaded.emplace(file, entry); // the library stays loaded: QLibrary's destructor keeps it
    return entry;
}

} // namespace

std::optional<LastRaceData> lastRaceData(const RunsFileValues& record, const SharedRun* fileGhost) {
    if (!record.last)
        return std::nullopt;
    const Category& category = record.last->category;
    LastRaceData data{record.last->run, categoryText(category), std::nullopt,
                      resultsOf(record, category)};
    if (fileGhost) {
        data.best = fileGhost->run;
        data.comparedWith = (fileGhost->name.isEmpty() ? QStringLiteral("an unnamed run")
                                                       : u'"' + fileGhost->name + u'"') +
                            QStringLiteral(", ") + categoryText(fileGhost->category);
    } else if (const Run* best = bestRunOf(record, category)) {
        data.best = *best;
    }
    return data;
}

LastRaceLoader::LastRaceLoader(const QString& folder) : folder_(folder) {}

bool LastRaceLoader::show(QWidget* owner, const LastRaceData& data) {
    const QString file = appDirFrom(folder_.isEmpty() ? program().AppDir : folder_) +
                         QLatin1String(LastRaceModuleFile);
    QString why;
    const LastRaceEntry entry = entryOf(file, why);
    if (entry && entry(LastRaceInterface, owner, &data))
        return true;
    if (entry)
        why =
            QStringLiteral("%1 refused the data: another version, or no valid last run").arg(file);
    emit error(QStringLiteral("The Last Race window could not be shown:") + CR + why);
    return false;
}

} // namespace pelgor
