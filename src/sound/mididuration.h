#pragma once

#include <QByteArray>

namespace pelgor {

// The length of a Standard MIDI File up to its last event, in milliseconds,
// following its tempo changes; -1 when the data is not a readable MIDI file.
int midiDurationMs(const QByteArray& smf);

} // namespace pelgor
