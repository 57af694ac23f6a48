/*
 * Makes the program's icon at a wanted size from one source image, as pixels or as SVG text. A
 * QIcon wraps an engine that holds the source and the list of sizes to offer; when Qt asks for a
 * size, the engine calls scaledIcon, which chooses between block averaging and nearest neighbour.
 * The source must be square for scaling: both methods measure its width and use it for the rows
 * too.
 */
#include "pictures/iconsizes.h"

#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <utility>

namespace pelgor {

namespace {

// Nearest neighbour: output pixel x shows the source pixel under its centre.
// `source` is ARGB32; rows are read and written whole, since a window's
// creation asks for every size.
QImage nearest(const QImage& source, int size) {
    QImage out(size, size, QImage::Format_ARGB32);
    const int from = source.width();
    for (int y = 0; y < size; ++y) {
        // The whole-number form of (y + 0.5) * from / size, rounded down. From 32 to 24, rows 0,
        // 1, 2 and 3 read source rows 0, 2, 3 and 4, so one row in four is dropped. As 2y + 1
        // stays below 2 * size, the result stays below `from`.
        const int sy = (2 * y + 1) * from / (2 * size);
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size; ++x)
            row[x] = in[(2 * x + 1) * from / (2 * size)];
    }
    return out;
}

// A whole-number reduction: each output pixel is the mean of a block of source
// pixels, colours weighted by their opacity.
QImage boxAverage(const QImage& source, int size) {
    // Premultiplied channels can be summed as they are: a clear pixel's hidden colour is already 0
    // and cannot tint the mean.
    const QImage premultiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int block = source.width() / size;
    const int count = block * block;
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int dy = 0; dy < block; ++dy) {
                for (int dx = 0; dx < block; ++dx) {
                    const QRgb p = premultiplied.pixel(x * block + dx, y * block + dy);
                    a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
                }
            }
            // Half of `count` is added to round to the nearest: from 32 to 16 a block has 4
            // pixels, and a sum of 510 gives 512 / 4 = 128, not 127.
            const auto mean = [count](int sum) { return (sum + count / 2) / count; };
            out.setPixel(x, y, qRgba(mean(r), mean(g), mean(b), mean(a)));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32);
}

QByteArray colourOf(QRgb pixel) {
    return QStringLiteral("#%1%2%3")
        .arg(qRed(pixel), 2, 16, QLatin1Char('0'))
        .arg(qGreen(pixel), 2, 16, QLatin1Char('0'))
        .arg(qBlue(pixel), 2, 16, QLatin1Char('0'))
        .toLatin1();
}

} // namespace

QImage scaledIcon(const QImage& source, int size) {
    if (source.isNull()) {
        // A new QImage has uninitialised pixels, hence the fill.
        QImage empty(size, size, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        return empty;
    }
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    // `size` must be above 0, as it divides here; the engine checks that before it calls. From 32,
    // size 16 leaves no remainder and is averaged, while 24 leaves 8 and goes to nearest
    // neighbour, as does the source's own size or a larger one.
    if (size < argb.width() && argb.width() % size == 0)
        return boxAverage(argb, size);
    return nearest(argb, size);
}

QByteArray iconSvg(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QByteArray width = QByteArray::number(image.width());
    const QByteArray height = QByteArray::number(image.height());
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                     width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + ' ' + height +
                     "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width();) {
            const QRgb pixel = image.pixel(x, y);
            int run = 1;
            // Equal means equal in alpha too, so one opacity holds for the whole run.
            while (x + run < image.width() && image.pixel(x + run, y) == pixel)
                ++run;
            // Fully clear runs write nothing, leaving the background to show through.
            if (qAlpha(pixel) != 0) {
                svg += "<rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y) +
                       "\" width=\"" + QByteArray::number(run) + "\" height=\"1\" fill=\"" +
                       colourOf(pixel) + '"';
                if (qAlpha(pixel) != 255)
                    svg += " fill-opacity=\"" + QByteArray::number(qAlpha(pixel) / 255.0, 'f', 4) +
                           '"';
                svg += "/>\n";
            }
            // A run is at least 1 long, so the loop moves on even past clear pixels.
            x += run;
        }
    }
    svg += "</svg>\n";
    return svg;
}

namespace {

// Draws the icon at a size when it is asked for and keeps none: a window that
// holds the icon holds only its source, not the 100 KB of all its sizes.
class ScaledIconEngine final : public QIconEngine {
  public:
    ScaledIconEngine(QImage source, std::span<const int> sizes)
        : source_(std::move(source)), sizes_(sizes) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The largest square that fits: a request for 40 x 24 gives 24 x 24.
        const int side = std::min(size.width(), size.height());
        return side > 0 ? QPixmap::fromImage(scaledIcon(source_, side)) : QPixmap();
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPixmap drawing = pixmap(rect.size(), mode, state);
        // The drawing is centred: in a 40 x 24 rectangle 16 pixels are spare across, so it starts
        // 8 in.
        const QSize room = rect.size() - drawing.size();
        painter->drawPixmap(rect.topLeft() + QPoint(room.width() / 2, room.height() / 2), drawing);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : sizes_)
            sizes.append(QSize(size, size));
        return sizes;
    }
    // The copy shares the source's pixels, as QImage is implicitly shared.
    QIconEngine* clone() const override { return new ScaledIconEngine(source_, sizes_); }

  private:
    QImage source_;
    std::span<const int> sizes_; // one of the size lists, which live as long as the program
};

QIcon iconAtSizes(const QImage& source, std::span<const int> sizes) {
    // QIcon takes ownership of the engine. Converting once here lets scaledIcon's own conversion
    // hand back the same shared pixels each time.
    return QIcon(new ScaledIconEngine(source.convertToFormat(QImage::Format_ARGB32), sizes));
}

} // namespace

QIcon mainWindowIcon(const QImage& source) {
    return iconAtSizes(source, WindowIconSizes);
}

QIcon dialogIcon(const QImage& source) {
    return iconAtSizes(source, DialogIconSizes);
}

} // namespace pelgor
