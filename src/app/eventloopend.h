#pragma once

#include <QObject>

namespace pelgor {

// The end of the program's event loop, at once. From `now()` on, no event
// reaches its receiver (objects whose deletion was asked for still go), so
// nothing more is handled, not even what is already queued; the event loop
// and every loop of a box under way return, and later loops return as soon as
// they begin. The destructors then run as the stack unwinds from exec().
// Handling starts again when this object goes.
class EventLoopEnd final : public QObject {
  public:
    void now(int status = 0);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ending_ = false;
};

} // namespace pelgor
