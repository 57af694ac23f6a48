#pragma once

#include <QString>
#include <QTemporaryDir>

namespace pelgor {

// The help viewer's full-text search keeps its index in a private folder for
// each open help file, never beside the help file, whose folder may be
// read-only. The folders are "pelgor-help-<process id>-XXXXXX" in the temporary
// folder, so that one left by a copy of the program that was killed can be told
// from one a running copy uses.

// The search folder of one open help file: made with the object, removed with
// everything in it when the object goes.
class HelpSearchFolder {
  public:
    HelpSearchFolder();

    // False when no folder could be made; the help then works without its search.
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
};

// Removes the search folders that copies of the program which ended without
// closing their help (killed) left in the temporary folder: only this user's
// own folders (no links) named for a process that no longer runs. Those of
// running copies, this one's included, stay.
void removeStaleHelpFolders();

} // namespace pelgor
