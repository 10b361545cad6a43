#!/usr/bin/env bash
# CI: the Python module as a wheel in a virtual environment, as a Python
# user installs it: the wheel is made from the build the tests have just
# passed (Debian's python3-build, offline), installed with pip into a fresh
# virtual environment of Debian's /usr/bin/python3 from the file alone
# (--no-index), then imported there, away from the source tree and with no
# PYTHONPATH, and run on a simulated kit.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="$(realpath "${QUILLON_BUILD_DIR:-build}")"
bash scripts/install-packages.sh python3-build python3-venv python3-setuptools python3-wheel
fail() {
  echo "wheel: $*" >&2
  exit 1
}

[ -f "$build_dir/CMakeCache.txt" ] || fail "$build_dir is not a build; build first (bash scripts/test.sh)"
cmake --build "$build_dir" --target quillon_wheel
version="$(cat VERSION)"
wheels=("$build_dir"/packaging/python/dist/quillon-"$version"-*.whl)
[ ${#wheels[@]} -eq 1 ] && [ -f "${wheels[0]}" ] || fail "expected one quillon-$version-*.whl"
wheel="${wheels[0]}"
echo "wheel: $(basename "$wheel"), $(du -k "$wheel" | cut -f1) KiB"
unzip -l "$wheel"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$wheel" "$work/"
cd "$work"
env -u PYTHONPATH /usr/bin/python3 -m venv v
env -u PYTHONPATH v/bin/pip install --no-index --disable-pip-version-check "$work/$(basename "$wheel")"

# What a bench script in that environment sees: the module of the
# environment, its version, a simulated kit read.
output="$(cd / && env -u PYTHONPATH "$work/v/bin/python" -c '
import quillon
with quillon.Kit("sim", sim_no_wait=True) as kit:
    config = kit.program(counter="1K", mode="monostable")
    print(quillon.__version__, quillon.__file__, kit.read().part, config.counter, config.mode)')"
echo "$output"
expected="$version $work/v/lib/python3.11/site-packages/quillon/__init__.py ZT7410C 1K monostable"
[ "$output" = "$expected" ] || fail "the module in the virtual environment said '$output', not '$expected'"
shown="$(env -u PYTHONPATH v/bin/pip show quillon | sed -n 's/^Version: //p')"
[ "$shown" = "$version" ] || fail "pip shows version '$shown', not $version"
env -u PYTHONPATH v/bin/pip uninstall -y quillon >/dev/null
[ ! -e v/lib/python3.11/site-packages/quillon ] || fail "pip uninstall left the package folder"
echo "wheel: $(basename "$wheel") installs into a virtual environment, runs there and uninstalls"
