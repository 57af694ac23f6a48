// Checks the pictures compiled into the program: sizes, the field colour the
// sprites must merge with, the track line, the mirrored rotation pad.

#include "pictures/iconsizes.h"
#include "pictures/picturefiles.h"

#include <QtCore/QFile>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace {

namespace pics = pelgor::picturefiles;

// Colours are written as 0xAARRGGBB with full alpha, which is how pixel() reports an RGB32 image,
// so they can be compared with == directly.
constexpr QRgb kField = 0xff00ff00;     // the grass the runners stand on
constexpr QRgb kTrackLine = 0xff000000; // the line under most runners
constexpr QRgb kDarkTrack = 0xff008000; // the line under the sixth runner
constexpr QRgb kPaper = 0xffffffff;     // pad background
// Counted from 0, so this character owns sprites 20 to 23.
constexpr int kSixthCharacter = 5;

// After the conversion, pixel() gives 0xffRRGGBB whatever the file's own format. That also throws
// the alpha channel away, so tests that ask about transparency must read the raw image instead. A
// picture that fails to load comes back null for the caller to check.
QImage load(const QString& path) {
    QImage image(path);
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// A null image has no rows and counts 0 colours, which passes any upper limit. Callers therefore
// need a null check or a lower limit as well.
int colourCount(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Sizes are compared first, which keeps the reads from b inside it. Two null images count as the
// same, so a test expecting equality must first make sure that one of them loaded.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// The four quarters put back together in the given order of corners.
QImage assemble(const std::vector<QImage>& quarters, const std::vector<QPoint>& corners) {
    // The quarters cover the whole square when the four corners are right. Magenta is not an
    // expected colour, so a spot left uncovered stands out in the comparisons. There must be a
    // corner for each quarter.
    QImage whole(100, 100, QImage::Format_RGB32);
    whole.fill(Qt::magenta);
    for (size_t i = 0; i < quarters.size(); ++i)
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                whole.setPixel(corners[i].x() + x, corners[i].y() + y, quarters[i].pixel(x, y));
    return whole;
}

// ---------------------------------------------------------------------------
// Runner sprites, one case per sprite index.

class RunnerSprite : public ::testing::TestWithParam<int> {};

TEST_P(RunnerSprite, IsA32SquareOpaqueSprite) {
    const QString path = pics::runnerSprite(GetParam());
    const QImage raw(path);
    ASSERT_FALSE(raw.isNull()) << qPrintable(path);
    EXPECT_EQ(raw.size(), QSize(32, 32));
    // Asked of the raw picture, since load() would have removed the channel.
    EXPECT_FALSE(raw.hasAlphaChannel());
}

TEST_P(RunnerSprite, StandsOnTheFieldColour) {
    const QImage image = load(pics::runnerSprite(GetParam()));
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixel(0, 0), kField);
    EXPECT_EQ(image.pixel(31, 0), kField);
    // Most of the picture is field, so the figure sits on the grass without a box.
    int field = 0;
    // Row 31 is left out because it holds the track line. Of the 32 * 31 = 992 pixels counted,
    // more than 248 must be field.
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 32; ++x)
            field += image.pixel(x, y) == kField;
    EXPECT_GT(field, 32 * 31 / 4);
}

TEST_P(RunnerSprite, BottomRowIsTheTrackLine) {
    const int index = GetParam();
    const QImage image = load(pics::runnerSprite(index));
    ASSERT_EQ(image.size(), QSize(32, 32));
    // Integer division turns the sprite index into its character: 19 / 4 is 4 and gets the black
    // line, while 20 / 4 is 5 and gets the dark green one.
    const QRgb line =
        index / pics::kFramesPerCharacter == kSixthCharacter ? kDarkTrack : kTrackLine;
    for (int x = 0; x < 32; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(image.pixel(x, 31), line);
    }
}

TEST_P(RunnerSprite, KeepsToItsPalette) {
    const int index = GetParam();
    // Characters 3 and 4, with the higher limit below, are sprites 12 to 15 and 16 to 19.
    const int character = index / pics::kFramesPerCharacter;
    const QImage image = load(pics::runnerSprite(index));
    // The rabbit and the ball are shaded more finely; the others are 16-colour art.
    const int limit = (character == 3 || character == 4) ? 256 : 16;
    EXPECT_LE(colourCount(image), limit);
    // The lower limit also catches a picture that did not load, which would count 0 colours and
    // pass the upper one.
    EXPECT_GE(colourCount(image), 4); // field, line and a figure of more than one colour
}

