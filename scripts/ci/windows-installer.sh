#!/usr/bin/env bash
# CI: the Windows installer. Builds it with NSIS, installs it silently
# under Wine into a folder of its own choosing, runs the installed
# quillonctl.exe --version and the installed panel (its window must appear
# on a virtual X server; Escape closes it), uninstalls it silently and
# checks that nothing is left: no file, no Start-menu entry, no entry in
# the list of installed programs.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
source scripts/ci/windows/build.sh
source scripts/ci/windows/x11.sh

cmake --build "$build_dir" --target quillon_installer
version="$(sed -nE 's/^project\(Quillon VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)"
installer="$build_dir/Quillon-$version-setup.exe"
echo "installer: $(du -h "$installer" | cut -f1) $installer"

# Not the default folder; no blank in it, as Wine quotes an argument with a
# blank and the installer takes /D= only unquoted.
install_dir='C:\QuillonCI\Quillon'
unix_dir="$x11_prefix/drive_c/QuillonCI/Quillon"
start_menu="$x11_prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillon"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon'
fail() {
  echo "windows-installer: $*" >&2
  exit 1
}

# A machine where it was never installed (or an earlier run was undone).
rm -rf "$x11_prefix/drive_c/QuillonCI" "$start_menu"
wine_x11 reg delete "$uninstall_key" /f >/dev/null 2>&1 || true

echo "== install"
wine_x11 "$installer" /S "/D=$install_dir" || fail "the installer failed (exit $?)"
for file in quillon.exe quillonctl.exe README.md LICENSE.txt Uninstall.exe; do
  [ -f "$unix_dir/$file" ] || fail "$file is not installed"
done
cmp -s "$unix_dir/quillon.exe" "$build_dir/win/quillon.exe" || fail "the installed quillon.exe is not the one built"
[ -f "$start_menu/Quillon.lnk" ] || fail "no Start-menu entry"
strings -a -el "$start_menu/Quillon.lnk" | grep -qi 'quillon.exe' || strings -a "$start_menu/Quillon.lnk" |
  grep -qi 'quillon.exe' || fail "the Start-menu entry does not start quillon.exe"
wine_x11 reg query "$uninstall_key" /v UninstallString | grep -q 'Uninstall.exe' ||
  fail "Uninstall.exe is not in the list of installed programs"

echo "== the installed programs"
ctl_version="$(wine_x11 "$install_dir\\quillonctl.exe" --version | tr -d '\r')"
[ "$ctl_version" = "quillonctl (Quillon) $version" ] || fail "quillonctl.exe --version says '$ctl_version'"
echo "$ctl_version"
wine_x11 "$install_dir\\quillon.exe" --driver sim &
panel=$!
title="ZT 7410C Demo Kit  Ver:15.0729"
window=""
for _ in $(seq 1 300); do
  window="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the installed panel's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "the panel's window: ${WIDTH}x${HEIGHT}"
sleep 1
xdotool mousemove $((X + WIDTH / 2)) $((Y + 4)) key Escape
code=0
timeout 60 tail --pid="$panel" -f /dev/null || kill "$panel" 2>/dev/null || true
wait "$panel" || code=$?
[ "$code" -eq 0 ] || fail "the installed panel ended with exit code $code"

echo "== uninstall"
wine_x11 "$install_dir\\Uninstall.exe" /S || fail "the uninstaller failed (exit $?)"
# The uninstaller runs on from a copy of itself so that it can delete its
# own file: wait for that copy to end (it removes the program's folder
# last).
for _ in $(seq 1 600); do
  [ -e "$unix_dir" ] || break
  sleep 0.1
done
[ ! -e "$unix_dir" ] || fail "left behind: $(ls -A "$unix_dir" | tr '\n' ' ')"
[ ! -e "$start_menu" ] || fail "the Start-menu entry is still there"
if wine_x11 reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "the entry in the list of installed programs is still there"
fi
echo "windows-installer: installed, run and removed without a trace; done in $((SECONDS - started)) s"
