#pragma once

#include <vector>

namespace pelgor {

// The metres a run had counted `elapsed` seconds after GO (0 to the number of
// its metre times), from the time each metre was counted: where a ghost of
// that run stands on the track.
int metresAt(const std::vector<float>& metreTimes, float elapsed);

} // namespace pelgor
