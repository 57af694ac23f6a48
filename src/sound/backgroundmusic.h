#pragma once

#include <QObject>

namespace pelgor {

class Dialogs;
class MMControl;
struct Program;

// The background music on the music player: opened once at start-up when sound
// is on, started by the race at GO, and restarted each time it plays to its end.
// Every command for the music player goes through here. Commands are only
// issued with sound on, except the restart after a completed tune.
class BackgroundMusic final : public QObject {
    Q_OBJECT
  public:
    BackgroundMusic(const Program& program, MMControl& player, Dialogs& dialogs,
                    QObject* parent = nullptr);

    // DeviceType "Sequencer", FileName = AppDir + "Pelgor.mid", Open: the tune
    // is ready but not playing.
    void open();
    // At GO: Stop, Notify true, From 0, Play: the tune from its beginning,
    // with a report when it ends.
    void start();
    // At a race-start click: Stop.
    void stop();
    // In Retry: Notify false, Stop.
    void stopQuietly();
    // At exit: Notify false, Stop, Close.
    void close();

    // The music player's completion report: the code is shown in a box whatever
    // it is, and a completed tune (code 1) starts again from its beginning, even
    // with sound switched off since.
    void Done(int notifyCode);

  private:
    const Program& program_;
    MMControl& player_;
    Dialogs& dialogs_;
};

} // namespace pelgor
