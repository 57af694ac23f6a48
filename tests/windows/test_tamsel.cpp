/*
 * Checks a splash sequence in which the background fades from black to white in 16 steps, a logo
 * grows from a ninth of its size to full size in nine, and the window holds, then closes. The
 * colour and zoom arithmetic is tested first as plain functions against tables of expected values,
 * and those tables then serve the window tests too. Most window tests call the timer handlers by
 * hand, so each state can be read between ticks. The last group runs the window under a real event
 * loop or real window states, where timing, painting and full screen matter. Sound is checked
 * through a player that only records what it is told.
 */
#include "base/program.h"
#include "fakes/fakeplayer.h"
#include "windows/tamsel.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace pelgor;
using fakes::FakePlayer;

namespace {

// ---- The colour ramp ------------------------------------------------------

struct RampCase {
    int step;
    // Packed as 0xBBGGRR, so step 9's 0x8FFFFF means blue 0x8F with green and red at 0xFF.
    unsigned bgr;
    int red, green, blue;
};

// Each value is step * 0xFFFFFF / 16 rounded to a whole number, and the rounding shapes the fade.
// Step 1 is 1048575.9375, which goes up to 0x100000 and leaves red and green at 0. Step 9 is
// 9437183.4375, which goes down to 0x8FFFFF and puts both at 0xFF. So the colour runs through dark
// blues, then jumps to a yellow that pales to white.
const RampCase rampCases[] = {
    {0, 0x000000, 0x00, 0x00, 0x00},  {1, 0x100000, 0x00, 0x00, 0x10},
    {2, 0x200000, 0x00, 0x00, 0x20},  {3, 0x300000, 0x00, 0x00, 0x30},
    {4, 0x400000, 0x00, 0x00, 0x40},  {5, 0x500000, 0x00, 0x00, 0x50},
    {6, 0x600000, 0x00, 0x00, 0x60},  {7, 0x700000, 0x00, 0x00, 0x70},
    {8, 0x800000, 0x00, 0x00, 0x80}, // 8388607.5: the tie goes to the even 8388608
    {9, 0x8FFFFF, 0xFF, 0xFF, 0x8F},  {10, 0x9FFFFF, 0xFF, 0xFF, 0x9F},
    {11, 0xAFFFFF, 0xFF, 0xFF, 0xAF}, {12, 0xBFFFFF, 0xFF, 0xFF, 0xBF},
    {13, 0xCFFFFF, 0xFF, 0xFF, 0xCF}, {14, 0xDFFFFF, 0xFF, 0xFF, 0xDF},
    {15, 0xEFFFFF, 0xFF, 0xFF, 0xEF}, {16, 0xFFFFFF, 0xFF, 0xFF, 0xFF},
};

TEST(SplashRamp, ColourOfEachStep) {
    for (const RampCase& c : rampCases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(splash::rampColour(c.step), c.bgr);
        const QColor colour = splash::fromBgr(splash::rampColour(c.step));
        EXPECT_EQ(colour.red(), c.red);
        EXPECT_EQ(colour.green(), c.green);
        EXPECT_EQ(colour.blue(), c.blue);
    }
}

// The last value has three different bytes, so swapping any two channels would show: 0x12 is blue,
// 0x34 green and 0x56 red.
TEST(SplashRamp, BlueIsTheHighByte) {
    EXPECT_EQ(splash::fromBgr(0x0000FF), QColor(0xFF, 0, 0));
    EXPECT_EQ(splash::fromBgr(0x00FF00), QColor(0, 0xFF, 0));
    EXPECT_EQ(splash::fromBgr(0xFF0000), QColor(0, 0, 0xFF));
    EXPECT_EQ(splash::fromBgr(0x123456), QColor(0x56, 0x34, 0x12));
}

// ---- The logo zoom ---------------------------------------------------------

struct ZoomCase {
    // The logo is drawn at 1/zoomDiv of its full 320 x 138 pixels, so a smaller number means a
    // larger logo.
    int zoomDiv;
    QRect pixels;
};

struct WindowCase {
    QSize window;
    std::vector<ZoomCase> steps;
};

// The window tests pick an entry by index and walk its steps one timer tick at a time, so the
// order of the windows and the run from 9 down to 1 both matter. At 1/9 in 1024 x 768 the width is
// 320 / 9 = 35.56, rounded to 36, and the left edge is (1024 - 35.56) / 2 = 494.22, rounded to
// 494. The edge comes from the unrounded width.
const WindowCase zoomCases[] = {
    {{1024, 768},
     {{9, {494, 376, 36, 15}},
      {8, {492, 375, 40, 17}},
      {7, {489, 374, 46, 20}},
      {6, {485, 373, 53, 23}},
      {5, {480, 370, 64, 28}},
      {4, {472, 367, 80, 35}},
      {3, {459, 361, 107, 46}},
      {2, {432, 350, 160, 69}},
      {1, {352, 315, 320, 138}}}},
    // An odd size: half-pixel places round away from zero, each value on its own.
    {{801, 601},
     {{9, {383, 293, 36, 15}},
      {8, {381, 292, 40, 17}},
      {7, {378, 291, 46, 20}},
      {6, {374, 289, 53, 23}},
      {5, {369, 287, 64, 28}},
      {4, {361, 283, 80, 35}},
      {3, {347, 278, 107, 46}},
      {2, {321, 266, 160, 69}},
      {1, {241, 232, 320, 138}}}},
};

TEST(SplashZoom, LogoPlaceOnEachStep) {
    for (const WindowCase& w : zoomCases) {
        for (const ZoomCase& z : w.steps) {
            SCOPED_TRACE(testing::Message()
                         << w.window.width() << "x" << w.window.height() << " 1/" << z.zoomDiv);
            EXPECT_EQ(splash::logoPixels(z.zoomDiv, w.window), z.pixels);
        }
    }
}

// Sizes here are in twips, 15 to a pixel, so 15360 x 11520 is the 1024 x 768 window. At 1/9 the
// width is 4800 / 9 = 533.33 and the left edge (15360 - 533.33) / 2 = 7413.33. Rounding the width
// first would move that edge, which is why the fractions are compared. A window narrower than the
// logo gives a negative edge: (100 - 2400) / 2 = -1150.
TEST(SplashZoom, TwipsAreDividedBeforeRounding) {
    struct Case {
        int zoomDiv;
        QSizeF window;
        QRectF twips;
    };
    const Case cases[] = {
        {9, {15360, 11520}, {7413.0 + 1.0 / 3, 5645, 533.0 + 1.0 / 3, 230}},
        {8, {15360, 11520}, {7380, 5630.625, 600, 258.75}},
        {1, {15360, 11520}, {5280, 4725, 4800, 2070}},
        {1, {12015, 9015}, {3607.5, 3472.5, 4800, 2070}},
        {2, {100, 100}, {-1150, -467.5, 2400, 1035}}, // larger than the window: still centred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoomDiv);
        const QRectF place = splash::logoTwips(c.zoomDiv, c.window);
        EXPECT_DOUBLE_EQ(place.left(), c.twips.left());
        EXPECT_DOUBLE_EQ(place.top(), c.twips.top());
        EXPECT_DOUBLE_EQ(place.width(), c.twips.width());
        EXPECT_DOUBLE_EQ(place.height(), c.twips.height());
    }
}

// ---- The window ------------------------------------------------------------

// Starts the splash as start-up does and runs the event loop until it has closed.
void runUntilClosed(Tamsel& window, std::function<void()> onScreen = {}) {
    QEventLoop loop;
    QObject::connect(&window, &Tamsel::closed, &loop, &QEventLoop::quit);
    window.start(std::move(onScreen));
    // If the window closed during start(), its signal has already gone by, and exec() does not
    // remember an earlier quit(). Entering the loop then would wait for a signal that has already
    // been sent.
    if (!window.isClosed())
        loop.exec();
}

// Both events go straight to the target and are handled before this returns, with no event loop or
// hit test involved. The target must outlive the call even if the press closes it, because the
// release follows. The held-buttons argument includes the button on the press and is empty on the
// release, as Qt reports real clicks.
void click(QWidget& target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF global = target.mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&target, &release);
}