// Range leaves out its end value, so the last case is kRunnerSprites - 1.
INSTANTIATE_TEST_SUITE_P(AllSprites, RunnerSprite, ::testing::Range(0, pics::kRunnerSprites));

TEST(RunnerSprites, FramesOfOneCharacterDiffer) {
    for (int character = 0; character < pics::kCharacters; ++character) {
        SCOPED_TRACE(character);
        const QImage start = load(pics::runner(character, 0));
        const QImage strideA = load(pics::runner(character, 1));
        const QImage strideB = load(pics::runner(character, 2));
        // If neither stride loads, the two null images compare equal and this fails, so it needs
        // no null check before it. The last frame is not compared, as it may repeat the first one:
        // the sixth character's does.
        EXPECT_FALSE(samePixels(strideA, strideB));
        EXPECT_FALSE(samePixels(start, strideA));
    }
}

TEST(RunnerSprites, SixthCharacterEndsAsItStarts) {
    const QImage start = load(pics::runnerSprite(20));
    const QImage goal = load(pics::runnerSprite(23));
    // Without this, two missing pictures would compare equal and the test would pass.
    ASSERT_FALSE(start.isNull());
    EXPECT_TRUE(samePixels(start, goal));
}

TEST(RunnerSprites, ResourcePathsAreTheDocumentedOnes) {
    // The number in the name is character * 4 + frame, padded to two digits: character 5, frame 3
    // gives 23. The checks below for 09 and 24 cover the padding and the end of the range.
    EXPECT_EQ(pics::runner(0, 0), QStringLiteral(":/pictures/runner00.xpm"));
    EXPECT_EQ(pics::runner(5, 3), QStringLiteral(":/pictures/runner23.xpm"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/pictures/runner09.xpm")));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/pictures/runner24.xpm")));
}

// ---------------------------------------------------------------------------
// Rotation pad.

class PadQuarter : public ::testing::TestWithParam<std::tuple<int, int>> {
  protected:
    // Kind 0 is clockwise and anything else anticlockwise; the second value is the quarter.
    QString path() const {
        const auto [kind, quarter] = GetParam();
        return kind == 0 ? pics::clockwise(quarter) : pics::anticlock(quarter);
    }
};

TEST_P(PadQuarter, IsA50SquareOnWhitePaper) {
    const QImage raw(path());
    ASSERT_FALSE(raw.isNull()) << qPrintable(path());
    EXPECT_EQ(raw.size(), QSize(50, 50));
    EXPECT_FALSE(raw.hasAlphaChannel());
    const QImage image = raw.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(0, 0), kPaper);
    EXPECT_EQ(image.pixel(49, 0), kPaper);
    EXPECT_EQ(image.pixel(0, 49), kPaper);
    EXPECT_EQ(image.pixel(49, 49), kPaper);
    EXPECT_LE(colourCount(image), 16);
}

// Two directions times four quarters give eight cases.
INSTANTIATE_TEST_SUITE_P(AllQuarters, PadQuarter,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Range(0, 4)));

TEST(RotationPad, AnticlockQuartersMirrorTheClockwiseOnes) {
    // anticlock i is the left-right mirror of clockwise i + 1 (wrapping round).
    for (int i = 0; i < pics::kPadQuarters; ++i) {
        SCOPED_TRACE(i);
        const QImage anti = load(pics::anticlock(i));
        // Clockwise quarters run upper left, upper right, lower right, lower left; anticlockwise
        // ones run upper left, lower left, lower right, upper right. Mirroring swaps left and
        // right, so anticlock 0 (upper left) comes from clockwise 1 (upper right), and anticlock 3
        // (upper right) from clockwise 0, which is where the remainder wraps.
        const QImage source = load(pics::clockwise((i + 1) % pics::kPadQuarters));
        ASSERT_EQ(anti.size(), QSize(50, 50));
        ASSERT_EQ(source.size(), QSize(50, 50));
        EXPECT_TRUE(samePixels(anti, source.mirrored(true, false)));
        EXPECT_FALSE(samePixels(anti, source)) << "a quarter that is its own mirror shows nothing";
    }
}

