#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

pelgor_install "${PELGOR_PACKAGES[@]}" "${PELGOR_TEST_PACKAGES[@]}"
pelgor_build -DBUILD_TESTING=ON
cd "$PELGOR_ROOT/build"
ctest --output-on-failure -j 2 "$@"
