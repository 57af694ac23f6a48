#include "records/run.h"

#include "base/numbertext.h"

#include <algorithm>
#include <cmath>

namespace pelgor {

bool Run::isValid() const {
    if (metreTimes.size() != RaceMetres)
        return false;
    float before = 0;
    for (float t : metreTimes) {
        if (!std::isfinite(t) || t < before)
            return false;
        before = t;
    }
    return true;
}

QString categoryText(const Category& category) {
    return QStringLiteral("x") + generalForm(double(category.padSize), SingleDigits) +
           QStringLiteral(" pad, ") +
           (category.direction == Direction::Clockwise ? QStringLiteral("clockwise")
                                                       : QStringLiteral("anticlockwise"));
}

namespace {

// The time since GO on reaching `metre` (0 at GO).
float timeAt(const Run& run, int metre) {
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
