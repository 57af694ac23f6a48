#pragma once

#include <QLatin1StringView>
#include <QString>

namespace pelgor {

// Where the program keeps its files: the application folder for the build
// folder or a portable copy, the user's data folder for an installed copy or
// when no file can be made beside the program.

// Whether a new file can be made in `folder`: it must be an existing folder the
// program may write to, and a trial file must really be created there (the
// permission bits do not tell for the super-user, nor on a read-only mount).
bool folderTakesNewFiles(const QString& folder);

// The file the install rules put in an installed application folder. Its
// presence alone tells an installed copy from the build folder or a portable copy.
inline constexpr QLatin1StringView InstalledMarkName{"installed-copy"};

// Whether the application folder `appDir` (ending in '/') is an installed copy.
bool isInstalledCopy(const QString& appDir);

// The folder the program's files are kept in, ending in '/'. It is the
// application folder `appDir` when a new file can be made there (the build
// folder, a portable copy). An installed copy never keeps them there, even when
// the folder is writable (as for the super-user): they go to `userDataFolder`
// instead, which is created when missing, as it does when the folder takes no
// new files. An `appDir` that is not a folder at all is kept, so that saving
// fails and says so.
QString dataFileFolder(const QString& appDir, const QString& userDataFolder);

// The same with the user's data folder of this program, userDataLocation().
QString dataFileFolder(const QString& appDir);

// The user's data folder of this program (QStandardPaths::AppDataLocation, e.g.
// ~/.local/share/Pelgor); a relative XDG_DATA_HOME is ignored.
QString userDataLocation();

} // namespace pelgor
