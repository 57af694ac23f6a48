#include "race/playfield.h"

#include <QPaintEvent>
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
    fitted_[index] = QImage();
    update(quadrants_[index]);
}

const QImage& PlayField::drawingFor(int index, int scale) {
    if (scale <= 1 || !sharperSources_[index])
        return pictures_[index];
    if (sharperScale_[index] != scale) {
        sharper_[index] = sharperSources_[index](scale);
        sharperScale_[index] = scale;
    }
    return sharper_[index].isNull() ? pictures_[index] : sharper_[index];
}

namespace {

// Where a picture stands with its top left corner at (left, top) twips.
QRect placeOf(const QImage& picture, float left, float top) {
    if (picture.isNull())
        return {};
    return QRectF(QPointF(toPixels(left), toPixels(top)), picture.deviceIndependentSize())
        .toAlignedRect();
}

// A quadrant's drawing is kept ready at its size up to this many device
// pixels a side (x5 on a screen that scales by four); a larger one, which
// only a data file can ask for, is scaled as it is painted.
constexpr int LargestFitted = 1024;
// The most times its picture's size a quadrant's drawing is asked for; past
// it the largest drawing there is serves anyway.
constexpr int LargestScale = 16;

} // namespace

const QImage& PlayField::fittedPicture(int index, QSize device, qreal deviceRatio) {
    QImage& fitted = fitted_[index];
    if (!fitted.isNull() && fittedSize_[index] == device &&
        fitted.devicePixelRatio() == deviceRatio)
        return fitted;
    const qreal wanted =
        qreal(std::max(device.width(), device.height())) / std::max(1, pictures_[index].width());
    const QImage& drawing =
        drawingFor(index, std::clamp(int(std::ceil(wanted - 0.01)), 1, LargestScale));
    // Kept in the format the screen's painting blits without converting (the
    // pictures are read with a colour table), and scaled from there: Qt's
    // smooth scaling of an image with a colour table crashes.
    fitted = drawing.convertToFormat(drawing.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                               : QImage::Format_RGB32);
    if (fitted.size() != device)
        fitted = fitted.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(deviceRatio);
    fittedSize_[index] = device;
    return fitted;
}

void PlayField::drawQuadrant(QPainter& painter, int index, qreal deviceRatio) {
    const QRect place = quadrants_[index];
    const QSizeF device = QSizeF(place.size()) * deviceRatio;
    if (place.isValid() && device.width() <= LargestFitted && device.height() <= LargestFitted) {
        painter.drawImage(place, fittedPicture(index, device.toSize(), deviceRatio));
        return;
    }
    const double wanted = std::max(std::abs(device.width()), std::abs(device.height())) /
                          std::max(1, pictures_[index].width());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, drawingFor(index, int(std::clamp(std::ceil(wanted - 0.01), 1.0,
                                                              double(LargestScale)))));
    painter.restore();
}

QRect PlayField::runnerRect() const {
    return runnerVisible_ ? placeOf(runner_, runnerLeft_, runnerTop_) : QRect();
}

QRect PlayField::ghostRect() const {
    return placeOf(ghost_, ghostLeft_, runnerTop_);
}

void PlayField::updateMoved(const QRect& before, const QRect& after) {
    if (before == after)
        return;
    update(before);
    update(after);
}

void PlayField::setRunnerPicture(const QImage& sprite) {
    if (sprite.cacheKey() == runner_.cacheKey())
        return;
    const QRect before = runnerRect();
    runner_ = sprite;
    update(before);
    update(runnerRect());
}

void PlayField::setRunnerVisible(bool visible) {
    if (visible == runnerVisible_)
        return;
    runnerVisible_ = visible;
    update(placeOf(runner_, runnerLeft_, runnerTop_));
}

void PlayField::setRunnerLeft(float twips) {
    if (twips == runnerLeft_)
        return;
    const QRect before = runnerRect();
    runnerLeft_ = twips;
    updateMoved(before, runnerRect());
}

void PlayField::setGhost(const QImage& sprite, float left) {
    if (ghost_.isNull() && sprite.isNull())
        return;
    const QRect before = ghostRect();
    const bool samePicture = sprite.cacheKey() == ghost_.cacheKey();
    ghost_ = sprite;
    ghostLeft_ = left;
    if (samePicture) {
        updateMoved(before, ghostRect());
    } else {
        update(before);
        update(ghostRect());
    }
}

void PlayField::setRunnerTop(float twips) {
    if (twips == runnerTop_)
        return;
    const QRect runnerBefore = runnerRect(), ghostBefore = ghostRect();
    runnerTop_ = twips;
    updateMoved(runnerBefore, runnerRect());
    updateMoved(ghostBefore, ghostRect());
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

} // namespace

void PlayField::paintEvent(QPaintEvent* event) {
    const QRegion& exposed = event->region();
    const auto shows = [&exposed](const QRect& place) { return exposed.intersects(place); };
    const auto showsShape = [&shows](const TwipRect& place) { return shows(toPixels(place)); };
    QPainter painter(this);
    painter.fillRect(exposed.boundingRect(), Qt::white);
    if (showsShape(Track::Field))
        drawShape(painter, Track::Field, QColor(0x00, 0xFF, 0x00));
    const qreal deviceRatio = painter.device()->devicePixelRatioF();
    for (int i = 0; i < 4; ++i)
        if (!pictures_[i].isNull() && shows(quadrants_[i]))
            drawQuadrant(painter, i, deviceRatio);
    if (showsShape(Player))
        drawPlayerBar(painter, toPixels(Player), palette());
    if (showsShape(Track::Strip))
        drawShape(painter, Track::Strip, QColor(0xC0, 0x40, 0x00));
    if (showsShape(Track::Start))
        drawShape(painter, Track::Start, Qt::white);
    if (showsShape(Track::Goal))
        drawShape(painter, Track::Goal, Qt::white);
    if (shows(ghostRect())) {
        painter.save();
        painter.setOpacity(0.5);
        painter.drawImage(ghostRect().topLeft(), ghost_);
        painter.restore();
    }
    if (shows(runnerRect()))
        painter.drawImage(runnerRect().topLeft(), runner_);
}

} // namespace pelgor
