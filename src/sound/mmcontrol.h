#pragma once

#include <QObject>
#include <QString>

namespace pelgor {

// A multimedia player as the program drives it: a few properties and text
// commands, and a completion report.
//
//   DeviceType  "WaveAudio" for effects, "Sequencer" for MIDI music
//   FileName    AppDir + a file name
//   Notify      whether the next Play asks for a completion report
//   From        start position for the next Play (the program only uses 0)
//   Command     "Open", "Close", "Play" or "Stop"; setting it issues the command
//
// Commands return at once and playback runs in the background. `Done` arrives
// through the event loop, after the handler that issued the command returned.
// Codes: 1 completed, 2 superseded, 4 aborted, 8 failed.
class MMControl : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~MMControl() override;

    virtual void setDeviceType(const QString& deviceType) = 0;
    virtual void setFileName(const QString& fileName) = 0;
    virtual void setNotify(bool notify) = 0;
    virtual void setFrom(int position) = 0;
    virtual void setCommand(const QString& command) = 0;

  signals:
    void Done(int notifyCode);
};

} // namespace pelgor
