#!/bin/sh
# quillonctl --driver libftdi on the emulated FT245BM gives what the
# simulated kit gives; an unplugged kit mid-program ends with exit 1.
set -u
quillonctl=$1
emu_dir=$2
steps="read program --counter 10K --mode monostable --power low --trip low trim -20 trim read"

sim=$("$quillonctl" --driver sim --sim-no-wait $steps 2>&1) || { echo "sim run failed: $sim"; exit 1; }
usb=$(LD_LIBRARY_PATH="$emu_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLON_USB_EMU_KITS="EMU001:ZT7410C" \
      "$quillonctl" --driver libftdi $steps 2>&1) || { echo "libftdi run failed: $usb"; exit 1; }
if [ "$sim" != "$usb" ]; then
  printf 'simulated kit:\n%s\nemulated kit over libftdi:\n%s\n' "$sim" "$usb"
  exit 1
fi
case $usb in
  *"config=0xBC verified=yes"*"trim read: trim=-20"*) ;;
  *) printf 'unexpected output:\n%s\n' "$usb"; exit 1 ;;
esac

LD_LIBRARY_PATH="$emu_dir" QUILLON_USB_EMU_FAIL_AFTER_WRITES=300 \
  "$quillonctl" --driver libftdi program --counter 1M >/dev/null 2>&1
status=$?
[ "$status" -eq 1 ] || { echo "unplugged mid-program: exit $status, wanted 1"; exit 1; }
echo "quillonctl on the emulated kit: same as the simulated kit; unplugged: exit 1"
