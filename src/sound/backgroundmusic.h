#pragma once

#include <QObject>

namespace pelgor {

class Dialogs;
class MMControl;
struct Program;

// The background music on the music player: opened once at start-up when sound
// is on, started by the race at GO, and restarted each time it plays to its end.
class BackgroundMusic final : public QObject {
    Q_OBJECT
  public:
    BackgroundMusic(Program& program, MMControl& player, Dialogs& dialogs,
                    QObject* parent = nullptr);

    // Opens "Pelgor.mid" without playing it; only when sound is on.
    void open();

    // The player's completion report: the code is shown in a box whatever it is,
    // and a completed tune (code 1) starts again from its beginning, even with
    // sound switched off since.
    void Done(int notifyCode);

  private:
    Program& program_;
    MMControl& player_;
    Dialogs& dialogs_;
};

} // namespace pelgor
