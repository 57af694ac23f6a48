// The pad as the main window paints it, on a screen that does not scale and on
// ones that scale by two and three (the test runs once for each; QT_SCALE_FACTOR
// picks the scale): each quadrant shows the drawing that fits its size in
// device pixels best, pixel for pixel where that drawing is the size, smoothly
// scaled where none is.

#include "base/program.h"
#include "fakes/fakeplayer.h"
#include "fakes/mainwindow.h"
#include "pictures/picturefiles.h"
#include "race/form1.h"
#include "race/pad.h"
#include "race/playfield.h"
#include "sound/backgroundmusic.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace pelgor;

namespace {

namespace pics = pelgor::picturefiles;

// The drawing (1x, 2x or 3x its designed size) each pad size is drawn from,
// by the screen's scale: the smallest at least as large as the quadrant in
// device pixels, or the largest there is.
constexpr int FittingDrawing[3][5] = {{1, 2, 3, 3, 3}, {2, 3, 3, 3, 3}, {3, 3, 3, 3, 3}};

QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// The mean difference of two images of one size, per colour channel of a pixel.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

class PadOnScreen : public testing::TestWithParam<std::tuple<int, bool>>,
                    protected fakes::MainWindow {
  protected:
    // The field as painted, in device pixels, and the screen's whole scale.
    QImage paint(int size) {
        if (!std::get<1>(GetParam()))
            form.Anticlockwise();
        form.MS_SizeChange(float(size));
        const QImage shot = rgb(form.field().grab().toImage());
        const qreal ratio = shot.devicePixelRatio();
        scale = int(std::lround(ratio));
        EXPECT_NEAR(ratio, scale, 1e-6) << "the test expects a whole scale";
        EXPECT_NEAR(form.field().devicePixelRatioF(), qreal(qgetenv("QT_SCALE_FACTOR").toDouble()),
                    1e-6);
        return shot;
    }
    QString file(int quadrant, int drawingScale) const {
        return std::get<1>(GetParam()) ? pics::clockwise(quadrant, drawingScale)
                                       : pics::anticlock(quadrant, drawingScale);
    }
    // Quadrant `i` as shown, in device pixels.
    QImage quadrant(const QImage& shot, int i) const {
        const QRect place = toPixels(form.pad().quadrant(i));
        return shot.copy(QRect(place.topLeft() * scale, place.size() * scale));
    }
    int scale = 1;
};

TEST_P(PadOnScreen, QuadrantsShowTheDrawingThatFitsTheirSize) {
    const int size = std::get<0>(GetParam());
    const QImage shot = paint(size);
    ASSERT_TRUE(scale >= 1 && scale <= 3);
    const int fitting = FittingDrawing[scale - 1][size - 1];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(toPixels(form.pad().quadrant(i)).width(), 50 * size);
        const QImage shown = quadrant(shot, i);
        if (50 * fitting == shown.width()) {
            const QImage drawing = rgb(QImage(file(i, fitting)));
            ASSERT_EQ(drawing.size(), shown.size()) << qPrintable(file(i, fitting));
            int wrong = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    wrong += shown.pixel(x, y) != drawing.pixel(x, y);
            EXPECT_EQ(wrong, 0) << "of " << shown.width() * shown.height() << " device pixels";
            continue;
        }
        // No drawing is the size: the shown quadrant is nearest to the fitting
        // drawing smoothly scaled, and close to it.
        double nearest = 1e9;
        int nearestScale = 0;
        QString differences;
        for (int drawingScale = 1; drawingScale <= pics::kPadScales; ++drawingScale) {
            const QImage smooth =
                rgb(QImage(file(i, drawingScale)))
                    .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const double difference = meanDifference(shown, smooth);
            differences += QStringLiteral(" %1x: %2").arg(drawingScale).arg(difference);
            if (difference < nearest)
                nearest = difference, nearestScale = drawingScale;
        }
        EXPECT_EQ(nearestScale, fitting) << "mean differences:" << qPrintable(differences);
        EXPECT_LT(nearest, 1.0) << "mean differences:" << qPrintable(differences);
    }
}

// Where the quadrant is larger than its drawing, the arrows' edges run
// smooth: the blocks of size x size device pixels the drawing for the screen
// would be blown up into are not one colour each where an edge crosses them.
TEST_P(PadOnScreen, EdgesAreNotStaircasesOfBlownUpPixels) {
    const int size = std::get<0>(GetParam());
    const QImage shot = paint(size);
    if (50 * FittingDrawing[scale - 1][size - 1] == 50 * size * scale)
        GTEST_SKIP() << "a drawing fits this size exactly";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QImage shown = quadrant(shot, i);
        const QImage drawing = rgb(QImage(file(i, scale)));
        int edges = 0, staircase = 0;
        for (int by = 1; by + 1 < drawing.height(); ++by)
            for (int bx = 1; bx + 1 < drawing.width(); ++bx) {
                const QRgb c = drawing.pixel(bx, by);
                if (c == drawing.pixel(bx + 1, by) && c == drawing.pixel(bx - 1, by) &&
                    c == drawing.pixel(bx, by + 1) && c == drawing.pixel(bx, by - 1))
                    continue;
                ++edges;
                bool oneColour = true;
                for (int y = 0; y < size && oneColour; ++y)
                    for (int x = 0; x < size && oneColour; ++x)
                        oneColour = shown.pixel(bx * size + x, by * size + y) ==
                                    shown.pixel(bx * size, by * size);
                staircase += oneColour;
            }
        ASSERT_GT(edges, 100);
        EXPECT_LT(staircase, edges / 4) << "of " << edges << " blocks an edge crosses";
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndDirections, PadOnScreen,
                         testing::Combine(testing::Range(1, 6), testing::Bool()));

// A sharper drawing is asked for only on a screen that scales, once for its
// scale however often the field is painted, and again for a new picture.
TEST(PadOnScreen, SharperDrawingsAreAskedForOnlyAtTheScreensScaleAndKept) {
    const int scale = int(std::lround(qgetenv("QT_SCALE_FACTOR").toDouble()));
    PlayField field;
    field.resize(200, 200);
    Pad pad;
    field.setQuadrants(pad);
    QImage designed(50, 50, QImage::Format_RGB32);
    designed.fill(Qt::red);
    QList<int> asked;
    const auto source = [&asked](int wanted) {
        asked.append(wanted);
        QImage drawing(50 * wanted, 50 * wanted, QImage::Format_RGB32);
        drawing.fill(Qt::blue);
        drawing.setDevicePixelRatio(wanted);
        return drawing;
    };
    field.setQuadrantPicture(0, designed, source);
    const QPoint inside = field.quadrantRect(0).center() * scale;
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(QColor(field.grab().toImage().pixel(inside)),
                  scale == 1 ? QColor(Qt::red) : QColor(Qt::blue));
    EXPECT_EQ(asked, scale == 1 ? QList<int>{} : QList<int>{scale});

    field.setQuadrantPicture(0, designed, source);
    field.grab();
    EXPECT_EQ(asked.size(), scale == 1 ? 0 : 2);
}

} // namespace
