#!/usr/bin/env bash
# Fuzzes one of the program's file readers with libFuzzer for a bounded time
# and prints libFuzzer's figures: the score and settings file (readDataFile,
# "datafile"), the race's record (readRunsFile, "runsfile") or a shared run
# file (readSharedRun, "sharedrun"). Starts from the reader's committed corpus
# (fuzz/corpus, fuzz/runs-corpus, fuzz/sharedrun-corpus: real files, valid
# ones, older versions, damaged and crafted ones); inputs it finds are kept in
# BUILD_DIR/corpus-READER (the data file's in BUILD_DIR/corpus), never in the
# repository. The record's and the run file's fuzzing uses the words of those
# files (fuzz/runs.dict).
#
#   bench/fuzz.sh [SECONDS] [BUILD_DIR] [READER]   (default: 60 s, build-fuzz, datafile)
#
# Needs clang and its sanitizer runtimes (Debian: clang, libclang-rt-14-dev),
# installed here when missing. A crash leaves its input in
# BUILD_DIR/artifacts-READER/ (the data file's in BUILD_DIR/artifacts/) and the
# script ends with libFuzzer's status;
# replay it with BUILD_DIR/fuzz_READER FILE.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-60}
build=$(realpath -m "${2:-$root/build-fuzz}")
reader=${3:-datafile}
dictionary=()
case $reader in
datafile) seeds=$root/fuzz/corpus ;;
runsfile) seeds=$root/fuzz/runs-corpus dictionary=(-dict="$root/fuzz/runs.dict") ;;
sharedrun) seeds=$root/fuzz/sharedrun-corpus dictionary=(-dict="$root/fuzz/runs.dict") ;;
*)
    echo "no reader '$reader': datafile, runsfile or sharedrun" >&2
    exit 2
    ;;
esac

source "$root/scripts/setup.sh"
pelgor_install "${PELGOR_PACKAGES[@]}" clang libclang-rt-14-dev

compiler=$(command -v clang++ || command -v clang++-14)
if [ ! -f "$build/build.ninja" ]; then
    nice -n 10 cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
fi
nice -n 10 cmake --build "$build" -j "${JOBS:-1}" --target "fuzz_$reader" >/dev/null

# The data file's kept inputs keep the names they had before the other readers.
suffix=${reader/#datafile/}
found=$build/corpus${suffix:+-$suffix}
artifacts=$build/artifacts${suffix:+-$suffix}
log=$build/fuzz${suffix:+-$suffix}.log
mkdir -p "$found" "$artifacts"
echo "Fuzzing $reader for $seconds s (seed corpus: $(find "$seeds" -type f | wc -l) files)"
cd "$build"
status=0
nice -n 10 "./fuzz_$reader" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "${dictionary[@]}" \
    "$found" "$seeds" >"$log" 2>&1 || status=$?
grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::|^Done|ERROR|SUMMARY|reader:" "$log" || true
echo "corpus kept in $found: $(find "$found" -type f | wc -l) files"
if [ "$status" -ne 0 ]; then
    echo "libFuzzer ended with status $status; inputs: $(ls "$artifacts")"
    echo "full log: $log"
fi
exit "$status"
