#include "pictures/fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QString>

#include <gtest/gtest.h>

namespace pelgor {
namespace {

// Each font name the windows use is drawn with the font that stands in for it.
TEST(Fonts, EachWindowsNameIsDrawnWithItsStandIn) {
    substituteFonts();
    struct Case {
        QString family;
        QString drawnWith;
    };
    const Case cases[] = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("System"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic")},
        {QStringLiteral(u"ＭＳ ゴシック"), QStringLiteral("IPAGothic")},
        {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic")},
        {QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family.toStdString());
        EXPECT_EQ(QFontInfo(QFont(c.family)).family().toStdString(), c.drawnWith.toStdString());
    }
}

} // namespace
} // namespace pelgor
