#!/usr/bin/env bash
# A stop signal while a start-up message box is open still ends the panel:
# the box closes, the window that was about to run ends at once, and the link
# shuts down (the bus trace shows the receive-buffer purge). The kit is the
# USB-level emulation, which refuses the first bit-mode change (a message
# box during the link start) or will not let the kernel driver go (the
# open-failure box).
# Usage: stop_during_message_box_test.sh QUILLON EMULATION_DIR
set -euo pipefail
quillon="$1"
export LD_LIBRARY_PATH="$2${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export QT_QPA_PLATFORM=offscreen
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
trace="$work/bus.vcd"
usb="$work/usb.txt"

# Waits until FILE has a line matching PATTERN (at most 20 s).
await() {
  for _ in $(seq 1 200); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "never seen in $1: $2"
  return 1
}

# Waits for the panel to end (at most 20 s); its exit code in $status.
ends() {
  for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      status=0
      wait "$pid" || status=$?
      pid=""
      return 0
    fi
    sleep 0.1
  done
  echo "still running 20 s after the signal"
  return 1
}

changes() {
  local id
  id="$(awk -v name="$1" '$1 == "$var" && $5 == name { print $4 }' "$trace")"
  grep -c "^[01]${id}\$" "$trace" || true
}

# 1. "Could not enable Bit-Bang mode." during the link start, then TERM.
QUILLON_USB_EMU_STALL_BITMODES=1 QUILLON_USB_EMU_TRACE="$usb" \
  "$quillon" --driver libftdi --trace "$trace" 2>"$work/err1" &
pid=$!
await "$usb" 'control 40 0b .* -> -9'  # the stalled request: the box is opening
sleep 0.5
kill -s TERM "$pid"
ends
echo "TERM during the bit-mode box: exit code $status, $(changes fail) fail lines, $(changes purge) purge lines"
[ "$status" -eq 0 ]
[ "$(changes fail)" -eq 2 ]   # the initial value, then the one refused bit-mode change
[ "$(changes purge)" -eq 2 ]  # the initial value, then the purge of the shutdown

# 2. "Error: Could not open a device" (ftdi_sio will not let go), then HUP:
# the panel ends; with no device open its first write fails, as it would
# after OK, and the message goes to standard error instead of a box.
rm -f "$trace" "$usb"
QUILLON_USB_EMU_OPEN_ERROR=BUSY QUILLON_USB_EMU_TRACE="$usb" \
  "$quillon" --driver libftdi --trace "$trace" 2>"$work/err2" &
pid=$!
await "$usb" 'claim interface 0 -> -6'
sleep 0.5
kill -s HUP "$pid"
ends
echo "HUP during the open-failure box: exit code $status; stderr: $(tr '\n' ' ' <"$work/err2")"
[ "$status" -eq 1 ]
grep -q '^Error writing data to target\.$' "$work/err2"
