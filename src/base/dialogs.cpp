/*
 * Leaves a subclass only message() to implement: a file or text question it does not override
 * counts as cancelled.
 */
#include "base/dialogs.h"

namespace pelgor {

Dialogs::~Dialogs() = default;

QString Dialogs::saveFileName(const QString&, const QString&, const QString&) {
    return {};
}

QString Dialogs::openFileName(const QString&, const QString&, const QString&) {
    return {};
}

std::optional<QString> Dialogs::text(const QString&, const QString&, int) {
    return std::nullopt;
}

} // namespace pelgor
