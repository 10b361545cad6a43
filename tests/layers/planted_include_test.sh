#!/usr/bin/env bash
# The layer check against small trees of its own: a tree whose includes all
# point downward passes, and each planted upward or sideways include, a
# link to a library above, an exit() or a Qt header below the front ends
# fails it, naming the file.
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{link,sim,chip,options,cli}
  echo '#include "link/driver.h"' >"$work/tree/sim/kit.h"
  echo '#include "link/pin_driver.h"' >"$work/tree/chip/frames.h"
  printf '#include "chip/kit.h"\n#include "sim/sim_kit.h"\n' >"$work/tree/options/driver_table.h"
  echo '#include "options/driver_table.h"' >"$work/tree/cli/main.cpp"
  echo 'target_link_libraries(quillon_chip PUBLIC quillon_link)' >"$work/tree/chip/CMakeLists.txt"
}

expect() {  # expect PASS|FAIL description
  local want="$1" what="$2" out rc
  out="$(bash "$check" "$work/tree" 2>&1)"; rc=$?
  if { [ "$want" = PASS ] && [ $rc -ne 0 ]; } || { [ "$want" = FAIL ] && [ $rc -eq 0 ]; }; then
    echo "FAILED: $what: expected $want, got exit $rc:"; echo "$out"; failures=$((failures + 1))
  elif [ "$want" = FAIL ] && [ -n "${3:-}" ] && ! grep -qF "$3" <<<"$out"; then
    echo "FAILED: $what: the message does not name $3:"; echo "$out"; failures=$((failures + 1))
  fi
}

tree; expect PASS "a tree whose includes point downward"
tree; echo '#include "chip/kit.h"' >"$work/tree/link/bad.h"; expect FAIL "link/ including chip/" "link/bad.h:1"
tree; echo '#include "sim/sim_kit.h"' >"$work/tree/chip/bad.cpp"; expect FAIL "chip/ including sim/ (beside it)" "chip/bad.cpp:1"
tree; echo '  #  include "options/driver_table.h"' >"$work/tree/chip/spaced.h"; expect FAIL "an include written with blanks" "chip/spaced.h:1"
tree; echo '#include "cli/steps.h"' >"$work/tree/options/bad.h"; expect FAIL "options/ including a front end" "options/bad.h:1"
tree; echo 'target_link_libraries(quillon_chip PUBLIC quillon_options)' >"$work/tree/chip/CMakeLists.txt"; expect FAIL "chip linking the options library" "quillon_options"
tree; echo 'void f() { std::exit(1); }' >"$work/tree/chip/ends.cpp"; expect FAIL "exit() below the front ends" "chip/ends.cpp"
tree; echo '#include <QWidget>' >"$work/tree/options/window.h"; expect FAIL "Qt below the front ends" "options/window.h"

[ $failures -eq 0 ] && echo "every planted fault was caught"
exit $failures
