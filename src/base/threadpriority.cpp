/*
 * Renices just the calling thread, by its Linux thread id.
 */
#include "base/threadpriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace pelgor {

void lowerThreadPriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

} // namespace pelgor
