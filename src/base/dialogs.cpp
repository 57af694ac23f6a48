#include "base/dialogs.h"

namespace pelgor {

Dialogs::~Dialogs() = default;

} // namespace pelgor
