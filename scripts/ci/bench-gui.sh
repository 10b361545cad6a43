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

# What runs inside the D-Bus session: the X server, the accessibility bus,
# then the script (Debian's python3, which has pyatspi).
session() {
  set -euo pipefail
  local display
  bench_log="$(mktemp -d)"
  for display in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$bench_log/xvfb.log" 2>&1 &
  bench_xvfb=$!
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$bench_log/at-spi.log" 2>&1 &
  bench_bus=$!
  trap 'kill "$bench_bus" "$bench_xvfb" 2>/dev/null || true' EXIT
  export DISPLAY=":$display"
  local tries=0
  until xdotool getdisplaygeometry >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$bench_xvfb" 2>/dev/null; then
      echo "bench-gui: the X server did not start" >&2
      cat "$bench_log/xvfb.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  export XDG_RUNTIME_DIR="$bench_log"
  timeout 300 /usr/bin/python3 tests/smoke/bench_gui.py "$1" "$2"
}
export -f session
dbus-run-session -- bash -c 'session "$0" "$1"' "$quillon" "$shots" 2> >(grep -v "Failed to set fd limit" >&2)

echo "bench-gui: done in $((SECONDS - started)) s"
