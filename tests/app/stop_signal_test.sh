#!/usr/bin/env bash
# A stop signal closes the panel the way its close box does: the link shuts
# down (the bus trace shows the receive-buffer purge) and the exit code is 0.
set -euo pipefail
quillon="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trace="$work/bus.vcd"

# Every signal quillonctl takes as a stop: Ctrl+C, a kill, a hang-up,
# Ctrl+\ and the rest whose default would end the panel with the supply on.
for signal in TERM INT HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU; do
  rm -f "$trace"  # the last run's trace would pass for this one's start
  QT_QPA_PLATFORM=offscreen "$quillon" --driver sim --trace "$trace" &
  pid=$!
  # Up once the link has started: its eight writes are in the trace.
  for _ in $(seq 1 200); do
    write="$(awk '$1 == "$var" && $5 == "write" { print $4 }' "$trace" 2>/dev/null || true)"
    [ -n "$write" ] && [ "$(grep -c "^[01]${write}\$" "$trace" || true)" -ge 8 ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -s "$signal" "$pid"
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "SIG$signal: still running 20 s after the signal"
    kill -9 "$pid"
    exit 1
  fi
  status=0
  wait "$pid" || status=$?
  purge="$(awk '$1 == "$var" && $5 == "purge" { print $4 }' "$trace")"
  changes="$(grep -c "^[01]${purge}\$" "$trace" || true)"
  echo "SIG$signal: exit code $status, purge id '$purge', $changes purge lines"
  [ "$status" -eq 0 ] || exit 1
  # The initial value, then the one purge of the shutdown.
  [ "$changes" -eq 2 ] || exit 1
done
