#!/usr/bin/env bash
# A stop signal closes the panel the way its close box does: the link shuts
# down (the bus trace shows the receive-buffer purge) and the exit code is 0.
set -euo pipefail
quillon="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trace="$work/bus.vcd"

for signal in TERM INT; do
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
  status=0
  wait "$pid" || status=$?
  purge="$(awk '$1 == "$var" && $5 == "purge" { print $4 }' "$trace")"
  changes="$(grep -c "^[01]${purge}\$" "$trace" || true)"
  echo "SIG$signal: exit code $status, purge id '$purge', $changes purge lines"
  [ "$status" -eq 0 ] || exit 1
  # The initial value, then the one purge of the shutdown.
  [ "$changes" -eq 2 ] || exit 1
done
