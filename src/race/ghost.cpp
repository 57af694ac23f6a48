/*
 * Counts how many of a run's ascending metre times lie at or before a moment.
 */
#include "race/ghost.h"

#include <algorithm>

namespace pelgor {

int metresAt(const std::vector<float>& metreTimes, float elapsed) {
    return static_cast<int>(std::upper_bound(metreTimes.begin(), metreTimes.end(), elapsed) -
                            metreTimes.begin());
}

} // namespace pelgor
