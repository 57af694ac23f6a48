#include "windows/lastrace.h"

#include "base/program.h"

#include <QLibrary>

#include <map>

namespace pelgor {

namespace {

QString& error() {
    static QString text;
    return text;
}

// The entry point of the module in `file`, loaded once and kept for the rest of
// the run; null when it cannot be loaded.
LastRaceEntry entryOf(const QString& file) {
    static std::map<QString, LastRaceEntry> loaded;
    if (auto found = loaded.find(file); found != loaded.end())
        return found->second;
    QLibrary library(file);
    auto entry = reinterpret_cast<LastRaceEntry>(library.resolve(LastRaceEntryName));
    if (!entry) {
        error() = library.errorString();
        return nullptr;
    }
    loaded.emplace(file, entry); // the library stays loaded: QLibrary's destructor keeps it
    return entry;
}

} // namespace

bool showLastRace(QWidget* owner, const LastRaceData& data, const QString& folder) {
    error().clear();
    const QString file = appDirFrom(folder.isEmpty() ? program().AppDir : folder) +
                         QLatin1String(LastRaceModuleFile);
    const LastRaceEntry entry = entryOf(file);
    if (!entry)
        return false;
    if (!entry(LastRaceInterface, owner, &data)) {
        error() =
            QStringLiteral("%1 refused the data: another version, or no valid last run").arg(file);
        return false;
    }
    return true;
}

QString lastRaceError() {
    return error();
}

} // namespace pelgor
