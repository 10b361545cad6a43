#!/usr/bin/env bash
# CI: the built panel as a person meets it. Runs `quillon --driver sim` on
# a virtual X server (the real xcb platform) inside its own D-Bus session
# with the accessibility bus, and tests/smoke/gui_smoke.py drives it: it
# finds the controls over AT-SPI and clicks them with real X pointer
# events. Installs what it needs and builds the program if it is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

bash scripts/install-packages.sh xvfb xdotool python3-pyatspi at-spi2-core dbus-daemon

build_dir="${QUILLON_BUILD_DIR:-build}"
QUILLON_BUILD_TARGET=quillon bash scripts/build.sh
quillon="$(realpath "$build_dir/app/quillon")"

source scripts/ci/desktop/session.sh
run_desktop_session gui-smoke 120 tests/smoke/gui_smoke.py "$quillon"

echo "gui-smoke: done in $((SECONDS - started)) s"
