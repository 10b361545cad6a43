#!/usr/bin/env bash
# Configures and builds into ${QUILLON_BUILD_DIR:-build}. Extra arguments go
# to the configure step (for example -DQUILLON_SANITIZE=ON); QUILLON_BUILD_TARGET
# builds one target only.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${QUILLON_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${QUILLON_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" ${QUILLON_BUILD_TARGET:+--target "$QUILLON_BUILD_TARGET"}