QString colourName(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// The player's log when the fade reaches white with sound on; the file name is AppDir with
// tamsel.wav after it. With sound off only the device type is set at that point. The Close in here
// precedes the opening of the file and is separate from the one sent when the window closes.
const QStringList splashSound = {"DeviceType=WaveAudio", "Close", "FileName=/game/tamsel.wav",
                                 "Open", "Play"};

// The splash with a recording player, on a 1024 x 768 window. The tests call the
// timer handlers themselves and never run the event loop, so the real timers
// never fire.
class TamselTest : public testing::Test {
  protected:
    void SetUp() override { make(true); }

    // Replaces the window with a fresh one, so a test can start over. The old window goes first,
    // so that anything it tells the player on the way out is wiped by the clear that follows, and
    // the options change while no window is using them.
    void make(bool audioOn) {
        window.reset();
        player.log.clear();
        program.AppDir = "/game/";
        program.options.AudioOn = audioOn;
        window = std::make_unique<Tamsel>(program, player);
        // Sized by hand and shown with show(), because start() goes full screen and the logo's
        // place would then depend on the screen.
        window->resize(1024, 768);
        window->show();
    }

    void ramp(int ticks) {
        for (int i = 0; i < ticks; ++i)
            window->timer1Tick();
    }
    // Used for real ticks only after the full 16 of ramp(), the point at which the zoom timer
    // would be running.
    void zoom(int ticks) {
        for (int i = 0; i < ticks; ++i)
            window->timer2Tick();
    }

    // What the window shows after each tick of the whole sequence.
    QStringList runThrough() {
        QStringList states;
        // Packs one moment into a line that can be compared whole. After the first zoom tick in
        // 1024 x 768 it reads "#ffffff shown 494,376 36x15 t010", where the three digits say which
        // of the timers are running.
        auto state = [&] {
            const QRect logo = window->Logo().geometry();
            return QStringLiteral("%1 %2 %3,%4 %5x%6 t%7%8%9")
                .arg(colourName(window->backColour()))
                .arg(window->Logo().isVisible() ? "shown" : "hidden")
                .arg(logo.left())
                .arg(logo.top())
                .arg(logo.width())
                .arg(logo.height())
                .arg(int(window->Timer1().isActive()))
                .arg(int(window->Timer2().isActive()))
                .arg(int(window->Timer3().isActive()));
        };
        for (int i = 0; i < splash::RampSteps; ++i) {
            window->timer1Tick();
            states << state();
        }
        // The divisor starts at 10 and each tick lowers it by one, so nine ticks bring it to 1.
        for (int i = 0; i < splash::FirstZoomDiv - 1; ++i) {
            window->timer2Tick();
            states << state();
        }
        window->timer3Tick();
        // The + binds before the <<, so the suffix joins the last state instead of becoming an
        // entry of its own.
        states << state() + (window->isClosed() ? " closed" : " open");
        return states;
    }

    // Members are destroyed in reverse order, so the window goes before the player it reports to.
    Program program;
    FakePlayer player;
    std::unique_ptr<Tamsel> window;
};

TEST_F(TamselTest, LoadsBlackWithTheRampRunning) {
    EXPECT_EQ(window->windowTitle(), "Tamsel");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowIcon().isNull());
    EXPECT_EQ(window->backColour(), QColor(Qt::black));
    // The logo is laid out at its designed 4800 x 2070 twips, 15 twips a pixel.
    EXPECT_EQ(window->Logo().size(), QSize(4800 / 15, 2070 / 15));
    EXPECT_EQ(window->FadeStep(), 0);
    // One above the first size shown, since a tick lowers the divisor before placing the logo.
    EXPECT_EQ(window->ZoomDiv(), 10);
    EXPECT_FALSE(window->Logo().isVisible());
    // The pixmap keeps its 320 x 138 pixels and the label stretches it, so the label's geometry
    // alone sets the size seen.
    EXPECT_TRUE(window->Logo().hasScaledContents());
    EXPECT_EQ(window->Logo().pixmap().size(), QSize(320, 138));

    struct TimerCase {
        const char* name;
        QTimer& timer;
        int interval;
        bool active;
    };
    // Only the first timer runs at the start; each later one is started by the end of the stage
    // before it. The whole sequence takes nominally 16 * 100 + 9 * 100 + 1000 = 3500 ms.
    const TimerCase timers[] = {{"Timer1", window->Timer1(), 100, true},
                                {"Timer2", window->Timer2(), 100, false},
                                {"Timer3", window->Timer3(), 1000, false}};
    for (const TimerCase& t : timers) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.timer.interval(), t.interval);
        EXPECT_EQ(t.timer.isActive(), t.active);
    }
    EXPECT_TRUE(player.log.isEmpty());
}

