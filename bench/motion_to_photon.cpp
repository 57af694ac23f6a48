// Motion to photon: moves the pointer through the X server's test extension,
// one motion at a time, and times each until the pixels of a watched part of a
// window have changed. The window's damage events say when it was drawn into;
// each is checked against the watched rectangles and their pixels are read
// back and compared with what they held before, so a repaint that leaves the
// picture as it was does not count.
//
//   motion_to_photon --window ID --watch X,Y,W,H [--watch ...]
//                    --point X,Y [--point ...] [--count N] [--gap MS]
//                    [--timeout MS] [--warmup N]
//
// Rectangles are in the window's coordinates, points on the screen; the
// pointer visits the points in turn. Prints one line per motion: the time in
// milliseconds from the motion to the changed pixels, or "missed" when
// nothing changed within the timeout.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Point {
    int x = 0, y = 0;
};

using Clock = std::chrono::steady_clock;

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "error: %s\nusage: motion_to_photon --window ID --watch X,Y,W,H... --point X,Y... "
                 "[--count N] [--gap MS] [--timeout MS] [--warmup N]\n",
                 why);
    std::exit(2);
}

// A whole number within bounds, or the program stops with the usage.
long number(const char* text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        usage("a number is missing or out of range");
    return value;
}

// Comma-separated whole numbers, exactly `count` of them.
std::vector<int> numbers(const char* text, std::size_t count, long low, long high) {
    std::vector<int> values;
    std::string all(text);
    std::size_t start = 0;
    while (values.size() < count) {
        const std::size_t comma = all.find(',', start);
        const std::string part =
            all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        values.push_back(static_cast<int>(number(part.c_str(), low, high)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != count || all.find(',', start) != std::string::npos)
        usage("a rectangle takes X,Y,W,H and a point X,Y");
    return values;
}

bool overlaps(const Rect& a, const XRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.w && a.y < b.y + b.height && b.y < a.y + a.h;
}

// The pixels of a rectangle of the window, as bytes, or empty when the
// window has gone or the rectangle lies outside it.
std::vector<char> pixels(Display* display, Window window, const Rect& r) {
    XImage* image = XGetImage(display, window, r.x, r.y, static_cast<unsigned>(r.w),
                              static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<char> bytes(
        image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return bytes;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Window window = 0;
    std::vector<Rect> watched;
    std::vector<Point> points;
    long count = 100, gapMs = 30, timeoutMs = 1000, warmup = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            usage("a flag lacks its value");
        const char* value = argv[++i];
        if (flag == "--window") {
            window = static_cast<Window>(number(value, 1, 0x7fffffff));
        } else if (flag == "--watch") {
            const auto v = numbers(value, 4, 0, 32767);
            if (v[2] == 0 || v[3] == 0)
                usage("a watched rectangle is empty");
            watched.push_back({v[0], v[1], v[2], v[3]});
        } else if (flag == "--point") {
            const auto v = numbers(value, 2, 0, 32767);
            points.push_back({v[0], v[1]});
        } else if (flag == "--count") {
            count = number(value, 1, 100000);
        } else if (flag == "--gap") {
            gapMs = number(value, 0, 10000);
        } else if (flag == "--timeout") {
            timeoutMs = number(value, 1, 60000);
        } else if (flag == "--warmup") {
            warmup = number(value, 0, 1000);
        } else {
            usage("unknown flag");
        }
    }
    if (window == 0 || watched.empty() || points.empty())
        usage("--window, --watch and --point are needed");

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "error: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "error: the X server has no test extension\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0, fixesEvent = 0, fixesError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XFixesQueryExtension(display, &fixesEvent, &fixesError)) {
        std::fprintf(stderr, "error: the X server has no damage or fixes extension\n");
        return 1;
    }
    XDamageQueryVersion(display, &major, &minor);
    XFixesQueryVersion(display, &major, &minor);

    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);

    std::vector<std::vector<char>> before;
    for (const Rect& r : watched)
        before.push_back(pixels(display, window, r));
    if (before[0].empty()) {
        std::fprintf(stderr, "error: the window cannot be read\n");
        return 1;
    }

    // Drops what damage came so far and takes the watched pixels as they are.
    const auto settle = [&] {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        for (std::size_t i = 0; i < watched.size(); ++i)
            before[i] = pixels(display, window, watched[i]);
    };

    // Waits for a change of the watched pixels until the deadline; true when
    // one came.
    const auto waitChange = [&](Clock::time_point deadline) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        for (;;) {
            bool touched = false;
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != damageEvent + XDamageNotify)
                    continue;
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                for (const Rect& r : watched)
                    touched = touched || overlaps(r, notify.area);
            }
            if (touched) {
                for (std::size_t i = 0; i < watched.size(); ++i) {
                    auto now = pixels(display, window, watched[i]);
                    if (now.empty()) {
                        std::fprintf(stderr, "error: the window can no longer be read\n");
                        std::exit(1);
                    }
                    if (now != before[i]) {
                        before[i] = std::move(now);
                        return true;
                    }
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0)
                return false;
            poll(&fd, 1, static_cast<int>(left));
        }
    };

    std::size_t next = 0;
    const auto move = [&] {
        const Point& p = points[next++ % points.size()];
        XTestFakeMotionEvent(display, -1, p.x, p.y, CurrentTime);
        XFlush(display);
    };

    for (long i = 0; i < warmup; ++i) {
        move();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (long i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        settle();
        const auto start = Clock::now();
        move();
        if (waitChange(start + std::chrono::milliseconds(timeoutMs)))
            std::printf("%.3f\n",
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        else
            std::printf("missed\n");
        std::fflush(stdout);
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return 0;
}
