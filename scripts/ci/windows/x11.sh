# Sourced after build.sh by the Windows steps that put windows on a screen:
# an X server of their own (Xvfb, no window manager) and a Wine prefix that
# draws on it (the build's other prefix has no display). Sets DISPLAY and
# x11_prefix, and defines wine_x11, which runs a Windows program there.

x11_prefix="$build_dir/wineprefix-x11"
for display in $(seq 90 130); do
  [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$build_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
tries=0
until xdotool getdisplaygeometry >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    echo "x11: the X server did not start" >&2
    cat "$build_dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done

# No Mono, no Gecko, and no menu entries or file types of the Linux
# desktop for what an installer puts in the Start menu.
wine_x11() {
  WINEPREFIX="$x11_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$wine64" "$@"
}
mkdir -p "$x11_prefix"
[ -f "$x11_prefix/system.reg" ] || echo "== wineboot of the prefix with a display (once per build folder)"
WINEPREFIX="$x11_prefix" "$wineserver" -k 2>/dev/null || true
WINEPREFIX="$x11_prefix" "$wineserver" -p </dev/null >/dev/null 2>&1
# Wine's programs first, then their X server.
windows_cleanup+=('WINEPREFIX="$x11_prefix" "$wineserver" -k 2>/dev/null; WINEPREFIX="$x11_prefix" "$wineserver" -w'
                  "kill $xvfb_pid 2>/dev/null")
wine_x11 wineboot --init </dev/null >/dev/null 2>&1
windows_prefix_fonts "$x11_prefix" wine_x11
