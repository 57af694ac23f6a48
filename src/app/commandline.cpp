/*
 * Decides whether the arguments ask for information and, if so, prints it and yields an exit
 * status. No value means the program should carry on; a number means it should end with that.
 */
#include "app/commandline.h"

#include "base/version.h"

#include <cstdio>
#include <string_view>

namespace pelgor {

namespace {

constexpr std::string_view HelpText =
    "Usage: pelgor [--help | --version]\n"
    "\n"
    "Pelgor with Lumo! is a 100-metre sprint for one player, raced with the mouse.\n"
    "Start it without arguments to play; its options are set from its menus.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "The options and the high-score table are kept in Pelgor.dat: beside the\n"
    "program in its build folder or a copied folder; for an installed copy in\n"
    "the user's data folder, ~/.local/share/Pelgor/.\n"
    "\n"
    "The manual page is pelgor(6).\n";

} // namespace

std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv) {
    // Starts past the program's name and skips unknown arguments, so "pelgor x --version --help"
    // prints the version. Matches are exact: "--help=x" is not one.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h")
            return CommandLineAnswer{std::string(HelpText), 0};
        if (argument == "--version")
            return CommandLineAnswer{std::string("Pelgor with Lumo! ") + VersionText + "\n", 0};
    }
    return std::nullopt;
}

std::optional<int> printCommandLineAnswer(int argc, const char* const* argv) {
    const std::optional<CommandLineAnswer> answer = answerCommandLine(argc, argv);
    if (!answer)
        return std::nullopt;
    // fwrite may only fill the buffer, so a failure can first show at the flush. The flush stands
    // first in the condition so that it runs even after a short write.
    const bool written =
        std::fwrite(answer->text.data(), 1, answer->text.size(), stdout) == answer->text.size();
    // A full disk or a closed pipe is a failure the caller's script should see.
    if (std::fflush(stdout) != 0 || !written)
        return 1;
    return answer->exitStatus;
}

} // namespace pelgor
