#!/usr/bin/env bash
# CI: the tests that run several kits at once (and the bench window's logic), under ThreadSanitizer, in a
# build of their own (no panel, no benchmarks; only the targets they need).
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${QUILLON_TSAN_BUILD_DIR:-build-tsan}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DQUILLON_TSAN=ON -DQUILLON_BUILD_GUI=OFF \
  -DQUILLON_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target quillonctl cli_batch_tests session_tests bench_panel_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j"$(nproc)" -R '^(Batch|Bench\.|Watch|BenchPanelTest)'
