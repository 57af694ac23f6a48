// What the main window repaints as a race goes on: only the places the runner
// and the ghost left and took and the read-outs whose text changed, and the
// window built up from those repaints looks exactly as one painted whole. The
// test runs on a screen that does not scale and on one that scales by two
// (QT_SCALE_FACTOR picks the scale).

#include "fakes/mainwindow.h"
#include "pictures/pictures.h"
#include "race/fieldaccessible.h"
#include "race/form1.h"
#include "race/playfield.h"
#include "race/track.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace pelgor;

namespace {

// The regions painted on a widget since they were last taken.
class PaintLog : public QObject {
  public:
    // The log only watches the widget, never owns it; Qt drops the filter by itself when the log
    // is destroyed.
    explicit PaintLog(QWidget& widget) { widget.installEventFilter(this); }
    // Empties the log as it hands it over, so each call covers just the paints since the one
    // before. Calling it and ignoring the result is how a log is reset.
    QRegion take() { return std::exchange(painted_, QRegion()); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted_ += static_cast<QPaintEvent*>(event)->region();
        // The event must go on to the widget: returning true would swallow it, and nothing would
        // be drawn.
        return false;
    }

  private:
    QRegion painted_;
};

// Writes each rectangle as place and size, for failure messages: QRect(3, 4, 10, 20) gives " 3,4
// 10x20".
std::string describe(const QRegion& region) {
    QString text;
    for (const QRect& r : region)
        text += QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return text.isEmpty() ? std::string(" nothing") : text.toStdString();
}

// The rectangles of a QRegion do not overlap, so the sum counts each pixel once.
int area(const QRegion& region) {
    int sum = 0;
    for (const QRect& r : region)
        sum += r.width() * r.height();
    return sum;
}

// Where a sprite stands `left` twips from the field's edge, and after `metres`.
QRect spriteAt(float left, int sprite) {
    // The top is the same for any distance; only the left edge and the picture's own size tell one
    // place from another.
    return {QPoint(toPixels(left), toPixels(Track::runnerTop())), pictures::runner(sprite).size()};
}
QRect runnerAt(int metres, int sprite) {
    return spriteAt(Track::runnerLeft(metres), sprite);
}

// Metre k is counted at k / 10 s, so a tick at 2.5 s puts the ghost at 25 metres and one at 1.0 s
// at 10.
std::vector<float> tenthsRun() {
    std::vector<float> times;
    for (int k = 1; k <= 100; ++k)
        times.push_back(float(k) / 10);
    return times;
}

// Shows the form and lets its first paints finish before a test body starts, so what a test sees
// afterwards comes from its own changes.
class FieldPaint : public testing::Test, protected fakes::MainWindow {
  protected:
    FieldPaint() {
        program.options.AudioOn = false;
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        settle();
    }

