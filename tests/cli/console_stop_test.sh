#!/usr/bin/env bash
# quillonctl.exe under Wine, its run ended by a console control event: the
# session ends with the supply off (the trace's last supply level is 0), and
# the exit code is the one Linux gives for the same stop.
#
#   console_stop_test.sh ctrl-c RUNNER QUILLONCTL
#     SIGINT sent to the Wine process, which Wine hands to the program's
#     console control handler as CTRL_C_EVENT, as Ctrl+C at a console does.
#   console_stop_test.sh events RUNNER CONSOLE_EVENT_PROBE
#     each event handed to the handler by console_event_probe.exe, which
#     stands in for the console (Wine gives a program run without a terminal
#     none to send Ctrl+Break, a close, a log-off or a shut-down from).
set -euo pipefail
mode="$1" runner="$2" program="$3"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

# The supply's last level in the trace: its identifier from the header, then
# the last line that sets it.
last_supply() {
  awk '$1 == "$var" && $5 == "supply" { id = $4 }
       id != "" && length($0) == 1 + length(id) && substr($0, 2) == id { level = substr($0, 1, 1) }
       END { print level }' "$work/bus.vcd"
}

# Waits (at most 60 s) for the program to end; its exit code in $status.
ends() {
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
  status=0
  wait "$pid" || status=$?
  pid=""
}

# check LABEL STATUS WANTED_STATUS ERROR_TEXT: ERROR_TEXT is the start of
# standard error, or "" for none at all.
check() {
  local err supply
  err="$(tr -d '\r' <"$work/err")"
  supply="$(last_supply)"
  echo "$1: exit code $2, supply last at '$supply'; stderr: $err"
  local ok=1
  [ "$2" -eq "$3" ] || ok=0
  [ "$supply" = 0 ] || ok=0
  if [ -z "$4" ]; then
    [ -z "$err" ] || ok=0
  else
    [[ "$err" == "$4"* ]] || ok=0
  fi
  if [ "$ok" -eq 0 ]; then
    echo "  FAILED: wanted exit code $3, the supply off and stderr beginning '$4'"
    failures=$((failures + 1))
  fi
}

case "$mode" in
  ctrl-c)
    # label, steps, exit code, standard error
    while IFS='|' read -r label steps wanted error; do
      rm -f "$work/bus.vcd"
      # shellcheck disable=SC2086
      "$runner" "$program" --driver sim --trace "$work/bus.vcd" $steps >"$work/out" 2>"$work/err" &
      pid=$!
      for _ in $(seq 1 300); do
        grep -q '^run: ' "$work/out" && break
        sleep 0.1
      done
      kill -INT "$pid"
      ends
      check "$label" "$status" "$wanted" "$error"
    done <<'CASES'
Ctrl+C during 'run 30s'|power on run 30s|130|quillonctl: run: stopped by Ctrl+C after
Ctrl+C ending an untimed 'run'|power on run|0|
CASES
    ;;
  events)
    while IFS='|' read -r label event wanted error; do
      rm -f "$work/bus.vcd"
      "$runner" "$program" "$event" --driver sim --trace "$work/bus.vcd" power on run 30s \
        >"$work/out" 2>"$work/err" &
      pid=$!
      ends
      check "$label" "$status" "$wanted" "$error"
    done <<'CASES'
Ctrl+C|c|130|quillonctl: run: stopped by Ctrl+C after
Ctrl+Break|break|131|quillonctl: run: stopped by Ctrl+Break after
the console closed|close|129|quillonctl: run: stopped by closing the console after
log-off|logoff|143|quillonctl: run: stopped by the end of the Windows session after
shut-down|shutdown|143|quillonctl: run: stopped by the end of the Windows session after
CASES
    ;;
  *)
    echo "usage: console_stop_test.sh ctrl-c|events RUNNER PROGRAM" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
