#!/usr/bin/env bash
# Sets up, builds and runs every test (headless; no board, no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${QUILLON_BUILD_DIR:-build}" --output-on-failure --timeout 300 -j"$(nproc)"
