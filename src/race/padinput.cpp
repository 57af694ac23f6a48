#include "race/padinput.h"

#include "race/playfield.h"
#include "race/pointertap.h"
#include "race/touchinput.h"
#include "race/touchtap.h"

#include <QApplication>
#include <QMouseEvent>

namespace pelgor {

PadInput::PadInput(PlayField& field, QObject* parent)
    : QObject(parent), field_(field), tap_(new PointerTap(&field, this)) {
    field_.setMouseTracking(true);
    field_.installEventFilter(this);
    field_.window()->installEventFilter(this);
    // The touch's filter, installed last, sees the field's events first: it
    // takes the touch and the pen before Qt makes mouse events of them, and
    // notes a mouse press before this one takes it.
    touch_ = new TouchInput(field, *this, this);
    touchTap_ = new TouchTap(&field);
    touchTap_->setParent(this);
    connect(tap_, &PointerTap::motion, this, &PadInput::pointerAt);
    connect(tap_, &PointerTap::lost, this, [this] { setTapped(false); });
    connect(touch_, &TouchInput::padClicked, this, &PadInput::clicked);
    connect(touch_, &TouchInput::padMoved, this, &PadInput::moved);
    connect(touchTap_, &TouchTap::touched, touch_, &TouchInput::rawTouch);
    connect(touchTap_, &TouchTap::lost, touch_, [this] { touch_->setTouchTapped(false); });
}

PadInput::~PadInput() {
    field_.removeEventFilter(this);
    field_.window()->removeEventFilter(this);
}

void PadInput::attach() {
    tap_->attach();
    setTapped(tap_->isActive());
    touchTap_->attach();
    touch_->setTouchTapped(touchTap_->isActive());
}

void PadInput::setTapped(bool tapped) {
    tapped_ = tapped;
    // Qt's own motion over the field is of no use while the tap runs.
    field_.setMouseTracking(!tapped);
}

bool PadInput::blocked() const {
    return modalBlocked_ || QApplication::activePopupWidget() != nullptr;
}

void PadInput::pointerAt(QPoint pixel) {
    if (blocked())
        return;
    const int quadrant = field_.quadrantAt(pixel);
    field_.setPointerQuadrant(quadrant);
    if (quadrant >= 0)
        emit moved(quadrant);
}

void PadInput::pressAt(QPoint pixel) {
    pressed_ = blocked() ? -1 : field_.quadrantAt(pixel);
}

void PadInput::releaseAt(QPoint pixel) {
    const int quadrant = field_.quadrantAt(pixel);
    const bool click = quadrant >= 0 && quadrant == pressed_ && !blocked();
    pressed_ = -1;
    if (click)
        emit clicked(quadrant);
}

bool PadInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_.window()) {
        switch (event->type()) {
        case QEvent::WindowBlocked:
            modalBlocked_ = true;
            break;
        case QEvent::WindowUnblocked:
            modalBlocked_ = false;
            break;
        case QEvent::Show:
            attach();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched != &field_)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        if (!tapped_)
            pointerAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    case QEvent::MouseButtonPress: {
        // A press grabs the pointer for Qt's connection until the release, and
        // the tap would see no motion meanwhile: give the grab up, so that
        // motion with a button held reaches every listener as motion without
        // one does.
        if (tapped_) {
            field_.grabMouse();
            field_.releaseMouse();
        }
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            pressAt(press->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton)
            releaseAt(release->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}

} // namespace pelgor
