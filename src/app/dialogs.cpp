#include "app/dialogs.h"

namespace pelgor {

Dialogs::~Dialogs() = default;

} // namespace pelgor
