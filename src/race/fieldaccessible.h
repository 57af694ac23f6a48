#pragma once

namespace pelgor {

// What a screen reader finds on the play field: the read-outs, each named
// ("Distance", "Time") with its text as its value, and the pad's four
// quadrants, each named with its number and described by its place, with
// "pointer here" as its value while the pointer is over it. Installed once,
// before the first main window is made.
void installFieldAccessibility();

// The object names that mark the read-outs.
inline constexpr char DistanceReadoutName[] = "distanceReadout";
inline constexpr char TimeReadoutName[] = "timeReadout";

} // namespace pelgor
