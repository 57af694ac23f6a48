/*
 * Checks how the program chooses Qt's display platform at start-up, and what it reports around
 * that choice. preferredPlatform gets an environment lookup, the arguments and whether Wayland's
 * platform is installed, and answers with a platform list, or null to leave the choice to Qt.
 * noDisplayLine is checked for the wording of its one-line error. The last suite works on the real
 * QT_QPA_PLATFORM variable and Qt's process-wide message handler: it sets both, runs a
 * PlatformStartGuard, then puts the earlier handler back before comparing what got through.
 */
#include "app/platform.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>

#include <map>
#include <string>
#include <vector>

using namespace pelgor;

namespace {

struct Case {
    // Becomes the end of the test's name, so it must be unique in its suite and made of letters,
    // digits and underscores.
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<const char*> arguments; // after the program's name
    const char* withWayland;            // with Qt's Wayland platform installed; null: Qt chooses
    // Also null on a Wayland session whose DISPLAY is unset or empty, since xcb would have nothing
    // to connect to.
    const char* withoutWayland;         // without it
};

class PreferredPlatform : public testing::TestWithParam<Case> {};

TEST_P(PreferredPlatform, NativeOnAWaylandSessionThenXWaylandUnlessTheUserChose) {
    const Case& c = GetParam();
    // Answers as getenv does: null for a variable that is not set, a pointer to an empty string
    // for one set to nothing. The table has cases of both. The pointer leads into c.environment,
    // which outlives the calls.
    const auto environment = [&c](const char* name) -> const char* {
        const auto it = c.environment.find(name);
        return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    // No null pointer follows the last argument, so argc is the sole bound: PlatformArgumentLast
    // gives argc 2 with nothing to read after -platform.
    std::vector<const char*> argv{"pelgor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const int argc = static_cast<int>(argv.size());
    // EXPECT_STREQ compares characters and takes null as equal to null alone, so "Qt chooses" is
    // not confused with an empty string.
    EXPECT_STREQ(preferredPlatform(environment, argc, argv.data(), true), c.withWayland);
    EXPECT_STREQ(preferredPlatform(environment, argc, argv.data(), false), c.withoutWayland);
}

const std::map<std::string, std::string> GnomeWayland{
    {"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};

// Either XDG_SESSION_TYPE=wayland or WAYLAND_DISPLAY is enough to count as a Wayland session;
// DISPLAY then decides whether xcb joins the answer. With DISPLAY ":1" the list is "wayland;xcb",
// without it just "wayland".
INSTANTIATE_TEST_SUITE_P(
    Sessions, PreferredPlatform,
    testing::Values(
        Case{"GnomeWayland", GnomeWayland, {}, "wayland;xcb", "xcb"},
        Case{"WaylandDisplayOnly",
             {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}},
             {},
             "wayland;xcb",
             "xcb"},
        Case{"SessionTypeOnly",
             {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}},
             {},
             "wayland;xcb",
             "xcb"},
        Case{"WaylandWithoutX11",
             {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "w"}},
             {},
             "wayland",
             nullptr},
        Case{"WaylandWithEmptyDisplay",
             {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}},
             {},
             "wayland",
             nullptr},
        Case{"X11Session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, {}, nullptr, nullptr},
        Case{"NoDesktop", {}, {}, nullptr, nullptr},
        Case{"UserSetPlatform",
             [] {
                 auto e = GnomeWayland;
                 // The user's own choice wins even on a full Wayland session: null in both
                 // columns.
                 e["QT_QPA_PLATFORM"] = "xcb";
                 return e;
             }(),
             {},
             nullptr,
             nullptr},
        Case{"EmptyPlatformVariable",
             [] {
                 auto e = GnomeWayland;
                 // Set but empty counts as no choice, so the answers match those of the plain
                 // GnomeWayland case.
                 e["QT_QPA_PLATFORM"] = "";
                 return e;
             }(),
             {},
             "wayland;xcb",
             "xcb"},
        Case{"PlatformArgument", GnomeWayland, {"-platform", "xcb"}, nullptr, nullptr},
        Case{"DoubleDashPlatformArgument", GnomeWayland, {"--platform", "xcb"}, nullptr, nullptr},
        Case{"PlatformArgumentLast", GnomeWayland, {"-platform"}, nullptr, nullptr},
        Case{
            "OtherArguments", GnomeWayland, {"-display", ":0", "--version"}, "wayland;xcb", "xcb"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(NoDisplayLine, NamesThePlatformAndHowToStartOnOneLine) {
    struct LineCase {
        std::string platform;
        bool installed;
        // The platform list in quotes, or a phrase standing in for an empty list.
        std::string names;
        std::string why;
    };
    for (const LineCase& c :
         {LineCase{"", true, "Qt's default platform", "could not reach a display"},
          LineCase{"wayland", false, "\"wayland\"", "is not installed"},
          LineCase{"wayland;xcb", true, "\"wayland;xcb\"", "could not reach a display"}}) {
        const std::string line = noDisplayLine(c.platform, c.installed);
        // rfind with position 0 can match at the very start alone, so this asks whether the line
        // begins with the prefix.
        EXPECT_EQ(line.rfind("pelgor: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.names), std::string::npos) << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_NE(line.find("DISPLAY or WAYLAND_DISPLAY"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

} // namespace

namespace {

// What reached the message handler that was there before the guard.
std::vector<std::string> passedOn;

// Notes each message as "category: text". The category may be null, and a std::string must not be
// built from null.
void noteMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
    passedOn.push_back(std::string(context.category ? context.category : "") + ": " +
                       text.toStdString());
}

struct HeldCase {
    const char* name;
    const char* asked;   // QT_QPA_PLATFORM
    const char* started; // the platform that started
    std::vector<std::string> passed;
};

class HeldPlatformMessages : public testing::TestWithParam<HeldCase> {};

// Qt's messages while the platform starts are held, then given out as they
// came; only where a later platform of the list started are those of Qt's
// platform layer about the one before dropped.
TEST_P(HeldPlatformMessages, ReachTheHandlerUnlessALaterPlatformStarted) {
    const HeldCase& c = GetParam();
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", c.asked);
    // The list is shared by all the cases, so what an earlier one left must go first.
    passedOn.clear();
    // Installed before the guard is made, so that noteMessage is the handler the guard finds in
    // place.
    const QtMessageHandler previous = qInstallMessageHandler(noteMessage);
    const char* argv[] = {"pelgor"};
    {
        // The inner block ends the guard's life before the earlier handler returns; anything it
        // gives out as late as its destructor still reaches noteMessage.
        PlatformStartGuard guard(1, argv);
        const QLoggingCategory platformLayer("qt.qpa.wayland");
        const QLoggingCategory other("qt.text");
        qCWarning(platformLayer) << "could not connect";
        qCWarning(other) << "no font";
        EXPECT_TRUE(passedOn.empty()) << "given out before the platform started";
        guard.started(QString::fromLatin1(c.started));
    }
    qInstallMessageHandler(previous);
    qputenv("QT_QPA_PLATFORM", saved);
    // Compares the whole list, so a lost, doubled or reordered message fails too.
    EXPECT_EQ(passedOn, c.passed);
}

// In ALaterOneStarted the list is "wayland;xcb" and xcb starts, so Wayland's failure no longer
// matters and its qt.qpa.wayland message is dropped, while qt.text stays. With an empty variable
// there is no earlier platform in a list, so both messages pass.
INSTANTIATE_TEST_SUITE_P(
    Starts, HeldPlatformMessages,
    testing::Values(HeldCase{"TheFirstStarted",
                             "wayland;xcb",
                             "wayland",
                             {"qt.qpa.wayland: could not connect", "qt.text: no font"}},
                    HeldCase{"TheOnlyOneStarted",
                             "xcb",
                             "xcb",
                             {"qt.qpa.wayland: could not connect", "qt.text: no font"}},
                    HeldCase{"QtsDefaultStarted",
                             "",
                             "xcb",
                             {"qt.qpa.wayland: could not connect", "qt.text: no font"}},
                    HeldCase{"ALaterOneStarted", "wayland;xcb", "xcb", {"qt.text: no font"}}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

} // namespace
