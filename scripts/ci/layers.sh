#!/usr/bin/env bash
# The layers below the panel never end the process nor use Qt: failures
# travel up as values, and each front end decides what the user sees.
set -euo pipefail
cd "$(dirname "$0")/../.."

status=0
if grep -rnE '\b(std::)?(exit|_Exit|quick_exit|abort|atexit|at_quick_exit)[[:space:]]*\(' \
    --include='*.cpp' --include='*.h' link chip sim; then
  echo "layers: the lines above end the process below app/" >&2
  status=1
fi
if grep -rnE '#include[[:space:]]*[<"]Q' --include='*.cpp' --include='*.h' link chip sim; then
  echo "layers: the lines above use Qt below app/" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "layers: nothing below app/ ends the process or uses Qt"
exit "$status"
