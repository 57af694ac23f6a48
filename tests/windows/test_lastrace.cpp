/*
 * Builds the Last Race window straight from LastRaceData and reads back its labels, split table,
 * charts, axes and buttons through its accessors. Expected values come from the run fixtures, from
 * literals, or from the record code's own functions such as speedCurve and bestSoFar, so a test
 * ties what is displayed to what was computed. Tests of text and state can work on a window that
 * was never shown. Those that depend on layout or pixels call show and processEvents first, and
 * the pixel tests then grab the progress chart as an image.
 */
#include "windows/lastracewindow.h"

#include "records/run_fixtures.h"
#include "records/runsfile.h"
#include "records/sharedrun.h"
#include "shownastext.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>

using namespace pelgor;
using namespace pelgor::fixtures;

namespace {

// The finishes agree with the two runs: 25.25 is the best run's time and the closing 26.375 is the
// last run's. The heading and progress tests count on both.
LastRaceData fixtureData() {
    return {
        lastRun(), QStringLiteral("x1 pad, clockwise"), bestRun(), {30.5f, 25.25f, 28.0f, 26.375f}};
}

// A cell with no item gives "(no item)" rather than an empty string, so a check for "" passes only
// if the cell has an item whose text is empty.
QString cellText(QTableWidget& table, int row, int column) {
    QTableWidgetItem* item = table.item(row, column);
    return item ? item->text() : QStringLiteral("(no item)");
}

// The cell must hold an item. An item without a foreground of its own reports a default brush,
// whose colour is black, so tests for an uncoloured cell look at the brush style instead of
// calling this.
QColor textColour(QTableWidget& table, int row, int column) {
    return table.item(row, column)->foreground().color();
}

// GoogleTest makes a new fixture object for each test, so a click or a close in one test leaves
// the others' windows untouched.
class LastRaceTest : public testing::Test {
  protected:
    LastRace window{fixtureData()};
};

TEST_F(LastRaceTest, TitleAndSize) {
    EXPECT_EQ(window.windowTitle(), "Last Race");
    EXPECT_EQ(window.category().text(), "Category: x1 pad, clockwise");
    EXPECT_TRUE(window.isModal());
    // The window has not been shown, so this is the size its construction gave it. The minimum
    // hint has to fit within that size too, or the layout would ask for more room than the window
    // opens with.
    const QSize size = window.size();
    EXPECT_LE(size.width(), 1000);
    EXPECT_LE(size.height(), 700);
    EXPECT_LE(window.minimumSizeHint().width(), size.width());
    EXPECT_LE(window.minimumSizeHint().height(), size.height());
}

TEST_F(LastRaceTest, TenSplitsAgainstTheBestRun) {
    QTableWidget& table = window.splits();
    // Both counts are asserted, not just expected, because the loops below use them to index the
    // fixture table and to dereference header items.
    ASSERT_EQ(table.rowCount(), SplitCount);
    ASSERT_EQ(table.columnCount(), 4);
    const char* header[] = {"Metres", "Split", "Total", "To best"};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(table.horizontalHeaderItem(column)->text(), header[column]);
    for (int row = 0; row < SplitCount; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(cellText(table, row, column), LastAgainstBest[row][column])
                << row << ',' << column;
}

// Ahead in green, behind in red, a split faster than the best run's own in
// gold, whether ahead or behind; screen readers hear it too.
TEST_F(LastRaceTest, DifferencesColouredAsTheyStand) {
    struct Case {
        int row;
        QColor colour;
        const char* spoken;
    };
    // Rows 5 and 7 to 9 are not looked at here; their text is still covered by the comparison with
    // LastAgainstBest.
    const Case cases[] = {
        {0, LastRace::Behind, "behind"},
        {1, LastRace::Gold, "faster than the best run's split"},
        {2, LastRace::Ahead, "ahead"},
        {3, LastRace::Behind, "behind"},
        {4, LastRace::Gold, "faster than the best run's split"},
        {6, LastRace::Ahead, "ahead"},
    };
    QTableWidget& table = window.splits();
    for (const Case& c : cases) {
        EXPECT_EQ(textColour(table, c.row, LastRace::ToBestColumn), c.colour) << c.row;
        EXPECT_EQ(table.item(c.row, LastRace::ToBestColumn)->data(Qt::AccessibleDescriptionRole),
                  c.spoken)
            << c.row;
    }
    // The row checks above compare against these constants, so they would tell nothing apart if
    // two of the colours were equal.
    EXPECT_NE(LastRace::Ahead, LastRace::Behind);
    EXPECT_NE(LastRace::Gold, LastRace::Ahead);
    EXPECT_NE(LastRace::Gold, LastRace::Behind);
}

TEST_F(LastRaceTest, ReactionAndTopSpeed) {
    EXPECT_EQ(window.reaction().text(), "Reaction 0.500 s");
    // Goes with the speed curve test, where the point at index 14 is also 8 m/s: a metre covered
    // in 1 / 8 = 0.125 s.
    EXPECT_EQ(window.topSpeed().text(), "Top speed 8.00 m/s at 15 m");
}

TEST_F(LastRaceTest, AccessibleNames) {
    EXPECT_EQ(window.splits().accessibleName(), "Splits");
    EXPECT_EQ(window.reaction().accessibleName(), "Reaction");
    EXPECT_EQ(window.topSpeed().accessibleName(), "Top speed");
    EXPECT_EQ(window.speedView().accessibleName(), "Speed over the distance");
    EXPECT_EQ(window.progressView().accessibleName(), "Progress");
}

TEST_F(LastRaceTest, CopyPutsTheSplitTableOnTheClipboard) {
    // Known text goes in first, so a Copy button that did nothing would leave "before" there and
    // fail, whatever an earlier test had copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_EQ(window.copyButton().text(), "&Copy");
    window.copyButton().click();
    const QString copied = QGuiApplication::clipboard()->text();
    // Kept in a named variable because runFigures is handed its address.
    const pelgor::Run best = bestRun();
    EXPECT_EQ(copied, splitTableText(runFigures(lastRun(), &best)));
    // Empty parts are skipped so that a line break at the end of the text does not count as
    // another line.
    const QStringList lines = copied.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + SplitCount);
    EXPECT_EQ(lines[0], "Metres\tSplit\tTotal\tTo best");
    for (int row = 0; row < SplitCount; ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells << cellText(window.splits(), row, column);
        EXPECT_EQ(lines[row + 1], cells.join(u'\t')) << row;
    }
}

TEST_F(LastRaceTest, CloseEndsTheWindow) {
    window.show();
    EXPECT_EQ(window.closeButton().text(), "Close");
    window.closeButton().click();
    EXPECT_FALSE(window.isVisible());
    // A dialog's result starts as Rejected, so Accepted shows that the button finished the dialog
    // rather than merely hiding it.
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(LastRaceTest, SpeedCurvesOfBothRuns) {
    QLineSeries& last = window.lastSpeed();
    // Has to stop the test here: the pointer is null when there is no best run, and the next line
    // dereferences it.
    ASSERT_NE(window.bestSpeed(), nullptr);
    QLineSeries& best = *window.bestSpeed();
    EXPECT_EQ(last.name(), "Last run");
    EXPECT_EQ(best.name(), "Best run");
    // Holds the series by reference, since a QObject cannot be copied, next to the run each one
    // should draw.
    const struct {
        QLineSeries& series;
        pelgor::Run run;
    } curves[] = {{last, lastRun()}, {best, bestRun()}};
    for (const auto& curve : curves) {
        const std::vector<SpeedPoint> expected = speedCurve(curve.run);
        ASSERT_EQ(curve.series.count(), RaceMetres);
        for (int k = 0; k < RaceMetres; ++k) {
            // The metre must match exactly, while the speed, a quotient kept as a double in the
            // series, is compared as a float within a few units in the last place.
            EXPECT_EQ(curve.series.at(k).x(), expected[k].metre);
            EXPECT_FLOAT_EQ(curve.series.at(k).y(), expected[k].speed);
        }
    }
    EXPECT_FLOAT_EQ(last.at(14).y(), 8.0f);
}

TEST_F(LastRaceTest, ProgressWithTheBestSoFar) {
    const QList<QPointF> finishes = {{1, 30.5}, {2, 25.25}, {3, 28.0}, {4, 26.375}};
    // The running minimum of the finishes: 30.5, then 25.25, which 28.0 and 26.375 do not beat.
    // Races count from 1 on the x axis.
    const QList<QPointF> best = {{1, 30.5}, {2, 25.25}, {3, 25.25}, {4, 25.25}};
    EXPECT_EQ(window.finishes().points(), finishes);
    EXPECT_EQ(window.bestSoFar().points(), best);
    EXPECT_EQ(window.bestSoFar().name(), "Best so far");
    // Strictly below 1 and above 4, so the first and last points do not sit on the edge of the
    // plot.
    EXPECT_LT(window.raceAxis().min(), 1);
    EXPECT_GT(window.raceAxis().max(), 4);
    EXPECT_EQ(window.secondsAxis().min(), 0);
    EXPECT_GE(window.secondsAxis().max(), 30.5);
}

// The distance axis is the race's 100 m whatever the runs, so that windows
// compare; the speed axis holds both curves.
TEST(LastRaceAxes, FixedDistanceAndRoomForBothCurves) {
    struct Case {
        const char* name;
        LastRaceData data;
    };
    const float fast = 0.03125f; // 32 m/s
    // The cases pull the axis different ways. With the much faster best run, a top taken from the
    // last run's curve alone would cut off the 32 m/s one. The slow last run, at 2 s a metre,
    // makes only 0.5 m/s, so there the best run's curve needs the room.
    const Case cases[] = {
        {"fixture", fixtureData()},
        {"no best run", {lastRun(), {}, std::nullopt, {26.375f}}},
        {"best run much faster",
         {bestRun(),
          {},
          runOf(0.25f, {fast, fast, fast, fast, fast, fast, fast, fast, fast, fast}),
          {25.25f, 3.34375f}}},
        {"slow last run",
         {runOf(2.0f, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), {}, bestRun(), {25.25f, 200.0f}}},
    };
    for (const Case& c : cases) {
        LastRace window(c.data);
        EXPECT_EQ(window.speedDistanceAxis().min(), 0) << c.name;
        EXPECT_EQ(window.speedDistanceAxis().max(), 100) << c.name;
        EXPECT_EQ(window.speedAxis().min(), 0) << c.name;
        QList<QPointF> points = window.lastSpeed().points();
        // Null in the "no best run" case, where only the last run's points are checked.
        if (window.bestSpeed())
            points += window.bestSpeed()->points();
        for (const QPointF& point : points)
            EXPECT_LE(point.y(), window.speedAxis().max()) << c.name << " at " << point.x();
        // Slow runs must not shrink the axis below this top, so it acts as a floor under the
        // height the curves need.
        EXPECT_GE(window.speedAxis().max(), LastRace::SpeedAxisMinimumTop) << c.name;
    }
}

// Without a best run there is nothing to stand against: the difference column
// is empty and nothing is coloured.
TEST(LastRaceWithoutBest, NoDifferencesNoColours) {
    // The single finish is the last run's own, which is why one point is expected on the progress
    // chart below.
    LastRace window({lastRun(), QStringLiteral("x2 pad, anticlockwise"), std::nullopt, {26.375f}});
    // The window says the category has no best run rather than comparing with another.
    EXPECT_EQ(window.category().text(),
              "Category: x2 pad, anticlockwise (no best run in this category yet)");
    QTableWidget& table = window.splits();
    ASSERT_EQ(table.rowCount(), SplitCount);
    const QColor plain = table.palette().color(QPalette::Text);
    for (int row = 0; row < SplitCount; ++row) {
        // The item must be there and be empty; a missing one would read "(no item)".
        EXPECT_EQ(cellText(table, row, LastRace::ToBestColumn), "") << row;
        for (int column = 0; column < 4; ++column) {
            const QBrush brush = table.item(row, column)->foreground();
            // Uncoloured can mean either no brush at all or the palette's ordinary text colour,
            // and both are accepted.
            EXPECT_TRUE(brush.style() == Qt::NoBrush || brush.color() == plain)
                << row << ',' << column;
        }
    }
    EXPECT_EQ(window.bestSpeed(), nullptr);
    EXPECT_EQ(window.lastSpeed().count(), RaceMetres);
    EXPECT_EQ(window.finishes().count(), 1);
    EXPECT_EQ(window.reaction().text(), "Reaction 0.500 s");
}

// A new record: the last run is the best one, every split even and none coloured.
TEST(LastRaceNewRecord, EvenSplitsUncoloured) {
    // The same run stands on both sides, so no split is faster than the best run's own and gold
    // must not appear. The difference reads "0.000", without a sign.
    LastRace window({bestRun(), {}, bestRun(), {30.5f, 25.25f}});
    QTableWidget& table = window.splits();
    for (int row = 0; row < SplitCount; ++row) {
        EXPECT_EQ(cellText(table, row, LastRace::ToBestColumn), "0.000") << row;
        EXPECT_EQ(table.item(row, LastRace::ToBestColumn)->foreground().style(), Qt::NoBrush)
            << row;
    }
}

// Names a file may give the ghost's run, as the window is to show them: every
// character as typed but the bidirectional controls, and the window within
// the 1024 x 768 screen it is made for.
TEST(LastRaceFromAFile, TheNameIsShownAsText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath("picture.png");
    // A real picture on disk, so that a label treating the img case as markup would have something
    // to load and draw. The folder is deleted when the test ends.
    QImage red(200, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    // Tags and entities come through letter for letter, and only U+202E, U+2066 and U+2067 are
    // dropped: the Hebrew letters after U+2066 stay. The last two names have the greatest length,
    // in wide letters, to strain the layout.
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {"<b>x</b>", "<b>x</b>"},
        {"<img src=" + picture + ">", "<img src=" + picture + ">"},
        {"<img src=x width=3000 height=900>", "<img src=x width=3000 height=900>"},
        {"<a href=\"file:///etc/passwd\">link</a>", "<a href=\"file:///etc/passwd\">link</a>"},
        {"<font size=100>Lumo</font>", "<font size=100>Lumo</font>"},
        {"<h1>Lumo</h1>", "<h1>Lumo</h1>"},
        {"&lt;b&gt; &amp; &#x202e;", "&lt;b&gt; &amp; &#x202e;"},
        {QStringLiteral("\u202eLumo"), "Lumo"},
        {QStringLiteral("\u2067Lumo"), "Lumo"},
        {QStringLiteral("\u2066\u05e9\u05dc\u05d5\u05dd Lumo"),
         QStringLiteral("\u05e9\u05dc\u05d5\u05dd Lumo")},
        {QString(MaxSharedRunName, u'W'), QString(MaxSharedRunName, u'W')},
        {QString(MaxSharedRunName, QChar(0xff37)), QString(MaxSharedRunName, QChar(0xff37))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        LastRaceData data = fixtureData();
        data.comparedWith = u'"' + c.name + QStringLiteral("\", x1 pad, clockwise");
        LastRace window(data);
        window.show();
        // Lets the pending layout and paint events run, so the text and sizes checked below are
        // those of the window as displayed.
        QApplication::processEvents();
        fixtures::expectShownAsText(window.category(),
                                    "Category: x1 pad, clockwise      Against the ghost from a "
                                    "file: \"" +
                                        c.shown + "\", x1 pad, clockwise");
        const QSize screen(1024, 768);
        EXPECT_LE(window.width(), screen.width());
        EXPECT_LE(window.height(), screen.height());
        // A long name that could not wrap would push up the minimum width, which the current width
        // alone might not reveal.
        EXPECT_LE(window.minimumSizeHint().width(), screen.width());
        EXPECT_LE(window.minimumSizeHint().height(), screen.height());
    }
}

// The longest name at a desktop's larger font: the label wraps it and the
// window keeps within the screen.
TEST(LastRaceFromAFile, TheLongestNameFitsAtALargerFont) {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(14);
    QApplication::setFont(large);
    const QString name(MaxSharedRunName, u'W');
    {
        // The inner block destroys the window before the application font is put back.
        LastRaceData data = fixtureData();
        data.comparedWith = u'"' + name + QStringLiteral("\", x1 pad, clockwise");
        LastRace window(data);
        window.show();
        QApplication::processEvents();
        fixtures::expectShownAsText(window.category(),
                                    "Category: x1 pad, clockwise      Against the ghost from a "
                                    "file: \"" +
                                        name + "\", x1 pad, clockwise");
        EXPECT_LE(window.width(), 1024);
        EXPECT_LE(window.height(), 768);
        EXPECT_LE(window.minimumSizeHint().width(), 1024);
    }
    // The font belongs to the whole application, so later tests would inherit the larger one
    // without this. The checks above are EXPECTs, which carry on after a failure; an ASSERT among
    // them would return early and skip this line.
    QApplication::setFont(before);
}

// The runs' dates and times are drawn as text too, whatever the data holds.
TEST(LastRaceRuns, DatesAreShownAsText) {
    LastRaceData data = fixtureData();
    // One run gets markup in its date and the other a bidirectional control in its time, so a
    // single heading covers both: the tags must stay visible and U+202E must vanish.
    data.last.date = QStringLiteral("<h1>2026-12-13</h1>");
    data.best->timeOfDay = QStringLiteral("\u202e20:30:00");
    LastRace window(data);
    window.show();
    QApplication::processEvents();
    fixtures::expectShownAsText(window.heading(),
                                "Last run 26.375 s  (<h1>2026-12-13</h1> 20:30:00)      Best run "
                                "25.250 s  (2026-12-13 20:30:00)");
}

// The heading and the speed chart name the run the last one is set against:
// the category's best run, or the ghost's run from a file; none without either.
TEST(LastRaceRuns, TheRunSetAgainstIsNamed) {
    const QString last = QStringLiteral("Last run 26.375 s  (2026-12-13 20:30:00)");
    // The run compared with is the fixture's best run in both of the first two rows, so its time
    // stays 25.250 s. Only a non-empty comparedWith turns "Best run" into "Ghost run", in the
    // heading and the series name alike.
    const struct {
        const char* name;
        QString comparedWith;
        bool best;
        QString heading;
        QString bestSeries; // empty: no second curve
    } rows[] = {
        {"the category's best run",
         {},
         true,
         last + QStringLiteral("      Best run 25.250 s  (2026-12-13 20:30:00)"),
         QStringLiteral("Best run")},
        {"a run from a file", QStringLiteral("\"Lumo\", x2 pad, anticlockwise"), true,
         last + QStringLiteral("      Ghost run 25.250 s  (2026-12-13 20:30:00)"),
         QStringLiteral("Ghost run")},
        {"no best run yet", {}, false, last, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LastRaceData data = fixtureData();
        data.comparedWith = row.comparedWith;
        if (!row.best)
            data.best.reset();
        LastRace window(data);
        EXPECT_EQ(window.heading().text(), row.heading);
        if (row.bestSeries.isEmpty()) {
            EXPECT_EQ(window.bestSpeed(), nullptr);
        } else {
            ASSERT_NE(window.bestSpeed(), nullptr);
            EXPECT_EQ(window.bestSpeed()->name(), row.bestSeries);
        }
        EXPECT_EQ(window.lastSpeed().name(), "Last run");
    }
}

// Where a run's row and the best run's read the same at three decimals, the
// row is neither gold nor coloured; where they read apart, it is.
TEST(LastRaceStanding, ColouredAsTheTimesRead) {
    for (const fixtures::RoundingPair& pair : fixtures::RoundingPairs) {
        SCOPED_TRACE(pair.name);
        // The two runs share their first argument and differ only in the second, so the second
        // split, row 1, is the one to look at.
        LastRace window({runWithSecondSplit(1.0f, pair.lastAt20),
                         {},
                         runWithSecondSplit(1.0f, pair.bestAt20),
                         {25.25f}});
        QTableWidgetItem& toBest = *window.splits().item(1, LastRace::ToBestColumn);
        EXPECT_EQ(toBest.text(), pair.toBest);
        const QBrush brush = toBest.foreground();
        // Gold is tested first and so wins over the sign: a gold pair with a negative sign expects
        // Gold, not Ahead. A sign of zero gives an invalid QColor, which stands for "no colour"
        // below.
        const QColor expected = pair.gold       ? LastRace::Gold
                                : pair.sign < 0 ? LastRace::Ahead
                                : pair.sign > 0 ? LastRace::Behind
                                                : QColor();
        if (expected.isValid())
            EXPECT_EQ(brush.color(), expected);
        else
            EXPECT_EQ(brush.style(), Qt::NoBrush) << brush.color().name().toStdString();
    }
}

// The progress of a full record, MaxFinishes finishes, each close above the
// best so far: the best-so-far line reads over the points, which are small
// and light enough that the grid shows through where they crowd.
class LastRaceProgress : public testing::Test {
  protected:
    static LastRaceData fullRecord() {
        LastRaceData data = fixtureData();
        data.results.clear();
        float best = 40;
        for (int k = 0; k < MaxFinishes; ++k) {
            // The best drops by half a second at k = 0, 50, 100 and so on. From 40 it goes to 39.5
            // at k = 0, the next finishes climb from 39.51 to 39.59, k = 10 is back at 39.5, and k
            // = 50 brings 39.0.
            if (k % 50 == 0)
                best -= 0.5f;
            // Within a tenth of a second above the best, and now and then the best.
            data.results.push_back(k % 50 == 0 ? best : best + 0.01f * float(k % 10));
        }
        return data;
    }

    // The progress chart as the window draws it.
    QImage drawn() {
        // Call this before at(): showing the window and running its events gives the chart the
        // layout that at() maps through.
        window.show();
        QApplication::processEvents();
        return window.progressView().grab().toImage();
    }

    // Where `value` of `series` is drawn in the image.
    QPoint at(QPointF value, QAbstractSeries& series) {
        QChartView& view = window.progressView();
        QChart& chart = *view.chart();
        // Goes from axis values to the chart, from the chart to the scene, and from the scene to
        // the view's pixels. The series is passed because its own axes set the scale.
        return view.mapFromScene(chart.mapToScene(chart.mapToPosition(value, &series)));
    }

    // Must stay declared before the window: members are initialised in that order, and the window
    // is built from this. The test also works out its expected line from it.
    const LastRaceData data = fullRecord();
    LastRace window{data};
};

// How near `colour` is to `wanted`, as the largest difference of a channel.
int distance(QColor colour, QColor wanted) {
    // Channels 20, 0 and 60 apart give 60, which the "< 60" test below no longer accepts. Alpha is
    // not compared.
    return std::max({std::abs(colour.red() - wanted.red()),
                     std::abs(colour.green() - wanted.green()),
                     std::abs(colour.blue() - wanted.blue())});
}

TEST_F(LastRaceProgress, TheBestSoFarReadsOverAThousandFinishes) {
    const QImage image = drawn();
    const QColor line = window.bestSoFar().pen().color();
    const std::vector<float> best = bestSoFar(data.results);
    int onTheLine = 0, looked = 0;
    // At k = 5, 15, 25 and so on the finish lies 0.05 s above the best, so its point crowds the
    // line without being on it. The line's x is k + 1 because races count from 1.
    for (int k = 5; k < MaxFinishes; k += 10) {
        const QPoint point = at(QPointF(k + 1, best[k]), window.bestSoFar());
        // Stops the test before a pixel outside the image could be read.
        ASSERT_TRUE(image.rect().contains(point));
        ++looked;
        if (distance(image.pixelColor(point), line) < 60)
            ++onTheLine;
    }
    // Multiplying before dividing keeps the integer arithmetic right: 100 places looked at need 90
    // hits, whereas 9 / 10 on its own would be 0.
    EXPECT_GE(onTheLine, looked * 9 / 10)
        << onTheLine << " of " << looked << " points of the line show its colour";
}

// A thousand finishes spread over twenty seconds, as a player's record may
// hold them: the points are light and small enough that most of the plot
// shows through them, and they are still seen.
TEST(LastRaceProgressSpread, ThePlotShowsThroughAThousandPoints) {
    LastRaceData data = fixtureData();
    data.results.clear();
    unsigned seed = 1;
    for (int k = 0; k < MaxFinishes; ++k) {
        // A fixed seed gives the same finishes on each run, and unsigned overflow simply wraps.
        // The shift drops the low bits, which repeat with short periods in such a generator. The
        // first step gives 1103527590, then 16838 after the shift, 838 after the remainder, and a
        // finish of 23.38 s; the range is 15.00 to 34.99 s.
        seed = seed * 1103515245u + 12345u;
        data.results.push_back(15.0f + float((seed >> 16) % 2000) / 100.0f);
    }
    LastRace window(data);
    window.show();
    QApplication::processEvents();
    QChartView& view = window.progressView();
    const QImage image = view.grab().toImage();
    QChart& chart = *view.chart();
    // The plot area is in chart coordinates, so it takes the same road through the scene to the
    // view's pixels.
    const QRect plot = view.mapFromScene(chart.mapToScene(chart.plotArea())).boundingRect();
    // Sampled just above the bottom edge, low in the plot, where no finish should be drawn: the
    // shortest is 15 s.
    const QColor background = image.pixelColor(plot.center().x(), plot.bottom() - 2);
    int inked = 0, all = 0;
    // QRect's bottom and right are the last pixels inside it, hence "<=". The inner loop's header
    // counts each pixel, inked or not.
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x, ++all)
            if (distance(image.pixelColor(x, y), background) > 40)
                ++inked;
    SCOPED_TRACE(
        QStringLiteral("%1 of the plot's %2 pixels inked").arg(inked).arg(all).toStdString());
    // In a plot of 100000 pixels, between 2000 and 20000 must be inked. The lower bound catches
    // points too faint or too small to see. The count takes in whatever else is drawn in the plot,
    // not the points alone.
    EXPECT_LT(inked, all / 5);
    EXPECT_GT(inked, all / 50);
}

} // namespace
