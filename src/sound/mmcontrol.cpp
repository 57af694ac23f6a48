#include "sound/mmcontrol.h"

namespace pelgor {

MMControl::~MMControl() = default;

} // namespace pelgor
