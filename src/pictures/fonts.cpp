#include "pictures/fonts.h"

#include <QFont>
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

} // namespace pelgor
