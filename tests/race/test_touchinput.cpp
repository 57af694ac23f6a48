#include "fakes/mainwindow.h"
#include "race/form1.h"
#include "race/playfield.h"
#include "race/touchinput.h"
#include "race/touchtap.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace pelgor;

namespace {

// The centre of a quadrant, in the play field's pixels.
QPoint centreOf(const Form1& form, int quadrant) {
    const TwipRect q = form.pad().quadrant(quadrant);
    return QPoint(static_cast<int>((q.left + q.width / 2) / 15),
                  static_cast<int>((q.top + q.height / 2) / 15));
}

// A point on the field right of the pad, on none of its quadrants.
QPoint besidePad(const Form1& form) {
    const TwipRect q = form.pad().quadrant(1);
    return QPoint(static_cast<int>((q.left + 3 * q.width) / 15),
                  static_cast<int>((q.top + q.height / 2) / 15));
}

// The main window, shown, silent, with a touch screen and a pen; the race's
// touches go through Qt as a touch screen's would, so that Qt makes whatever
// mouse events it makes of them.
class TouchWindow : public testing::Test, public fakes::MainWindow {
  public:
    TouchWindow() {
        program.options.AudioOn = false;
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    PlayField& field = form.field();
    RaceEngine& race = MainWindow::race.engine();
    // One touch screen for every test, as a machine has: Qt keeps the list of
    // devices for the program's life.
    static QPointingDevice* touchScreen() {
        static QPointingDevice* const device =
            QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
        return device;
    }
    QPointingDevice* screen = touchScreen();
    QPointingDevice pen{"pen",
                        1000,
                        QInputDevice::DeviceType::Stylus,
                        QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                        1,
                        2};
    // The mouse events that reach the field.
    struct MouseEvents : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                ++count;
                break;
            default:
                break;
            }
            return false;
        }
    } mouseEvents;
    const bool mouseCounted = (field.installEventFilter(&mouseEvents), true);

    QPoint centre(int quadrant) const { return centreOf(form, quadrant); }

    // One touch screen's events: as a platform reports them, each carries
    // every point that is down (here the others as moved to where they are).
    std::map<int, QPoint> fingers; // the points down, where they are

    void touch(int id, QPoint at, QEventPoint::State state) {
        QTest::QTouchEventWidgetSequence event = QTest::touchEvent(&field, screen);
        for (const auto& [other, place] : fingers)
            if (other != id)
                event.move(other, place, &field);
        if (state == QEventPoint::Pressed)
            event.press(id, at, &field);
        else if (state == QEventPoint::Released)
            event.release(id, at, &field);
        else
            event.move(id, at, &field);
        event.commit();
        if (state == QEventPoint::Released)
            fingers.erase(id);
        else
            fingers[id] = at;
    }
    void down(int id, QPoint at) { touch(id, at, QEventPoint::Pressed); }
    void moveTo(int id, QPoint at) { touch(id, at, QEventPoint::Updated); }
    void up(int id, QPoint at) { touch(id, at, QEventPoint::Released); }
    void liftAll() {
        while (!fingers.empty())
            up(fingers.begin()->first, fingers.begin()->second);
    }

    // Finger `id` through the entries `from` to `to` of a race from quadrant
    // 0, one touch update each.
    void circle(int id, int from, int to) {
        for (int entry = from; entry <= to; ++entry)
            moveTo(id, centre(entry % 4));
    }

    void penEvent(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QTabletEvent event(type, &pen, at, field.mapToGlobal(at), buttons ? 0.5 : 0.0, 0, 0, 0, 0,
                           0, Qt::NoModifier, button, buttons);
        QApplication::sendEvent(&field, &event);
    }
    void penDown(QPoint at) { penEvent(QEvent::TabletPress, at, Qt::LeftButton, Qt::LeftButton); }
    void penMove(QPoint at, bool touching) {
        penEvent(QEvent::TabletMove, at, Qt::NoButton, touching ? Qt::LeftButton : Qt::NoButton);
    }
    void penUp(QPoint at) { penEvent(QEvent::TabletRelease, at, Qt::LeftButton, Qt::NoButton); }

    void toGo() {
        ASSERT_EQ(race.state(), RaceState::Ready);
        race.timer2Tick();
        ASSERT_EQ(race.state(), RaceState::Running);
    }

    // Nothing reached the race by the mouse's path: Qt made no mouse events
    // of the touches and the pen.
    void expectNoMouse() {
        EXPECT_EQ(mouseEvents.count, 0);
        EXPECT_EQ(field.pointerQuadrant(), -1);
    }
};

