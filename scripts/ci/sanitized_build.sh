#!/usr/bin/env bash
# Builds the whole tree with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, the libFuzzer programs included, into
# ${QUILLON_SANITIZED_BUILD_DIR:-build-asan}: one build serves the sanitized
# test run (.ci/run) and the fuzz step (fuzz.sh). Extra arguments are CMake
# targets; none builds everything.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${QUILLON_SANITIZED_BUILD_DIR:-build-asan}"

bash scripts/deps.sh
# Debian's clang and its runtime (libFuzzer is in libclang-rt-dev), once.
bash scripts/install-packages.sh clang libclang-rt-dev

# The tests' code is unoptimised whatever the build type; the code under
# test and the fuzz programs are optimised, as a fuzzer needs.
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=ON \
  -DQUILLON_FUZZ=ON -DQUILLON_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" ${1:+--target "$@"}