TEST_F(TamselTest, RampStepsThroughTheColoursThenTurnsWhiteAndPlays) {
    for (const RampCase& c : rampCases) {
        // Step 0 is the state before any tick, and the last step also switches timers and starts
        // the sound, so it is checked separately after the loop.
        if (c.step == 0 || c.step == splash::RampSteps)
            continue;
        SCOPED_TRACE(c.step);
        window->timer1Tick();
        EXPECT_EQ(window->FadeStep(), c.step);
        EXPECT_EQ(window->backColour(), QColor(c.red, c.green, c.blue));
        EXPECT_TRUE(window->Timer1().isActive());
        EXPECT_FALSE(window->Timer2().isActive());
        EXPECT_FALSE(window->Logo().isVisible());
        EXPECT_TRUE(player.log.isEmpty());
    }
    window->timer1Tick();
    EXPECT_EQ(window->FadeStep(), 16);
    EXPECT_EQ(window->backColour(), QColor(Qt::white));
    EXPECT_FALSE(window->Timer1().isActive());
    EXPECT_TRUE(window->Timer2().isActive());
    EXPECT_FALSE(window->Timer3().isActive());
    EXPECT_FALSE(window->Logo().isVisible());
    EXPECT_EQ(player.log, splashSound);
}

TEST_F(TamselTest, LogoGrowsCentredThenHolds) {
    ramp(splash::RampSteps);
    for (const ZoomCase& z : zoomCases[0].steps) {
        SCOPED_TRACE(z.zoomDiv);
        window->timer2Tick();
        EXPECT_EQ(window->ZoomDiv(), z.zoomDiv);
        EXPECT_TRUE(window->Logo().isVisible());
        EXPECT_EQ(window->Logo().geometry(), z.pixels);
        // The tick that reaches full size also hands over from the zoom timer to the hold timer.
        const bool last = z.zoomDiv == 1;
        EXPECT_EQ(window->Timer2().isActive(), !last);
        EXPECT_EQ(window->Timer3().isActive(), last);
    }
    EXPECT_EQ(window->backColour(), QColor(Qt::white));
    EXPECT_FALSE(window->isClosed());

    // Drops the start of the sound, so that the log then shows only what closing sends.
    player.log.clear();
    window->timer3Tick();
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->Timer3().isActive());
    EXPECT_EQ(player.log, QStringList{"Close"});
}

