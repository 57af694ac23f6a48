/*
 * Fills a modal dialog that compares the last run with a second one, the category's best or a
 * ghost from a file. The constructor works out the figures first, as the split table and the text
 * for the clipboard both come from them. It then has the make functions build the speed chart, the
 * split table and the progress chart; each keeps its widgets in members and returns the one to lay
 * out. The second run may be missing or not valid, and its speed line is then left out. The small
 * helpers at the top choose axis steps, limits and labels for both charts.
 */
#include "windows/lastracewindow.h"

#include "base/numbertext.h"
#include "base/showntext.h"
#include "records/runsfile.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace pelgor {

// The colours of the difference column: Ahead for a negative difference, Behind for a positive
// one, and Gold, which goes before both, for a split faster than the best run's.
const QColor LastRace::Ahead(0x1b, 0x7f, 0x2e);
const QColor LastRace::Behind(0xc0, 0x1c, 0x28);
const QColor LastRace::Gold(0xb0, 0x80, 0x00);

namespace {

// The window fits a 1024 x 768 screen with its frame and the desktop's panel.
constexpr int WindowWidth = 960;
constexpr int WindowHeight = 680;

// Both charts share these: the first colours the last run's line and the finishes, the second the
// line of the best or ghost run and the best so far.
const QColor LastColour(0x1c, 0x71, 0xd8);
const QColor BestColour(0xe6, 0x61, 0x00);

// The progress chart's points: opaque and of the full size for up to
// FewFinishes finishes, then shrinking and fading to the crowded size and
// opacity at MaxFinishes.
constexpr double FinishMarkerSize = 7;
constexpr double CrowdedMarkerSize = 3;
constexpr double CrowdedMarkerOpacity = 0.35;
constexpr int FewFinishes = 50;

// The chart with its axes, every series on them, in a view of its own,
// antialiased, with the given accessible name and description.
QChartView* chartView(QChart* chart, QValueAxis* x, QValueAxis* y, const QString& name,
                      const QString& description, QWidget* parent) {
    // The axes go into the chart before the loop, because a series can only be attached to an axis
    // of the chart it is in itself. For the same reason the caller adds its series before calling
    // this; one added later would have no axes.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignTop);
    // The view takes ownership of the chart, and the parent owns the view.
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(name);
    view->setAccessibleDescription(description);
    return view;
}

// The pen of a chart's lines.
QPen linePen(const QColor& colour) {
    QPen pen(colour);
    pen.setWidthF(2);
    return pen;
}

// A line of speed against metres for one run. The series has no owner until the caller adds it to
// a chart.
QLineSeries* speedSeries(const Run& run, const QString& name, const QColor& colour) {
    auto* series = new QLineSeries;
    series->setName(name);
    series->setPen(linePen(colour));
    for (const SpeedPoint& point : speedCurve(run))
        series->append(point.metre, point.speed);
    return series;
}

// The smallest of 1, 2, 5, 10, 20, 50, ... that divides `span` into at most
// `most` steps.
double niceStep(double span, int most) {
    // Tries 1, 2, 5, then 10, 20, 50 and so on: a span of 12.3 in at most 7 steps gives 12.3 for
    // step 1, which is too many, and 6.15 for step 2, so 2 is returned. The result is never below
    // 1, which suits the axes' whole-number labels. The span must be finite and `most` positive,
    // as a large enough step is the loop's one way out.
    for (double decade = 1;; decade *= 10)
        for (double step : {1.0, 2.0, 5.0})
            if (span / (step * decade) <= most)
                return step * decade;
}

// An axis from `min` to `max`, with whole-number labels at the multiples of
// `step` within it.
QValueAxis* axis(const QString& title, double min, double max, double step) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(min, max);
    axis->setLabelFormat(QStringLiteral("%d"));
    // Dynamic ticks count from the anchor, not from the axis's lower end, so an axis that starts
    // at 0.5 with a step of 1 still has its ticks at 1, 2, 3.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    return axis;
}

// A whole number of `step` at or above `value`.
double roundedUp(double value, double step) {
    // For 12.3 and a step of 2 this is 7 steps, 14. A value of 0 stays 0, so callers set a least
    // axis length themselves.
    return std::ceil(value / step) * step;
}

// A run's heading: "Last run 13.337 s  (2026-12-13 20:41:07)".
QString runText(const char* label, const Run& run) {
    // All four values go in with one arg() call, so a percent sign in a date or time read from a
    // file is not taken for a place marker.
    return QStringLiteral("%1 %2 s  (%3 %4)")
        .arg(QLatin1String(label), timeText(run.result), shownText(run.date),
             shownText(run.timeOfDay));
}

// A label of text that may hold what came from a file: shown as plain text,
// whatever it looks like.
QLabel* plainLabel(QWidget* parent, const QString& text = {}) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

