#!/usr/bin/env bash
# CI: every fuzz target under libFuzzer with ASan and UBSan, for a bounded
# time each (QUILLON_FUZZ_SECONDS, 30 by default), starting from the seed
# corpus in tests/fuzz/corpus. Prints the runs per target; any finding
# fails the step and stays in build-asan/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${QUILLON_FUZZ_SECONDS:-30}"
build_dir="${QUILLON_FUZZ_BUILD_DIR:-build-asan}"
targets=(trim_entry command_line quillonctl settings sim_state vcd_names user_config)

# The sanitized clang build of the whole tree holds the fuzz programs: CI
# built it for the sanitized tests already, and here it builds only what is
# missing.
QUILLON_SANITIZED_BUILD_DIR="$build_dir" bash scripts/ci/sanitized_build.sh "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target; its log and findings in build_dir/findings.
fuzz() {
  local t="$1"
  local corpus="$build_dir/corpus/$t"    # what this run adds; the seeds stay as they are
  local findings="$build_dir/findings/$t"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  "$build_dir/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$t" >"$findings.log" 2>&1
}

# As many targets at once as the machine has cores, each for its time.
pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz "$t" &
  pids+=("$!")
done

status=0
summary=()
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  result="no findings"
  if ! wait "${pids[$i]}"; then
    status=1
    result="FINDING: $(ls "$build_dir/findings/$t" | tr '\n' ' ')"
    echo "== fuzz_$t found a fault:" >&2
    grep -v '^ *#[0-9]' "$build_dir/findings/$t.log" | tail -40 >&2
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$build_dir/findings/$t.log" | tail -1)"
  units="$(find "$build_dir/corpus/$t" -type f | wc -l)"
  summary+=("fuzz: $t: ${runs:-?} runs (${seconds}s at most), $units new corpus units, $result")
done
printf '%s\n' "${summary[@]}"
exit "$status"
