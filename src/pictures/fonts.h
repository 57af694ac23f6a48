#pragma once

namespace pelgor {

// The windows name their fonts as they are called on Windows ("Arial",
// "System", "MS Gothic", "MS PGothic", the last two also by their Japanese
// names); Linux has none of them. This maps each name to the fonts that stand in
// for it (Liberation Sans, DejaVu Sans, IPAGothic, IPAPGothic), once for the
// whole program. Call it before making a font of one of those names.
void substituteFonts();

} // namespace pelgor