// A best run that is missing or not valid reaches runFigures() as null. makeSpeedChart() makes the
// same test, so the differences and the second speed line are there for the same runs.
LastRace::LastRace(const LastRaceData& data, QWidget* owner)
    : QDialog(owner),
      figures_(runFigures(data.last, data.best && data.best->isValid() ? &*data.best : nullptr)) {
    setWindowTitle(QStringLiteral("Last Race"));
    setModal(true);
    resize(WindowWidth, WindowHeight);

    // The category and the ghost's name, which a file gave: a long name wraps
    // rather than widening the window.
    category_ = plainLabel(this);
    category_->setWordWrap(true);
    // Three cases: a named ghost is told by name, a plain best run adds nothing, and without
    // either the text says so. lastRaceData() sets comparedWith only together with best, so
    // testing it first is enough.
    category_->setText(QStringLiteral("Category: ") + shownText(data.category) +
                       (!data.comparedWith.isEmpty()
                            ? QStringLiteral("      Against the ghost from a file: ") +
                                  shownText(data.comparedWith)
                        : data.best ? QString()
                                    : QStringLiteral(" (no best run in this category yet)")));
    category_->setAccessibleName(QStringLiteral("Category"));

    heading_ = plainLabel(this);
    heading_->setText(
        runText("Last run", data.last) +
        (data.best ? QStringLiteral("      ") +
                         runText(data.comparedWith.isEmpty() ? "Best run" : "Ghost run", *data.best)
                   : QString()));
    QFont headingFont = heading_->font();
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    heading_->setAccessibleName(QStringLiteral("Runs"));

    copy_ = new QPushButton(QStringLiteral("&Copy"), this);
    copy_->setAccessibleDescription(QStringLiteral("Puts the split table on the clipboard"));
    // The text is made at the click. With `this` as the context object, the connection ends with
    // the dialog.
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(tableText()); });
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* lower = new QHBoxLayout;
    lower->addWidget(makeSplits(figures_));
    // The stretch gives the chart the width that the table, which has a fixed size, leaves over.
    lower->addWidget(makeProgressChart(data), 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy_);
    buttons->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(category_);
    layout->addWidget(heading_);
    layout->addWidget(makeSpeedChart(data), 1);
    layout->addLayout(lower, 1);
    layout->addLayout(buttons);
    // Focus starts on Close instead of an earlier widget, so that Enter or Space closes the window
    // at once.
    close_->setFocus();
}

LastRace::~LastRace() = default;

QString LastRace::tableText() const {
    // Made from the figures and not from the table's cells, so the whole table is copied whatever
    // rows are selected.
    return splitTableText(figures_);
}

QWidget* LastRace::makeSpeedChart(const LastRaceData& data) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Speed over the distance"));
    lastSpeed_ = speedSeries(data.last, QStringLiteral("Last run"), LastColour);
    chart->addSeries(lastSpeed_);
    if (data.best && data.best->isValid()) {
        bestSpeed_ = speedSeries(*data.best,
                                 data.comparedWith.isEmpty() ? QStringLiteral("Best run")
                                                             : QStringLiteral("Ghost run"),
                                 BestColour);
        chart->addSeries(bestSpeed_);
    }
    double fastest = 0;
    // bestSpeed_ is null when there is no valid best run, hence the test.
    for (QLineSeries* series : {lastSpeed_, bestSpeed_}) {
        if (!series)
            continue;
        for (const QPointF& point : series->points())
            fastest = std::max(fastest, point.y());
    }
    // The same metres in every window, whatever the runs; the speeds up to the
    // fastest of both runs.
    speedX_ = axis(QStringLiteral("Metres"), 0, RaceMetres, SplitMetres);
    // With a fastest speed of 12.3, if that is above the minimum top, the step is 2 and the top
    // 14. The minimum keeps the axis from collapsing when the curves are slow or have no points.
    const double speedStep = niceStep(std::max(SpeedAxisMinimumTop, fastest), 7);
    const double top = std::max(SpeedAxisMinimumTop, roundedUp(fastest, speedStep));
    speedY_ = axis(QStringLiteral("m/s"), 0, top, speedStep);
    speedView_ = chartView(
        chart, speedX_, speedY_, QStringLiteral("Speed over the distance"),
        QStringLiteral("Metres per second over the 100 metres, last run and best run"), this);
    return speedView_;
}

