#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

# Says when a stage ended, in seconds from this script's start.
stage_done() { echo "== $1: done at ${SECONDS} s"; }

pelgor_install "${PELGOR_PACKAGES[@]}" "${PELGOR_TEST_PACKAGES[@]}"
pelgor_locale "$PELGOR_TEST_LOCALE"
stage_done "set-up"
pelgor_build -DBUILD_TESTING=ON
stage_done "build"
cd "$PELGOR_ROOT/build"
ctest --output-on-failure -j 2 "$@"
stage_done "tests"

# ---------------------------------------------------------------------------
# The same tests again under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (CMakePresets.json "asan", into build-asan): any
# report fails its test. Of the real-window tests, those labelled asanwindow
# (races, the help viewer, the message boxes, signals) run on this build too.
# Options and suppressions: the "asan" test presets and tests/sanitizers/.
# SKIP_SANITIZERS=1 leaves this run out.
if [ -z "${SKIP_SANITIZERS:-}" ]; then
    cd "$PELGOR_ROOT"
    cmake --preset asan
    cmake --build --preset asan -j "$(nproc)"
    stage_done "sanitizer build"
    ctest --preset asan "$@"
    ctest --preset asan-window "$@"
    stage_done "sanitizer tests"
fi
