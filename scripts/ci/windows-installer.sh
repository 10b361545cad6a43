#!/usr/bin/env bash
# CI: the Windows installer, under Wine on a virtual X server, in a prefix
# without FTDI's Ftd2xx.dll. One build makes the installer twice: as this
# release and as an earlier version (the same programs, version 0.9.0).
#   1. A machine PATH longer than NSIS's 1024 characters: a silent install
#      and uninstall leave it exactly as it was.
#   2. The earlier version installed silently; then this release over it,
#      clicked through page by page with real X input as a person does
#      (a screenshot of every page in <Windows build>/installer/). The
#      finish page's start, with no Ftd2xx.dll, opens the panel on the
#      simulated kit: its command line says --driver sim, and the panel is
#      worked (Device Power ON, Read Device, ...) by drive_panel.py.
#   3. After the upgrade: this release's files and version, both Start-menu
#      entries, quillonctl found through the machine's PATH, which holds
#      the folder once.
#   4. The silent uninstall leaves nothing: no file, no Start-menu entry,
#      no PATH entry, no registry entry.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
source scripts/ci/windows/build.sh
source scripts/ci/windows/x11.sh

cmake --build "$build_dir" --target quillon_installer quillon_installer_earlier
version="$(cat VERSION)"
installer="$build_dir/Quillon-$version-setup.exe"
earlier="$build_dir/earlier/Quillon-0.9.0-setup.exe"
echo "installer: $(du -h "$installer" | cut -f1) $installer"
shots="$build_dir/installer"
rm -rf "$shots"
mkdir -p "$shots"

# Not the default folder; no blank in it, as Wine quotes an argument with a
# blank and the installer takes /D= only unquoted.
install_dir='C:\QuillonCI\Quillon'
unix_dir="$x11_prefix/drive_c/QuillonCI/Quillon"
start_menu="$x11_prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillon"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
panel_title="ZT 7410C Demo Kit  Ver:15.0729"
fail() {
  echo "windows-installer: $*" >&2
  exit 1
}

machine_path() {
  wine_x11 reg query "$environment_key" /v Path | tr -d '\r' | sed -nE 's/^ +path +REG_(EXPAND_)?SZ +//Ip'
}
set_machine_path() {
  wine_x11 reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null
}
uninstall_value() {
  wine_x11 reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -nE "s/^ +$1 +REG_[A-Z]+ +//p"
}
# The folder's entries in the machine's PATH.
path_entries() {
  machine_path | tr ';' '\n' | grep -ixcF "$install_dir" || true
}
uninstall() {
  wine_x11 "$install_dir\\Uninstall.exe" /S || fail "the uninstaller failed (exit $?)"
  # The uninstaller runs on from a copy of itself so that it can delete
  # its own file: wait for that copy to end (it removes the program's
  # folder last).
  for _ in $(seq 1 600); do
    [ -e "$unix_dir" ] || break
    sleep 0.1
  done
}
nothing_left() {
  [ ! -e "$unix_dir" ] || fail "$1: left behind: $(ls -A "$unix_dir" | tr '\n' ' ')"
  [ ! -e "$start_menu" ] || fail "$1: the Start-menu folder is still there: $(ls -A "$start_menu" | tr '\n' ' ')"
  if wine_x11 reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "$1: the entry in the list of installed programs is still there"
  fi
  [ "$(machine_path)" = "$original_path" ] || fail "$1: PATH is not what it was: $(machine_path)"
}

# A machine where it was never installed (or an earlier run was undone).
rm -rf "$x11_prefix/drive_c/QuillonCI" "$start_menu"
wine_x11 reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
original_path="$(machine_path | tr ';' '\n' | grep -vixF "$install_dir" | paste -sd ';')"
[ -n "$original_path" ] || fail "the prefix has no machine PATH"
set_machine_path "$original_path"
trap 'set_machine_path "$original_path" 2>/dev/null || true; for command in "${windows_cleanup[@]}"; do eval "$command" || true; done' EXIT
for dll in "$x11_prefix/drive_c/windows/system32"/[Ff][Tt][Dd]2[Xx][Xx].dll; do
  [ ! -e "$dll" ] || fail "the prefix has $dll; this step needs a machine without FTDI's driver"
done

echo "== a PATH of more than 1024 characters stays as it is"
long_path="$original_path"
for n in $(seq -w 1 60); do long_path+=";C:\\Tools\\Instruments\\Bench$n\\bin"; done
echo "PATH of ${#long_path} characters"
set_machine_path "$long_path"
wine_x11 "$installer" /S "/D=$install_dir" || fail "the installer failed (exit $?)"
[ -f "$unix_dir/quillonctl.exe" ] || fail "long PATH: quillonctl.exe is not installed"
[ "$(machine_path)" = "$long_path" ] || fail "the install changed a PATH too long for it: $(machine_path | head -c 200)..."
[ -z "$(uninstall_value AddedToPath)" ] || fail "the install noted a PATH entry it did not make"
uninstall
[ "$(machine_path)" = "$long_path" ] || fail "the uninstall changed a PATH too long for it"
set_machine_path "$original_path"
nothing_left "long PATH"
echo "PATH unchanged by install and uninstall"

