#pragma once

#include "windows/lastrace.h"

#include <QDialog>

#include <array>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QTableWidget;
class QValueAxis;

namespace pelgor {

// The Last Race window (in the module libpelgor_lastrace.so, on Qt Charts): the
// last run's category; its speed over the distance against the category's best
// run's, its ten splits against that best run with the reaction and the top
// speed, and every recorded finish of the category with the best so far. Copy puts the split table
// on the clipboard.
class LastRace final : public QDialog {
    Q_OBJECT
  public:
    explicit LastRace(const LastRaceData& data, QWidget* owner = nullptr);
    ~LastRace() override;

    // The table's columns.
    enum Column { MetresColumn, SplitColumn, TotalColumn, ToBestColumn, ColumnCount };

    // The text colours of a split's difference to the best run: ahead, behind,
    // and faster than the best run's own split (whatever the difference).
    static const QColor Ahead;
    static const QColor Behind;
    static const QColor Gold;

    // The speed axis' top: at least this, else the fastest point of the curves
    // rounded up to the axis' next tick.
    static constexpr double SpeedAxisMinimumTop = 10;

    // Controls, for the tests.
    QTableWidget& splits() { return *splits_; }
    QLabel& category() { return *category_; }
    QLabel& heading() { return *heading_; }
    QLabel& reaction() { return *reaction_; }
    QLabel& topSpeed() { return *topSpeed_; }
    QChartView& speedView() { return *speedView_; }
    QChartView& progressView() { return *progressView_; }
    QLineSeries& lastSpeed() { return *lastSpeed_; }
    QLineSeries* bestSpeed() { return bestSpeed_; } // null without a best run
    QScatterSeries& finishes() { return *finishes_; }
    QLineSeries& bestSoFar() { return *bestSoFar_; }
    QValueAxis& speedDistanceAxis() { return *speedX_; }
    QValueAxis& speedAxis() { return *speedY_; }
    QValueAxis& raceAxis() { return *raceX_; }
    QValueAxis& secondsAxis() { return *secondsY_; }
    QPushButton& copyButton() { return *copy_; }
    QPushButton& closeButton() { return *close_; }

    // The split table's text, as Copy puts it on the clipboard.
    QString tableText() const;

  private:
    QWidget* makeSpeedChart(const LastRaceData& data);
    QWidget* makeProgressChart(const LastRaceData& data);
    QWidget* makeSplits(const RunFigures& figures);

    RunFigures figures_;
    QLabel* category_ = nullptr;
    QLabel* heading_ = nullptr;
    QTableWidget* splits_ = nullptr;
    QLabel* reaction_ = nullptr;
    QLabel* topSpeed_ = nullptr;
    QChartView* speedView_ = nullptr;
    QChartView* progressView_ = nullptr;
    QLineSeries* lastSpeed_ = nullptr;
    QLineSeries* bestSpeed_ = nullptr;
    QScatterSeries* finishes_ = nullptr;
    QLineSeries* bestSoFar_ = nullptr;
    QValueAxis* speedX_ = nullptr;
    QValueAxis* speedY_ = nullptr;
    QValueAxis* raceX_ = nullptr;
    QValueAxis* secondsY_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace pelgor
