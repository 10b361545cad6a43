# Sourced by the Windows CI steps (scripts/ci/windows*.sh): installs what
# the cross build needs, starts Wine in a headless prefix of the build's
# own, then configures and builds everything into the Windows build folder.
# Sets build_dir, wine64, wineserver and runner. QUILLON_WINDOWS_BUILD_DIR
# picks another build folder, QUILLON_WINDOWS_BUILD_TYPE a CMake build type.
# Run from the source tree's root.

build_dir="$(realpath -m "${QUILLON_WINDOWS_BUILD_DIR:-build-windows}")"

# What the steps need, installed once: the cross compiler, Wine and
# GoogleTest's sources; Qt 6 of the build machine for the small tool that
# draws the panel's icon and picture; Xvfb, xdotool and ImageMagick for
# the panel under a real X server; NSIS for the installer; Wine's own fonts
# (fonts-wine: "MS Sans Serif" of the right widths, "Tahoma").
bash scripts/install-packages.sh cmake pkg-config mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 googletest \
  nlohmann-json3-dev qt6-base-dev qt6-svg-dev fonts-dejavu-core fonts-wine xvfb xdotool imagemagick nsis

wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64="$(command -v wine64 || command -v wine)"
wineserver="$(dirname "$wine64")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"

# Wine in a prefix of the build's own: no X display (Wine's null display
# driver: windows exist, nothing is drawn on a screen), no debug chatter,
# and no offer to install Mono or Gecko. ctest runs every Windows program
# through this script (the cross build's emulator).
mkdir -p "$build_dir"
runner="$build_dir/wine-run"
cat >"$runner" <<RUNNER
#!/bin/sh
# Runs a Windows program under Wine in the Windows build's own prefix.
export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
exec "$wine64" "\$@"
RUNNER
chmod +x "$runner"

# One wine server for the whole step, with Wine's own background programs
# started once here: started by a test instead, they would keep that test's
# output open. Every program then starts on them quickly.
windows_start_wine() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -p </dev/null >/dev/null 2>&1
  "$runner" wineboot --init </dev/null >/dev/null 2>&1
}
export WINEPREFIX="$build_dir/wineprefix"
mkdir -p "$WINEPREFIX"
# What the step undoes when it ends, however it ends (x11.sh adds to it).
windows_cleanup=('WINEPREFIX="$build_dir/wineprefix" "$wineserver" -k 2>/dev/null')
trap 'for command in "${windows_cleanup[@]}"; do eval "$command" || true; done' EXIT
[ -f "$WINEPREFIX/system.reg" ] || echo "== wineboot (once per build folder)"
windows_start_wine
# The null display driver is chosen when Wine's desktop starts: set it,
# then start again (once per build folder).
if ! "$runner" reg query 'HKCU\Software\Wine\Drivers' /v Graphics 2>/dev/null | grep -q null; then
  "$runner" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  windows_start_wine
fi

# The dialogs' font, "MS Sans Serif" 8, drawn with Wine's own "MS Sans
# Serif" (fonts-wine's sserife.fon, the widths of Windows' font), and the
# installer's "Tahoma" with Wine's Tahoma; without them Wine draws both
# with DejaVu Sans, wider, which cuts the panel's texts. Wine reads them
# from the prefix's Fonts folder; "Microsoft Sans Serif" is drawn with
# "MS Sans Serif" too. Takes the prefix and the command that runs a
# Windows program in it.
windows_prefix_fonts() {
  local prefix="$1"
  shift
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/{sserife.fon,tahoma.ttf,tahomabd.ttf} "$prefix/drive_c/windows/Fonts/"
  "$@" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "Microsoft Sans Serif" /d "MS Sans Serif" /f >/dev/null 2>&1
}
windows_prefix_fonts "$WINEPREFIX" "$runner"

# Unoptimised unless asked otherwise: a cold build then takes a quarter of
# the time, and no test here is timed.
cmake -S . -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$runner" \
  -DCMAKE_BUILD_TYPE="${QUILLON_WINDOWS_BUILD_TYPE:-}" \
  -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_BENCHMARKS=OFF
# Each test program is run under Wine as it is linked, to list its tests.
# Wine under load has once ended such a listing at start-up, with exit
# code 1 and no word: the build then goes on once more, which links and
# lists only what is missing. A real build error fails both times.
if ! cmake --build "$build_dir" -j"$(nproc)"; then
  echo "== the Windows build once more (a test listing under Wine failed; a real error fails again)"
  windows_start_wine
  cmake --build "$build_dir" -j"$(nproc)"
fi
