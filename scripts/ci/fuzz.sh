#!/usr/bin/env bash
# CI: every fuzz target under libFuzzer with ASan and UBSan, for a bounded
# time each (QUILLON_FUZZ_SECONDS, 30 by default), starting from the seed
# corpus in tests/fuzz/corpus. Prints the runs per target; any finding
# fails the step and stays in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${QUILLON_FUZZ_SECONDS:-30}"
build_dir="${QUILLON_FUZZ_BUILD_DIR:-build-fuzz}"
targets=(trim_entry command_line quillonctl settings sim_state vcd_names user_config)

# Debian's clang and its runtime (libFuzzer is in libclang-rt-dev), once.
bash scripts/deps.sh
bash scripts/install-packages.sh clang libclang-rt-dev

# Only the fuzz programs and the core they test: no panel, tests or benchmarks.
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_FUZZ=ON \
  -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
summary=()
for t in "${targets[@]}"; do
  corpus="$build_dir/corpus/$t"    # what this run adds; the seeds stay as they are
  findings="$build_dir/findings/$t"
  log="$build_dir/findings/$t.log"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  result="no findings"
  if ! "$build_dir/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
    status=1
    result="FINDING: $(ls "$findings" | tr '\n' ' ')"
    echo "== fuzz_$t found a fault:" >&2
    grep -v '^ *#[0-9]' "$log" | tail -40 >&2
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  units="$(find "$corpus" -type f | wc -l)"
  summary+=("fuzz: $t: ${runs:-?} runs (${seconds}s at most), $units new corpus units, $result")
done
printf '%s\n' "${summary[@]}"
exit "$status"
