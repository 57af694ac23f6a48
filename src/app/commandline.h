#pragma once

#include <QString>
#include <QStringList>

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
// among the arguments before "--" decides. Any other command line gets none and
// the game starts: it takes no settings from its command line, only a run file
// to race (gameArguments()).
std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv);

// Prints the answer, if there is one, and says whether the program should end
// with its status.
std::optional<int> printCommandLineAnswer(int argc, const char* const* argv);

// What the command line asks of the game that starts.
struct GameArguments {
    // A run file to race as the ghost once the main window shows, as an
    // absolute path; empty when none is named.
    QString runFile;
    // What is wrong with the command line, for the line the program prints
    // before it ends with status 2; empty when nothing is.
    QString error;
};

// The game's own arguments, the program's name first, once Qt has taken its
// options (-platform, -display, ...) out of them, as QApplication does. The one
// argument that is no option names the run file; after "--" every argument is
// a file, even one that begins with '-'. Options the game does not know are
// left alone, as Qt's are. Two files, or an empty name, are an error.
GameArguments gameArguments(const QStringList& arguments);

} // namespace pelgor
