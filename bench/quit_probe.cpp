// Measures how soon a program's window and the program itself are gone after
// a key that ends it.
//
//   quit_probe WINDOW PID KEY
//
// Watches WINDOW (an X window id) for being unmapped or destroyed, presses
// KEY in it with xdotool, and prints the milliseconds from the press to each:
//
//   window-gone-ms 3.1 process-gone-ms 17.9
//
// The window's end comes straight from the X server as an event; the process
// counts as gone once it has ended (its entry gone from /proc or a zombie
// there), looked at every 0.2 ms. Exit status 1 when either takes over 20 s.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line))
        return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WINDOW PID KEY\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "quit_probe: no display\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const std::string pid = argv[2];
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);

    char xdotool[] = "xdotool", key[] = "key";
    char* args[] = {xdotool, key, argv[3], nullptr};
    pid_t presser = 0;
    const double start = nowMs();
    if (posix_spawnp(&presser, "xdotool", nullptr, nullptr, args, environ) != 0) {
        std::fprintf(stderr, "quit_probe: cannot run xdotool\n");
        return 2;
    }
    double windowGone = -1, processGone = -1;
    pollfd x{ConnectionNumber(display), POLLIN, 0};
    while ((windowGone < 0 || processGone < 0) && nowMs() - start < 20000) {
        while (windowGone < 0 && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == UnmapNotify || event.type == DestroyNotify)
                windowGone = nowMs() - start;
        }
        if (processGone < 0 && ended(pid))
            processGone = nowMs() - start;
        if (processGone >= 0 && windowGone < 0) // the connection's end destroyed it unseen
            windowGone = processGone;
        poll(&x, 1, 0);
        timespec pause{0, 200000};
        nanosleep(&pause, nullptr);
    }
    waitpid(presser, nullptr, 0);
    std::printf("window-gone-ms %.1f process-gone-ms %.1f\n", windowGone, processGone);
    return windowGone >= 0 && processGone >= 0 ? 0 : 1;
}
