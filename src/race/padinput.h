#pragma once

#include <QObject>
#include <QPoint>

namespace pelgor {

class PlayField;
class PointerTap;
class TouchInput;
class TouchTap;

// The pad's input: the pointer over the play field's quadrants and the clicks
// on them, from every source there is, handed on as the quadrant's index.
// Sources: the window's own X connection (PointerTap), which sees every
// motion, and Qt's pointer events over the field, whose motion counts only
// while the tap does not run; a finger or a pen on the field (TouchInput, with
// every touch update from the window's own X connection, TouchTap, where there
// is one). Another source hands its points to `pointerAt` and its presses and
// releases to `pressAt` and `releaseAt`.
//
// While a modal window blocks the field's window, or a menu is open, no click
// and no motion from any source counts. Whether a modal window blocks it is
// kept as Qt tells the window (blocked, unblocked, also when it shows under a
// modal window), not looked up per motion.
class PadInput final : public QObject {
    Q_OBJECT
  public:
    // The field, in its window, outlives the pad's input.
    explicit PadInput(PlayField& field, QObject* parent = nullptr);
    ~PadInput() override;

    // Starts the window's own X connection for the field's top-level window
    // once that exists; done again, to no effect, when the window shows.
    void attach();
    // Whether motion comes from the window's own X connection: Qt's is then
    // not used, and a press on the field leaves the pointer ungrabbed.
    bool tapped() const { return tapped_; }
    void setTapped(bool tapped);

    // The pointer at `pixel` of the field, from any source; the left button
    // (or a touch) pressed and released there.
    void pointerAt(QPoint pixel);
    void pressAt(QPoint pixel);
    void releaseAt(QPoint pixel);

    bool blocked() const;

    // The finger and the pen on the pad.
    TouchInput& touch() { return *touch_; }
    const TouchInput& touch() const { return *touch_; }

  signals:
    // The pointer moving over quadrant `index`, and a click on it (a press and
    // a release of the left button on the same quadrant).
    void moved(int index);
    void clicked(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PlayField& field_;
    PointerTap* tap_;
    TouchInput* touch_;
    TouchTap* touchTap_;
    bool tapped_ = false;
    bool modalBlocked_ = false;
    int pressed_ = -1;
};

} // namespace pelgor
