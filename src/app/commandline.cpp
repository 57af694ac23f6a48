/*
 * Handles the command line in two independent steps. The first looks for a request for help or the
 * version, writes the answer to standard output and gives an exit status, or gives nothing when
 * there is no such request. The second picks the one run file out of a list of arguments, or words
 * an error. Both skip the first argument as the program's name and take "--" as the end of the
 * options, so they must keep agreeing on that.
 */
#include "app/commandline.h"

#include "base/version.h"

#include <QDir>

#include <cstdio>
#include <string_view>

namespace pelgor {

namespace {

constexpr std::string_view HelpText =
    "Usage: pelgor [FILE]\n"
    "       pelgor --help | --version\n"
    "\n"
    "Pelgor with Lumo! is a 100-metre sprint for one player, raced with the mouse.\n"
    "Start it without arguments to play; its options are set from its menus.\n"
    "\n"
    "  FILE           a run shared as a .pelgor-run file (Game > Export Best Run...),\n"
    "                 raced as the ghost once the main window shows, as Option >\n"
    "                 Ghost From File... would; a file that cannot be raced is\n"
    "                 named in a box, and the game goes on without it\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "  --             what follows is a FILE, even if it begins with '-'\n"
    "\n"
    "A copy of the game that is already running is not told of FILE: a new copy\n"
    "starts, with a splash and a window of its own, as any second copy does. Both\n"
    "keep their results: a copy that leaves saves its files merged with what the\n"
    "other saved meanwhile.\n"
    "\n"
    "Files:\n"
    "  Pelgor.dat     the options and the high-score table\n"
    "  Pelgor.runs    the race's own record: the best run of each pad size and\n"
    "                 direction, the last run and every finish\n"
    "  *.pelgor-run   a run shared to be raced as a ghost\n"
    "Pelgor.dat and Pelgor.runs are kept beside the program in its build folder or\n"
    "a copied folder; for an installed copy in the user's data folder,\n"
    "~/.local/share/Pelgor/.\n"
    "\n"
    "The manual page is pelgor(6).\n";

} // namespace

// The first request found wins, even after a file name: "a.pelgor-run --help" prints the help.
// Unknown options are passed over without an error.
std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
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
    // fwrite may only fill stdio's buffer, so a full count proves little until the flush below has
    // succeeded too.
    const bool written =
        std::fwrite(answer->text.data(), 1, answer->text.size(), stdout) == answer->text.size();
    // A full disk or a closed pipe is a failure the caller's script should see.
    if (std::fflush(stdout) != 0 || !written)
        return 1;
    return answer->exitStatus;
}

// With "-x -- -a.pelgor-run", -x is skipped, "--" switches options off and -a.pelgor-run becomes
// the file. A lone "-" or a second "--" counts as a file as well. Only the dashed word is skipped,
// so an option's separate value would be taken for a file.
GameArguments gameArguments(const QStringList& arguments) {
    GameArguments result;
    QStringList files;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (options && argument == QLatin1String("--"))
            options = false;
        else if (options && argument.size() > 1 && argument.startsWith(u'-'))
            continue; // an option of Qt's or none at all: not the game's business
        else
            files.push_back(argument);
    }
    if (files.size() > 1) {
        result.error = QStringLiteral("one run file at a time, not %1").arg(files.size());
    } else if (files.size() == 1) {
        // An empty name would otherwise resolve to the current folder itself. Whether the file
        // exists is not checked here.
        if (files[0].isEmpty())
            result.error = QStringLiteral("an empty argument names no run file");
        else
            result.runFile = QDir::current().absoluteFilePath(files[0]);
    }
    return result;
}

} // namespace pelgor