    // Lets every repaint asked for be painted and shown.
    static void settle() {
        // Handling one event can post another, such as a change that asks for a repaint, so the
        // queue is run through more than once.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The field as the window holds it to be shown now, built up from its
    // repaints (the window's backing store is an image on this platform).
    QImage shown() const {
        // Reading the backing store paints nothing, which keeps it a record of what the repaints
        // so far have left there. The cast below is right only for a store that is a QImage.
        QPaintDevice* store = form.backingStore()->paintDevice();
        EXPECT_EQ(store->devType(), QInternal::Image);
        const QImage& window = *static_cast<QImage*>(store);
        // The store is measured in device pixels, widgets in logical ones. At a ratio of 2, a
        // field that starts 25 rows down begins at row 50 of the image, so both the place and the
        // size are scaled before copying.
        const qreal ratio = field.devicePixelRatioF();
        EXPECT_EQ(window.size(), form.size() * ratio) << "the window's pixels, on the device";
        const QPoint at = field.mapTo(&form, QPoint());
        return window.copy(QRect(at * ratio, field.size() * ratio))
            .convertToFormat(QImage::Format_RGB32);
    }
    // grab() draws the field afresh into a pixmap and leaves the backing store alone, so it serves
    // as the reference. It also sends the field a paint event, which a PaintLog would count.
    QImage whole() { return field.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The pixels where the window shows other than the field painted whole.
    QRegion differences() {
        const QImage a = shown(), b = whole();
        EXPECT_EQ(a.size(), b.size());
        QRegion wrong;
        // Bounded by the smaller image, so a difference in size is reported by the check above and
        // no pixel is read outside either one.
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    wrong += QRect(x, y, 1, 1);
        return wrong;
    }

    // The name must be that of a label in the form: the result of the search is dereferenced at
    // once.
    QLabel& readout(const char* name) { return *form.findChild<QLabel*>(name); }

    PlayField& field = form.field();
    // The engine below is called `race` and hides the base's member of that name, hence the
    // qualified name here. The session must stay declared before the engine, which is fetched from
    // it.
    RaceSession& session = MainWindow::race;
    RaceEngine& race = session.engine();
};

TEST_F(FieldPaint, TheWindowBuiltFromItsRepaintsIsTheFieldPaintedWhole) {
    session.setGhostRun(tenthsRun(), false);
    int next = 1;
    // Takes the quadrants in turn, 1, 2, 3, 0, 1 and so on, following the anchoring move on 0. The
    // counter is shared by the steps, so the order carries on from one to the next.
    const auto metre = [&] { race.padMove(next++ % 4); };
    // The steps run in this order on one window, each starting from the state the last one left.
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"a click: READY", [&] { race.padClick(0); }},
        {"GO", [&] { race.timer2Tick(); }},
        {"the anchoring move", [&] { race.padMove(0); }},
        {"the first metre", metre},
        {"the second metre and a tick", [&] { metre(), race.timer1Tick(); }},
        {"the ghost switched on", [&] { session.setGhostWanted(true); }},
        {"the ghost a little ahead, over the runner", [&] { emit race.ticked(0.25f); }},
        {"the ghost at 2.5 s", [&] { emit race.ticked(2.5f); }},
        {"the ghost two metres on, in the same stride", [&] { emit race.ticked(2.7f); }},
        {"forty metres with the ghost alongside",
         [&] {
             // The ghost starts close by and drops behind: at m = 12 the tick is 1.0 s and the
             // ghost is at 10 metres, at m = 42 it is 3.5 s and 35 metres.
             for (int m = 3; m <= 42; ++m) {
                 metre();
                 emit race.ticked(float(m) / 12);
                 // Painted metre by metre; otherwise Qt would merge the updates into one repaint,
                 // and the pictures in between, which could leave traces, would never be drawn.
                 settle();
             }
         }},
        {"the ghost switched off", [&] { session.setGhostWanted(false); }},
        {"to the finish",
         [&] {
             while (race.state() == RaceState::Running) {
                 metre();
                 settle();
             }
         }},
        {"Retry", [&] { race.Retry(); }},
        {"another character", [&] { form.setCharacter(12); }},
        {"anticlockwise", [&] { form.Anticlockwise(); }},
        {"size x3", [&] { form.MS_SizeChange(3); }},
    };
    // Stops here on a mismatch, since the steps would then report a difference they did not make.
    ASSERT_TRUE(differences().isEmpty()) << "at the start";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        settle();
        const QRegion wrong = differences();
        // The differing pixels are gathered one by one and could make a very long list, so the
        // message gives their number and the rectangle around them.
        EXPECT_TRUE(wrong.isEmpty())
            << area(wrong) << " pixels differ, in" << describe(QRegion(wrong.boundingRect()));
    }
}

