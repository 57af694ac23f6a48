// The About window built against a version header made for another version
// than the program's: what it shows comes from the header, whatever the
// program's own version is.

#include "windows/about.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace pelgor;

namespace {

TEST(AboutVersionSource, TheHeadersVersionIsShown) {
    // The header this test is built against, made from the same template.
    ASSERT_EQ(VersionMajor, PELGOR_OTHER_VERSION_MAJOR);
    ASSERT_EQ(VersionMinor, PELGOR_OTHER_VERSION_MINOR);
    ASSERT_EQ(VersionRevision, PELGOR_OTHER_VERSION_PATCH);
    EXPECT_STREQ(VersionText, PELGOR_OTHER_VERSION);

    const QString shown = versionText(PELGOR_OTHER_VERSION_MAJOR, PELGOR_OTHER_VERSION_MINOR,
                                      PELGOR_OTHER_VERSION_PATCH);
    EXPECT_EQ(versionText(), shown);
    About about;
    EXPECT_EQ(about.Label1(2).text(), shown);
}

} // namespace
