#include "pictures/fonts.h"

#include "base/threadpriority.h"

#include <QFont>
#include <QFontDatabase>
#include <QObject>
#include <QString>
#include <QStringList>

namespace pelgor {

void substituteFonts() {
    static const bool done = [] {
        struct Substitution {
            QString family;
            QStringList standIns;
        };
        const QStringList gothic = {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic")};
        const QStringList pGothic = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")};
        const Substitution substitutions[] = {
            {QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")}},
            {QStringLiteral("System"),
             {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
            {QStringLiteral("MS Gothic"), gothic},
            {QStringLiteral(u"ＭＳ ゴシック"), gothic},
            {QStringLiteral("MS PGothic"), pGothic},
            {QStringLiteral(u"ＭＳ Ｐゴシック"), pGothic},
        };
        for (const Substitution& s : substitutions)
            QFont::insertSubstitutions(s.family, s.standIns);
        return true;
    }();
    Q_UNUSED(done);
}

std::future<void> loadFontListInBackground(QObject* context, std::function<void()> then) {
    return std::async(std::launch::async, [context, then = std::move(then)]() mutable {
        // At a lower priority than the window's thread, which it must not keep
        // from a processor while the splash is drawn.
        lowerThreadPriority();
        // Any question to the font database reads the whole list first, under
        // the database's own lock.
        QFontDatabase::families();
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
    });
}

} // namespace pelgor
