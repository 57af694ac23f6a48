#include "base/showntext.h"

#include <QString>

#include <gtest/gtest.h>

namespace pelgor {
namespace {

// Text from outside as the windows show it: every bidirectional control gone,
// everything else (markup, entities, letters of any script, spaces) as typed.
TEST(ShownText, DropsTheBidirectionalControlsAndNothingElse) {
    const struct {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"<b>x</b> & <img src=x width=3000 height=900>",
         u"<b>x</b> & <img src=x width=3000 height=900>"},
        {u"&lt;b&gt;", u"&lt;b&gt;"},
        {u"Lumo \u202e1x pad", u"Lumo 1x pad"},
        {u"\u202aa\u202bb\u202cc\u202dd\u202ee", u"abcde"},
        {u"\u2066a\u2067b\u2068c\u2069d", u"abcd"},
        {u"\u200ea\u200fb\u061cc", u"abc"},
        // Letters of right-to-left scripts, and the marks' neighbours, stay.
        {u"\u05e9\u05dc\u05d5\u05dd \u0644\u0648\u0645\u0648", u"\u05e9\u05dc\u05d5\u05dd "
                                                               u"\u0644\u0648\u0645\u0648"},
        {u"\u200d\u2010\u2065\u206a\u202f\u061b\u061d",
         u"\u200d\u2010\u2065\u206a\u202f\u061b\u061d"},
        {u"Ren\u00e9e \U0001F3C3", u"Ren\u00e9e \U0001F3C3"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(shownText(text), QString::fromUtf16(c.shown));
    }
}

} // namespace
} // namespace pelgor
