// Draws the program's desktop icons from its 32 x 32 pixel-art icon:
//
//   make_icons SOURCE OUTPUT_FOLDER NAME
//
// writes OUTPUT_FOLDER/<n>x<n>/apps/NAME.png for every size of IconSizes (the
// hicolor theme's layout), scaled as the window icon is (see scaledIcon()), and
// OUTPUT_FOLDER/scalable/apps/NAME.svg, the same picture as a drawing.

#include "pictures/iconsizes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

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

    for (int size : pelgor::IconSizes) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(folder + u'/' + name + QStringLiteral(".png"));
        if (!output.mkpath(folder) || !pelgor::scaledIcon(source, size).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    const QString folder = QStringLiteral("scalable/apps");
    QFile svg(output.filePath(folder + u'/' + name + QStringLiteral(".svg")));
    const QByteArray drawing = pelgor::iconSvg(source);
    if (!output.mkpath(folder) || !svg.open(QIODevice::WriteOnly) ||
        svg.write(drawing) != drawing.size() || !svg.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(svg.fileName()));
        return 1;
    }
    return 0;
}
