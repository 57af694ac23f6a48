// Draws the pictures of the game that are computed rather than hand-drawn:
// the rotation pads, the program icon and the maker's logo.
//
//   pelgor_make_pictures <pictures-folder>
//
// The folder holds the hand-drawn runner sprites (runnerNN.xpm); the icon is
// taken from one of them.  The outputs are written into the same folder and
// kept under version control beside the sprites, so a normal build needs
// neither this program nor its fonts.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numbers>
#include <vector>

namespace {

// A small fixed pseudo-random sequence, so that every run draws the same speckles.
class Speckle {
  public:
    explicit Speckle(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double unit() { return (next() & 0xffffff) / double(0x1000000); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

  private:
    std::uint32_t state_;
};

bool save(const QImage& image, const QDir& dir, const QString& name, const char* format) {
    const QString path = dir.filePath(name);
    if (!image.save(path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// Writes a picture of few colours as XPM text, one character a pixel, in the
// same layout as the hand-drawn sprites so the files read alike.
bool saveXpm(const QImage& picture, const QDir& dir, const QString& baseName) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const std::map<QRgb, char> named = {{qRgb(255, 255, 255), '.'},
                                        {qRgb(0, 0, 0), '#'},
                                        {qRgb(255, 0, 0), 'r'},
                                        {qRgb(0, 191, 0), 'g'},
                                        {qRgb(0, 0, 255), 'b'}};
    const char* spare = "acdefhijklmnopqstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::pair<QRgb, char>> palette;
    std::map<QRgb, char> code;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) | 0xff000000u;
            if (code.count(c))
                continue;
            char ch;
            if (auto it = named.find(c); it != named.end()) {
                ch = it->second;
            } else if (*spare) {
                ch = *spare++;
            } else {
                std::fprintf(stderr, "%s: too many colours for XPM\n", qPrintable(baseName));
                return false;
            }
            code[c] = ch;
            palette.emplace_back(c, ch);
        }
    }
    QString text = QStringLiteral("/* XPM */\nstatic const char *const %1_xpm[] = {\n")
                       .arg(QString(baseName).replace(QLatin1Char('@'), QLatin1Char('_')));
    text += QStringLiteral("\"%1 %2 %3 1\",\n")
                .arg(image.width())
                .arg(image.height())
                .arg(palette.size());
    for (const auto& [colour, ch] : palette)
        text += QStringLiteral("\"%1 c #%2\",\n")
                    .arg(QLatin1Char(ch))
                    .arg(QString::asprintf("%02X%02X%02X", qRed(colour), qGreen(colour),
                                           qBlue(colour)));
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += QLatin1Char(code[image.pixel(x, y) | 0xff000000u]);
        text += QStringLiteral("\"%1\"%2\n").arg(row, y + 1 < image.height() ? "," : "");
    }
    text += QStringLiteral("};\n");

