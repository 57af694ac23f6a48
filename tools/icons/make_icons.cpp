// Draws the program's desktop icons from its 32 x 32 pixel-art icon:
//
//   make_icons SOURCE OUTPUT_FOLDER NAME
//
// writes OUTPUT_FOLDER/<n>x<n>/apps/NAME.png for n = 16, 32, 48, 64, 128, 256 (the
// hicolor theme's layout). Larger sizes repeat each pixel (nearest neighbour,
// sampled at pixel centres: 64, 128 and 256 are exact 2x, 4x and 8x blocks, 48
// alternates one- and two-pixel rows and columns); 16 averages each 2 x 2 block.
// No smoothing, so the drawing stays crisp and the output depends only on the source.

#include <QDir>
#include <QImage>
#include <QString>

#include <array>
#include <cstdio>

namespace {

constexpr std::array<int, 6> Sizes{16, 32, 48, 64, 128, 256};

// Nearest neighbour: output pixel x shows the source pixel under its centre.
QImage nearest(const QImage& source, int size) {
    QImage out(size, size, QImage::Format_ARGB32);
    const int from = source.width();
    for (int y = 0; y < size; ++y) {
        const int sy = (2 * y + 1) * from / (2 * size);
        for (int x = 0; x < size; ++x) {
            const int sx = (2 * x + 1) * from / (2 * size);
            out.setPixel(x, y, source.pixel(sx, sy));
        }
    }
    return out;
}

// A whole-number reduction: each output pixel is the mean of a block of source
// pixels, colours weighted by their opacity.
QImage boxAverage(const QImage& source, int size) {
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
            const auto mean = [count](int sum) { return (sum + count / 2) / count; };
            out.setPixel(x, y, qRgba(mean(r), mean(g), mean(b), mean(a)));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32);
}

QImage scaled(const QImage& source, int size) {
    if (size < source.width() && source.width() % size == 0)
        return boxAverage(source, size);
    return nearest(source, size);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT_FOLDER NAME\n", argv[0]);
        return 2;
    }
    const QString sourcePath = QString::fromLocal8Bit(argv[1]);
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);

    QImage source(sourcePath);
    if (source.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    if (source.width() != 32 || source.height() != 32) {
        std::fprintf(stderr, "%s: %s is %dx%d, expected 32x32\n", argv[0], argv[1], source.width(),
                     source.height());
        return 1;
    }
    source = source.convertToFormat(QImage::Format_ARGB32);

    for (int size : Sizes) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(folder + u'/' + name + QStringLiteral(".png"));
        if (!output.mkpath(folder) || !scaled(source, size).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
