#!/usr/bin/env bash
# Sets up, builds and launches the panel on the simulated kit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
QUILLON_BUILD_TARGET=quillon bash scripts/build.sh
exec "${QUILLON_BUILD_DIR:-build}/app/quillon" --driver sim "$@"