echo "== the earlier version, silently"
wine_x11 "$earlier" /S "/D=$install_dir" || fail "the earlier installer failed (exit $?)"
[ "$(uninstall_value DisplayVersion)" = "0.9.0" ] || fail "the earlier version's entry says '$(uninstall_value DisplayVersion)'"
[ "$(path_entries)" = 1 ] || fail "the earlier version did not put its folder on PATH once: $(machine_path)"

echo "== Quillon $version over it, clicked through page by page"
wine_x11 "$installer" &
setup=$!
python3 scripts/ci/windows/click_installer.py --title "Quillon $version Setup" --out "$shots" ||
  fail "the installer's pages did not go as a person's click-through does (screenshots in $shots)"
timeout 60 tail --pid="$setup" -f /dev/null || fail "the installer did not end"
wait "$setup" || fail "the installer ended with exit code $?"

echo "== the panel its finish page started (no Ftd2xx.dll: the simulated kit)"
window=""
for _ in $(seq 1 300); do
  window="$(xdotool search --onlyvisible --name "^$panel_title\$" 2>/dev/null | tail -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the finish page did not start the panel"
panel_command="$(pgrep -a -f 'quillon\.exe' | grep -iv 'setup' | head -n 1 || true)"
echo "the panel's process: $panel_command"
[[ "$panel_command" == *'\quillon.exe --driver sim' ]] ||
  fail "the panel was not started on the simulated kit: '$panel_command'"
python3 scripts/ci/windows/drive_panel.py --template panel/dialog_template.cpp --title "$panel_title" \
  --out "$shots/panel" || fail "the panel the finish page started did not work the simulated kit"
for _ in $(seq 1 300); do
  xdotool search --onlyvisible --name "^$panel_title\$" >/dev/null 2>&1 || break
  sleep 0.1
done

echo "== after the upgrade"
for file in quillon.exe quillonctl.exe README.txt CHANGELOG.txt LICENSE.txt Uninstall.exe; do
  [ -f "$unix_dir/$file" ] || fail "$file is not installed"
done
cmp -s "$unix_dir/quillon.exe" "$build_dir/win/quillon.exe" || fail "the installed quillon.exe is not the one built"
lines="$(wc -l <"$unix_dir/README.txt")"
[ "$(grep -c $'\r$' "$unix_dir/README.txt")" = "$lines" ] || fail "README.txt has lines without Windows line ends"
[ "$(uninstall_value DisplayVersion)" = "$version" ] || fail "the installed-programs entry says '$(uninstall_value DisplayVersion)'"
[ "$(uninstall_value DisplayName)" = "Quillon" ] || fail "the installed-programs entry is named '$(uninstall_value DisplayName)'"
link_text() { { strings -a -el "$1"; strings -a "$1"; } | tr '\n' ' '; }
[ -f "$start_menu/Quillon.lnk" ] || fail "no Start-menu entry Quillon"
[[ "$(link_text "$start_menu/Quillon.lnk")" == *quillon.exe* ]] || fail "the Start-menu entry Quillon does not start quillon.exe"
[[ "$(link_text "$start_menu/Quillon.lnk")" != *--driver* ]] || fail "the Start-menu entry Quillon names a driver"
sim_link="$start_menu/Quillon (simulated kit).lnk"
[ -f "$sim_link" ] || fail "no Start-menu entry Quillon (simulated kit)"
[[ "$(link_text "$sim_link")" == *quillon.exe*--driver\ sim* ]] ||
  fail "the Start-menu entry Quillon (simulated kit) does not start quillon.exe --driver sim"
[ -f "$start_menu/Uninstall Quillon.lnk" ] || fail "no Start-menu entry Uninstall Quillon"
[ "$(path_entries)" = 1 ] || fail "the machine's PATH does not hold $install_dir once: $(machine_path)"
# A command prompt finds quillonctl by name (a new process takes the
# machine's PATH from the registry).
ctl_version="$(wine_x11 cmd /c quillonctl --version | tr -d '\r')"
[ "$ctl_version" = "quillonctl (Quillon) $version" ] || fail "quillonctl by name through PATH says '$ctl_version'"
echo "$ctl_version (by name, through PATH)"

echo "== uninstall"
uninstall
nothing_left "uninstall"
echo "windows-installer: screenshots in $shots"
echo "windows-installer: long PATH kept, upgraded, started on the simulated kit and removed without a trace; done in $((SECONDS - started)) s"
