// The command line answers --help and --version, and names at most one run
// file for the game to race.

#include "app/commandline.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pelgor {
namespace {

// Two parameterized suites check argument handling, each feeding its rows through one function.
// The first hands a raw argv to answerCommandLine and matches the optional answer against the
// row's Answer. The second hands a QStringList to gameArguments and matches the run file or the
// presence of an error. Rows share no state, and both tests put the program's name in front of the
// row's arguments.
enum class Answer { None, Help, Version };

struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    Answer answer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase; without it a failing row would print as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersOnlyHelpAndVersion) {
    const CommandLineCase& c = GetParam();
    std::vector<const char*> argv{"pelgor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Unlike main's argv, this array has no null after its last element, so the callee has to stop
    // at the count: the row Help passes 2.
    const auto answer = answerCommandLine(static_cast<int>(argv.size()), argv.data());

    switch (c.answer) {
    case Answer::None:
        // The streamed text is evaluated only when the check fails, which is when an answer exists
        // to dereference.
        EXPECT_FALSE(answer.has_value()) << answer->text;
        break;
    case Answer::Help:
        // ASSERT leaves the test here, before the lines below dereference an empty optional.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->exitStatus, 0);
        // With position 0, rfind can match only at the start, so 0 means the text begins with the
        // usage line and anything else gives npos.
        EXPECT_EQ(answer->text.rfind("Usage: pelgor", 0), 0u) << answer->text;
        // It names the argument and the files the game reads.
        for (const char* named : {"--version", "[FILE]", "Pelgor.dat", "Pelgor.runs",
                                  "*.pelgor-run", "already running"})
            EXPECT_NE(answer->text.find(named), std::string::npos) << named;
        break;
    case Answer::Version:
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->exitStatus, 0);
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
        CommandLineCase{"OnlyWholeWords", {"--helper", "--versions", "-help"}, Answer::None},
        // After "--" every argument is a file's name.
        CommandLineCase{"FilesAfterTheEndOfOptions", {"--", "--help", "--version"}, Answer::None},
        CommandLineCase{"BeforeTheEndOfOptions", {"--help", "--", "--version"}, Answer::Help}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
        // GoogleTest requires unique names of letters and digits here; ShortHelp becomes
        // Arguments/CommandLine.AnswersOnlyHelpAndVersion/ShortHelp.
        return std::string(info.param.name);
    });

// What the game takes from its arguments once Qt has taken its own out: the
// one run file, made absolute, or what is wrong.
struct GameArgumentsCase {
    const char* name;
    QStringList arguments; // after the program's name
    QString runFile;       // relative to the working folder; empty: none
    // Rows are filled by position, so one that expects an error must write {} for runFile to reach
    // this field.
    bool error = false;
};

void PrintTo(const GameArgumentsCase& c, std::ostream* os) {
    *os << c.name;
}

class GameArgumentsTest : public testing::TestWithParam<GameArgumentsCase> {};

TEST_P(GameArgumentsTest, NameOneRunFileAtMost) {
    const GameArgumentsCase& c = GetParam();
    const GameArguments got = gameArguments(QStringList{"pelgor"} + c.arguments);
    if (c.error) {
        // The wording of the error is left open; only its presence and the absence of a run file
        // are checked.
        EXPECT_FALSE(got.error.isEmpty());
        EXPECT_TRUE(got.runFile.isEmpty()) << got.runFile.toStdString();
        return;
    }
    EXPECT_TRUE(got.error.isEmpty()) << got.error.toStdString();
    // absoluteFilePath leaves an absolute name unchanged and puts the working folder before a
    // relative one, so in /w the row x5 expects /w/x5. An empty name is kept apart because it
    // would otherwise turn into the folder's own path.
    EXPECT_EQ(got.runFile,
              c.runFile.isEmpty() ? QString() : QDir::current().absoluteFilePath(c.runFile));
}

// An empty argument still counts as a name and is an error, while no argument at all is not.
INSTANTIATE_TEST_SUITE_P(
    Arguments, GameArgumentsTest,
    testing::Values(GameArgumentsCase{"Nothing", {}, {}},
                    GameArgumentsCase{"ARelativeName", {"lumo.pelgor-run"}, "lumo.pelgor-run"},
                    GameArgumentsCase{
                        "AnAbsoluteName", {"/tmp/a b/lumo.pelgor-run"}, "/tmp/a b/lumo.pelgor-run"},
                    GameArgumentsCase{"AnyNameAtAll", {"x5"}, "x5"},
                    GameArgumentsCase{"OptionsAreNoFiles", {"--sound=off", "-x", "run"}, "run"},
                    GameArgumentsCase{"OptionsOnly", {"--sound=off", "-reverse"}, {}},
                    GameArgumentsCase{"ADashAloneIsAName", {"-"}, "-"},
                    GameArgumentsCase{
                        "AfterTheEndOfOptions", {"--", "-run.pelgor-run"}, "-run.pelgor-run"},
                    GameArgumentsCase{"TheEndOfOptionsOnce", {"--", "--"}, "--"},
                    GameArgumentsCase{"TwoFiles", {"a.pelgor-run", "b.pelgor-run"}, {}, true},
                    GameArgumentsCase{"TwoFilesAroundTheEnd", {"a", "--", "b"}, {}, true},
                    GameArgumentsCase{"AnEmptyName", {""}, {}, true}),
    [](const testing::TestParamInfo<GameArgumentsCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace pelgor
