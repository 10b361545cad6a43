#!/usr/bin/env bash
# How long the Windows programs take to start under Wine, by hand (not a
# test): quillon.exe and quillonctl.exe with --version (start and end of
# the process alone), then quillon.exe until its window shows on a virtual
# X server against quillonctl.exe running a whole read on the simulated
# kit. Uses the Windows build folder of scripts/ci/windows.sh (built if
# needed) and farm-bench when it is there.
#   bash bench/windows_start_time.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-10}"
source scripts/ci/windows/build.sh
source scripts/ci/windows/x11.sh
panel="$build_dir/win/quillon.exe"
ctl="$build_dir/cli/quillonctl.exe"
wine_x11 "$ctl" --version >/dev/null  # the prefix warm

echo "== --version: process start to end"
if command -v farm-bench >/dev/null; then
  export WINEPREFIX="$x11_prefix" WINEDEBUG=-all
  farm-bench -n "$runs" --vs "$wine64 $ctl --version" -- "$wine64" "$panel" --version
else
  for program in "$panel" "$ctl"; do
    /usr/bin/time -f "$(basename "$program") %e s" bash -c "for i in \$(seq $runs); do WINEPREFIX='$x11_prefix' \
      WINEDEBUG=-all '$wine64' '$program' --version >/dev/null; done"
  done
fi

echo "== the panel's window shown, against a whole read by quillonctl (seconds, median of $runs)"
title="ZT 7410C Demo Kit  Ver:15.0729"
export x11_prefix wine64
python3 - "$runs" "$panel" "$ctl" "$title" <<'PY'
import os, statistics, subprocess, sys, time
runs, panel, ctl, title = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
wine = ["env", "WINEPREFIX=" + os.environ["x11_prefix"], "WINEDEBUG=-all", os.environ["wine64"]]

def shown():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                         capture_output=True, text=True).stdout.split()
    return out[-1] if out else None

window_times, read_times = [], []
for _ in range(runs):
    start = time.monotonic()
    process = subprocess.Popen(wine + [panel, "--driver", "sim"])
    while (window := shown()) is None:
        if time.monotonic() - start > 60:
            process.kill()
            sys.exit("the panel's window did not show")
        time.sleep(0.005)
    window_times.append(time.monotonic() - start)
    time.sleep(0.5)  # its start-up done
    geometry = dict(l.split("=") for l in subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                    capture_output=True, text=True).stdout.split())
    subprocess.run(["xdotool", "mousemove", str(int(geometry["X"]) + 20), str(int(geometry["Y"]) + 4),
                    "key", "Escape"])
    process.wait(timeout=60)
    while shown() is not None:
        time.sleep(0.05)
    start = time.monotonic()
    subprocess.run(wine + [ctl, "--driver", "sim", "--sim-no-wait", "read"], capture_output=True, check=True)
    read_times.append(time.monotonic() - start)
print(f"quillon.exe --driver sim, until its window shows: {statistics.median(window_times):.3f} "
      f"(min {min(window_times):.3f}, max {max(window_times):.3f})")
print(f"quillonctl.exe --driver sim --sim-no-wait read, whole run: {statistics.median(read_times):.3f} "
      f"(min {min(read_times):.3f}, max {max(read_times):.3f})")
PY
