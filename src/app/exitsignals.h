#pragma once

#include <QObject>

class QSocketNotifier;

namespace pelgor {

// The signals that end a session from outside: SIGTERM (shutdown, kill),
// SIGHUP (log-out, a closed terminal) and SIGINT (Ctrl+C in the terminal).
// Each is turned into the `received` signal on the event loop, where leaving
// the program the ordinary way (ExitProcess) is safe: the handler itself only
// writes the signal's number to a pipe that a QSocketNotifier watches.
//
// SIGXFSZ (a write past the file size limit) is ignored, so such a write fails
// with an error the program reports instead of ending it.
//
// One instance, made before anything can take long (the handlers are in place
// from then on); signals that come before `setEnabled(true)` wait in the pipe.
class ExitSignals final : public QObject {
    Q_OBJECT
  public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;

    // Starts (or stops) delivering waiting and new signals.
    void setEnabled(bool enabled);

  signals:
    // An ending signal, on the event loop, with its number. One that comes
    // while the handling of the last has not returned yet (a second Ctrl+C
    // while a box shows) is `repeated` instead.
    void received(int number);
    void repeated(int number);

  private:
    void deliver();

    QSocketNotifier* notifier_ = nullptr;
    bool inHandler_ = false;
};

} // namespace pelgor
