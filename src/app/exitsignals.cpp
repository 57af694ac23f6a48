/*
 * Carries ending signals from the handler to the event loop as single bytes through a socket pair.
 * The handler does no more than write, and deliver() empties the pair and emits. Bytes wait there
 * while the notifier is disabled.
 */
#include "app/exitsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace pelgor {

namespace {

constexpr std::array<int, 3> EndingSignals{SIGTERM, SIGHUP, SIGINT};

// The pipe's two ends: [0] is read on the event loop, [1] written by the handler.
int pipeEnds[2] = {-1, -1};

extern "C" void onEndingSignal(int signal) {
    // write may change errno under the code that was interrupted, so it is put back.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: should the pipe be full, the signals in it already say enough.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {
    std::signal(SIGXFSZ, SIG_IGN);

    // On failure the default signal actions stay and notifier_ remains null, which setEnabled
    // checks for.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &ExitSignals::deliver);

    struct sigaction action {};
    action.sa_handler = &onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : EndingSignals)
        ::sigaction(signal, &action, nullptr);
}

ExitSignals::~ExitSignals() {
    // Handlers go first, so none can write to a closed end; the notifier goes before the
    // descriptor it watches.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : EndingSignals)
        ::sigaction(signal, &action, nullptr);
    delete notifier_;
    for (int& end : pipeEnds) {
        if (end >= 0)
            ::close(std::exchange(end, -1));
    }
}

void ExitSignals::setEnabled(bool enabled) {
    if (notifier_)
        notifier_->setEnabled(enabled);
}

void ExitSignals::deliver() {
    unsigned char number = 0;
    while (::read(pipeEnds[0], &number, 1) == 1) {
        // True when a slot of `received` runs its own event loop and the notifier fires again
        // inside it.
        if (inHandler_) {
            emit repeated(number);
            continue;
        }
        inHandler_ = true;
        emit received(number);
        inHandler_ = false;
    }
}

} // namespace pelgor
