#include "race/touchinput.h"

#include "race/padinput.h"
#include "race/playfield.h"

#include "base/twips.h"

#include <QScreen>
#include <QTabletEvent>
#include <QTouchEvent>

namespace pelgor {

std::optional<int> padSizeForTouch(double x1Width, double currentWidth) {
    if (!(x1Width > 0) || currentWidth >= TouchQuadrantMillimetres)
        return std::nullopt;
    // The smallest size that is wide enough, or the largest there is.
    int size = 1;
    while (size < 5 && size * x1Width < TouchQuadrantMillimetres)
        ++size;
    if (size * x1Width <= currentWidth)
        return std::nullopt;
    return size;
}

std::optional<int> TouchInput::suggestedPadSize() const {
    const QScreen* screen = field_.screen();
    if (!screen)
        return std::nullopt;
    // The screen's own size where it gives a likely one, else the usual 96
    // dots per inch.
    double dpi = screen->physicalDotsPerInchX();
    if (!(dpi >= 50 && dpi <= 1000))
        dpi = 96;
    const double millimetresPerPixel = screen->devicePixelRatio() * 25.4 / dpi;
    const double x1Width = toPixels(750) * millimetresPerPixel;
    const double currentWidth = field_.quadrantRect(0).width() * millimetresPerPixel;
    return padSizeForTouch(x1Width, currentWidth);
}

TouchInput::TouchInput(PlayField& field, const PadInput& input, QObject* parent)
    : QObject(parent), field_(field), input_(input) {
    field.setAttribute(Qt::WA_AcceptTouchEvents);
    // A pen's hover comes as tablet motion only while the field tracks it.
    field.setAttribute(Qt::WA_TabletTracking);
    field.installEventFilter(this);
}

bool TouchInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &field_)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touch(static_cast<QTouchEvent&>(*event));
        event->accept();
        return true;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        pen(static_cast<QTabletEvent&>(*event));
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
        // Touch and pen make no mouse events here: this press is the mouse's.
        lastClickByTouch_ = false;
        return false;
    default:
        return false;
    }
}

bool TouchInput::onPad(QPointF at) const {
    return field_.quadrantAt(at.toPoint()) >= 0;
}

void TouchInput::touch(QTouchEvent& event) {
    // A new sequence: no point of an earlier one is down (its end may not
    // have come here while a modal window blocked the window).
    if (event.type() == QEvent::TouchBegin || event.type() == QEvent::TouchCancel) {
        driver_.reset();
        strays_.clear();
    }
    if (event.type() == QEvent::TouchCancel)
        return;
    for (const QEventPoint& point : event.points()) {
        const bool down = point.state() == QEventPoint::Pressed;
        if (point.state() == QEventPoint::Released) {
            if (driver_ == point.id())
                driver_.reset();
            strays_.remove(point.id());
            continue;
        }
        // A point that comes down while another drives is passed over for
        // as long as it lasts.
        if (down && (driver_ || penDown_))
            strays_.insert(point.id());
        const bool starts =
            !driver_ && !penDown_ && !strays_.contains(point.id()) && onPad(point.position());
        if (starts)
            driver_ = point.id();
        if (driver_ != point.id())
            continue;
        if (starts) {
            // Where the tap tells the updates, they include this one.
            if (down || !touchTapped_)
                drive(point.position(), down, false);
            startDriving(point.id());
            continue;
        }
        // A point that stays where it was enters nothing anew; the updates of
        // a tapped point come from the tap.
        if (point.state() == QEventPoint::Stationary || touchTapped_)
            continue;
        drive(point.position(), down, false);
    }
    if (event.type() == QEvent::TouchEnd) {
        driver_.reset();
        strays_.clear();
    }
}

void TouchInput::startDriving(int id) {
    if (!touchTapped_)
        return;
    rawDriver_ = id;
    // What the tap told of the point before Qt did, in its order.
    const QList<QPointF> earlier = pending_.take(id);
    for (const QPointF& at : earlier)
        drive(at, false, false);
}

void TouchInput::rawTouch(int id, QPointF at, bool ended) {
    if (ended) {
        pending_.remove(id);
        if (rawDriver_ == id)
            rawDriver_.reset();
        return;
    }
    if (rawDriver_ == id) {
        drive(at, false, false);
        return;
    }
    // Touches elsewhere on the screen are told too: keep a bounded few.
    constexpr int MaxPoints = 32, MaxUpdates = 4096;
    if (!pending_.contains(id) && pending_.size() >= MaxPoints)
        pending_.clear();
    QList<QPointF>& updates = pending_[id];
    if (updates.size() >= MaxUpdates)
        updates.removeFirst();
    updates.append(at);
}

void TouchInput::pen(QTabletEvent& event) {
    switch (event.type()) {
    case QEvent::TabletPress:
        if (driver_ || event.button() != Qt::LeftButton)
            return;
        penDown_ = true;
        drive(event.position(), true, true);
        return;
    case QEvent::TabletRelease:
        if (event.button() == Qt::LeftButton)
            penDown_ = false;
        return;
    default:
        if (!driver_)
            drive(event.position(), false, true);
        return;
    }
}

void TouchInput::drive(QPointF at, bool down, bool pen) {
    if (input_.blocked())
        return;
    const int quadrant = field_.quadrantAt(at.toPoint());
    if (quadrant < 0)
        return;
    // The click first: a touch that comes down in READY on another quadrant
    // is a false start and no new race, and one that starts a race enters
    // its start quadrant.
    if (down) {
        lastClickByTouch_ = true;
        const bool first = !touchClicked_;
        touchClicked_ = true;
        if (first) {
            emit firstTouchClick();
            if (const std::optional<int> size = suggestedPadSize()) {
                emit largerPadSuggested(*size);
                return;
            }
        }
        emit padClicked(quadrant);
        // The click may have shown a box, which blocks what follows.
        if (input_.blocked())
            return;
    }
    // Where the window's own X connection reports the pointer's motion, a
    // pen's comes from there.
    if (!pen || !input_.tapped() || down)
        emit padMoved(quadrant);
}

} // namespace pelgor
