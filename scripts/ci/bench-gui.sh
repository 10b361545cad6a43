#!/usr/bin/env bash
# CI: the built bench window as a person meets it. Runs `quillon --bench`
# on simulated kits on a virtual X server (the real xcb platform) inside
# its own D-Bus session with the accessibility bus; tests/smoke/bench_gui.py
# reads it over AT-SPI and works it with real X pointer and key events.
# BENCH_GUI_SCREENSHOTS=DIR keeps pictures of the window there;
# BENCH_GUI_STALL=1 measures instead how long the window's event loop
# stalls at most while Program All runs on 64 kits at 1 ms a bus call.
# Installs what it needs and builds the program if it is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

packages=(xvfb xdotool python3-pyatspi at-spi2-core dbus-daemon)
[ -n "${BENCH_GUI_SCREENSHOTS:-}" ] && packages+=(imagemagick)
bash scripts/install-packages.sh "${packages[@]}"

build_dir="${QUILLON_BUILD_DIR:-build}"
QUILLON_BUILD_TARGET=quillon bash scripts/build.sh
quillon="$(realpath "$build_dir/app/quillon")"
shots=""
if [ -n "${BENCH_GUI_SCREENSHOTS:-}" ]; then
  mkdir -p "$BENCH_GUI_SCREENSHOTS"
  shots="$(realpath "$BENCH_GUI_SCREENSHOTS")"
fi

source scripts/ci/desktop/session.sh
run_desktop_session bench-gui 300 tests/smoke/bench_gui.py "$quillon" "$shots"

echo "bench-gui: done in $((SECONDS - started)) s"
