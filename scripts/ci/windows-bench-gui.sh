#!/usr/bin/env bash
# CI: the native Windows bench window (quillon.exe --bench) as a person
# meets it. It runs under Wine on a virtual X server on simulated kits, and
# scripts/ci/windows/drive_bench.py works it with real X pointer and key
# events, reading what it shows from outside with win_bench_probe.exe (the
# controls' texts and the table's rows, as a screen reader reads them):
# Program All on 8 kits with one failing, Tab, a header sort, two rows
# selected and read, Escape; the production loop on kits plugged in one
# after another, Stop, Alt+F4; a kit pulled out, a progress bar, and Ctrl+C
# at the console that started the bench (exit code 130). The screenshots,
# reports and outputs stay in <Windows build>/bench-gui/.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
source scripts/ci/windows/build.sh
source scripts/ci/windows/x11.sh

out="$build_dir/bench-gui"
rm -rf "$out"
mkdir -p "$out/app"
cp "$build_dir/win/quillon.exe" "$build_dir/tests/win/win_bench_probe.exe" "$out/app/"

python3 scripts/ci/windows/drive_bench.py --exe "$out/app/quillon.exe" --probe "$out/app/win_bench_probe.exe" \
  --wine "$wine64" --prefix "$x11_prefix" --source . --out "$out"
echo "windows-bench-gui: screenshots and reports in $out; done in $((SECONDS - started)) s"
