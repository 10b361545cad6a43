#!/usr/bin/env bash
# The drivers are named in one place, the driver table: a driver is its own
# source file, one row of options/driver_table.cpp and one line of its
# folder's CMakeLists.txt. This fails when
#   - a list of drivers (two or more of the table's names within four
#     lines; "--driver NAME" suggests one and counts as none) stands anywhere but the table and the drivers' own files
#     (those named after a driver), docs, tests and the changelog aside;
#   - the manual page or the bash completion that the build made from
#     their templates does not list exactly the table's drivers, in order;
#   - a member of the driver interface (link/driver.h) is not forwarded by
#     ForwardingDriver, or a driver that wraps another (calls a member of
#     the interface on a driver it holds: inner_.Load()) derives from
#     Driver instead.
#
#   bash scripts/ci/drivers.sh [ROOT [BUILD]]
#     ROOT: the source tree, this one by default
#     BUILD: its configured build folder, ROOT/${QUILLON_BUILD_DIR:-build} by default
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
build="${2:-$root/${QUILLON_BUILD_DIR:-build}}"
cd "$root"
status=0
complain() { echo "$*" >&2; status=1; }

# The table's names, in order, from its one-line rows.
table=options/driver_table.cpp
mapfile -t names < <(sed -n 's/^ *DriverRow{"\([a-z][a-z0-9_-]*\)", .*/\1/p' "$table")
if [ "${#names[@]}" -eq 0 ]; then
  echo "$table: no DriverRow{\"name\", \"description\", &Make} rows found" >&2
  exit 1
fi

# Lists of drivers outside the table.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files)
else
  mapfile -t files < <(find . -type f -not -path './.git/*' | sed 's|^\./||' | sort)
fi
own_prefixes="$(printf '%s_\n' "${names[@]}")"
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  case "$file" in
    "$table" | docs/* | tests/* | *.md | scripts/ci/drivers.sh) continue ;;
  esac
  base="${file##*/}"
  grep -qxF "${base%%_*}_" <<<"$own_prefixes" && continue  # the driver's own file
  grep -Iq . "$file" 2>/dev/null || continue                 # binary or empty
  awk -v list="${names[*]}" -v file="$file" '
    BEGIN { n = split(list, name, " ") }
    {
      # "--driver sim" suggests one driver; it lists none.
      gsub(/--driver[ =]+[a-z0-9_-]+/, "")
      line[NR] = $0
    }
    END {
      for (i = 1; i <= NR; i++) {
        found = 0; seen = ""
        for (j = i; j <= NR && j < i + 4; j++) {
          for (k = 1; k <= n; k++) {
            if (index(seen, " " name[k] " ")) continue
            if (line[j] ~ ("(^|[^A-Za-z0-9_-])" name[k] "($|[^A-Za-z0-9_-])")) { seen = seen " " name[k] " "; found++ }
          }
        }
        if (found >= 2) {
          printf "%s:%d: lists drivers (%s); take them from the driver table (%s)\n", file, i, seen, "options/driver_table.cpp"
          exit 1
        }
      }
    }' "$file" >&2 || status=1
done

# The generated manual page and completion list exactly the table.
expected="${names[*]}"
manual="$build/generated/quillonctl.1"
completion="$build/generated/quillonctl.bash-completion"
if [ ! -f "$manual" ] || [ ! -f "$completion" ]; then
  complain "$build/generated: no manual page or completion; configure the build first (cmake -S . -B $build)"
else
  offered="$(sed -n 's/^ *--driver) values="\([^"]*\)" ;;$/\1/p' "$completion")"
  [ "$offered" = "$expected" ] ||
    complain "$completion: --driver offers \"$offered\", the table has \"$expected\" (configure the build again)"
  listed="$(awk '/^\.BI \\-\\-driver /{on=1; next} on && /^\.TP/{exit} on && /^\.B /{sub(/^\.B /, ""); gsub(/\\-/, "-"); print}' "$manual" |
            paste -sd' ')"
  [ "$listed" = "$expected" ] ||
    complain "$manual: --driver names \"$listed\", the table has \"$expected\" (configure the build again)"
fi

# Every member of the interface forwarded in one place; every wrapper built on it.
mapfile -t members < <(sed -n 's/^ *virtual [^(]* \([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' link/driver.h | grep -v '^~')
for member in "${members[@]}"; do
  grep -q " ${member}(.*override" link/forwarding_driver.h ||
    complain "link/forwarding_driver.h: ForwardingDriver does not forward Driver::$member"
done
calls_held="([A-Za-z_]+_|\\binner)(\\.|->)($(IFS='|'; echo "${members[*]}"))\\("
for file in "${files[@]}"; do
  case "$file" in link/forwarding_driver.h) continue ;; *.h | *.cpp) ;; *) continue ;; esac
  [ -f "$file" ] || continue
  if grep -qE 'public (quillon::)?Driver\b' "$file" && grep -qE "$calls_held" "$file"; then
    complain "$file: a driver that wraps another derives from ForwardingDriver (link/forwarding_driver.h), not Driver"
  fi
done

exit $status