QWidget* LastRace::makeProgressChart(const LastRaceData& data) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Progress"));
    finishes_ = new QScatterSeries;
    finishes_->setName(QStringLiteral("Finishes"));
    // Many finishes are smaller, lighter points, so that where they crowd
    // they read as a cloud.
    const double crowd = std::clamp((double(data.results.size()) - FewFinishes) /
                                        (double(MaxFinishes) - FewFinishes),
                                    0.0, 1.0);
    // Up to 50 finishes crowd is 0, giving opaque points of size 7; halfway to MaxFinishes it is
    // 0.5, giving size 5 and opacity 0.675; from MaxFinishes on it is 1, giving size 3 and opacity
    // 0.35. The count is made a double before the subtraction, since an unsigned one would wrap
    // round below 50.
    finishes_->setMarkerSize(FinishMarkerSize - crowd * (FinishMarkerSize - CrowdedMarkerSize));
    QColor finishColour = LastColour;
    finishColour.setAlphaF(float(1 - crowd * (1 - CrowdedMarkerOpacity)));
    finishes_->setColor(finishColour);
    // No outline: the pen has a colour of its own, which the fading above does not reach.
    finishes_->setPen(Qt::NoPen);
    bestSoFar_ = new QLineSeries;
    bestSoFar_->setName(QStringLiteral("Best so far"));
    bestSoFar_->setPen(linePen(BestColour));
    // Must hold one value for each result, as the loop reads both with the same index. Races are
    // numbered from 1, the oldest finish first.
    const std::vector<float> best = pelgor::bestSoFar(data.results);
    double slowest = 0;
    for (std::size_t k = 0; k < data.results.size(); ++k) {
        finishes_->append(double(k + 1), data.results[k]);
        bestSoFar_->append(double(k + 1), best[k]);
        slowest = std::max(slowest, double(data.results[k]));
    }
    // The best so far is drawn over the finishes (a series added later is
    // drawn over those before it).
    chart->addSeries(finishes_);
    chart->addSeries(bestSoFar_);
    // Half a race of room either side keeps the first and the last point whole.
    const double races = std::max<double>(1, data.results.size());
    // For 37 finishes the axis runs from 0.5 to 37.5 with a step of 5, as 37 / 5 is 7.4 and 37 / 2
    // would be over 10. With no finishes it runs from 0.5 to 1.5.
    raceX_ = axis(QStringLiteral("Race"), 0.5, races + 0.5, niceStep(races, 10));
    // A slowest time of 13.34 gives a step of 2 and a top of 14. With no finishes, or none over 10
    // seconds, the top is 10.
    const double secondsStep = niceStep(std::max(10.0, slowest), 8);
    secondsY_ = axis(QStringLiteral("Seconds"), 0, std::max(10.0, roundedUp(slowest, secondsStep)),
                     secondsStep);
    progressView_ = chartView(
        chart, raceX_, secondsY_, QStringLiteral("Progress"),
        QStringLiteral("Every recorded finish's time in seconds, with the best so far"), this);
    return progressView_;
}

QWidget* LastRace::makeSplits(const RunFigures& figures) {
    auto* box = new QWidget(this);
    splits_ = new QTableWidget(SplitCount, ColumnCount, box);
    splits_->setAccessibleName(QStringLiteral("Splits"));
    splits_->setAccessibleDescription(
        QStringLiteral("The ten 10 metre splits: split time, total, difference to the best run"));
    splits_->setHorizontalHeaderLabels(splitTableHeader());
    splits_->verticalHeader()->hide();
    splits_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splits_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No scroll bars, because the fixed size set below has room for every row and column.
    splits_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    splits_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    splits_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int row = 0; row < SplitCount; ++row) {
        const Split& split = figures.splits[row];
        // Needs a text for each column, in the order of the columns, as they are taken by column
        // number.
        const QStringList texts = splitRowTexts(split);
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            splits_->setItem(row, column, item);
        }
        QTableWidgetItem* toBest = splits_->item(row, ToBestColumn);
        const int sign = deltaSign(split);
        // Gold is tested first, so such a split is not also marked as ahead. Each colour comes
        // with a description for screen readers, and a sign of 0 leaves the cell plain.
        if (split.betterThanBest) {
            toBest->setForeground(Gold);
            QFont bold = toBest->font();
            bold.setBold(true);
            toBest->setFont(bold);
            toBest->setData(Qt::AccessibleDescriptionRole,
                            QStringLiteral("faster than the best run's split"));
        } else if (sign != 0) {
            toBest->setForeground(sign < 0 ? Ahead : Behind);
            toBest->setData(Qt::AccessibleDescriptionRole,
                            sign < 0 ? QStringLiteral("ahead") : QStringLiteral("behind"));
        }
    }
    // Measured only after the cells are filled and the gold ones made bold, since bold text is
    // wider. Each column then gets 16 pixels more, which the total width counts.
    splits_->resizeColumnsToContents();
    int width = 2 * splits_->frameWidth();
    for (int column = 0; column < ColumnCount; ++column) {
        splits_->setColumnWidth(column, splits_->columnWidth(column) + 16);
        width += splits_->columnWidth(column);
    }
    // The header's size hint is used because the table has not been laid out yet, so its actual
    // height is not settled.
    int height = 2 * splits_->frameWidth() + splits_->horizontalHeader()->sizeHint().height();
    for (int row = 0; row < SplitCount; ++row)
        height += splits_->rowHeight(row);
    splits_->setFixedSize(width, height);

    reaction_ = plainLabel(box, QStringLiteral("Reaction %1 s").arg(timeText(figures.reaction)));
    reaction_->setAccessibleName(QStringLiteral("Reaction"));
    topSpeed_ = plainLabel(box, QStringLiteral("Top speed %1 m/s at %2 m")
                                    .arg(QString::number(figures.topSpeed, 'f', 2))
                                    .arg(figures.topSpeedAt));
    topSpeed_->setAccessibleName(QStringLiteral("Top speed"));

    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splits_);
    layout->addWidget(reaction_);
    layout->addWidget(topSpeed_);
    // Takes up spare height, so that the two labels stay right under the table.
    layout->addStretch(1);
    return box;
}

} // namespace pelgor