// The window after the session's first touch, which may have offered a
// larger pad rather than clicking.
class TouchTest : public TouchWindow {
  public:
    TouchTest() {
        down(9, centre(0));
        up(9, centre(0));
        race.Retry();
    }
};

// Each way of racing by touch, from the click to the 101st entry: the race
// starts at the touch (whether the finger stays or lifts), counts every
// update that enters the next quadrant, and finishes on exactly the 101st
// entry, the first after GO only anchoring the count.
TEST_F(TouchTest, AFingerOrAPenStartsTheRaceAtItsTouchAndFinishesOnThe101stEntry) {
    struct Way {
        const char* name;
        std::function<void(TouchTest&)> click;      // on quadrant 0
        std::function<void(TouchTest&, int)> enter; // entry n of the race
        std::function<void(TouchTest&)> lift;
    };
    const std::vector<Way> ways{
        {"finger held from the click", [](TouchTest& t) { t.down(0, t.centre(0)); },
         [](TouchTest& t, int n) { t.moveTo(0, t.centre(n % 4)); },
         [](TouchTest& t) { t.up(0, t.centre(0)); }},
        {"finger lifted after the click, put down again at GO",
         [](TouchTest& t) {
             t.down(0, t.centre(0));
             t.up(0, t.centre(0));
         },
         [](TouchTest& t, int n) {
             if (n == 1)
                 t.down(1, t.centre(1));
             else
                 t.moveTo(1, t.centre(n % 4));
         },
         [](TouchTest& t) { t.up(1, t.centre(0)); }},
        {"finger lifted and put down on each quadrant",
         [](TouchTest& t) {
             t.down(0, t.centre(0));
             t.up(0, t.centre(0));
         },
         [](TouchTest& t, int n) {
             t.down(n, t.centre(n % 4));
             t.up(n, t.centre(n % 4));
         },
         [](TouchTest&) {}},
        {"pen pressed from the click", [](TouchTest& t) { t.penDown(t.centre(0)); },
         [](TouchTest& t, int n) { t.penMove(t.centre(n % 4), true); },
         [](TouchTest& t) { t.penUp(t.centre(0)); }},
        {"pen tapped, then hovering",
         [](TouchTest& t) {
             t.penDown(t.centre(0));
             t.penUp(t.centre(0));
         },
         [](TouchTest& t, int n) { t.penMove(t.centre(n % 4), false); }, [](TouchTest&) {}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        race.Retry();
        way.click(*this);
        ASSERT_EQ(race.state(), RaceState::Ready);
        EXPECT_TRUE(padInput.touch().lastClickByTouch());
        toGo();
        for (int n = 1; n <= 100; ++n)
            way.enter(*this, n);
        EXPECT_EQ(race.Meters(), 99);
        ASSERT_EQ(race.state(), RaceState::Running);
        way.enter(*this, 101);
        EXPECT_EQ(race.state(), RaceState::Finished);
        QCoreApplication::processEvents(); // the finish is reported on the next pass
        way.lift(*this);
        expectNoMouse();
    }
}

// During READY a driving point that enters another quadrant is a false start,
// as the pointer is; stray points make none.
TEST_F(TouchTest, OnlyTheDrivingPointMakesAFalseStart) {
    struct Case {
        const char* name;
        std::function<void(TouchTest&)> during;
        RaceState after;
    };
    const std::vector<Case> cases{
        {"the finger moves within quadrant 0",
         [](TouchTest& t) { t.moveTo(0, t.centre(0) + QPoint(5, 5)); }, RaceState::Ready},
        {"the finger lifts", [](TouchTest& t) { t.up(0, t.centre(0)); }, RaceState::Ready},
        {"the finger moves into quadrant 1", [](TouchTest& t) { t.moveTo(0, t.centre(1)); },
         RaceState::Idle},
        {"the finger lifts and touches quadrant 2",
         [](TouchTest& t) {
             t.up(0, t.centre(0));
             t.down(1, t.centre(2));
         },
         RaceState::Idle},
        {"a second finger touches quadrant 1 and moves to 2",
         [](TouchTest& t) {
             t.down(1, t.centre(1));
             t.moveTo(1, t.centre(2));
         },
         RaceState::Ready},
        {"a palm beside the pad comes onto quadrant 3",
         [](TouchTest& t) {
             t.down(1, besidePad(t.form));
             t.moveTo(1, t.centre(3));
         },
         RaceState::Ready},
        {"the finger lifts while a second one stays on quadrant 1 and moves",
         [](TouchTest& t) {
             t.down(1, t.centre(1));
             t.up(0, t.centre(0));
             t.moveTo(1, t.centre(2));
             t.moveTo(1, t.centre(3));
         },
         RaceState::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        race.Retry();
        down(0, centre(0));
        ASSERT_EQ(race.state(), RaceState::Ready);
        c.during(*this);
        EXPECT_EQ(race.state(), c.after);
        // Every finger off the screen before the next case.
        QTest::touchEvent(&field, screen)
            .release(0, centre(0), &field)
            .release(1, centre(0), &field);
    }
    expectNoMouse();
}

// After GO, points that did not drive count nothing, however they circle,
// and a touch beside the pad neither clicks nor counts.
TEST_F(TouchTest, StrayTouchesCountNothing) {
    const QPoint beside = besidePad(form);
    down(5, beside);
    up(5, beside);
    EXPECT_EQ(race.state(), RaceState::Idle) << "a tap beside the pad is no click";

    down(0, centre(0));
    toGo();
    circle(0, 1, 11); // anchored, then 10 metres
    ASSERT_EQ(race.Meters(), 10);

    down(1, centre(0));
    circle(1, 1, 20); // a second finger round the pad
    down(2, beside);
    circle(2, 12, 30); // a palm from beside the pad onto it
    EXPECT_EQ(race.Meters(), 10);

    up(0, centre(11 % 4));
    circle(1, 12, 20); // the second finger after the first has lifted
    EXPECT_EQ(race.Meters(), 10);

    up(1, centre(0));
    // The first finger touches again, on the next quadrant, while the palm
    // stays: it drives again.
    down(3, centre(12 % 4));
    circle(3, 13, 15);
    EXPECT_EQ(race.Meters(), 14);
    up(2, centre(0));
    expectNoMouse();
}

std::unique_ptr<QWidget> modalBox(QWidget& owner) {
    auto box = std::make_unique<QDialog>(&owner);
    box->setWindowModality(Qt::WindowModal);
    box->show();
    return box;
}

// A modal box keeps every touch from the race, as it keeps the mouse; a
// finger that was down when the box came and lifted under it leaves nothing
// behind, so the next touch after the box drives.
TEST_F(TouchTest, AModalBoxBlocksTouchAndThePenAndLeavesNoPointBehind) {
    {
        const std::unique_ptr<QWidget> box = modalBox(form);
        ASSERT_TRUE(padInput.blocked());
        down(0, centre(0));
        up(0, centre(0));
        penDown(centre(0));
        penUp(centre(0));
        EXPECT_EQ(race.state(), RaceState::Idle);
    }

    down(1, centre(0));
    toGo();
    circle(1, 1, 3);
    ASSERT_EQ(race.Meters(), 2);
    {
        const std::unique_ptr<QWidget> box = modalBox(form);
        circle(1, 4, 8);
        penMove(centre(0), false);
        up(1, centre(0));
    }
    EXPECT_EQ(race.Meters(), 2);
    down(2, centre(3));
    circle(2, 4, 5);
    EXPECT_EQ(race.Meters(), 4) << "the finger after the box drives";
}

// A finger that lifts while a menu is open (whose popup takes the touch)
// leaves nothing behind either: the next touch on the pad drives.
TEST_F(TouchTest, AFingerLiftedUnderAMenuLeavesNoPointBehind) {
    down(1, centre(0));
    ASSERT_EQ(race.state(), RaceState::Ready);
    {
        QMenu menu;
        menu.addAction(QStringLiteral("item"));
        menu.popup(form.mapToGlobal(QPoint(400, 100)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        ASSERT_TRUE(padInput.blocked());
        up(1, centre(0));
        menu.close();
    }
    ASSERT_FALSE(padInput.blocked());
    race.Retry();
    down(2, centre(0));
    EXPECT_EQ(race.state(), RaceState::Ready);
    up(2, centre(0));
}

// A quadrant two fingertips wide: the smallest size that gives one is
// offered, or the largest there is, and only when it is wider than the pad
// now (whose size a data file may make any).
TEST(PadSizeForTouch, TheSmallestSizeWideEnoughForAFinger) {
    const struct {
        double x1, current;
        std::optional<int> size;
    } rows[] = {
        {13.2, 13.2, 2},            // 96 dots per inch
        {13.2, 26.4, std::nullopt}, // already x2
        {13.2, 20, std::nullopt},   // a data file's size, exactly wide enough
        {13.2, 19.9, 2},
        {6.6, 6.6, 4}, // 192 dots per inch, not scaled: x3 is 19.8
        {6.6, 13.2, 4},
        {10, 10, 2},            // exactly wide enough at x2
        {20, 20, std::nullopt}, // exactly wide enough at x1
        {19.99, 19.99, 2},
        {3, 3, 5},             // none is wide enough: the largest
        {3, 15, std::nullopt}, // and it is the size now
        {3, 21, std::nullopt}, // a data file's x7
        {0, 0, std::nullopt},
        {std::nan(""), 10, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x1 << " mm at x1, " << row.current << " mm now");
        EXPECT_EQ(padSizeForTouch(row.x1, row.current), row.size);
    }
}

// The session's first touch on a pad too small for a finger offers a larger
// one instead of clicking; the next touch clicks, and nothing is offered
// again. A pad large enough is offered nothing.
TEST_F(TouchWindow, TheFirstTouchOnASmallPadOffersALargerOneOnce) {
    QSignalSpy offered(&padInput.touch(), &TouchInput::largerPadSuggested);
    QSignalSpy first(&padInput.touch(), &TouchInput::firstTouchClick);
    const QScreen* screen = form.screen();
    const double dpi = screen->physicalDotsPerInchX();
    const double x1 =
        50 * screen->devicePixelRatio() * 25.4 / (dpi >= 50 && dpi <= 1000 ? dpi : 96);
    if (x1 >= TouchQuadrantMillimetres)
        GTEST_SKIP() << "this screen's x1 pad is wide enough for a finger";

    down(0, centre(0));
    ASSERT_EQ(offered.count(), 1);
    const int size = offered.at(0).at(0).toInt();
    EXPECT_GT(size, 1);
    EXPECT_LE(size, 5);
    EXPECT_EQ(race.state(), RaceState::Idle) << "the offering touch clicks nothing";
    up(0, centre(0));

    down(1, centre(0));
    EXPECT_EQ(race.state(), RaceState::Ready);
    up(1, centre(0));
    EXPECT_EQ(offered.count(), 1);
    EXPECT_EQ(first.count(), 1);
}

TEST_F(TouchWindow, APadLargeEnoughIsOfferedNothing) {
    QSignalSpy offered(&padInput.touch(), &TouchInput::largerPadSuggested);
    form.chooseRotateSize(5);
    const QScreen* screen = form.screen();
    const double dpi = screen->physicalDotsPerInchX();
    const double x5 =
        250 * screen->devicePixelRatio() * 25.4 / (dpi >= 50 && dpi <= 1000 ? dpi : 96);
    if (x5 < TouchQuadrantMillimetres)
        GTEST_SKIP() << "even this screen's x5 pad is small for a finger";
    down(0, centre(0));
    EXPECT_EQ(offered.count(), 0);
    EXPECT_EQ(race.state(), RaceState::Ready);
    up(0, centre(0));
}

// The race knows which input clicked it: a finger or a pen, or the mouse.
TEST_F(TouchTest, TheLastClickSaysWhetherItWasByTouch) {
    const auto mouseClick = [this] {
        QTest::mouseClick(&field, Qt::LeftButton, Qt::NoModifier, centre(0));
    };
    struct Step {
        const char* name;
        std::function<void()> click;
        bool byTouch;
    };
    const std::vector<Step> steps{
        {"the mouse", mouseClick, false},
        {"a finger", [this] { down(0, centre(0)); }, true},
        {"the mouse again", mouseClick, false},
        {"a pen",
         [this] {
             penDown(centre(0));
             penUp(centre(0));
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        race.Retry();
        step.click();
        EXPECT_EQ(race.state(), RaceState::Ready);
        EXPECT_EQ(padInput.touch().lastClickByTouch(), step.byTouch);
        liftAll();
    }
}

// Where the window's own X connection reports the pointer's motion, a pen's
// motion comes from there alone: its tablet motion counts nothing and makes
// no false start, while its press still clicks.
TEST_F(TouchTest, APensMotionComesFromTheTapWhereThereIsOne) {
    padInput.setTapped(true);
    penDown(centre(0));
    ASSERT_EQ(race.state(), RaceState::Ready) << "the pen still clicks";
    penMove(centre(1), true);
    EXPECT_EQ(race.state(), RaceState::Ready);
    penMove(centre(0), true);
    toGo();
    for (int n = 1; n <= 5; ++n)
        penMove(centre(n % 4), true);
    EXPECT_EQ(race.Meters(), 0);
    for (int n = 1; n <= 5; ++n)
        padInput.pointerAt(centre(n % 4)); // the pen's motion, from the tap
    EXPECT_EQ(race.Meters(), 4);
    penUp(centre(1));
    padInput.setTapped(false);
}

// Where the window's own X connection tells every touch update, the driving
// point's updates come from there alone: Qt's touch events choose the point
// and make its click, the connection's updates its entries, including those
// it told before Qt chose the point and after Qt told its lift, up to its end
// there.
TEST_F(TouchTest, WhereTheTapTellsTouchUpdatesTheDriversComeFromIt) {
    TouchInput& touch = padInput.touch();
    touch.setTouchTapped(true);
    const auto raw = [&](int id, int entry) { touch.rawTouch(id, centre(entry % 4), false); };

    // Told first by the tap, then by Qt: the point comes down on quadrant 0.
    raw(7, 0);
    down(7, centre(0));
    ASSERT_EQ(race.state(), RaceState::Ready);
    toGo();
    // Qt's updates of the point count nothing: the tap tells them.
    for (int entry = 1; entry <= 8; ++entry)
        moveTo(7, centre(entry % 4));
    EXPECT_EQ(race.Meters(), 0);
    for (int entry = 1; entry <= 8; ++entry)
        raw(7, entry);
    EXPECT_EQ(race.Meters(), 7);

    // Another point's updates, and a touch elsewhere on the screen, count
    // nothing; the tap's updates after Qt's lift do, up to the tap's end.
    down(8, centre(0));
    for (int entry = 9; entry <= 12; ++entry)
        raw(8, entry);
    touch.rawTouch(30, centre(1), false);
    up(7, centre(0));
    up(8, centre(0));
    raw(7, 9);
    raw(7, 10);
    EXPECT_EQ(race.Meters(), 9);
    touch.rawTouch(7, QPointF(), true);
    raw(7, 11);
    EXPECT_EQ(race.Meters(), 9);

    // A point the tap told before Qt chose it: its earlier updates count, in
    // their order, once Qt says it drives.
    raw(9, 11);
    raw(9, 12);
    raw(9, 13);
    down(9, centre(11 % 4));
    EXPECT_EQ(race.Meters(), 12);
    up(9, centre(13 % 4));
    touch.setTouchTapped(false);
}

// The tap maps a touch screen's raw coordinates to the screen as the X server
// does: the device's range over the screen, through its transformation matrix.
TEST(TouchTapScreen, RawCoordinatesFallWhereTheServerPutsThem) {
    using Axes = TouchTap::Axes;
    const Axes full{0, 65535, 0, 65535};
    const Axes offset{100, 1100, 200, 700};
    Axes rightHalf = full; // a screen on the right half of a desktop twice as wide
    rightHalf.matrix = {0.5, 0, 0.5, 0, 1, 0, 0, 0, 1};
    const struct {
        const char* name;
        Axes axes;
        double x, y;
        std::optional<QPointF> at;
    } rows[] = {
        {"top left", full, 0, 0, QPointF(0, 0)},
        {"bottom right", full, 65535, 65535, QPointF(1280, 1024)},
        {"middle", full, 65535 / 2.0, 65535 / 2.0, QPointF(640, 512)},
        {"a range that starts above 0", offset, 600, 450, QPointF(640, 512)},
        {"its start", offset, 100, 200, QPointF(0, 0)},
        {"the right half's left edge", rightHalf, 0, 0, QPointF(640, 0)},
        {"the right half's middle", rightHalf, 65535 / 2.0, 65535 / 2.0, QPointF(960, 512)},
        {"an empty range", Axes{5, 5, 0, 10}, 5, 5, std::nullopt},
        {"a matrix that sends everything to infinity",
         Axes{0, 1, 0, 1, {1, 0, 0, 0, 1, 0, 0, 0, 0}}, 0.5, 0.5, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QPointF> at = TouchTap::toScreen(row.axes, row.x, row.y, 1280, 1024);
        ASSERT_EQ(at.has_value(), row.at.has_value());
        if (at) {
            EXPECT_NEAR(at->x(), row.at->x(), 1e-6);
            EXPECT_NEAR(at->y(), row.at->y(), 1e-6);
        }
    }
}

} // namespace
