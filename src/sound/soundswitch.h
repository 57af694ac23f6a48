#pragma once

#include "base/program.h"

namespace pelgor {

// Whether sound is wanted. Everything in the sound layer reads the switch
// through here, so where it is kept is known in one place.
inline bool soundOn(const Program& program) {
    return program.options.AudioOn;
}

} // namespace pelgor
