/*
 * Joins failed saves into one text, with absolute paths in the platform's own separators and the
 * gap added only before the second and later entries.
 */
#include "records/savefailure.h"

#include "base/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace pelgor {

QString saveFailureText(const std::vector<SaveFailure>& failures) {
    QString text;
    for (const SaveFailure& failure : failures) {
        if (!text.isEmpty())
            text += QString(2, CR);
        text += QDir::toNativeSeparators(QFileInfo(failure.path).absoluteFilePath()) +
                QStringLiteral(" could not be saved:") + CR + failure.error;
    }
    return text;
}

} // namespace pelgor
