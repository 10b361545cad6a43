#!/usr/bin/env bash
# CI: the Qt-free core, its tests and the fake D2XX library cross-built for
# 64-bit Windows with mingw-w64 (warnings are errors here too), then the
# tests run under Wine, headless. Also by hand: bash scripts/ci/windows.sh
# (QUILLON_WINDOWS_BUILD_DIR picks another build folder,
# QUILLON_WINDOWS_BUILD_TYPE a CMake build type).
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="$(realpath -m "${QUILLON_WINDOWS_BUILD_DIR:-build-windows}")"

# What the step needs, installed once.
bash scripts/install-packages.sh cmake pkg-config mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 googletest \
  nlohmann-json3-dev

wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64="$(command -v wine64 || command -v wine)"

# Wine in a prefix of the build's own: no display, no debug chatter, and no
# offer to install Mono or Gecko. ctest runs every Windows program through
# this script (the cross build's emulator).
mkdir -p "$build_dir"
runner="$build_dir/wine-run"
cat >"$runner" <<RUNNER
#!/bin/sh
# Runs a Windows program under Wine in the Windows build's own prefix.
export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
exec "$wine64" "\$@"
RUNNER
chmod +x "$runner"

# One wine server for the whole step, with Wine's own background programs
# started once here: started by a test instead, they would keep that test's
# output open. Every program then starts on them quickly.
export WINEPREFIX="$build_dir/wineprefix"
wineserver="$(dirname "$wine64")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
mkdir -p "$WINEPREFIX"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
[ -f "$WINEPREFIX/system.reg" ] || echo "== wineboot (once per build folder)"
"$runner" wineboot --init </dev/null >/dev/null 2>&1

# Unoptimised unless asked otherwise: a cold build then takes a quarter of
# the time, and no test here is timed.
cmake -S . -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$runner" \
  -DCMAKE_BUILD_TYPE="${QUILLON_WINDOWS_BUILD_TYPE:-}" \
  -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" -j"$(nproc)"
# Now and then Wine fails to start a program before it runs (exit 1, no
# output, seen about once in a few hundred starts): a test that fails is run
# once more; a real fault fails both times.
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j"$(nproc)" --repeat until-pass:2
