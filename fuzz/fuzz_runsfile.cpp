// The race's record reader (readRunsFile) against any bytes at all, with the
// checks of runchecks.h. Built for libFuzzer by bench/fuzz.sh, and with a
// replay main() as a test over the committed corpus fuzz/runs-corpus.

#include "runchecks.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pelgor::fuzz::checkRunsFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
