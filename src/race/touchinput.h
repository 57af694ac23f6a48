#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>

#include <optional>

class QEvent;
class QTabletEvent;
class QTouchEvent;

namespace pelgor {

class PadInput;
class PlayField;

// A finger is about a centimetre wide and covers what it touches: a quadrant
// it circles over should be at least two fingertips wide (the x1 pad's is
// about 1.3 cm on a screen of 96 dots per inch).
inline constexpr double TouchQuadrantMillimetres = 20;

// The smallest rotate size (up to 5) whose quadrants are at least
// TouchQuadrantMillimetres wide, given the width of an x1 quadrant in
// millimetres; nothing when quadrants of `currentWidth` millimetres are that
// wide already, or when no larger size is wider than the current one.
std::optional<int> padSizeForTouch(double x1Width, double currentWidth);

// A finger or a pen on the play field, turned into the pad's clicks and
// entries as the pointer makes them.
//
// A point that comes down on a quadrant clicks it, then enters it as the
// pointer does when it jumps there: so the race starts at the touch, the
// finger may stay or lift through READY and SET, and a finger put down again
// enters what it touches by the same rules as the pointer (in READY, on
// another quadrant, a false start). Every update of
// the point then reports the quadrant under it.
//
// One point drives the pad at a time: the first to be on a quadrant (touched
// down on one, or moved onto one) while no other drives, until it lifts or
// the touch is cancelled. A point that comes down while another drives (a
// second finger, a palm) is passed over for as long as it lasts, wherever it
// goes, and a point beside the pad reports nothing. A pen
// drives the pad the same way while it touches, and its hover reports
// entries as the pointer's motion does. While a modal window or a menu blocks
// the window (PadInput::blocked) nothing is reported.
//
// It takes the field's touch and pen events itself (as the field's event
// filter), so Qt makes no mouse events of them and a touch is never counted
// twice. Where the window's own X connection reports the pointer's motion
// (PadInput::tapped), a pen moves the pointer and its motion comes
// from there: the pen then only clicks here.
class TouchInput final : public QObject {
    Q_OBJECT
  public:
    // The field and the pad's input (whose block and pointer tap it follows)
    // outlive it.
    TouchInput(PlayField& field, const PadInput& input, QObject* parent = nullptr);

    // Where the window's own X connection reports every touch update
    // (TouchTap), the driving point's updates come from there (rawTouch)
    // rather than from Qt's touch events, which may leave some out; Qt's
    // events still say which point drives and where it came down.
    void setTouchTapped(bool tapped) { touchTapped_ = tapped; }
    // Touch point `id` at `at` (in the field's pixels), from that connection;
    // `ended` at its last.
    void rawTouch(int id, QPointF at, bool ended);

    // Whether the last click on the pad came from a finger or a pen (rather
    // than the mouse); false before any. Read at the race's reset, it says
    // what started the race.
    bool lastClickByTouch() const { return lastClickByTouch_; }

  signals:
    // A click on quadrant `index`, and a driving point over it.
    void padClicked(int index);
    void padMoved(int index);
    // The first pad click of the session made by a finger or a pen.
    void firstTouchClick();
    // At the session's first touch on the pad, when its quadrants are too
    // small for a finger on this screen: the rotate size that would serve. The
    // touch clicks nothing then.
    void largerPadSuggested(int size);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void touch(QTouchEvent& event);
    void pen(QTabletEvent& event);
    // The driving point, a finger's or a `pen`, is at `at` (in the field's
    // pixels): it enters the quadrant there, and clicks it when it has just
    // come down.
    void drive(QPointF at, bool down, bool pen);
    bool onPad(QPointF at) const;
    // Point `id` drives from now on.
    void startDriving(int id);
    // The rotate size to suggest for this screen, if any.
    std::optional<int> suggestedPadSize() const;

    PlayField& field_;
    const PadInput& input_;
    std::optional<int> driver_; // the driving touch point's id
    QSet<int> strays_;          // points down while another drove
    bool touchTapped_ = false;
    // The point whose updates from the window's own connection drive: the
    // driver, until that connection has told its end.
    std::optional<int> rawDriver_;
    // Updates from that connection of points Qt has not yet said drive.
    QHash<int, QList<QPointF>> pending_;
    bool penDown_ = false;
    bool lastClickByTouch_ = false;
    bool touchClicked_ = false;
};

} // namespace pelgor
