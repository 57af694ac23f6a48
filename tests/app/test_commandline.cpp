// The command line answers --help and --version and nothing else.

#include "app/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelgor {
namespace {

// What a row expects back: None stands for an empty optional from answerCommandLine, the other two
// for a text with exit status 0.
enum class Answer { None, Help, Version };

struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    Answer answer;
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersOnlyHelpAndVersion) {
    const CommandLineCase& c = GetParam();
    // The program's name takes slot 0, so the row "AfterQtOptions" with its three words gives a
    // count of 4. No null pointer follows the last word; the count alone bounds the array.
    std::vector<const char*> argv{"pelgor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const auto answer = answerCommandLine(static_cast<int>(argv.size()), argv.data());

    switch (c.answer) {
    case Answer::None:
        // The streamed text is evaluated only when the check fails, that is when an answer exists,
        // so the empty optional is not dereferenced.
        EXPECT_FALSE(answer.has_value()) << answer->text;
        break;
    case Answer::Help:
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->exitStatus, 0);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(answer->text.rfind("Usage: pelgor", 0), 0u) << answer->text;
        EXPECT_NE(answer->text.find("--version"), std::string::npos);
        break;
    case Answer::Version:
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->exitStatus, 0);
        // The macro must expand to a string literal, as it is joined to its neighbours at compile
        // time. The whole text is compared, final newline included.
        EXPECT_EQ(answer->text, "Pelgor with Lumo! " PELGOR_EXPECTED_VERSION "\n");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        CommandLineCase{"Nothing", {}, Answer::None},
        CommandLineCase{"Help", {"--help"}, Answer::Help},
        CommandLineCase{"ShortHelp", {"-h"}, Answer::Help},
        CommandLineCase{"Version", {"--version"}, Answer::Version},
        CommandLineCase{"AfterQtOptions", {"-platform", "xcb", "--version"}, Answer::Version},
        CommandLineCase{"FirstOfTheTwoDecides", {"--version", "--help"}, Answer::Version},
        CommandLineCase{"QtOptionsOnly", {"-platform", "offscreen"}, Answer::None},
        CommandLineCase{"NoSettingIsTaken", {"--sound=off", "x5"}, Answer::None},
        CommandLineCase{"OnlyWholeWords", {"--helper", "--versions", "-help"}, Answer::None}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace pelgor