TEST_F(TamselTest, LogoFollowsTheWindowSize) {
    // The window was already shown at 1024 x 768, so the places match only if the new size is
    // used.
    window->resize(801, 601);
    ramp(splash::RampSteps);
    for (const ZoomCase& z : zoomCases[1].steps) {
        SCOPED_TRACE(z.zoomDiv);
        window->timer2Tick();
        EXPECT_EQ(window->Logo().geometry(), z.pixels);
    }
}

TEST_F(TamselTest, ClickClosesAtEveryStage) {
    enum class Target { Window, Logo };
    struct Case {
        const char* stage;
        int rampTicks, zoomTicks;
        Target target;
        QStringList sound; // what the player was told before the click
        bool logoShown;
    };
    const Case cases[] = {
        {"loaded", 0, 0, Target::Window, {}, false},
        {"ramp", 5, 0, Target::Window, {}, false},
        {"last blue-white", 15, 0, Target::Window, {}, false},
        {"white", 16, 0, Target::Window, splashSound, false},
        {"zoom", 16, 3, Target::Window, splashSound, true},
        {"zoom, on the logo", 16, 3, Target::Logo, splashSound, true},
        {"hold", 16, 9, Target::Window, splashSound, true},
        {"hold, on the logo", 16, 9, Target::Logo, splashSound, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Each case needs its own window, since the click closes the one before.
        make(true);
        ramp(c.rampTicks);
        zoom(c.zoomTicks);
        EXPECT_EQ(player.log, c.sound);
        EXPECT_EQ(window->Logo().isVisible(), c.logoShown);
        EXPECT_FALSE(window->isClosed());

        // A sent event is not routed by position, so a click on the logo has to be addressed to
        // the label, in the label's own coordinates.
        if (c.target == Target::Logo)
            click(window->Logo(), window->Logo().rect().center());
        else
            click(*window, QPoint(10, 10));

        EXPECT_TRUE(window->isClosed());
        EXPECT_FALSE(window->isVisible());
        // Exactly one Close is added, although the click delivers both a press and a release.
        EXPECT_EQ(player.log, c.sound + QStringList{"Close"});
        EXPECT_FALSE(window->Timer1().isActive());
        EXPECT_FALSE(window->Timer2().isActive());
        EXPECT_FALSE(window->Timer3().isActive());
        // Closing leaves the fade where it was, so no further step ran.
        EXPECT_EQ(window->FadeStep(), c.rampTicks);
    }
}

TEST_F(TamselTest, ClickDuringTheRampEndsBeforeSoundAndLogo) {
    ramp(3);
    click(*window, QPoint(500, 400));
    ASSERT_TRUE(window->isClosed());
    EXPECT_EQ(player.log, QStringList{"Close"});
    EXPECT_FALSE(window->Logo().isVisible());
    EXPECT_EQ(window->ZoomDiv(), 10);
}

TEST_F(TamselTest, OnlyALeftClickCloses) {
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        click(*window, QPoint(10, 10), button);
        EXPECT_FALSE(window->isClosed()) << button;
    }
    EXPECT_TRUE(player.log.isEmpty());
    EXPECT_TRUE(window->Timer1().isActive());
}

