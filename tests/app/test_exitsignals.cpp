// The signals that end a session reach the program on its event loop, never in
// the signal handler, and a second one while the first is handled is told apart.

#include "app/exitsignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace pelgor {
namespace {

void runEventsFor(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(ExitSignals, EachEndingSignalIsDeliveredOnTheEventLoop) {
    ExitSignals exitSignals;
    std::vector<int> delivered;
    QObject::connect(&exitSignals, &ExitSignals::received,
                     [&](int signal) { delivered.push_back(signal); });

    // Before delivery is enabled, signals wait; they neither end the process
    // nor call anything from the handler.
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ASSERT_EQ(::raise(signal), 0);
    EXPECT_TRUE(delivered.empty());
    runEventsFor(50);
    EXPECT_TRUE(delivered.empty());

    exitSignals.setEnabled(true);
    runEventsFor(200);
    EXPECT_EQ(delivered, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
}

TEST(ExitSignals, ASignalWhileTheFirstIsHandledIsARepeat) {
    ExitSignals exitSignals;
    std::vector<int> delivered, repeated;
    QObject::connect(&exitSignals, &ExitSignals::received, [&](int signal) {
        delivered.push_back(signal);
        // A nested event loop, as a message box runs, with a second signal.
        ::raise(SIGINT);
        runEventsFor(200);
    });
    QObject::connect(&exitSignals, &ExitSignals::repeated,
                     [&](int signal) { repeated.push_back(signal); });
    exitSignals.setEnabled(true);
    ::raise(SIGTERM);
    runEventsFor(400);
    EXPECT_EQ(delivered, std::vector<int>{SIGTERM});
    EXPECT_EQ(repeated, std::vector<int>{SIGINT});
}

TEST(ExitSignals, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
    ExitSignals exitSignals;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    FILE* file = std::tmpfile();
    const bool opened = file != nullptr;
    const ssize_t written = opened ? ::write(fileno(file), "x", 1) : 0;
    const int error = errno;
    ::setrlimit(RLIMIT_FSIZE, &saved);
    if (file)
        std::fclose(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(written, -1);
    EXPECT_EQ(error, EFBIG);
}

} // namespace
} // namespace pelgor
