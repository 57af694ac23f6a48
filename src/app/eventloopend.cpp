/*
 * Blocks events with a filter on the application object, then exits the event loops.
 */
#include "app/eventloopend.h"

#include <QCoreApplication>
#include <QEvent>

namespace pelgor {

void EventLoopEnd::now(int status) {
    if (!ending_) {
        ending_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    QCoreApplication::exit(status);
}

bool EventLoopEnd::eventFilter(QObject*, QEvent* event) {
    // True swallows an event; DeferredDelete gives false and passes.
    return event->type() != QEvent::DeferredDelete;
}

} // namespace pelgor