TEST_F(TamselTest, SilentSequenceLooksTheSame) {
    const QStringList withSound = runThrough();
    // Has to be read before make(), which clears the log.
    EXPECT_EQ(player.log, splashSound + QStringList{"Close"});

    make(false);
    const QStringList silent = runThrough();
    EXPECT_EQ(player.log, (QStringList{"DeviceType=WaveAudio", "Close"}));
    EXPECT_EQ(silent, withSound);
    ASSERT_EQ(silent.size(), 16 + 9 + 1);
    // Two equal lists could both end with the window still open, so the ending is checked by
    // itself.
    EXPECT_TRUE(silent.last().endsWith(" closed"));
}

TEST_F(TamselTest, ClosingAnyOtherWayAlsoStopsTheSound) {
    ramp(16);
    zoom(2);
    // Closes without a mouse event, in mid-zoom, while the second timer is the one running.
    window->close();
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(player.log, splashSound + QStringList{"Close"});
    EXPECT_FALSE(window->Timer2().isActive());
}

// ---- The real timers -------------------------------------------------------

TEST(TamselRun, RunsThroughToCloseByItself) {
    Program program;
    program.AppDir = "/game/";
    program.options.AudioOn = true;
    FakePlayer player;
    Tamsel window(program, player);

    int rampTicks = 0;
    std::vector<QRect> logoPlaces;
    QObject::connect(&window.Timer1(), &QTimer::timeout, [&] { ++rampTicks; });
    // Connected after the window's own handler, so this sees the logo just placed.
    QObject::connect(&window.Timer2(), &QTimer::timeout,
                     [&] { logoPlaces.push_back(window.Logo().geometry()); });

    // Only a safety net for a hung sequence; a slow machine just takes longer.
    bool timedOut = false;
    // With the window as context, the callback is dropped if the window is destroyed first, so it
    // cannot touch this test's locals after they are gone.
    QTimer::singleShot(120000, &window, [&] {
        timedOut = true;
        window.close();
    });
    runUntilClosed(window);

    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(window.isClosed());
    EXPECT_EQ(rampTicks, 16);
    EXPECT_EQ(window.backColour(), QColor(Qt::white));
    EXPECT_EQ(player.log, splashSound + QStringList{"Close"});
    ASSERT_EQ(logoPlaces.size(), 9u);
    // Entry 0 is the 1/9 logo and entry 8 the full one. Places are worked out from the window's
    // actual size, since start() fills whatever screen there is.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(logoPlaces[k], splash::logoPixels(9 - k, window.size())) << "1/" << 9 - k;
    EXPECT_EQ(logoPlaces.back().size(), QSize(320, 138));
}

