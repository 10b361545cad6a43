# Sourced by the steps that work a Linux window as a person would: runs a
# Python script (Debian's python3, which has pyatspi) in a D-Bus session of
# its own, with an X server (Xvfb, the real xcb platform, no window
# manager) and the accessibility bus.
#
#   run_desktop_session NAME SECONDS SCRIPT [ARG...]

desktop_session() {
  set -euo pipefail
  local name="$1" seconds="$2"
  shift 2
  local log display xvfb bus tries=0
  log="$(mktemp -d)"
  for display in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$log/xvfb.log" 2>&1 &
  xvfb=$!
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$log/at-spi.log" 2>&1 &
  bus=$!
  # shellcheck disable=SC2064  # the process ids as they are now
  trap "kill $bus $xvfb 2>/dev/null || true" EXIT
  export DISPLAY=":$display"
  until xdotool getdisplaygeometry >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
      echo "$name: the X server did not start" >&2
      cat "$log/xvfb.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  export XDG_RUNTIME_DIR="$log"
  timeout "$seconds" /usr/bin/python3 "$@"
}
export -f desktop_session

run_desktop_session() {
  dbus-run-session -- bash -c 'desktop_session "$@"' desktop_session "$@" 2> >(grep -v "Failed to set fd limit" >&2)
}
