#!/usr/bin/env bash
# CI: builds the Debian package from the build the tests have just passed,
# installs it with apt (again, if it is installed already) and runs the
# installed panel's --version, the installed command line and the installed
# Python module (from a folder outside the build tree).
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="$(realpath "${QUILLON_BUILD_DIR:-build}")"
out_dir="$build_dir/deb"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if [ ! -x "$build_dir/app/quillon" ]; then
  echo "package: $build_dir/app/quillon is missing; build first (bash scripts/test.sh)" >&2
  exit 1
fi

rm -rf "$out_dir"
cpack -G DEB -B "$out_dir" --config "$build_dir/CPackConfig.cmake"
debs=("$out_dir"/quillon_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: expected one quillon_*.deb in $out_dir" >&2
  exit 1
fi
deb="${debs[0]}"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

# --reinstall: the version does not change between commits, the contents do.
install_deb() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --reinstall "$deb"
}
if ! install_deb; then
  $sudo apt-get update -qq
  install_deb
fi

expected_version="$(dpkg-deb --field "$deb" Version)"
installed_version="$(dpkg-query -W -f='${Version}' quillon)"
if [ "$installed_version" != "$expected_version" ]; then
  echo "package: installed quillon $installed_version, built $expected_version" >&2
  exit 1
fi
for file in /usr/bin/quillon /usr/share/applications/quillon.desktop \
            /usr/lib/udev/rules.d/70-quillon.rules /usr/share/icons/hicolor/scalable/apps/quillon.svg \
            /usr/bin/quillonctl /usr/share/man/man1/quillonctl.1 /usr/share/doc/quillon/copyright \
            /usr/share/bash-completion/completions/quillonctl \
            /usr/lib/python3/dist-packages/quillon/__init__.py /usr/lib/python3/dist-packages/quillon/__init__.pyi \
            /usr/lib/python3/dist-packages/quillon/py.typed; do
  dpkg -L quillon | grep -qx "$file" || { echo "package: $file not installed" >&2; exit 1; }
done

version_output="$(QT_QPA_PLATFORM=offscreen /usr/bin/quillon --version)"
echo "$version_output"
if [[ "$version_output" != Quillon\ * ]]; then
  echo "package: unexpected output of quillon --version" >&2
  exit 1
fi
ctl_version="$(/usr/bin/quillonctl --version)"
echo "$ctl_version"
if [[ "$ctl_version" != "quillonctl (Quillon) $expected_version" ]]; then
  echo "package: unexpected output of quillonctl --version" >&2
  exit 1
fi
# The installed command line reaches the simulated kit; its manual page
# renders without a warning.
ctl_read="$(/usr/bin/quillonctl --driver sim read)"
echo "$ctl_read"
if [[ "$ctl_read" != "read: part=ZT7410C "* ]]; then
  echo "package: unexpected output of quillonctl --driver sim read" >&2
  exit 1
fi
# Debian's python3 imports the installed module, away from the build tree
# and with no PYTHONPATH, and reaches the simulated kit.
dpkg -L quillon | grep -qE '^/usr/lib/python3/dist-packages/quillon/_quillon\.cpython-.*\.so$' ||
  { echo "package: the Python module _quillon is not installed" >&2; exit 1; }
py_version="$(cd / && env -u PYTHONPATH /usr/bin/python3 -c 'import quillon; print(quillon.__version__)')"
echo "python3 -c 'import quillon; print(quillon.__version__)': $py_version"
if [ "$py_version" != "$expected_version" ]; then
  echo "package: the installed Python module says version '$py_version', built $expected_version" >&2
  exit 1
fi
py_read="$(cd / && env -u PYTHONPATH /usr/bin/python3 -c '
import quillon
with quillon.Kit("sim", sim_no_wait=True) as kit:
    print(quillon.__file__, kit.read().part)')"
echo "$py_read"
if [ "$py_read" != "/usr/lib/python3/dist-packages/quillon/__init__.py ZT7410C" ]; then
  echo "package: unexpected output of the installed Python module on the simulated kit" >&2
  exit 1
fi
man_warnings="$(groff -man -Tutf8 -ww /usr/share/man/man1/quillonctl.1 2>&1 >/dev/null)"
if [ -n "$man_warnings" ]; then
  echo "package: the manual page gives warnings:" >&2
  echo "$man_warnings" >&2
  exit 1
fi
echo "package: $(basename "$deb") installed and runs"
