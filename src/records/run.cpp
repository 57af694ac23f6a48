#include "records/run.h"

#include "base/nameshape.h"
#include "base/numbertext.h"
#include "base/raceclock.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace pelgor {

namespace {

// The race clock's tick, in seconds.
constexpr double Tick = RaceTickMs / 1000.0;
// How late a tick may come when the game does not get the processor in time.
constexpr double TickLateness = 1.0;
// The longest time between two ticks, or between the last tick and a metre
// counted before the next one.
constexpr double MaxTickGap = Tick + TickLateness;
// The clock counts whole nanoseconds in 64 bits. A time since GO is the
// difference of two readings in seconds, each rounded: one that is not 0 is
// still more than half a nanosecond.
constexpr double ClockStep = 1e-9;
constexpr double ClockRange = double(std::numeric_limits<qint64>::max()) * ClockStep;

RaceProblem categoryRule(const QString& text) {
    return {RacePart::Category, text};
}

RaceProblem runRule(const QString& text) {
    return {RacePart::Run, text};
}

QString metre(int number) {
    return QString::number(number);
}

// The shortest text that reads back as `value`, in plain digits where they are
// as short as a power of ten ("0.0001", "1e+30").
QString shortest(float value) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

// The rules of a race, in the order they are checked: its category, when it was
// run, its result, and with `metreTimes` (a finish keeps none) its metre times
// and how the result stands to them.
std::optional<RaceProblem> problemOf(const Category& category, const QString& date,
                                     const QString& timeOfDay, float result,
                                     const std::vector<float>* metreTimes) {
    bool offered = false;
    for (int size = 1; size <= PadSizes; ++size)
        offered = offered || category.padSize == float(size);
    if (!offered)
        return categoryRule(
            QStringLiteral("the pad size x%1 is not one the game offers (x1 to x%2)")
                .arg(shortest(category.padSize), QString::number(PadSizes)));
    if (category.direction != Direction::Clockwise &&
        category.direction != Direction::Anticlockwise)
        return categoryRule(QStringLiteral("the direction is neither clockwise nor anticlockwise"));
    if (category.input != RaceInput::Pointer && category.input != RaceInput::Touch)
        return categoryRule(QStringLiteral("the race is run neither with a pointer nor by touch"));

    if (!hasShape(date, u"####-##-##") || !QDate::fromString(date, u"yyyy-MM-dd").isValid())
        return runRule(QStringLiteral("the date is not a day of the calendar written YYYY-MM-DD"));
    if (!hasShape(timeOfDay, u"##:##:##") || !QTime::fromString(timeOfDay, u"hh:mm:ss").isValid())
        return runRule(QStringLiteral("the time of day is not one from 00:00:00 to 23:59:59"));

    if (!std::isfinite(result))
        return runRule(QStringLiteral("the result is not a number of seconds"));
    if (result < float(Tick))
        return runRule(QStringLiteral("the result comes before the race clock's first tick, "
                                      "%1 ms after GO")
                           .arg(RaceTickMs));
    const bool pastLimit = result > RaceTimeLimit;
    if (pastLimit && result > float(RaceTimeLimit + MaxTickGap))
        return runRule(QStringLiteral("the result is later than the race clock's first tick past "
                                      "the %1 s time limit")
                           .arg(RaceTimeLimit));
    if (!metreTimes)
        return std::nullopt;

    if (metreTimes->size() != RaceMetres)
        return runRule(QStringLiteral("the run has %1 metre times, not %2")
                           .arg(QString::number(metreTimes->size()), QString::number(RaceMetres)));
    float before = 0;
    for (int number = 1; number <= RaceMetres; ++number) {
        const float t = (*metreTimes)[number - 1];
        if (!std::isfinite(t))
            return runRule(QStringLiteral("the time of metre %1 is not a number of seconds")
                               .arg(metre(number)));
        if (std::signbit(t))
            return runRule(QStringLiteral("metre %1 is counted before GO").arg(metre(number)));
        if (t > 0 && t < float(ClockStep / 2))
            return runRule(QStringLiteral("metre %1 is counted sooner after GO than the race "
                                          "clock can tell")
                               .arg(metre(number)));
        if (t > float(ClockRange))
            return runRule(QStringLiteral("metre %1 is counted later than the race clock can count")
                               .arg(metre(number)));
        if (t < before)
            return runRule(QStringLiteral("metre %1 is counted before metre %2")
                               .arg(metre(number), metre(number - 1)));
        before = t;
    }
    const float finish = metreTimes->back();
    if (result > finish)
        return runRule(QStringLiteral("the result comes after the 100th metre"));
    if (!pastLimit && finish > float(double(result) + MaxTickGap))
        return runRule(QStringLiteral("the 100th metre comes more than %1 s after the result, "
                                      "the race clock's last tick before it")
                           .arg(QString::number(MaxTickGap)));
    return std::nullopt;
}

} // namespace

