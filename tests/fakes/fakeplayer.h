#pragma once

#include "sound/mmcontrol.h"

#include <QString>
#include <QStringList>

namespace pelgor::fakes {

// A player that records what it was told, as "Command", "FileName=..." and so on,
// and raises Done only when a test says so.
class FakePlayer final : public MMControl {
  public:
    QStringList log;

    void setDeviceType(const QString& deviceType) override { log << "DeviceType=" + deviceType; }
    void setFileName(const QString& fileName) override { log << "FileName=" + fileName; }
    void setNotify(bool notify) override { log << (notify ? "Notify=1" : "Notify=0"); }
    void setFrom(int position) override { log << "From=" + QString::number(position); }
    void setCommand(const QString& command) override { log << command; }

    void finish(int code = 1) { emit Done(code); }
    QStringList take() {
        QStringList taken;
        taken.swap(log);
        return taken;
    }
};

} // namespace pelgor::fakes
