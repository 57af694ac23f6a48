#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pelgor {

// A file that could not be saved, and why.
struct SaveFailure {
    QString path;  // as it was asked for
    QString error; // the reason, for the player
};

// The text of the one box that names each file that could not be saved: for
// each, its full path, " could not be saved:" and the reason on the next line;
// a blank line between files.
QString saveFailureText(const std::vector<SaveFailure>& failures);

} // namespace pelgor
