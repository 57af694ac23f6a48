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
    const char* expected;               // null: Qt chooses
};

class PreferredPlatform : public testing::TestWithParam<Case> {};

TEST_P(PreferredPlatform, X11OnAWaylandSessionWithXWaylandUnlessTheUserChose) {
    const Case& c = GetParam();
    const auto environment = [&c](const char* name) -> const char* {
        const auto it = c.environment.find(name);
        return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    std::vector<const char*> argv{"pelgor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const char* chosen = preferredPlatform(environment, static_cast<int>(argv.size()), argv.data());
    if (c.expected) {
        ASSERT_NE(chosen, nullptr);
    }
    EXPECT_STREQ(chosen, c.expected);
}

const std::map<std::string, std::string> GnomeWayland{
    {"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};

INSTANTIATE_TEST_SUITE_P(
    Sessions, PreferredPlatform,
    testing::Values(
        Case{"GnomeWayland", GnomeWayland, {}, "xcb"},
        Case{
            "WaylandDisplayOnly", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, {}, "xcb"},
        Case{"SessionTypeOnly", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, {}, "xcb"},
        Case{"WaylandWithoutX11",
             {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "w"}},
             {},
             nullptr},
        Case{"WaylandWithEmptyDisplay",
             {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}},
             {},
             nullptr},
        Case{"X11Session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, {}, nullptr},
        Case{"NoDesktop", {}, {}, nullptr},
        Case{"UserSetPlatform",
             [] {
                 auto e = GnomeWayland;
                 e["QT_QPA_PLATFORM"] = "wayland";
                 return e;
             }(),
             {},
             nullptr},
        Case{"EmptyPlatformVariable",
             [] {
                 auto e = GnomeWayland;
                 e["QT_QPA_PLATFORM"] = "";
                 return e;
             }(),
             {},
             "xcb"},
        Case{"PlatformArgument", GnomeWayland, {"-platform", "wayland"}, nullptr},
        Case{"DoubleDashPlatformArgument", GnomeWayland, {"--platform", "wayland"}, nullptr},
        Case{"OtherArguments", GnomeWayland, {"-display", ":0", "--version"}, "xcb"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
