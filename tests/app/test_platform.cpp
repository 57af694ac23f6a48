/*
 * Checks which Qt platform is preferred for a given session, and the line printed when no display
 * can be had. Each row supplies an environment and arguments, and preferredPlatform is asked
 * twice, with and without the Wayland platform installed. The environment comes in through a
 * lookup function, so the rows neither read nor change the variables of the test process. The
 * message is tested separately, by its parts rather than its full wording.
 */
#include "app/platform.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace pelgor;

namespace {

struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<const char*> arguments; // after the program's name
    // Null and a name are different results: null leaves the choice to Qt, while "wayland;xcb" is
    // a list tried in order.
    const char* withWayland;            // with Qt's Wayland platform installed; null: Qt chooses
    const char* withoutWayland;         // without it
};

class PreferredPlatform : public testing::TestWithParam<Case> {};

TEST_P(PreferredPlatform, NativeOnAWaylandSessionThenXWaylandUnlessTheUserChose) {
    const Case& c = GetParam();
    // Mirrors getenv: a variable that is not in the map gives null, one set to nothing gives "".
    // The rows with an empty DISPLAY or QT_QPA_PLATFORM depend on that difference. The pointer
    // stays valid because it points into the row's own map.
    const auto environment = [&c](const char* name) -> const char* {
        const auto it = c.environment.find(name);
        return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    std::vector<const char*> argv{"pelgor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const int argc = static_cast<int>(argv.size());
    // EXPECT_STREQ takes two nulls as equal and a null as different from any string, so the rows
    // that expect null need no branch of their own.
    EXPECT_STREQ(preferredPlatform(environment, argc, argv.data(), true), c.withWayland);
    EXPECT_STREQ(preferredPlatform(environment, argc, argv.data(), false), c.withoutWayland);
}

// Both signs of a Wayland session plus an X11 display to fall back on. Rows that start from it
// show the effect of one added variable or argument.
const std::map<std::string, std::string> GnomeWayland{
    {"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};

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
                 // The shared map is const, so the row changes a copy.
                 auto e = GnomeWayland;
                 e["QT_QPA_PLATFORM"] = "xcb";
                 return e;
             }(),
             {},
             nullptr,
             nullptr},
        Case{"EmptyPlatformVariable",
             [] {
                 auto e = GnomeWayland;
                 // Set but empty counts as no choice by the user: the result is the same as for
                 // GnomeWayland without the variable.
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
        std::string names;
        std::string why;
    };
    // An empty platform must be described in words, as empty quotes would tell the user nothing.
    // The flag selects the reason given: false for not installed, true for a display out of reach.
    for (const LineCase& c :
         {LineCase{"", true, "Qt's default platform", "could not reach a display"},
          LineCase{"wayland", false, "\"wayland\"", "is not installed"},
          LineCase{"wayland;xcb", true, "\"wayland;xcb\"", "could not reach a display"}}) {
        const std::string line = noDisplayLine(c.platform, c.installed);
        EXPECT_EQ(line.rfind("pelgor: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.names), std::string::npos) << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_NE(line.find("DISPLAY or WAYLAND_DISPLAY"), std::string::npos) << line;
        // The line must not bring its own line end.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

} // namespace
