#pragma once

#include "base/options.h"

#include <QString>

namespace pelgor {

// What every part of the program may read: where the program's files live and
// the player's options, the sound switch `options.AudioOn` among them. The
// options have this one home: the main window shows them and changes them, the
// data file keeps them. The running game has one instance, `program()`; tests
// make their own and hand it to the parts they drive.
struct Program {
    // The application folder, always ending in '/'. Every data, sound, music and
    // help file is named by appending its file name to it.
    QString AppDir;
    Options options;
};

Program& program();

// The folder with a '/' appended unless it already ends in one.
QString appDirFrom(const QString& folder);

// The folder that holds the running program's executable, from the executable
// itself (/proc/self/exe), never empty. A folder whose name the file-name codec
// cannot carry (not valid UTF-8) is named through a descriptor the program keeps
// open on it ("/proc/self/fd/N"), so that its files are still found.
QString executableFolder();

} // namespace pelgor
