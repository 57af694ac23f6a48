#pragma once

#include "sound/cueplayer.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace pelgor {

class MMControl;
struct Program;
class ServerDrawing;

// The splash's colour ramp and logo zoom, free of any window.
namespace splash {

// The logo's designed size in twips (320 x 138 pixels).
inline constexpr double LogoWidth = 4800;
inline constexpr double LogoHeight = 2070;
// The ramp turns white on this step; the zoom starts one tenth and ends at 1.
inline constexpr int RampSteps = 16;
inline constexpr int FirstZoomDiv = 10;

// The background colour after `step` ramp ticks as 0x00BBGGRR: black at 0, then
// step x (16777215 / 16) rounded to the nearest integer (ties to even), and
// white from RampSteps on.
unsigned rampColour(int step);
// A 0x00BBGGRR colour as Qt's colour.
QColor fromBgr(unsigned bgr);

// The logo's place in twips for a zoom divisor: the designed size divided by
// `zoomDiv`, centred in a window of `window` twips.
QRectF logoTwips(int zoomDiv, QSizeF window);
// The same place in pixels, each value rounded on its own as the window system
// places a control, for a window of `window` pixels.
QRect logoPixels(int zoomDiv, QSize window);

} // namespace splash

// The splash: a borderless window over the whole screen that ramps from black
// through blue to white, plays the jingle, zooms the logo up to its designed
// size in the centre, holds it a second and closes. A click closes it at once.
class Tamsel final : public QWidget {
    Q_OBJECT
  public:
    // The player is owned by the caller and outlives the window.
    Tamsel(const Program& program, MMControl& player, QWidget* parent = nullptr);
    ~Tamsel() override;

    // Shows the splash over the whole screen, modal, and returns; `closed`
    // comes when it has closed. `onScreen` is called from the event loop once
    // the splash is first on screen (painted, or shown by the X server), unless
    // it has closed by then.
    void start(std::function<void()> onScreen = {});

    // The logo and the three timers that run the splash.
    QLabel& Logo() { return *logo_; }
    QTimer& Timer1() { return timer1_; } // 100 ms, the colour ramp
    QTimer& Timer2() { return timer2_; } // 100 ms, the logo zoom
    QTimer& Timer3() { return timer3_; } // 1000 ms, the hold

    // How far the ramp and the zoom have come.
    int FadeStep() const { return fadeStep_; }
    int ZoomDiv() const { return zoomDiv_; }

    // The background colour now showing.
    QColor backColour() const;
    // Whether the window has been closed (unloaded).
    bool isClosed() const { return closed_; }

    // The timer handlers; the timers call them, tests may too.
    void timer1Tick();
    void timer2Tick();
    void timer3Tick();

  signals:
    void closed();

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load();
    // Maps in the backing store's memory before the first paint fills it.
    void prefaultBackingStore();
    void setBackColour(unsigned bgr);
    void placeLogo(int zoomDiv);
    void reportOnScreen();

    const Program& program_;
    CuePlayer cues_;
    QLabel* logo_;
    QImage logoPicture_;
    // On an X server the server draws the splash (background and logo); the
    // window then keeps no image of the screen, and the logo label only
    // places the logo and takes its clicks.
    std::unique_ptr<ServerDrawing> drawing_;
    QTimer timer1_, timer2_, timer3_;
    int fadeStep_ = 0;
    int zoomDiv_ = 0;
    bool pressed_ = false;
    bool closed_ = false;
    bool fullScreenAskedAgain_ = false;
    std::function<void()> onScreen_; // called once, when first on screen
};

} // namespace pelgor
