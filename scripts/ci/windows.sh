#!/usr/bin/env bash
# CI: the Qt-free core, quillonctl.exe, the native Windows panel
# (quillon.exe), their tests and the fake D2XX library cross-built for
# 64-bit Windows with mingw-w64 (warnings are errors here too), then the
# tests run under Wine, headless. Also by hand: bash scripts/ci/windows.sh
# (QUILLON_WINDOWS_BUILD_DIR picks another build folder,
# QUILLON_WINDOWS_BUILD_TYPE a CMake build type). The panel under a real X
# server and the installer are steps of their own: windows-gui.sh and
# windows-installer.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
source scripts/ci/windows/build.sh

# Now and then Wine fails to start a program before it runs (exit 1, no
# output, seen about once in a few hundred starts): a test that fails is run
# once more; a real fault fails both times.
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j"$(nproc)" --repeat until-pass:2
echo "windows: done in $((SECONDS - started)) s"
