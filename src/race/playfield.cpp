#include "race/playfield.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelgor {

PlayField::PlayField(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlayField::setQuadrants(const Pad& pad) {
    for (int i = 0; i < 4; ++i)
        quadrants_[i] = toPixels(pad.quadrant(i));
    update();
}

void PlayField::setQuadrantPicture(int index, const QImage& picture, SharperPicture sharper) {
    pictures_[index] = picture;
    sharperSources_[index] = std::move(sharper);
    sharper_[index] = QImage();
    sharperScale_[index] = 0;
    update(quadrants_[index]);
}

const QImage& PlayField::pictureFor(int index, qreal deviceRatio) {
    const int scale = std::max(1, static_cast<int>(std::ceil(deviceRatio - 0.01)));
    if (scale == 1 || !sharperSources_[index])
        return pictures_[index];
    if (sharperScale_[index] != scale) {
        sharper_[index] = sharperSources_[index](scale);
        sharperScale_[index] = scale;
    }
    return sharper_[index].isNull() ? pictures_[index] : sharper_[index];
}

void PlayField::setRunnerPicture(const QImage& sprite) {
    runner_ = sprite;
    update();
}

void PlayField::setRunnerVisible(bool visible) {
    runnerVisible_ = visible;
    update();
}

void PlayField::setRunnerLeft(float twips) {
    runnerLeft_ = twips;
    update();
}

void PlayField::setGhost(const QImage& sprite, float left) {
    if (ghost_.isNull() && sprite.isNull())
        return;
    ghost_ = sprite;
    ghostLeft_ = left;
    update();
}

void PlayField::setRunnerTop(float twips) {
    runnerTop_ = twips;
    update();
}

// The topmost quadrant first: 3 is drawn over 0.
int PlayField::quadrantAt(QPoint pixel) const {
    for (int i = 3; i >= 0; --i)
        if (quadrants_[i].contains(pixel))
            return i;
    return -1;
}

namespace {

// A shape: solid fill with a one-pixel border in the window-text colour.
void drawShape(QPainter& painter, const TwipRect& place, const QColor& fill) {
    const QRect r = toPixels(place);
    painter.fillRect(r, fill);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// The effects player's own little button bar, never used by the game.
void drawPlayerBar(QPainter& painter, const QRect& r, const QPalette& palette) {
    painter.fillRect(r, palette.button());
    painter.setPen(palette.light().color());
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette.shadow().color());
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    // A greyed "back to start" glyph: a bar and a triangle.
    const QPoint c = r.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.mid());
    painter.drawRect(c.x() - 5, c.y() - 4, 2, 9);
    const QPoint triangle[] = {{c.x() - 3, c.y()}, {c.x() + 4, c.y() - 5}, {c.x() + 4, c.y() + 5}};
    painter.drawPolygon(triangle, 3);
}

// Draws a quadrant's picture stretched to its place. On a screen that scales,
// the picture is the drawing made for that scale, so the pad is as sharp as
// the screen and stretches with the rotate size exactly as the designed
// picture does.
void drawPadPicture(QPainter& painter, const QRect& place, const QImage& picture,
                    qreal deviceRatio) {
    // Whole-number stretches keep square pixels; others are smoothed.
    const qreal stretch = place.width() * deviceRatio / picture.width();
    const bool whole = std::abs(stretch - std::round(stretch)) < 1e-6;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
    painter.drawImage(place, picture);
    painter.restore();
}

} // namespace

void PlayField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    drawShape(painter, Track::Field, QColor(0x00, 0xFF, 0x00));
    for (int i = 0; i < 4; ++i)
        if (!pictures_[i].isNull())
            drawPadPicture(painter, quadrants_[i],
                           pictureFor(i, painter.device()->devicePixelRatioF()),
                           painter.device()->devicePixelRatioF());
    drawPlayerBar(painter, toPixels(Player), palette());
    drawShape(painter, Track::Strip, QColor(0xC0, 0x40, 0x00));
    drawShape(painter, Track::Start, Qt::white);
    drawShape(painter, Track::Goal, Qt::white);
    if (!ghost_.isNull()) {
        painter.save();
        painter.setOpacity(0.5);
        painter.drawImage(QPoint(toPixels(ghostLeft_), toPixels(runnerTop_)), ghost_);
        painter.restore();
    }
    if (runnerVisible_ && !runner_.isNull())
        painter.drawImage(QPoint(toPixels(runnerLeft_), toPixels(runnerTop_)), runner_);
}

} // namespace pelgor