    const QString path = dir.filePath(baseName + QStringLiteral(".xpm"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toLatin1()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// ---------------------------------------------------------------------------
// Rotation pads: a ring of three thick arrows, 100 x 100, cut into four.

constexpr int kRing = 100;
constexpr double kPi = std::numbers::pi;

struct ArrowRing {
    double centre = kRing / 2.0;
    double bodyInner = 23.0;
    double bodyOuter = 38.5;
    double headInner = 14.5;
    double headOuter = 47.0;
    double firstTail = -100.0; // degrees, screen coordinates (clockwise positive)
    double bodySweep = 88.0;   // tail to the base of the head
    double headSweep = 44.0;   // base of the head to its tip
};

// Which arrow (0..2) covers a point and whether that cover is its head.
struct Cover {
    int arrow = -1;
    bool head = false;
};

double wrapDegrees(double a) {
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

Cover coverAt(const ArrowRing& ring, double x, double y) {
    const double dx = x - ring.centre;
    const double dy = y - ring.centre;
    const double r = std::hypot(dx, dy);
    const double angle = std::atan2(dy, dx) * 180.0 / kPi;
    const double mid = (ring.bodyInner + ring.bodyOuter) / 2.0;
    Cover cover;
    // Bodies first, heads afterwards: a head lies over the tail of the next arrow.
    for (int i = 0; i < 3; ++i) {
        const double along = wrapDegrees(angle - (ring.firstTail + 120.0 * i));
        if (along <= ring.bodySweep + 0.5 && r >= ring.bodyInner && r <= ring.bodyOuter)
            cover = {i, false};
    }
    for (int i = 0; i < 3; ++i) {
        const double along = wrapDegrees(angle - (ring.firstTail + 120.0 * i)) - ring.bodySweep;
        if (along < 0.0 || along > ring.headSweep)
            continue;
        // The head narrows evenly from its broad base to the tip; measured as
        // arc length so the flanks stay straight rather than bowed.
        const double left = 1.0 - along / ring.headSweep;
        const double inner = mid - (mid - ring.headInner) * left;
        const double outer = mid + (ring.headOuter - mid) * left;
        if (r >= inner && r <= outer)
            cover = {i, true};
    }
    return cover;
}

// The ring drawn at `scale` times its designed size: the same arrows, sampled
// more finely, with a black edge `scale` pixels wide. Scale 1 is the designed picture.
QImage drawRing(int scale) {
    const ArrowRing ring;
    const std::array<QRgb, 3> fill = {qRgb(0xff, 0x00, 0x00), qRgb(0x00, 0xbf, 0x00),
                                      qRgb(0x00, 0x00, 0xff)};
    const int size = kRing * scale;
    std::vector<Cover> cover(std::size_t(size) * size);
    auto at = [&](int x, int y) -> Cover& { return cover[std::size_t(y) * size + x]; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            at(x, y) = coverAt(ring, (x + 0.5) / scale, (y + 0.5) / scale);

    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Cover c = at(x, y);
            if (c.arrow < 0)
                continue;
            // A black edge where the arrow meets the paper or lies over another
            // arrow; none where another arrow's head lies over this one.
            bool edge = false;
            for (int d = 1; d <= scale && !edge; ++d) {
                const int nx[4] = {x + d, x - d, x, x};
                const int ny[4] = {y, y, y + d, y - d};
                for (int k = 0; k < 4 && !edge; ++k) {
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= size || ny[k] >= size) {
                        edge = true;
                        continue;
                    }
                    const Cover n = at(nx[k], ny[k]);
                    if (n.arrow < 0)
                        edge = true;
                    else if (n.arrow != c.arrow && (c.head || !n.head))
                        edge = true;
                }
            }
            image.setPixel(x, y, edge ? qRgb(0, 0, 0) : fill[c.arrow]);
        }
    }
    return image;
}

// The pad's quarters at `scale`; files drawn larger than designed carry Qt's
// "@Nx" suffix, which tells Qt the device pixel ratio they are meant for.
bool writePads(const QDir& dir, int scale) {
    const QImage ring = drawRing(scale);
    const int h = kRing * scale / 2;
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    // Clockwise order of the quarters: top left, top right, bottom right, bottom left.
    const std::array<QPoint, 4> corner = {QPoint(0, 0), QPoint(h, 0), QPoint(h, h), QPoint(0, h)};
    std::array<QImage, 4> clockwise;
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        clockwise[i] = ring.copy(QRect(corner[i], QSize(h, h)));
        ok &= saveXpm(clockwise[i], dir, QStringLiteral("clockwise%1%2").arg(i).arg(suffix));
    }
    // The anticlockwise pad is the mirror image, laid out top left, bottom left,
    // bottom right, top right: quarter i is the mirror of clockwise quarter i + 1.
    for (int i = 0; i < 4; ++i) {
        const QImage mirrored = clockwise[(i + 1) % 4].mirrored(true, false);
        ok &= saveXpm(mirrored, dir, QStringLiteral("anticlock%1%2").arg(i).arg(suffix));
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Program icon: the first runner in full stride on the field, without the track line.

bool writeIcon(const QDir& dir) {
    QImage sprite(dir.filePath(QStringLiteral("runner01.xpm")));
    if (sprite.isNull() || sprite.size() != QSize(32, 32)) {
        std::fprintf(stderr, "cannot read runner01.xpm in %s\n", qPrintable(dir.path()));
        return false;
    }
    sprite = sprite.convertToFormat(QImage::Format_RGB32);
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(qRgb(0, 255, 0));
    // Drop the ground line and let the runner sit one pixel lower, centred.
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 32; ++x)
            icon.setPixel(x, y + 1, sprite.pixel(x, y));
    return save(icon, dir, QStringLiteral("icon.png"), "PNG");
}

// ---------------------------------------------------------------------------
// Maker's logo: a greyhound across an oval badge, the name in brush letters below.

constexpr int kLogoWidth = 320;
constexpr int kLogoHeight = 138;

void speckle(QPainter& p, const QPainterPath& area, Speckle& rng, int count,
             const std::array<QColor, 3>& colours, double maxSize) {
    p.save();
    p.setClipPath(area);
    p.setPen(Qt::NoPen);
    const QRectF box = area.boundingRect();
    for (int i = 0; i < count; ++i) {
        const QPointF at(rng.range(box.left(), box.right()), rng.range(box.top(), box.bottom()));
        QColor c = colours[rng.next() % colours.size()];
        c.setAlphaF(rng.range(0.35, 0.85));
        p.setBrush(c);
        const double s = rng.range(0.6, maxSize);
        p.drawEllipse(at, s, s * rng.range(0.6, 1.0));
    }
    p.restore();
}

// A limb that tapers from the body to the paw, built from its two edges.
QPainterPath taperedLimb(std::initializer_list<QPointF> points, double from, double to) {
    const std::vector<QPointF> pts(points);
    const int n = int(pts.size());
    std::vector<QPointF> left, right;
    for (int i = 0; i < n; ++i) {
        const QPointF a = pts[std::max(0, i - 1)];
        const QPointF b = pts[std::min(n - 1, i + 1)];
        QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        d /= len;
        const QPointF normal(-d.y(), d.x());
        const double w = (from + (to - from) * i / double(n - 1)) / 2.0;
        left.push_back(pts[i] + normal * w);
        right.push_back(pts[i] - normal * w);
    }
    QPainterPath path;
    path.moveTo(left.front());
    for (int i = 1; i < n; ++i)
        path.lineTo(left[i]);
    for (int i = n - 1; i >= 0; --i)
        path.lineTo(right[i]);
    path.closeSubpath();
    path.addEllipse(pts.back(), to / 2.0, to / 2.0);
    return path.simplified();
}

// The greyhound in the flying phase of its gallop, running to the left.  Drawn
// in its own units: nose at x = 0, tail tip near x = 205, back near y = 20.
struct Greyhound {
    QPainterPath nearSide;
    QPainterPath farLegs;
    QPainterPath ear;
    QPainterPath muscles;
    QPointF eye;
    QPointF nose;
};

Greyhound greyhound() {
    Greyhound g;
    QPainterPath body;
    body.moveTo(0, 30);                      // nose
    body.cubicTo(8, 26, 18, 21, 26, 19);     // top of the muzzle
    body.cubicTo(32, 16, 38, 16, 43, 19);    // skull
    body.cubicTo(52, 22, 62, 26, 72, 30);    // crest of the neck
    body.cubicTo(88, 34, 104, 24, 120, 26);  // back, rising to the loin
    body.cubicTo(132, 27, 140, 30, 146, 36); // croup
    body.cubicTo(152, 40, 157, 45, 155, 51); // buttock
    body.cubicTo(152, 57, 146, 59, 139, 57); // back of the thigh
    body.cubicTo(130, 53, 123, 47, 116, 46); // flank, tucked up
    body.cubicTo(104, 47, 94, 62, 80, 63);   // belly falling to the brisket
    body.cubicTo(70, 63, 64, 58, 62, 52);    // deep chest
    body.cubicTo(56, 44, 46, 37, 38, 34);    // throat
    body.cubicTo(28, 33, 12, 35, 4, 34);     // jaw
    body.cubicTo(1, 33, 0, 32, 0, 30);
    body.closeSubpath();

    // Forelegs reach far ahead, hind legs far behind: the full stretch.
    const QPainterPath nearFore =
        taperedLimb({{72, 46}, {72, 60}, {58, 66}, {42, 70}, {28, 73}, {19, 73}}, 13, 5.5);
    const QPainterPath nearHind =
        taperedLimb({{140, 42}, {148, 58}, {164, 62}, {178, 67}, {192, 73}, {200, 74}}, 19, 5.5);
    const QPainterPath tail =
        taperedLimb({{148, 38}, {164, 48}, {180, 55}, {194, 54}, {203, 46}}, 5, 2.2);
    g.nearSide = body.united(nearFore).united(nearHind).united(tail).simplified();

    const QPainterPath farFore =
        taperedLimb({{80, 52}, {79, 64}, {66, 72}, {50, 77}, {38, 80}, {30, 80}}, 11, 5);
    const QPainterPath farHind =
        taperedLimb({{132, 46}, {136, 62}, {152, 68}, {166, 75}, {180, 80}, {187, 80}}, 15, 5);
    g.farLegs = farFore.united(farHind).simplified();

    // A rose ear folded back along the neck.
    g.ear.moveTo(38, 20);
    g.ear.cubicTo(42, 15, 50, 14, 56, 18);
    g.ear.cubicTo(52, 22, 46, 23, 40, 23);
    g.ear.closeSubpath();
    // Lines of the shoulder and the thigh.
    g.muscles.moveTo(62, 36);
    g.muscles.cubicTo(70, 40, 74, 46, 72, 54);
    g.muscles.moveTo(128, 34);
    g.muscles.cubicTo(140, 38, 146, 46, 144, 54);
    g.muscles.moveTo(102, 40);
    g.muscles.cubicTo(98, 46, 92, 52, 86, 56);
    g.eye = QPointF(27, 23);
    g.nose = QPointF(1.8, 30.5);
    return g;
}

void drawGold(QPainter& p, const QPainterPath& shape, const QColor& light, const QColor& dark,
              Speckle& rng) {
    const QRectF box = shape.boundingRect();
    QLinearGradient gold(box.topLeft(), box.bottomLeft());
    gold.setColorAt(0.0, light);
    gold.setColorAt(1.0, dark);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawPath(shape);
    speckle(p, shape, rng, 900,
            {QColor(0x8a, 0x55, 0x0c), QColor(0xff, 0xf0, 0x9a), QColor(0xb8, 0x78, 0x10)}, 1.1);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x3e, 0x24, 0x06), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shape);
}

QImage drawLogo() {
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Speckle rng(1987);

    // The square plate behind the badge: its corners show above and below.
    const QRectF plate(70, 3, 180, 88);
    QLinearGradient plateShade(plate.topLeft(), plate.bottomLeft());
    plateShade.setColorAt(0.0, QColor(0xb4, 0xd4, 0xf4));
    plateShade.setColorAt(0.45, QColor(0x5e, 0x78, 0xa8));
    plateShade.setColorAt(1.0, QColor(0x0c, 0x0e, 0x16));
    p.setPen(QPen(QColor(0x14, 0x18, 0x26), 1.2));
    p.setBrush(plateShade);
    p.drawRect(plate);

    // The oval badge, stone-like: lavender above, slate below, finely speckled.
    const QRectF oval(40, 6, 240, 82);
    QPainterPath badge;
    badge.addEllipse(oval);
    QLinearGradient stone(oval.topLeft(), oval.bottomLeft());
    stone.setColorAt(0.0, QColor(0xdc, 0xd8, 0xf8));
    stone.setColorAt(0.45, QColor(0x9c, 0x9c, 0xd8));
    stone.setColorAt(1.0, QColor(0x46, 0x50, 0x6c));
    p.setPen(Qt::NoPen);
    p.setBrush(stone);
    p.drawPath(badge);
    speckle(p, badge, rng, 2600,
            {QColor(0xff, 0xff, 0xff), QColor(0x3a, 0x3c, 0x6a), QColor(0x7a, 0x70, 0xb8)}, 0.9);
    // A soft sheen on the upper half.
    QRadialGradient sheen(QPointF(140, 22), 110);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 90));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawPath(badge);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xee, 0xec, 0xff), 1.0));
    p.drawEllipse(oval.adjusted(3, 3, -3, -3));
    p.setPen(QPen(QColor(0x22, 0x24, 0x3a), 2.0));
    p.drawEllipse(oval);

    // The greyhound, leaping across the badge to the left.
    const Greyhound dog = greyhound();
    p.save();
    p.translate(40, -6);
    p.scale(1.16, 1.08);
    // A faint shadow on the badge to lift the dog off it.
    p.save();
    p.translate(2.5, 3.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x10, 0x30, 70));
    p.drawPath(dog.nearSide.united(dog.farLegs));
    p.restore();
    drawGold(p, dog.farLegs, QColor(0xd8, 0xa0, 0x30), QColor(0x80, 0x50, 0x10), rng);
    drawGold(p, dog.nearSide, QColor(0xff, 0xe0, 0x70), QColor(0xb0, 0x74, 0x14), rng);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8a, 0x52, 0x10));
    p.drawPath(dog.ear);
    p.setBrush(QColor(0x1c, 0x10, 0x04));
    p.drawEllipse(dog.eye, 1.5, 1.3);
    p.drawEllipse(dog.nose, 1.8, 1.8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x7a, 0x48, 0x0c, 200), 1.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(dog.muscles);
    p.restore();

    // The maker's name in a brush hand: slanted heavy letters, black over dark red.
    QFont brush(QStringLiteral("Liberation Serif"));
    brush.setPixelSize(38);
    brush.setBold(true);
    brush.setItalic(true);
    brush.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    const QString name = QStringLiteral("Tamsel");
    const QFontMetricsF nameMetrics(brush);
    const double nameWidth = nameMetrics.horizontalAdvance(name);
    p.save();
    p.translate((kLogoWidth - nameWidth) / 2.0 + 6.0, 120);
    p.shear(-0.22, 0.0);
    QPainterPath letters;
    letters.addText(0, 0, brush, name);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9c, 0x10, 0x14));
    p.drawPath(letters.translated(2.6, 1.8));
    p.setBrush(QColor(0x0c, 0x08, 0x08));
    p.drawPath(letters);
    // A dry-brush stroke under the name.
    QPainterPath swash;
    swash.moveTo(-6, 6);
    swash.cubicTo(nameWidth * 0.3, 2, nameWidth * 0.7, 9, nameWidth + 12, 3);
    swash.cubicTo(nameWidth * 0.7, 6.5, nameWidth * 0.3, 1.5, -6, 6);
    p.setBrush(QColor(0x9c, 0x10, 0x14));
    p.setPen(QPen(QColor(0x9c, 0x10, 0x14), 1.2));
    p.drawPath(swash);
    p.restore();

    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(9);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
    const QString credit = QStringLiteral("TAMSEL SOFTWARE WORKS");
    const double creditWidth = QFontMetricsF(small).horizontalAdvance(credit);
    p.setFont(small);
    p.setPen(QColor(0x3a, 0x30, 0x40));
    p.drawText(QPointF((kLogoWidth - creditWidth) / 2.0 + 1.0, 134), credit);
    p.end();
    return image;
}

