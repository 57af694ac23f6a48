#include "windows/tamsel.h"

#include "base/program.h"
#include "base/twips.h"
#include "pictures/pictures.h"
#include "sound/mmcontrol.h"
#include "sound/soundfiles.h"
#include "windows/serverdrawing.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdint>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace pelgor {

namespace splash {

unsigned rampColour(int step) {
    constexpr unsigned White = 0xFFFFFF;
    if (step <= 0)
        return 0;
    if (step >= RampSteps)
        return White;
    // nearbyint rounds in the default mode: to the nearest, ties to even
    // (the eighth gives 8388607.5 and so 0x800000).
    return static_cast<unsigned>(std::nearbyint(step * (double(White) / RampSteps)));
}

QColor fromBgr(unsigned bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QRectF logoTwips(int zoomDiv, QSizeF window) {
    const double width = LogoWidth / zoomDiv;
    const double height = LogoHeight / zoomDiv;
    return QRectF((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

QRect logoPixels(int zoomDiv, QSize window) {
    const QRectF twips =
        logoTwips(zoomDiv, QSizeF(window.width() * TwipsPerPixel, window.height() * TwipsPerPixel));
    return QRect(toPixels(twips.left()), toPixels(twips.top()), toPixels(twips.width()),
                 toPixels(twips.height()));
}

} // namespace splash

Tamsel::Tamsel(const Program& program, MMControl& player, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), program_(program),
      cues_(program, player) {
    setWindowTitle(QStringLiteral("Tamsel"));
    setWindowIcon(QIcon());
    setAutoFillBackground(true);
    setBackColour(0);
    // Closing the splash must not end the program when it is the only window.
    setAttribute(Qt::WA_QuitOnClose, false);

    logoPicture_ = pictures::logo();
    logo_ = new QLabel(this);
    logo_->setScaledContents(true);
    logo_->setGeometry(splash::logoPixels(1, size()));
    logo_->hide();
    logo_->installEventFilter(this);
    drawing_ = ServerDrawing::attach(*this);
    if (drawing_) {
        // Qt never paints the window: the label keeps no copy of the logo,
        // and being on screen is told by the window's first exposure.
        drawing_->setBackground(backColour());
        windowHandle()->installEventFilter(this);
    } else {
        logo_->setPixmap(QPixmap::fromImage(logoPicture_));
    }

    timer1_.setInterval(100);
    timer2_.setInterval(100);
    timer3_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &Tamsel::timer1Tick);
    connect(&timer2_, &QTimer::timeout, this, &Tamsel::timer2Tick);
    connect(&timer3_, &QTimer::timeout, this, &Tamsel::timer3Tick);

    load();
}

Tamsel::~Tamsel() = default;

void Tamsel::load() {
    fadeStep_ = 0;
    zoomDiv_ = splash::FirstZoomDiv;
    timer1_.start();
}

void Tamsel::start(std::function<void()> onScreen) {
    onScreen_ = std::move(onScreen);
    setWindowModality(Qt::ApplicationModal);
    // Without a window manager nothing honours the full-screen request, so the
    // window also takes the screen's size itself.
    if (const QScreen* where = screen())
        setGeometry(where->geometry());
    showFullScreen();
    if (!drawing_)
        prefaultBackingStore();
}

// The first paint fills the whole screen's backing store. Left to the paint,
// each of its pages is faulted in on its own as the fill reaches it (768 of
// them on a 1024 x 768 screen), which on a virtual machine holds the window's
// thread up for longer than a clock tick; asked for all at once, the kernel
// maps them in a fraction of that time. Where it cannot, the paint does it.
void Tamsel::prefaultBackingStore() {
    // Only X11's backing store is an image that can be asked for before the
    // first paint; Wayland's has no buffer until then.
    QBackingStore* store = backingStore();
    if (!store || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    store->resize(size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (!image || image->isNull())
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(image->constBits());
    const std::uintptr_t start = first & ~(page - 1);
    const std::uintptr_t end = first + static_cast<std::uintptr_t>(image->sizeInBytes());
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

QColor Tamsel::backColour() const {
    return palette().color(QPalette::Window);
}

void Tamsel::setBackColour(unsigned bgr) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, splash::fromBgr(bgr));
    setPalette(colours);
    if (drawing_)
        drawing_->setBackground(colours.color(QPalette::Window));
}

void Tamsel::timer1Tick() {
    fadeStep_ += 1;
    if (fadeStep_ < splash::RampSteps) {
        setBackColour(splash::rampColour(fadeStep_));
        return;
    }
    setBackColour(splash::rampColour(splash::RampSteps));
    timer1_.stop();
    timer2_.start();
    cues_.selectWaveAudio();
    cues_.play(Cue::Splash);
}

void Tamsel::placeLogo(int zoomDiv) {
    logo_->hide();
    logo_->setGeometry(splash::logoPixels(zoomDiv, size()));
    logo_->show();
    if (drawing_)
        drawing_->showPicture(logoPicture_, logo_->geometry());
}

void Tamsel::timer2Tick() {
    zoomDiv_ -= 1;
    if (zoomDiv_ > 1) {
        placeLogo(zoomDiv_);
        return;
    }
    placeLogo(1);
    timer2_.stop();
    timer3_.start();
}

void Tamsel::timer3Tick() {
    close();
}

// A window manager that takes charge of a new window before it has read the
// state the window asks for (sway's Xwayland, under load) shows it as an
// ordinary window and writes that state over the request. The splash asks for
// the full screen again, once: a window manager that turns it down is left be.
void Tamsel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || closed_ || fullScreenAskedAgain_ ||
        !isVisible() || windowState().testFlag(Qt::WindowFullScreen))
        return;
    fullScreenAskedAgain_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!closed_)
            showFullScreen();
    });
}

void Tamsel::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        cues_.closeEvenIfSoundOff();
        timer1_.stop();
        timer2_.stop();
        timer3_.stop();
        emit closed();
    }
    event->accept();
}

void Tamsel::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    reportOnScreen();
}

void Tamsel::reportOnScreen() {
    if (onScreen_)
        QTimer::singleShot(0, this, std::exchange(onScreen_, {}));
}

// A click is a left-button press and release over the same control.
void Tamsel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void Tamsel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        close();
}

bool Tamsel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        reportOnScreen();
    if (watched == logo_) {
        if (event->type() == QEvent::MouseButtonPress) {
            mousePressEvent(static_cast<QMouseEvent*>(event));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* release = static_cast<QMouseEvent*>(event);
            const bool click = pressed_ && release->button() == Qt::LeftButton &&
                               logo_->rect().contains(release->position().toPoint());
            pressed_ = false;
            if (click)
                close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pelgor