std::optional<RaceProblem> raceProblem(const Category& category, const Run& run) {
    return problemOf(category, run.date, run.timeOfDay, run.result, &run.metreTimes);
}

std::optional<RaceProblem> raceProblem(const Finish& finish) {
    return problemOf(finish.category(), finish.date, finish.timeOfDay, finish.result, nullptr);
}

// The default category is one the game has: only the run's own rules can fail.
bool Run::isValid() const {
    return !raceProblem(Category{}, *this);
}

QString categoryText(const Category& category) {
    return QStringLiteral("x") + generalForm(double(category.padSize), SingleDigits) +
           QStringLiteral(" pad, ") +
           (category.direction == Direction::Clockwise ? QStringLiteral("clockwise")
                                                       : QStringLiteral("anticlockwise")) +
           (category.input == RaceInput::Touch ? QStringLiteral(", by touch") : QString());
}

namespace {

// The time since GO on reaching `metre` (0 at GO).
float timeAt(const Run& run, int metre) {
    // metreTimes[0] belongs to metre 1, hence the shift by one; GO has no entry of its own.
    return metre == 0 ? 0.0f : run.metreTimes[metre - 1];
}

// A time as the window shows it, at three decimals.
double shown(float seconds) {
    return timeText(seconds).toDouble();
}

} // namespace

RunFigures runFigures(const Run& run, const Run* best) {
    RunFigures figures;
    for (int k = 0; k < SplitCount; ++k) {
        const int from = k * SplitMetres;
        const int to = from + SplitMetres;
        Split& split = figures.splits[k];
        split.toMetre = to;
        split.total = timeAt(run, to);
        split.time = split.total - timeAt(run, from);
        // Set against the best run as both read at three decimals, so that two
        // times that read the same are even.
        if (best) {
            split.delta = float(shown(split.total) - shown(timeAt(*best, to)));
            split.betterThanBest =
                shown(split.time) < shown(timeAt(*best, to) - timeAt(*best, from));
        }
    }
    figures.reaction = timeAt(run, 1);
    for (const SpeedPoint& point : speedCurve(run)) {
        if (point.speed > figures.topSpeed) {
            figures.topSpeed = point.speed;
            figures.topSpeedAt = point.metre;
        }
    }
    return figures;
}

std::vector<SpeedPoint> speedCurve(const Run& run) {
    std::vector<SpeedPoint> curve;
    curve.reserve(RaceMetres);
    for (int metre = 1; metre <= RaceMetres; ++metre) {
        // Metre 3 is measured from GO over 3 metres, metre 8 from metre 3 over 5. With 0.4 s at
        // metre 3 and 1.4 s at metre 8, the speed at metre 8 is 5 m/s.
        const int from = std::max(0, metre - SpeedWindow);
        const float seconds = timeAt(run, metre) - timeAt(run, from);
        // Two metres counted within one event have no time between them: the
        // speed is taken over the window, so only a whole window at once is 0 s.
        const float speed = seconds > 0 ? float(metre - from) / seconds : 0.0f;
        curve.push_back({metre, speed});
    }
    return curve;
}

std::vector<float> bestSoFar(const std::vector<float>& results) {
    std::vector<float> best;
    best.reserve(results.size());
    for (float result : results)
        best.push_back(best.empty() ? result : std::min(best.back(), result));
    return best;
}

int deltaSign(const Split& split) {
    // Judged by the text and not the number, so a split that reads "0.000" never gets a sign. The
    // absolute value keeps a minus out of the comparison.
    if (!split.delta || timeText(std::fabs(*split.delta)) == QLatin1String("0.000"))
        return 0;
    return *split.delta < 0 ? -1 : 1;
}

QStringList splitTableHeader() {
    return {QStringLiteral("Metres"), QStringLiteral("Split"), QStringLiteral("Total"),
            QStringLiteral("To best")};
}

QStringList splitRowTexts(const Split& split) {
    QString delta;
    if (split.delta) {
        const int sign = deltaSign(split);
        delta = (sign < 0   ? QStringLiteral("-")
                 : sign > 0 ? QStringLiteral("+")
                            : QString()) +
                timeText(std::fabs(*split.delta));
    }
    return {QString::number(split.toMetre - SplitMetres) + u'-' + QString::number(split.toMetre),
            timeText(split.time), timeText(split.total), delta};
}

QString splitTableText(const RunFigures& figures) {
    QString text = splitTableHeader().join(u'\t') + u'\n';
    for (const Split& split : figures.splits)
        text += splitRowTexts(split).join(u'\t') + u'\n';
    return text;
}

} // namespace pelgor
