/*
 * Holds the process's one Program, built on first call, and ends folder paths with a slash.
 */
#include "app/program.h"

namespace pelgor {

Program& program() {
    static Program instance;
    return instance;
}

QString appDirFrom(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace pelgor