TEST(TamselRun, StartUpWaitsForTheClick) {
    Program program;
    program.AppDir = "/game/";
    program.options.AudioOn = false;
    FakePlayer player;

    bool found = false, visible = false, fullScreen = false, modal = false;
    // Queued before the window exists and run once events are processed, so it looks the splash up
    // among the top-level widgets. The states are read before the click, because closing hides the
    // window.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* splash = qobject_cast<Tamsel*>(widget); splash && !splash->isClosed()) {
                found = true;
                visible = splash->isVisible();
                fullScreen = splash->isFullScreen();
                modal = splash->isModal();
                click(*splash, QPoint(1, 1));
            }
        }
    });
    Tamsel window(program, player);
    runUntilClosed(window);

    EXPECT_TRUE(found);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(fullScreen);
    EXPECT_TRUE(modal);
    EXPECT_EQ(player.log, QStringList{"Close"});
}

// A window manager that takes a new window in hand before it has read the
// full-screen request shows it as an ordinary window and says so; the splash
// asks again, once, and leaves be a manager that turns it down once more.
TEST(TamselRun, AsksOnceMoreForTheFullScreenWhenItIsTakenAway) {
    Program program;
    program.AppDir = "/game/";
    program.options.AudioOn = false;
    FakePlayer player;
    Tamsel window(program, player);
    window.start();
    ASSERT_TRUE(window.isFullScreen());

    // Plays the window manager: setWindowState() replaces the whole state, so the full-screen flag
    // is cleared. Events are processed after it because the renewed request need not come at once.
    window.setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isFullScreen());

    window.setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(window.isMaximized());
    window.close();
}

// Counts the paint events that reach splash windows.
class SplashPaints : public QObject {
  public:
    // A filter on the application sees the events of every widget in its thread, so paints made
    // inside start() are counted as well.
    SplashPaints() { qApp->installEventFilter(this); }
    ~SplashPaints() override { qApp->removeEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<Tamsel*>(watched))
            ++count;
        // The event must go on to its widget; returning true would swallow the paint.
        return false;
    }
};

// What start-up does while the splash shows begins once the splash has been
// painted, and only once, however often it is painted again.
TEST(TamselRun, OnScreenComesOnceAfterTheFirstPaint) {
    Program program;
    program.AppDir = "/game/";
    program.options.AudioOn = false;
    FakePlayer player;
    SplashPaints paints;

    int calls = 0;
    // Stays at -1 if the callback never runs, which fails the check for at least one paint.
    int paintsBefore = -1;
    Tamsel window(program, player);
    runUntilClosed(window, [&] {
        ++calls;
        // Taken before the repaint() below, which paints at once, so the final count must come out
        // higher.
        paintsBefore = paints.count;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* splash = qobject_cast<Tamsel*>(widget); splash && !splash->isClosed()) {
                // Painted again, then closed: no second call.
                splash->repaint();
                // The delay gives control back to the event loop, so a wrongly repeated call would
                // have time to arrive and be counted before the window closes.
                QTimer::singleShot(50, splash, [splash] { click(*splash, QPoint(1, 1)); });
            }
        }
    });

    EXPECT_EQ(calls, 1);
    EXPECT_GE(paintsBefore, 1);
    EXPECT_GT(paints.count, paintsBefore);
}

} // namespace
