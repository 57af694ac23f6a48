#!/usr/bin/env bash
# Fuzzes the score and settings file reader (readDataFile) with libFuzzer for a
# bounded time and prints libFuzzer's figures. Starts from the committed corpus
# fuzz/corpus (real files: valid ones, the earlier header, truncated ones);
# inputs it finds are kept in BUILD_DIR/corpus, never in the repository.
#
#   bench/fuzz.sh [SECONDS] [BUILD_DIR]     (default: 60 s, build-fuzz)
#
# Needs clang and its sanitizer runtimes (Debian: clang, libclang-rt-14-dev),
# installed here when missing. A crash leaves its input in
# BUILD_DIR/artifacts/ and the script ends with libFuzzer's status; replay it
# with BUILD_DIR/fuzz_datafile FILE.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-60}
build=$(realpath -m "${2:-$root/build-fuzz}")

source "$root/scripts/setup.sh"
pelgor_install "${PELGOR_PACKAGES[@]}" clang libclang-rt-14-dev

compiler=$(command -v clang++ || command -v clang++-14)
if [ ! -f "$build/build.ninja" ]; then
    nice -n 10 cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
fi
nice -n 10 cmake --build "$build" -j "${JOBS:-1}" >/dev/null

mkdir -p "$build/corpus" "$build/artifacts"
echo "Fuzzing readDataFile for $seconds s (seed corpus: $(find "$root/fuzz/corpus" -type f | wc -l) files)"
cd "$build"
status=0
nice -n 10 ./fuzz_datafile -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
    "$build/corpus" "$root/fuzz/corpus" >"$build/fuzz.log" 2>&1 || status=$?
grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::|^Done|ERROR|SUMMARY|data file reader:" "$build/fuzz.log" || true
echo "corpus kept in $build/corpus: $(find "$build/corpus" -type f | wc -l) files"
if [ "$status" -ne 0 ]; then
    echo "libFuzzer ended with status $status; inputs: $(ls "$build/artifacts")"
    echo "full log: $build/fuzz.log"
fi
exit "$status"
