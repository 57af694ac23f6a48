// The pad as the main window paints it, on a screen that does not scale and on
// ones that scale by two and three (the test runs once for each; QT_SCALE_FACTOR picks
// the scale): the quadrants show the drawing made for the screen's scale,
// pixel for pixel, stretched with the rotate size as the designed picture is.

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

class PadOnScreen : public testing::TestWithParam<std::tuple<int, bool>>,
                    protected fakes::MainWindow {};

TEST_P(PadOnScreen, QuadrantsShowTheDrawingForTheScreenScale) {
    const auto [size, clockwise] = GetParam();
    if (!clockwise)
        form.Anticlockwise();
    form.MS_SizeChange(float(size));
    PlayField& field = form.field();
    const QImage shot = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.devicePixelRatio();
    const int scale = int(std::lround(ratio));
    ASSERT_NEAR(ratio, scale, 1e-6) << "the test expects a whole scale";
    ASSERT_NEAR(field.devicePixelRatioF(), qreal(qgetenv("QT_SCALE_FACTOR").toDouble()), 1e-6);

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect place = toPixels(form.pad().quadrant(i));
        ASSERT_EQ(place.width(), 50 * size);
        const QString file = clockwise ? pics::clockwise(i, scale) : pics::anticlock(i, scale);
        const QImage drawing = QImage(file).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(drawing.width(), 50 * scale) << qPrintable(file);
        // Every pixel of the drawing becomes a square of size x size device pixels.
        const QRect device(place.topLeft() * scale, place.size() * scale);
        int wrong = 0;
        for (int y = 0; y < device.height(); ++y)
            for (int x = 0; x < device.width(); ++x)
                wrong += shot.pixel(device.left() + x, device.top() + y) !=
                         drawing.pixel(x / size, y / size);
        EXPECT_EQ(wrong, 0) << "of " << device.width() * device.height() << " device pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndDirections, PadOnScreen,
                         testing::Combine(testing::Values(1, 2, 5), testing::Bool()));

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
