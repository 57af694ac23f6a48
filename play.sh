#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

pelgor_install "${PELGOR_PACKAGES[@]}"
pelgor_build -DBUILD_TESTING=OFF
exec "$PELGOR_ROOT/build/app/pelgor" "$@"
