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

# What runs inside the D-Bus session: the X server, the accessibility bus,
# then the script (Debian's python3, which has pyatspi).
session() {
  set -euo pipefail
  local display
  smoke_log="$(mktemp -d)"
  for display in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$smoke_log/xvfb.log" 2>&1 &
  smoke_xvfb=$!
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$smoke_log/at-spi.log" 2>&1 &
  smoke_bus=$!
  trap 'kill "$smoke_bus" "$smoke_xvfb" 2>/dev/null || true' EXIT
  export DISPLAY=":$display"
  local tries=0
  until xdotool getdisplaygeometry >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$smoke_xvfb" 2>/dev/null; then
      echo "gui-smoke: the X server did not start" >&2
      cat "$smoke_log/xvfb.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  export XDG_RUNTIME_DIR="$smoke_log"
  timeout 120 /usr/bin/python3 tests/smoke/gui_smoke.py "$1"
}
export -f session
dbus-run-session -- bash -c 'session "$0"' "$quillon" 2> >(grep -v "Failed to set fd limit" >&2)

echo "gui-smoke: done in $((SECONDS - started)) s"
