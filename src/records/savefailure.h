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

// A file that could not be read whole, and the copy of it as it was, kept
// beside it before anything of it was dropped.
struct KeptCopy {
    QString path; // as it was asked for
    QString copy;
};

// The text of the one box that tells the player where those copies are: for
// each file, its full path, " could not be read whole. A copy of it as it was
// is kept in:" and the copy's full path on the next line; a blank line between
// files.
QString keptCopyText(const std::vector<KeptCopy>& kept);

} // namespace pelgor
