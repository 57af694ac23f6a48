// Measures how long a program takes to put its windows on the X display.
//
//   startup_probe [--click TITLE [--click-after SECONDS]] [--timeout SECONDS]
//                 [--log FILE] [--keep] UNTIL_TITLE -- PROGRAM [ARGS...]
//
// Watches the root window for top-level windows being mapped, starts PROGRAM,
// and prints, for every titled window that appears, the milliseconds from the
// exec to its MapNotify:
//
//   mapped 123.4 Tamsel
//   mapped 456.7 Pelgor with Lumo!
//
// A titled window's unmapping is reported the same way ("unmapped 234.5 Tamsel").
// A window titled like --click is clicked (with xdotool, at 5,5) as soon as it
// is mapped, or --click-after seconds later, as a player would. The program's output goes to --log
// FILE, or nowhere. The probe stops once UNTIL_TITLE is mapped and then ends the program, unless
// --keep is given, in which case it prints "pid N" and leaves it running. Exit status 1 on a
// timeout or when the program dies first. Prints figures only; the X event comes straight from the
// server, so the probe adds no polling delay.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string titleOf(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0; // a window may be gone before its title is read
}

// Starts a program with its output going to `log` (or nowhere), so that it
// holds no pipe of the caller's open.
pid_t spawn(char** argv, const char* log = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log, O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

void usage() {
    std::fprintf(stderr, "usage: startup_probe [--click TITLE [--click-after SECONDS]] [--timeout "
                         "SECONDS] [--log FILE] [--keep] "
                         "UNTIL_TITLE -- PROGRAM [ARGS...]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    std::string click;
    std::string clickAfter = "0";
    std::string until;
    std::string log = "/dev/null";
    double timeoutMs = 30000;
    bool keep = false;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--click") && i + 1 < argc)
            click = argv[++i];
        else if (!std::strcmp(argv[i], "--click-after") && i + 1 < argc)
            clickAfter = argv[++i];
        else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc)
            timeoutMs = std::atof(argv[++i]) * 1000;
        else if (!std::strcmp(argv[i], "--log") && i + 1 < argc)
            log = argv[++i];
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else if (until.empty())
            until = argv[i];
        else
            usage();
    }
    if (until.empty() || i + 1 >= argc)
        usage();
    char** program = argv + i + 1;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_probe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = nowMs();
    const pid_t child = spawn(program, log.c_str());
    if (child < 0) {
        std::fprintf(stderr, "startup_probe: cannot start %s\n", program[0]);
        return 2;
    }

    std::map<Window, std::string> titles; // of the windows seen mapped
    pid_t clickTool = -1;
    bool done = false;
    bool failed = false;
    const int fd = ConnectionNumber(display);
    while (!done) {
        while (!done && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == UnmapNotify) {
                const auto seen = titles.find(event.xunmap.window);
                if (seen != titles.end()) {
                    std::printf("unmapped %.1f %s\n", nowMs() - start, seen->second.c_str());
                    titles.erase(seen); // ICCCM has the client send a second one
                }
                continue;
            }
            if (event.type != MapNotify)
                continue;
            const double at = nowMs() - start;
            const std::string title = titleOf(display, event.xmap.window);
            if (title.empty())
                continue;
            titles[event.xmap.window] = title;
            std::printf("mapped %.1f %s\n", at, title.c_str());
            std::fflush(stdout);
            if (!click.empty() && title == click) {
                char* clicker[] = {const_cast<char*>("xdotool"),
                                   const_cast<char*>("sleep"),
                                   clickAfter.data(),
                                   const_cast<char*>("mousemove"),
                                   const_cast<char*>("5"),
                                   const_cast<char*>("5"),
                                   const_cast<char*>("click"),
                                   const_cast<char*>("1"),
                                   nullptr};
                // Not waited for here: the windows' events must be stamped as they come.
                clickTool = spawn(clicker);
            }
            if (title == until)
                done = true;
        }
        if (done)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startup_probe: the program ended before '%s' appeared\n",
                         until.c_str());
            return 1;
        }
        const double left = timeoutMs - (nowMs() - start);
        if (left <= 0) {
            std::fprintf(stderr, "startup_probe: no '%s' within the time allowed\n", until.c_str());
            failed = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, left < 50 ? int(left) + 1 : 50);
    }

    if (clickTool > 0)
        waitpid(clickTool, nullptr, 0);
    if (keep && !failed) {
        std::printf("pid %d\n", int(child));
        return 0;
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return failed ? 1 : 0;
}