// Each change repaints only what it changed: asked for in a row, the field's
// and the read-outs' repaints are held to what the change could touch.
TEST_F(FieldPaint, EachChangeRepaintsOnlyWhatItChanged) {
    PaintLog fieldPaints(field), distancePaints(readout(DistanceReadoutName)),
        timePaints(readout(TimeReadoutName));
    session.setGhostRun(tenthsRun(), false);
    race.padClick(0);
    race.timer2Tick();
    // This move anchors the count without running a metre, so the first row still finds the runner
    // at its starting place.
    race.padMove(0);
    settle();
    const int character = program.options.CharacterNumber;
    // The ghost is drawn with the same sprites as the runner, so this serves the expected places
    // of both.
    const auto sprite = [character](int metres) { return Track::runnerSprite(character, metres); };
    const QRect ghostAtStart = runnerAt(0, sprite(0));

    // Rows depend on the ones before them: the runner moved while hidden at 7 metres is the one
    // shown again there. For a move, mayPaint holds the place left and the place taken, mustPaint
    // the place taken.
    const struct {
        const char* name;
        std::function<void()> change;
        QRegion mayPaint; // on the field
        QRect mustPaint;  // on the field, or empty when nothing may be painted
        bool distance;    // whether the distance read-out is repainted
        bool time;        // whether the time read-out is repainted
    } rows[] = {
        {"the first metre", [&] { race.padMove(1); },
         QRegion(spriteAt(Track::Runner.left, sprite(0))) + runnerAt(1, sprite(1)),
         runnerAt(1, sprite(1)), true, false},
        {"the second metre", [&] { race.padMove(2); },
         QRegion(runnerAt(1, sprite(1))) + runnerAt(2, sprite(2)), runnerAt(2, sprite(2)), true,
         false},
        {"a tick of the clock", [&] { QTest::qSleep(5), race.timer1Tick(); }, {}, {}, false, true},
        {"the same time again",
         [&] { readout(TimeReadoutName).setText(readout(TimeReadoutName).text()); },
         {},
         {},
         false,
         false},
        {"the same distance again",
         [&] { readout(DistanceReadoutName).setText(readout(DistanceReadoutName).text()); },
         {},
         {},
         false,
         false},
        {"the runner where it stands",
         [&] { field.setRunnerLeft(Track::runnerLeft(2)); },
         {},
         {},
         false,
         false},
        {"the runner shown while it shows",
         [&] { field.setRunnerVisible(true); },
         {},
         {},
         false,
         false},
        {"the sprite it shows",
         [&] { field.setRunnerPicture(field.runnerPicture()); },
         {},
         {},
         false,
         false},
        {"the runner hidden", [&] { field.setRunnerVisible(false); }, runnerAt(2, sprite(2)),
         runnerAt(2, sprite(2)), false, false},
        {"moved while hidden",
         [&] { field.setRunnerLeft(Track::runnerLeft(7)); },
         {},
         {},
         false,
         false},
        {"shown again there", [&] { field.setRunnerVisible(true); }, runnerAt(7, sprite(2)),
         runnerAt(7, sprite(2)), false, false},
        {"back where it was", [&] { field.setRunnerLeft(Track::runnerLeft(2)); },
         QRegion(runnerAt(7, sprite(2))) + runnerAt(2, sprite(2)), runnerAt(2, sprite(2)), false,
         false},
        {"the ghost shown", [&] { session.setGhostWanted(true), emit race.ticked(0.f); },
         ghostAtStart, ghostAtStart, false, false},
        {"the ghost at the same place", [&] { emit race.ticked(0.05f); }, {}, {}, false, false},
        {"the ghost's next stride", [&] { emit race.ticked(1.0f); },
         QRegion(ghostAtStart) + runnerAt(10, sprite(10)), runnerAt(10, sprite(10)), false, false},
        {"the ghost taken off", [&] { session.setGhostWanted(false); }, runnerAt(10, sprite(10)),
         runnerAt(10, sprite(10)), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the paints of the set-up or of the previous row, so that a row answers for its
        // own change alone.
        fieldPaints.take(), distancePaints.take(), timePaints.take();
        row.change();
        settle();
        const QRegion painted = fieldPaints.take();
        EXPECT_TRUE((painted - row.mayPaint).isEmpty())
            << "painted" << describe(painted) << " (" << area(painted) << " pixels of "
            << field.width() * field.height() << "), may paint" << describe(row.mayPaint);
        // An empty rectangle less the painted region is empty whatever was painted, so rows that
        // allow no painting need a check of their own.
        if (row.mustPaint.isEmpty())
            EXPECT_TRUE(painted.isEmpty());
        else
            EXPECT_TRUE((QRegion(row.mustPaint) - painted).isEmpty())
                << "painted" << describe(painted) << ", must paint" << describe(row.mustPaint);
        // The labels get paint events of their own, logged apart from the field's: a tick of the
        // clock must repaint the time label and nothing of the field.
        EXPECT_EQ(!distancePaints.take().isEmpty(), row.distance);
        EXPECT_EQ(!timePaints.take().isEmpty(), row.time);
    }
}

} // namespace
