/*
 * Turns lists of file problems into the text of a message box, one entry per file, and gives an
 * empty string for an empty list.
 */
#include "records/savefailure.h"

#include "base/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace pelgor {

QString saveFailureText(const std::vector<SaveFailure>& failures) {
    QString text;
    for (const SaveFailure& failure : failures) {
        // Empty only before the first entry, so the gap falls between entries and never at either
        // end.
        if (!text.isEmpty())
            text += QString(2, CR);
        text += QDir::toNativeSeparators(QFileInfo(failure.path).absoluteFilePath()) +
                QStringLiteral(" could not be saved:") + CR + failure.error;
    }
    return text;
}

QString keptCopyText(const std::vector<KeptCopy>& kept) {
    const auto shown = [](const QString& path) {
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    };
    QString text;
    for (const KeptCopy& file : kept) {
        if (!text.isEmpty())
            text += QString(2, CR);
        // Joined with + rather than arg(), so a % in a path stays as it is.
        text += shown(file.path) +
                QStringLiteral(" could not be read whole. A copy of it as it was is kept in:") +
                CR + shown(file.copy);
    }
    return text;
}

} // namespace pelgor
