#!/usr/bin/env bash
# The layers, as the build links them: each folder may include its own
# headers and those of the layers below it, never one above or beside it.
# Below the front ends nothing ends the process or uses a toolkit: failures
# travel up as values, and each front end decides what the user sees.
#
#   bash scripts/ci/layers.sh [ROOT]   (ROOT: the source tree, this one by default)
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
cd "$root"

# What each folder may include, besides itself, and what it holds (as the
# layer table of docs/developers.md says).
declare -A below=(
  [link]=""                                    # drivers, binding, pin driver, bus trace, kept files, printable text
  [sim]="link"                                 # the simulated board and chip, fault injection
  [chip]="link"                                # frames, register and pin operations, the kit, settings files, backups
  [options]="chip sim link"                    # the options that reach a kit, the driver table
  [session]="options chip sim link"            # one kit's session, the bench of many, records and reports
  [panel]="options chip link"                  # the panel's logic, once for every window
  [bench_panel]="session options chip sim link"  # the bench window's logic, once for every window
  [app]="panel bench_panel session options chip sim link"  # the Qt panel and bench window
  [win]="panel bench_panel session options chip sim link"  # the Windows panel and bench window
  [cli]="session options chip sim link"        # quillonctl
  [python]="session options chip sim link"     # the Python module
)
# The layers below the front ends.
core=(link sim chip options session panel bench_panel)

status=0
for layer in "${!below[@]}"; do
  [ -d "$layer" ] || continue
  allowed=" $layer ${below[$layer]} "
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    target="$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z_]+)\/.*/\1/p' <<<"${rest#*:}")"
    [ -n "$target" ] || continue
    [ -n "${below[$target]+x}" ] || continue  # not a layer of ours (tests/, ...)
    if [[ "$allowed" != *" $target "* ]]; then
      echo "layers: $file:$line: $layer/ includes $target/, which is not below it" >&2
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' --include='*.cpp' --include='*.h' "$layer" || true)

  # The build links downward only, too.
  if [ -f "$layer/CMakeLists.txt" ]; then
    for other in "${!below[@]}"; do
      [[ "$allowed" == *" $other "* ]] && continue
      if grep -nE "target_link_libraries\([^)]*\bquillon_$other\b" "$layer/CMakeLists.txt" >/dev/null; then
        echo "layers: $layer/CMakeLists.txt links quillon_$other, which is not below it" >&2
        status=1
      fi
    done
  fi
done

existing=()
for layer in "${core[@]}"; do [ -d "$layer" ] && existing+=("$layer"); done
if [ ${#existing[@]} -gt 0 ]; then
  if grep -rnE '\b(std::)?(exit|_Exit|quick_exit|abort|atexit|at_quick_exit)[[:space:]]*\(' \
      --include='*.cpp' --include='*.h' "${existing[@]}" >&2; then
    echo "layers: the lines above end the process below the front ends" >&2
    status=1
  fi
  if grep -rnE '#include[[:space:]]*[<"](Q[A-Za-z]|commctrl\.h)' --include='*.cpp' --include='*.h' \
      "${existing[@]}" >&2; then
    echo "layers: the lines above use a toolkit below the front ends" >&2
    status=1
  fi
fi
[ "$status" -eq 0 ] && echo "layers: every include points downward; nothing below the front ends exits or uses a toolkit"
exit "$status"
