#include "base/nameshape.h"

#include <QString>

#include <gtest/gtest.h>

namespace pelgor {
namespace {

struct ShapeCase {
    const char* text;
    const char* shape;
    bool fits;
};

// The shapes the program's names, dates and times are checked against, with
// near misses of each.
const ShapeCase shapeCases[] = {
    {"2026-12-13", "####-##-##", true},
    {"2026-12-3", "####-##-##", false},   // one digit short
    {"2026-1O-13", "####-##-##", false},  // a letter for a digit
    {"2026-12-13x", "####-##-##", false}, // one character more
    {"2026/12/13", "####-##-##", false},  // another separator
    {"14:05:09", "##:##:##", true},
    {"music-0123456789abcdef0123456789abcdef.ogg", "music-%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%.ogg",
     true},
    {"music-0123456789ABCDEF0123456789abcdef.ogg", "music-%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%.ogg",
     false}, // capital hexadecimal digits are not the key's
    {"music-0123456789abcdeg0123456789abcdef.ogg", "music-%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%.ogg",
     false},
    {".aZ09xY", ".??????", true},
    {".aZ09x-", ".??????", false},
    {".aZ09x", ".??????", false},
    {"", "", true},
};

TEST(NameShape, TellsEachCharacterApart) {
    for (const ShapeCase& c : shapeCases) {
        SCOPED_TRACE(std::string(c.text) + " against " + c.shape);
        EXPECT_EQ(hasShape(QString::fromLatin1(c.text), QString::fromLatin1(c.shape)), c.fits);
        EXPECT_EQ(hasShape(QByteArrayView(c.text), std::string_view(c.shape)), c.fits);
    }
}

TEST(NameShape, DigitsAndLettersOfOtherScriptsDoNotFit) {
    // An Arabic-Indic one in UTF-16 and in UTF-8, a Latin-1 superscript two, a
    // letter with an accent.
    EXPECT_FALSE(hasShape(QStringView(u"14:06:0\u0661"), u"##:##:##"));
    EXPECT_FALSE(hasShape(QByteArrayView("14:06:0\xd9\xa1"), "##:##:##"));
    EXPECT_FALSE(hasShape(QByteArrayView("2026-12-1\xb2"), "####-##-##"));
    EXPECT_FALSE(hasShape(QStringView(u".aZ09x\u00e9"), u".??????"));
}

TEST(NameShape, NumbersAreAsciiDigitsOnly) {
    EXPECT_TRUE(isAsciiNumber(u"12345"));
    EXPECT_FALSE(isAsciiNumber(u""));
    EXPECT_FALSE(isAsciiNumber(u"-1"));
    EXPECT_FALSE(isAsciiNumber(u"12a"));
    EXPECT_FALSE(isAsciiNumber(u"1\u0662"));
}

} // namespace
} // namespace pelgor