// The pointer type selects the overload that takes the quarter alone, the designed size. A scale
// parameter with a default value would not match it.
std::vector<QImage> quarters(QString (*path)(int)) {
    std::vector<QImage> all;
    for (int i = 0; i < pics::kPadQuarters; ++i)
        all.push_back(load(path(i)));
    return all;
}

// Colours met walking once round the ring, clockwise, through the middle of the arrows.
std::vector<QRgb> coloursRound(const QImage& ring) {
    std::vector<QRgb> seen;
    // Half-degree steps: step 180 is 90 degrees and reads (50, 80), below the centre. The circle
    // is about 192 pixels long, so 720 steps pass over no arrow, and its coordinates stay between
    // 19 and 80, inside the ring's 100 pixels.
    for (int step = 0; step < 720; ++step) {
        const double angle = step * 3.14159265358979 / 360.0;
        const int x = int(50 + 30.5 * std::cos(angle));
        const int y = int(50 + 30.5 * std::sin(angle)); // y grows downwards: clockwise
        const QRgb c = ring.pixel(x, y);
        // Paper and black are skipped without ending a run, so an arrow crossed by a gap or an
        // outline is still listed once.
        if (c == kPaper || c == kTrackLine)
            continue;
        if (seen.empty() || seen.back() != c)
            seen.push_back(c);
    }
    // A walk that starts inside an arrow meets it again at the end: red, green, blue, red becomes
    // red, green, blue. The size check keeps the last entry of a ring with a single colour.
    while (seen.size() > 1 && seen.front() == seen.back())
        seen.pop_back();
    return seen;
}

TEST(RotationPad, ClockwiseRingRunsRedGreenBlue) {
    const QImage ring = assemble(quarters(pics::clockwise),
                                 {QPoint(0, 0), QPoint(50, 0), QPoint(50, 50), QPoint(0, 50)});
    const std::vector<QRgb> round = coloursRound(ring);
    // Exactly three entries are required, so an arrow met twice or a stray colour fails here
    // before the order is looked at.
    ASSERT_EQ(round.size(), 3u);
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 191, 0), blue = qRgb(0, 0, 255);
    // Whichever arrow the walk starts in, the next colour clockwise follows red -> green -> blue.
    auto follows = [&](QRgb colour) -> QRgb {
        if (colour == red)
            return green;
        if (colour == green)
            return blue;
        // Blue ends up here, but so would an unknown colour, which is why the loop also checks
        // that each entry is one of the three.
        return red;
    };
    for (size_t i = 0; i < round.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(round[i] == red || round[i] == green || round[i] == blue);
        // The remainder joins the last entry to the first: a walk giving green, blue, red also
        // checks that red is followed by green.
        EXPECT_EQ(round[(i + 1) % round.size()], follows(round[i]));
    }
}

TEST(RotationPad, AnticlockRingIsTheMirroredClockwiseRing) {
    const QImage clockwiseRing = assemble(
        quarters(pics::clockwise), {QPoint(0, 0), QPoint(50, 0), QPoint(50, 50), QPoint(0, 50)});
    // The corners go round the other way here: upper left, lower left, lower right, upper right.
    // Comparing whole rings ties this order to the pictures, which the quarter-by-quarter mirror
    // test does not do.
    const QImage anticlockRing = assemble(
        quarters(pics::anticlock), {QPoint(0, 0), QPoint(0, 50), QPoint(50, 50), QPoint(50, 0)});
    EXPECT_TRUE(samePixels(anticlockRing, clockwiseRing.mirrored(true, false)));
}

// The pad drawn at 2 and 3 times its size for screens that scale.
class SharperPad : public ::testing::TestWithParam<std::tuple<int, int>> {
  protected:
    static QString path(int kind, int quarter, int scale) {
        return kind == 0 ? pics::clockwise(quarter, scale) : pics::anticlock(quarter, scale);
    }
};

