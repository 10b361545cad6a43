#!/usr/bin/env bash
# CI: the native Windows panel as a person meets it. quillon.exe runs
# under Wine on a virtual X server with a fake Ftd2xx.dll beside it (the
# simulated kit, logging every call), and scripts/ci/windows/drive_panel.py
# works it with real X pointer and key events: Device Power ON, Read
# Device, a counter and a mode, Program Device, a trim typed into the
# entry, trim Program and Read, then Escape. Checked: the screenshots (the
# read-outs empty before, filled after), the exit code, what the chip holds
# at the end, and that the Qt panel on Linux, worked the same way through
# the same fake library (as libftd2xx.so), makes exactly the same calls.
# The screenshots and call logs stay in <Windows build>/gui/.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
source scripts/ci/windows/build.sh
source scripts/ci/windows/x11.sh

out="$build_dir/gui"
rm -rf "$out"
mkdir -p "$out/app"
cp "$build_dir/win/quillon.exe" "$out/app/"
cp "$build_dir/tests/link/fake_d2xx/libfake_d2xx_kit.dll" "$out/app/Ftd2xx.dll"
title="ZT 7410C Demo Kit  Ver:15.0729"
# The chip at the end: 10K and monostable programmed (bit 7: a ZT7410C),
# and trim -45 as its code, -45 + 127.
expected_chip="chip config=0x8c trim=0x52"

# Runs one panel (the command after --), works it, and checks what it did.
run_panel() {
  local name="$1" log="$out/$1-calls.log"
  shift 2
  QUILLON_FAKE_D2XX_LOG="$log" "$@" >"$out/$name.out" 2>&1 &
  local pid=$!
  local driven=0
  python3 scripts/ci/windows/drive_panel.py --template panel/dialog_template.cpp --title "$title" \
    --out "$out/$name-panel" || driven=$?
  local code=0
  timeout 60 tail --pid="$pid" -f /dev/null || { kill "$pid" 2>/dev/null; echo "$name: still running" >&2; }
  wait "$pid" || code=$?
  [ "$driven" -eq 0 ] || { echo "$name: the screenshots say the run failed" >&2; exit 1; }
  [ "$code" -eq 0 ] || { echo "$name: exit code $code" >&2; cat "$out/$name.out" >&2; exit 1; }
  [ -s "$log" ] || { echo "$name: no call log" >&2; exit 1; }
  if grep -q ' failed ' "$log"; then
    echo "$name: a call failed" >&2
    exit 1
  fi
  local chip
  chip="$(tail -n 1 "$log")"
  [ "$chip" = "$expected_chip" ] || { echo "$name: the chip holds '$chip', not '$expected_chip'" >&2; exit 1; }
  echo "$name: $(grep -c '^FT_' "$log") bus calls; $chip"
}

run_panel windows -- wine_x11 "$out/app/quillon.exe" --driver d2xx

# The Qt panel, built for Linux if it is not there yet.
linux_dir="${QUILLON_BUILD_DIR:-build}"
if [ ! -x "$linux_dir/app/quillon" ] || [ ! -f "$linux_dir/tests/link/fake_d2xx/kit/libftd2xx.so" ]; then
  bash scripts/deps.sh
  QUILLON_BUILD_TARGET=quillon bash scripts/build.sh
  cmake --build "$linux_dir" --target fake_d2xx_kit -j"$(nproc)"
fi
mkdir -m 700 "$out/runtime"
run_panel linux -- env LD_LIBRARY_PATH="$(realpath "$linux_dir/tests/link/fake_d2xx/kit")" QT_QPA_PLATFORM=xcb \
  XDG_RUNTIME_DIR="$out/runtime" "$linux_dir/app/quillon" --driver d2xx

if ! diff -u "$out/linux-calls.log" "$out/windows-calls.log" >"$out/calls.diff"; then
  echo "windows-gui: the two panels made different calls (first lines of the difference):" >&2
  head -n 40 "$out/calls.diff" >&2
  exit 1
fi
echo "windows-gui: both panels made the same $(grep -c '^FT_' "$out/windows-calls.log") calls in the same order"
echo "windows-gui: screenshots and logs in $out; done in $((SECONDS - started)) s"
