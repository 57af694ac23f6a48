#pragma once

#include "base/twips.h"
#include "race/pad.h"
#include "race/track.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class QPainter;

namespace pelgor {

// The window's client area: field, track strip, markers, the runner, the pad
// and the effects player's button bar, drawn bottom first. What the pointer
// does over it is the pad's input's (PadInput).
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

    // A quadrant's picture, and optionally where its sharper drawings come
    // from. A quadrant is drawn from the drawing that fits its size in device
    // pixels best: the smallest at least that large, or the largest there is,
    // smoothly scaled to the exact size where it is not that size already. A
    // sharper drawing is asked for when the field is first painted at a size
    // that needs it and kept while that scale stays, so a pad at x1 on a
    // screen that does not scale never holds one.
    void setQuadrantPicture(int index, const QImage& picture, SharperPicture sharper = {});
    const QImage& quadrantPicture(int index) const { return pictures_[index]; }

    // Each change repaints only the places the runner or the ghost left and
    // took; a change to what is already shown repaints nothing.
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

    // Where the runner and the ghost are drawn, in pixels of the field; empty
    // while they are not.
    QRect runnerRect() const;
    QRect ghostRect() const;

    // The quadrant under a point of the field, or -1.
    int quadrantAt(QPoint pixel) const;
    // Where quadrant `index` is drawn, in pixels of the field.
    QRect quadrantRect(int index) const { return quadrants_[index]; }
    // The quadrant the pointer last moved over, or -1, as the pad's input
    // last said.
    int pointerQuadrant() const { return pointerQuadrant_; }
    void setPointerQuadrant(int index) { pointerQuadrant_ = index; }

  protected:
    // Draws only what meets the region to be painted.
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<QRect, 4> quadrants_;
    std::array<QImage, 4> pictures_;
    // The drawing that fits quadrant `index` best, at `scale` times the
    // picture's size or the nearest there is to it.
    const QImage& drawingFor(int index, int scale);
    // Quadrant `index` drawn at `device` pixels, or null when that is too
    // large to keep (the quadrant is then scaled as it is painted).
    const QImage& fittedPicture(int index, QSize device, qreal deviceRatio);
    void drawQuadrant(QPainter& painter, int index, qreal deviceRatio);
    // Repaints where something was and where it is now.
    void updateMoved(const QRect& before, const QRect& after);

    std::array<SharperPicture, 4> sharperSources_;
    std::array<QImage, 4> sharper_; // the drawing for sharperScale_, or null
    std::array<int, 4> sharperScale_{};
    std::array<QImage, 4> fitted_; // the quadrant's drawing at fittedSize_
    std::array<QSize, 4> fittedSize_;
    QImage runner_;
    QImage ghost_;
    float ghostLeft_ = Track::Runner.left;
    bool runnerVisible_ = true;
    float runnerLeft_ = Track::Runner.left;
    float runnerTop_ = Track::Runner.top;
    int pointerQuadrant_ = -1;
};

} // namespace pelgor
