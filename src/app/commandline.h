#pragma once

#include <optional>
#include <string>

namespace pelgor {

// What the program prints for --help or --version before anything else starts,
// and the status it then ends with. Neither needs a display or sound.
struct CommandLineAnswer {
    std::string text;
    int exitStatus = 0;
};

// The answer to `pelgor --help` (or -h) and `pelgor --version`: the first of them
// among the arguments decides. Any other command line gets none and the game
// starts as usual: it takes no settings from its command line.
std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv);

// Prints the answer, if there is one, and says whether the program should end
// with its status.
std::optional<int> printCommandLineAnswer(int argc, const char* const* argv);

} // namespace pelgor
