#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace pelgor {

// Whether `c` is one of Unicode's bidirectional controls: the embeddings and
// overrides (U+202A to U+202E), the isolates (U+2066 to U+2069) and the marks
// (U+200E, U+200F, U+061C). One of them in a name would turn the program's own
// words after it around ("esiwkcolc ,dap 1x").
bool isBidiControl(QChar c);

// Text from outside the program (a name or date read from a file, what the
// player typed, a file's path) as the windows show it: as it is, without the
// bidirectional controls. Markup and entities stay as typed; every window that
// shows such text shows it as plain text.
QString shownText(QStringView text);

} // namespace pelgor
