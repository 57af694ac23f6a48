#pragma once

namespace pelgor {

// The race's clock: from GO it ticks every RaceTickMs, and past RaceTimeLimit
// seconds it stops at its next tick. The race runs on it; the race's record
// checks the runs it is given against it.
inline constexpr int RaceTickMs = 20;
inline constexpr int RaceTimeLimit = 60;

} // namespace pelgor
