#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pelgor {

// The help viewer's full-text search keeps its index in a private folder for
// each open help file, never beside the help file, whose folder may be
// read-only. The folders are "<process id>-XXXXXX" in this user's own folder
// of them, "pelgor-help-<user id>" in the temporary folder (made when needed,
// readable by this user alone, removed once empty), so that one left by a copy
// of the program that was killed can be told from one a running copy uses.

// The search folder of one open help file: made with the object, removed with
// everything in it when the object goes.
class HelpSearchFolder {
  public:
    HelpSearchFolder();
    ~HelpSearchFolder();
    HelpSearchFolder(const HelpSearchFolder&) = delete;
    HelpSearchFolder& operator=(const HelpSearchFolder&) = delete;

    // False when no folder could be made; the help then works without its search.
    bool isValid() const { return dir_ && dir_->isValid(); }
    QString path() const { return isValid() ? dir_->path() : QString(); }
    QString filePath(const QString& name) const {
        return isValid() ? dir_->filePath(name) : QString();
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// This user's folder of search folders in the temporary folder, whether or not
// it exists.
QString helpFoldersParent();

// Removes the search folders that copies of the program which ended without
// closing their help (killed) left: only real folders (no links) in this
// user's own folder of them, named for a process that no longer runs. Those of
// running copies, this one's included, stay. Nothing else in the temporary
// folder is looked at.
void removeStaleHelpFolders();

} // namespace pelgor