TEST_P(SharperPad, IsTheDesignedQuarterDrawnFiner) {
    const auto [kind, scale] = GetParam();
    for (int quarter = 0; quarter < pics::kPadQuarters; ++quarter) {
        SCOPED_TRACE(quarter);
        const QImage designed = load(path(kind, quarter, 1));
        const QImage raw(path(kind, quarter, scale));
        ASSERT_FALSE(raw.isNull()) << qPrintable(path(kind, quarter, scale));
        ASSERT_EQ(raw.size(), QSize(50 * scale, 50 * scale));
        EXPECT_FALSE(raw.hasAlphaChannel());
        const QImage drawing = raw.convertToFormat(QImage::Format_RGB32);
        EXPECT_LE(colourCount(drawing), 16);
        // The same arrows: nearly every designed pixel has the colour found in
        // the middle of its block (they differ only along the thinner edges).
        int same = 0;
        // At scale 3, designed pixel 10 covers 30 to 32 and is compared with 31. At scale 2 it
        // covers 20 and 21, and 21 is taken.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                same += designed.pixel(x, y) ==
                        drawing.pixel(x * scale + scale / 2, y * scale + scale / 2);
        // More than 2250 of the 2500 pixels must agree.
        EXPECT_GT(same, 50 * 50 * 9 / 10);
        // Finer, not the designed pixels made bigger.
        const QImage blown =
            designed.scaled(drawing.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // FastTransformation repeats pixels without blending, so a file that was merely enlarged
        // would give a count of 0. More than 100 pixels must differ at scale 2, and more than 150
        // at scale 3.
        int differ = 0;
        for (int y = 0; y < drawing.height(); ++y)
            for (int x = 0; x < drawing.width(); ++x)
                differ += blown.pixel(x, y) != drawing.pixel(x, y);
        EXPECT_GT(differ, 50 * scale);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SharperPad,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(2, 3)));

TEST(RotationPad, SharperAnticlockQuartersMirrorTheClockwiseOnes) {
    // Starts at 2 because the designed size has its own test, and includes kPadScales itself.
    for (int scale = 2; scale <= pics::kPadScales; ++scale) {
        for (int i = 0; i < pics::kPadQuarters; ++i) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", quarter " << i);
            const QImage anti = load(pics::anticlock(i, scale));
            const QImage source = load(pics::clockwise((i + 1) % pics::kPadQuarters, scale));
            ASSERT_EQ(anti.size(), QSize(50 * scale, 50 * scale));
            // The source needs no size check of its own, since samePixels rejects images of
            // different sizes.
            EXPECT_TRUE(samePixels(anti, source.mirrored(true, false)));
        }
    }
}

// ---------------------------------------------------------------------------
// Icon and logo.

TEST(ProgramIcon, IsA32SquareOnTheField) {
    const QImage raw(pics::icon());
    ASSERT_FALSE(raw.isNull());
    EXPECT_EQ(raw.size(), QSize(32, 32));
    EXPECT_FALSE(raw.hasAlphaChannel());
    const QImage image = raw.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(0, 0), kField);
    EXPECT_EQ(image.pixel(31, 0), kField);
    EXPECT_GT(colourCount(image), 3);
}

TEST(MakersLogo, Is320By138OnWhite) {
    const QImage raw(pics::logo());
    ASSERT_FALSE(raw.isNull());
    EXPECT_EQ(raw.size(), QSize(320, 138));
    EXPECT_FALSE(raw.hasAlphaChannel());
    const QImage image = raw.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(0, 0), kPaper);
    // Valid coordinates end one below the size, so 319 and 137 are the last column and row.
    EXPECT_EQ(image.pixel(319, 0), kPaper);
    EXPECT_EQ(image.pixel(0, 137), kPaper);
    EXPECT_EQ(image.pixel(319, 137), kPaper);
}

TEST(MakersLogo, KeepsTo256Colours) {
    // Counted after conversion to RGB32, so these are the colours really drawn, not the entries of
    // a palette.
    const QImage image = load(pics::logo());
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(colourCount(image), 256);
    // Still a shaded picture, not a poster of a few flat colours.
    EXPECT_GT(colourCount(image), 128);
}

// A window icon made from no picture is transparent at every size, not a crash.
TEST(IconSizes, NoPictureScalesToATransparentIcon) {
    for (int size : pelgor::IconSizes) {
        SCOPED_TRACE(size);
        const QImage scaled = pelgor::scaledIcon(QImage(), size);
        // Must hold before the corners are read, so that both reads lie inside the image. Alpha is
        // read from the scaled image itself, as load()'s format would make it opaque.
        ASSERT_EQ(scaled.size(), QSize(size, size));
        EXPECT_EQ(scaled.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(scaled.pixelColor(size - 1, size - 1).alpha(), 0);
    }
}

} // namespace