// Reduces a picture to at most `size` colours: median cut by population, then a
// few rounds of k-means to settle each colour on the middle of its pixels. Pure
// white keeps an entry of its own so the paper stays paper.
QImage toPalette(const QImage& picture, int size) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> histogram;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++histogram[image.pixel(x, y) | 0xff000000u];
    const QRgb white = qRgb(255, 255, 255);
    struct Entry {
        QRgb colour;
        int count;
    };
    std::vector<Entry> colours;
    for (const auto& [colour, count] : histogram)
        if (colour != white)
            colours.push_back({colour, count});

    // Boxes of colours, each split along its widest channel at the median pixel.
    using Box = std::vector<Entry>;
    auto channel = [](QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); };
    auto widest = [&](const Box& box, int& range) {
        int best = 0;
        range = -1;
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (const Entry& e : box) {
                lo = std::min(lo, channel(e.colour, k));
                hi = std::max(hi, channel(e.colour, k));
            }
            if (hi - lo > range) {
                range = hi - lo;
                best = k;
            }
        }
        return best;
    };
    auto weight = [](const Box& box) {
        long long n = 0;
        for (const Entry& e : box)
            n += e.count;
        return n;
    };
    std::vector<Box> boxes{colours};
    while (int(boxes.size()) < size - 1) {
        // Split the box with most pixels times its spread.
        int pick = -1;
        double score = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            int range = 0;
            widest(boxes[i], range);
            const double s = double(weight(boxes[i])) * range;
            if (boxes[i].size() > 1 && s > score) {
                score = s;
                pick = i;
            }
        }
        if (pick < 0)
            break;
        Box box = std::move(boxes[pick]);
        int range = 0;
        const int k = widest(box, range);
        std::sort(box.begin(), box.end(), [&](const Entry& a, const Entry& b) {
            return channel(a.colour, k) < channel(b.colour, k);
        });
        const long long half = weight(box) / 2;
        long long run = 0;
        std::size_t cut = 1;
        for (; cut < box.size() - 1; ++cut) {
            run += box[cut - 1].count;
            if (run >= half)
                break;
        }
        boxes[pick] = Box(box.begin(), box.begin() + long(cut));
        boxes.push_back(Box(box.begin() + long(cut), box.end()));
    }

    struct Mean {
        double r = 0, g = 0, b = 0, n = 0;
        void add(QRgb c, int count) {
            r += qRed(c) * double(count);
            g += qGreen(c) * double(count);
            b += qBlue(c) * double(count);
            n += count;
        }
        QRgb colour() const {
            return qRgb(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)));
        }
    };
    std::vector<QRgb> palette;
    for (const Box& box : boxes) {
        Mean m;
        for (const Entry& e : box)
            m.add(e.colour, e.count);
        if (m.n > 0)
            palette.push_back(m.colour());
    }
    auto nearest = [&](QRgb c) {
        int best = 0;
        long long bestDistance = -1;
        for (int i = 0; i < int(palette.size()); ++i) {
            const long long dr = qRed(c) - qRed(palette[i]);
            const long long dg = qGreen(c) - qGreen(palette[i]);
            const long long db = qBlue(c) - qBlue(palette[i]);
            const long long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };
    for (int round = 0; round < 6; ++round) {
        std::vector<Mean> means(palette.size());
        for (const Entry& e : colours)
            means[std::size_t(nearest(e.colour))].add(e.colour, e.count);
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (means[i].n > 0)
                palette[i] = means[i].colour();
    }
    palette.push_back(white);

    std::map<QRgb, int> index;
    for (const Entry& e : colours)
        index[e.colour] = nearest(e.colour);
    index[white] = int(palette.size()) - 1;
    QImage reduced(image.size(), QImage::Format_Indexed8);
    QList<QRgb> table(palette.begin(), palette.end());
    reduced.setColorTable(table);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            reduced.setPixel(x, y, uint(index[image.pixel(x, y) | 0xff000000u]));
    return reduced;
}

bool writeLogo(const QDir& dir) {
    return save(toPalette(drawLogo(), 256), dir, QStringLiteral("logo.png"), "PNG");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <pictures-folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists()) {
        std::fprintf(stderr, "no such folder: %s\n", argv[1]);
        return 2;
    }
    bool ok = true;
    for (int scale = 1; scale <= 3; ++scale)
        ok &= writePads(dir, scale);
    ok &= writeIcon(dir);
    ok &= writeLogo(dir);
    return ok ? 0 : 1;
}
