#pragma once

#include "base/twips.h"
#include "race/pad.h"
#include "race/track.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class QWindow;

namespace pelgor {

// The window's client area: field, track strip, markers, the runner, the pad
// and the effects player's button bar, drawn bottom first. Pointer movement over
// a quadrant and clicks on one are reported with the quadrant's index.
class PlayField final : public QWidget {
    Q_OBJECT
  public:
    explicit PlayField(QWidget* parent = nullptr);

    // Designed places, in twips.
    // The effects player's button bar, in twips; the track's shapes are in Track.
    static constexpr TwipRect Player{8400, 2520, 420, 330};

    void setQuadrants(const Pad& pad);
    // The same picture drawn for a screen that scales by a whole `scale` (2, 3,
    // ...), carrying that device pixel ratio; null where there is none.
    using SharperPicture = std::function<QImage(int scale)>;

    // A quadrant's picture, stretched to the quadrant, and optionally where its
    // sharper drawings come from. On a screen that scales, the drawing for the
    // screen's scale (rounded up) is drawn instead; it is asked for when the
    // field is first painted at that scale and kept while the scale stays, so
    // a screen that does not scale never holds one.
    void setQuadrantPicture(int index, const QImage& picture, SharperPicture sharper = {});
    const QImage& quadrantPicture(int index) const { return pictures_[index]; }

    void setRunnerPicture(const QImage& sprite);
    const QImage& runnerPicture() const { return runner_; }
    void setRunnerVisible(bool visible);
    void setRunnerLeft(float twips);
    void setRunnerTop(float twips);
    float runnerLeft() const { return runnerLeft_; }
    float runnerTop() const { return runnerTop_; }

    // A second runner, half transparent and drawn under the runner at the
    // runner's height, `left` twips from the window's edge; a null sprite
    // takes it off the track.
    void setGhost(const QImage& sprite, float left);
    bool ghostShown() const { return !ghost_.isNull(); }
    float ghostLeft() const { return ghostLeft_; }

    // The quadrant under a point of the field, or -1.
    int quadrantAt(QPoint pixel) const;
    // Where quadrant `index` is drawn, in pixels of the field.
    QRect quadrantRect(int index) const { return quadrants_[index]; }
    // The quadrant the pointer last moved over, or -1.
    int pointerQuadrant() const { return pointerQuadrant_; }

    // Pointer motion from the window's own X connection. While it comes from
    // there, Qt's copy of the motion is not used, and a press on the field
    // leaves the pointer ungrabbed; when it stops, Qt's copy counts again.
    void pointerMoved(QPoint pixel);
    void setMotionTapped(bool tapped) { motionTapped_ = tapped; }
    bool motionTapped() const { return motionTapped_; }

    // While a modal window blocks this one, or a menu is open, the pad takes no
    // clicks and no motion from either path.
    bool padInputBlocked() const;

  signals:
    // A click on quadrant `index`, and the pointer moving over it.
    void padClicked(int index);
    void padMoved(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::array<QRect, 4> quadrants_;
    std::array<QImage, 4> pictures_;
    // The picture to draw in quadrant `index` at a device pixel ratio.
    const QImage& pictureFor(int index, qreal deviceRatio);

    std::array<SharperPicture, 4> sharperSources_;
    std::array<QImage, 4> sharper_; // the drawing for sharperScale_, or null
    std::array<int, 4> sharperScale_{};
    QImage runner_;
    QImage ghost_;
    float ghostLeft_ = Track::Runner.left;
    bool runnerVisible_ = true;
    float runnerLeft_ = Track::Runner.left;
    float runnerTop_ = Track::Runner.top;
    int pressed_ = -1;
    int pointerQuadrant_ = -1;
    bool motionTapped_ = false;
};

// Whether a visible modal window other than `window` blocks it: any
// application-modal one, or a window-modal one that `window` is an owner of.
bool blockedByModalWindow(const QWindow* window);

} // namespace pelgor
